#ifndef TESTING_MAIL_BYTES_H_
#define TESTING_MAIL_BYTES_H_

// Mail as a mail program saves it, for the tests of the reading of turn
// reports in mail: the two transfer encodings, messages of one part or of
// several (multipart/mixed, or one multipart/alternative), and an mbox.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace annals::test {

inline std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t line = 0;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size())
      n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    if (++line == 19) {
      out += "\r\n";
      line = 0;
    }
  }
  if (line > 0) out += "\r\n";
  return out;
}

// Every byte outside printable ASCII and every "=" as =XX, CR LF kept as
// line ends, lines kept within 76 characters by soft breaks.
inline std::string QuotedPrintable(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  size_t column = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      out += "\r\n";
      column = 0;
      ++i;
      continue;
    }
    std::string piece;
    if (c == '=' || c < 32 || c > 126) {
      piece = {'=', kHex[c >> 4], kHex[c & 15]};
    } else {
      piece = static_cast<char>(c);
    }
    if (column + piece.size() > 75) {
      out += "=\r\n";
      column = 0;
    }
    out += piece;
    column += piece.size();
  }
  return out;
}

struct MailPart {
  std::string body;               // the bytes, before encoding
  std::string encoding = "7bit";  // "quoted-printable", "base64"
  std::string type = "text/plain";
  std::string charset = {};   // empty: none declared
  std::string filename = {};  // an attachment's
};

inline std::string PartHeaders(const MailPart& part) {
  std::string out = "Content-Type: " + part.type;
  if (!part.charset.empty()) out += "; charset=" + part.charset;
  out += "\r\nContent-Transfer-Encoding: " + part.encoding + "\r\n";
  if (!part.filename.empty()) {
    out += "Content-Disposition: attachment; filename=\"" + part.filename +
           "\"\r\n";
  }
  return out;
}

inline std::string PartBody(const MailPart& part) {
  if (part.encoding == "base64") return Base64(part.body);
  if (part.encoding == "quoted-printable") return QuotedPrintable(part.body);
  return part.body;
}

// One message: of one part, or of several in a multipart of `multipart`
// ("mixed", "alternative").
inline std::string MailMessage(std::string_view subject,
                               const std::vector<MailPart>& parts,
                               std::string_view multipart = "mixed") {
  std::string out =
      "Received: from galaxy.example by mail.example; Sat, 2 Jan 2027\r\n"
      "From: Galaxy Server <server@galaxy.example>\r\n"
      "To: player@mail.example\r\n"
      "Subject: " +
      std::string(subject) +
      "\r\n"
      "MIME-Version: 1.0\r\n";
  if (parts.size() == 1) {
    out += PartHeaders(parts[0]) + "\r\n" + PartBody(parts[0]);
    return out;
  }
  const std::string boundary = "=-=boundary=-=";
  out += "Content-Type: multipart/" + std::string(multipart) + "; boundary=\"" +
         boundary + "\"\r\n\r\nThis is a MIME message.\r\n";
  for (const MailPart& part : parts) {
    out += "\r\n--" + boundary + "\r\n" + PartHeaders(part) + "\r\n" +
           PartBody(part);
  }
  out += "\r\n--" + boundary + "--\r\n";
  return out;
}

// The messages one after another, each after its "From " line, a line of
// a body beginning "From " escaped as mail programs do (">From ").
inline std::string Mbox(const std::vector<std::string>& messages) {
  std::string out;
  for (const std::string& message : messages) {
    out += "From server@galaxy.example Sat Jan  2 08:00:00 2027\n";
    size_t at = 0;
    while (at < message.size()) {
      size_t end = message.find('\n', at);
      end = end == std::string::npos ? message.size() : end + 1;
      std::string_view line(message.data() + at, end - at);
      if (line.starts_with("From ")) out += '>';
      out += line;
      at = end;
    }
    if (!out.empty() && out.back() != '\n') out += "\n";
    out += "\n";
  }
  return out;
}

}  // namespace annals::test

#endif  // TESTING_MAIL_BYTES_H_
