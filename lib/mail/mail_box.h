#ifndef MAIL_MAIL_BOX_H_
#define MAIL_MAIL_BOX_H_

// The containers of mail that turn reports arrive in, told from what they
// hold:
//   message  one message as a mail program saves it (".eml"): its first
//            line a header field a message begins with ("Received:",
//            "From:", "MIME-Version:", ...), and every line up to the
//            first empty one a header field or its continuation
//   mbox     messages one after another, each after a line beginning
//            "From " (the file's first line one)
//   Maildir  a folder holding the folders cur/, new/ and tmp/; its
//            messages are the files of cur/ and new/ (tmp/ holds mail
//            being delivered)

#include <string>
#include <string_view>
#include <vector>

namespace annals {

enum class MailBox { kNone, kMessage, kMbox, kMaildir };

// The container that a file beginning with `head` (its first bytes) is:
// kMessage, kMbox, or kNone for anything else (a report file too).
MailBox MailBoxOfHead(std::string_view head);

// Whether the host folder `host_folder` is a Maildir.
bool IsMaildir(const std::string& host_folder);

// The messages of the Maildir `folder` (the user's path, ending with its
// separator), as the user's paths, in the order of their names (a Maildir
// names a message by the time it came), the folder breaking ties.
std::vector<std::string> MaildirMessages(std::string_view folder);

// "a mail message", "an mbox", "a Maildir".
std::string_view MailBoxName(MailBox box);

}  // namespace annals

#endif  // MAIL_MAIL_BOX_H_
