#include "common/message_text.h"

namespace annals {
namespace {

// The length of the valid UTF-8 character at the front of `text`, or 0.
size_t Utf8Length(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  size_t length;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// The escaping of EscapedInput; with `whole_line` backslashes and
// quotation marks stay as they are and nothing is left out.
std::string Escaped(std::string_view text, bool whole_line) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  size_t characters = 0;
  while (!text.empty()) {
    if (!whole_line && characters == kMaxQuotedCharacters) {
      out += "...";
      break;
    }
    ++characters;
    auto c = static_cast<unsigned char>(text[0]);
    size_t take = 1;
    if (!whole_line && (c == '\\' || c == '"')) {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (size_t length = c >= 0x80 ? Utf8Length(text) : 0; length > 0) {
      out.append(text.substr(0, length));
      take = length;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
    text.remove_prefix(take);
  }
  return out;
}

bool SafeInShell(unsigned char c) {
  if (c >= 0x80) return true;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
      (c >= '0' && c <= '9')) {
    return true;
  }
  switch (c) {
    case '_':
    case '-':
    case '.':
    case ',':
    case '/':
    case '+':
    case '=':
    case ':':
    case '@':
    case '%':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string EscapedInput(std::string_view text) { return Escaped(text, false); }

std::string EscapedLine(std::string_view text) { return Escaped(text, true); }

std::string QuotedInput(std::string_view text) {
  return "\"" + EscapedInput(text) + "\"";
}

std::string ShellWord(std::string_view text) {
  if (text.empty()) return "''";
  bool safe = true;
  bool control = false;
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (!SafeInShell(u)) safe = false;
    if (u < 0x20 || u == 0x7F) control = true;
  }
  // A no-break space is no word break, but it looks like one: quoted, the
  // word is seen to be one.
  if (text.find("\xC2\xA0") != std::string_view::npos) safe = false;
  // A leading "-" would read as an option, but annals takes none that way
  // after the race name; it stays.
  if (safe) return std::string(text);
  std::string word;
  if (!control) {
    word += '\'';
    for (char c : text) {
      if (c == '\'') {
        word += "'\\''";
      } else {
        word += c;
      }
    }
    word += '\'';
    return word;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  word += "$'";
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\'' || c == '\\') {
      word += '\\';
      word += c;
    } else if (u < 0x20 || u == 0x7F) {
      word += "\\x";
      word += kHex[u >> 4];
      word += kHex[u & 15];
    } else {
      word += c;
    }
  }
  word += '\'';
  return word;
}

std::string AnnalsCommand(std::string_view form, std::string_view path,
                          std::string_view name, std::string_view codepage) {
  auto lower = [](std::string_view text) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  };
  std::string command;
  if (!codepage.empty()) {
    command += "ANNALS_CODEPAGE=" + ShellWord(lower(codepage)) + " ";
  }
  command += "annals /F" + lower(form);
  if (!path.empty()) command += " " + ShellWord("/I" + std::string(path));
  command += " " + ShellWord(name);
  return command;
}

}  // namespace annals
