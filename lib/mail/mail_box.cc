/*
 * Recognises mail by its content and lists the messages of a Maildir. A file is judged from its
 * first bytes alone, by the mbox separator or by a well-formed header block; a folder is judged by
 * its three subfolders. The folder checks work on host paths, while the listing takes and returns
 * the user's paths and converts only for reading the disk.
 */
#include "mail/mail_box.h"

#include <dirent.h>

#include <algorithm>
#include <memory>

#include "common/path.h"

namespace annals {
namespace {

// The header fields a saved message is found to begin with.
constexpr std::string_view kFirstFields[] = {
    "return-path",  "received", "from",       "to",
    "subject",      "date",     "message-id", "mime-version",
    "delivered-to", "reply-to", "sender",     "cc",
    "content-type", "x-"};

// Printable ASCII but the colon. Bytes above 127 fail whether char is signed (they are negative)
// or unsigned (they are not below 127).
bool IsFieldNameChar(char c) { return c > ' ' && c < 127 && c != ':'; }

// The field name of `line` when it is a header field ("Name: value"), or
// empty.
std::string_view FieldName(std::string_view line) {
  size_t n = 0;
  while (n < line.size() && IsFieldNameChar(line[n])) ++n;
  // The colon must follow the name at once: "Subject: x" gives "Subject", while "Subject : x" and
  // ": x" give nothing.
  if (n == 0 || n >= line.size() || line[n] != ':') return {};
  return line.substr(0, n);
}

bool IsFirstField(std::string_view name) {
  std::string lower;
  for (char c : name) {
    lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
  for (std::string_view known : kFirstFields) {
    // An entry ending in '-' is a prefix, the others must match whole: "X-Mailer" passes by "x-",
    // but "From-Me" does not pass by "from".
    if (known.back() == '-' ? lower.starts_with(known) : lower == known) {
      return true;
    }
  }
  return false;
}

bool IsFolder(const std::string& host_path) {
  return KindOfHostPath(host_path) == HostKind::kFolder;
}

bool IsFile(const std::string& host_path) {
  return KindOfHostPath(host_path) == HostKind::kFile;
}

}  // namespace

MailBox MailBoxOfHead(std::string_view head) {
  // The blank tells the mbox separator from the header field "From:", which goes on to the checks
  // below.
  if (head.starts_with("From ")) return MailBox::kMbox;
  // A header block: field lines and their continuations up to an empty
  // line (or the end of what was looked at), the first of a known name.
  bool first = true;
  size_t at = 0;
  while (at < head.size()) {
    size_t end = head.find('\n', at);
    // The unfinished last line is not judged, as its colon may lie beyond the probe: "Received:
    // a", a line end and then "Fro" is still a message. A head without any line end is no mail.
    if (end == std::string_view::npos) break;  // a line cut by the probe
    std::string_view line = head.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) return first ? MailBox::kNone : MailBox::kMessage;
    // A continuation needs a field before it, so an indented first line rules mail out.
    if (line[0] == ' ' || line[0] == '\t') {
      if (first) return MailBox::kNone;
    } else {
      std::string_view name = FieldName(line);
      // Only the first field must be a known one; later fields may have any well-formed name.
      if (name.empty() || (first && !IsFirstField(name))) return MailBox::kNone;
    }
    first = false;
    at = end + 1;
  }
  return first ? MailBox::kNone : MailBox::kMessage;
}

bool IsMaildir(const std::string& host_folder) {
  std::string folder = host_folder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return IsFolder(folder + "cur") && IsFolder(folder + "new") &&
         IsFolder(folder + "tmp");
}

std::vector<std::string> MaildirMessages(std::string_view folder) {
  struct Entry {
    std::string name;
    std::string sub;
  };
  std::vector<Entry> entries;
  const std::string host = HostPathForReading(folder);
  std::string base = host;
  if (!base.empty() && base.back() != '/') base += '/';
  for (const char* sub : {"cur", "new"}) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir((base + sub).c_str()),
                                            ::closedir);
    if (!dir) continue;
    while (const dirent* entry = ::readdir(dir.get())) {
      // The name is copied because the next readdir may overwrite the entry.
      std::string name = entry->d_name;
      if (name.empty() || name[0] == '.') continue;
      if (!IsFile(base + sub + "/" + name)) continue;
      entries.push_back({std::move(name), sub});
    }
  }
  // readdir gives no dependable order, so the sort makes the reading repeatable; for equal names
  // "cur" comes before "new".
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.name != b.name ? a.name < b.name : a.sub < b.sub;
  });
  std::vector<std::string> paths;
  paths.reserve(entries.size());
  for (const Entry& entry : entries) {
    // Joined to the folder as the user wrote it, with no separator added, which is why `folder`
    // must end with one.
    paths.push_back(std::string(folder) + entry.sub + "/" + entry.name);
  }
  return paths;
}

std::string_view MailBoxName(MailBox box) {
  switch (box) {
    case MailBox::kMessage:
      return "a mail message";
    case MailBox::kMbox:
      return "an mbox";
    case MailBox::kMaildir:
      return "a Maildir";
    case MailBox::kNone:
      break;
  }
  return "no mail";
}

}  // namespace annals
