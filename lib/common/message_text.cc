#include "common/message_text.h"

#include "common/codepage.h"

namespace annals {
namespace {

// A character a terminal acts on or that turns the text around it: a C1
// control (U+009B starts an escape sequence on many terminals) or a mark
// of the bidirectional algorithm (U+202E shows what follows backwards).
bool IsHidden(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The length of the valid UTF-8 character at the front of `text` that is
// hidden, or 0.
size_t HiddenLength(std::string_view text) {
  char32_t character = 0;
  size_t length = Utf8SequenceLength(text, &character);
  return length > 0 && IsHidden(character) ? length : 0;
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
    char32_t character = 0;
    size_t length = c >= 0x80 ? Utf8SequenceLength(text, &character) : 0;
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
    } else if (length > 0 && !IsHidden(character)) {
      out.append(text.substr(0, length));
      take = length;
    } else if (length > 0) {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) {
        out += kHex[(character >> shift) & 15];
      }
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
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char u = static_cast<unsigned char>(text[i]);
    if (!SafeInShell(u)) safe = false;
    if (u < 0x20 || u == 0x7F || HiddenLength(text.substr(i)) > 0) {
      control = true;
    }
  }
  // A no-break space is no word break, but it looks like one: quoted, the
  // word is seen to be one.
  if (text.find("\xC2\xA0") != std::string_view::npos) safe = false;
  // A leading "-" would read as an option, but annals takes none that way
  // after the race name; it stays.
  if (safe && !control) return std::string(text);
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
  // A hidden character as the bytes of its UTF-8, which bash puts back
  // whatever the locale (a \u escape it would turn into the locale's
  // page, or leave as it is under C).
  size_t hidden = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    unsigned char u = static_cast<unsigned char>(c);
    if (hidden == 0) hidden = HiddenLength(text.substr(i));
    if (c == '\'' || c == '\\') {
      word += '\\';
      word += c;
    } else if (u < 0x20 || u == 0x7F || hidden > 0) {
      word += "\\x";
      word += kHex[u >> 4];
      word += kHex[u & 15];
    } else {
      word += c;
    }
    if (hidden > 0) --hidden;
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
