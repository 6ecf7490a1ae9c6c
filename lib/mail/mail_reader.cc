/*
 * Reads turn reports out of mail with GMime, which is loaded at run time on first use.
 * ReadMailHistory resets the tally and gives each file to one MailReading, which parses its
 * messages, walks their MIME trees, decodes and recodes each text part and passes it to the text
 * report reader. The records go through a PartSink, which holds ship types and the end of the
 * history back until Finish. So Finish must come once, after the last file.
 */
#include "mail/mail_reader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gmime/gmime.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "common/ascii.h"
#include "common/fatal.h"
#include "common/host_file.h"
#include "common/path.h"
#include "report/txt_history.h"
#include "report/txt_reader.h"

namespace annals {
namespace {

// The name given to dlopen, and the one shown when the library or one of its functions is not
// found.
constexpr char kGMimeLibrary[] = "libgmime-3.0.so.0";

// GMime, loaded when mail is first read: a program that reads no mail
// does not load GLib, which ends a program that cannot get memory at its
// start with an abort where the suite's programs say so.
struct GMimeApi {
  // decltype takes only the type from the GMime header and does not use the function, so the
  // program needs no link to the library.
  decltype(&::g_mime_init) g_mime_init;
  decltype(&::g_object_unref) g_object_unref;
  decltype(&::g_type_check_instance_is_a) g_type_check_instance_is_a;
  decltype(&::g_mime_parser_options_new) g_mime_parser_options_new;
  decltype(&::g_mime_parser_options_free) g_mime_parser_options_free;
  decltype(&::g_mime_parser_options_set_warning_callback)
      g_mime_parser_options_set_warning_callback;
  decltype(&::g_mime_stream_fs_new) g_mime_stream_fs_new;
  decltype(&::g_mime_parser_new_with_stream) g_mime_parser_new_with_stream;
  decltype(&::g_mime_parser_set_format) g_mime_parser_set_format;
  decltype(&::g_mime_parser_eos) g_mime_parser_eos;
  decltype(&::g_mime_parser_construct_message) g_mime_parser_construct_message;
  decltype(&::g_mime_message_get_mime_part) g_mime_message_get_mime_part;
  decltype(&::g_mime_message_part_get_message) g_mime_message_part_get_message;
  decltype(&::g_mime_multipart_get_count) g_mime_multipart_get_count;
  decltype(&::g_mime_multipart_get_part) g_mime_multipart_get_part;
  decltype(&::g_mime_object_get_content_type) g_mime_object_get_content_type;
  decltype(&::g_mime_content_type_is_type) g_mime_content_type_is_type;
  decltype(&::g_mime_part_get_filename) g_mime_part_get_filename;
  decltype(&::g_mime_part_get_content) g_mime_part_get_content;
  decltype(&::g_mime_part_get_content_encoding)
      g_mime_part_get_content_encoding;
  decltype(&::g_mime_data_wrapper_get_stream) g_mime_data_wrapper_get_stream;
  decltype(&::g_mime_stream_reset) g_mime_stream_reset;
  decltype(&::g_mime_stream_read) g_mime_stream_read;
  decltype(&::g_mime_stream_mem_new) g_mime_stream_mem_new;
  decltype(&::g_mime_data_wrapper_write_to_stream)
      g_mime_data_wrapper_write_to_stream;
  decltype(&::g_mime_stream_mem_get_byte_array)
      g_mime_stream_mem_get_byte_array;
  decltype(&::g_mime_object_get_content_type_parameter)
      g_mime_object_get_content_type_parameter;
  // The type functions are loaded too, because the GMIME_TYPE_ macros would call them by name and
  // so need them linked.
  decltype(&::g_mime_message_part_get_type) g_mime_message_part_get_type;
  decltype(&::g_mime_multipart_get_type) g_mime_multipart_get_type;
  decltype(&::g_mime_part_get_type) g_mime_part_get_type;
};

template <class F>
void Load(void* handle, const char* name, F* to) {
  void* found = ::dlsym(handle, name);
  if (found == nullptr) {
    // The side is kCheck and not kSource: ReadSource then passes the fault on and does not report
    // the mail as damaged.
    FailWith(
        kExitFailure,
        std::string("mail cannot be read: ") + kGMimeLibrary + " lacks " + name,
        FaultSide::kCheck);
  }
  *to = reinterpret_cast<F>(found);
}

const GMimeApi& Api() {
  static const GMimeApi* loaded = nullptr;
  // `loaded` is set only after every function was found and GMime was started, so a half-filled
  // table is never handed out.
  if (loaded != nullptr) return *loaded;
  // RTLD_NOW brings unresolved symbols to light here and not in the middle of a message;
  // RTLD_LOCAL keeps the library's symbols out of later lookups. The handle is not closed, so the
  // pointers stay valid for the whole run.
  void* handle = ::dlopen(kGMimeLibrary, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    FailWith(kExitFailure,
             std::string("mail cannot be read: ") + kGMimeLibrary +
                 " cannot be loaded (install libgmime-3.0-0)",
             FaultSide::kCheck);
  }
  // Static, since callers keep using the reference after the return. A new member of GMimeApi
  // needs its own Load line below, or it stays null.
  static GMimeApi api;
  Load(handle, "g_mime_init", &api.g_mime_init);
  Load(handle, "g_object_unref", &api.g_object_unref);
  Load(handle, "g_type_check_instance_is_a", &api.g_type_check_instance_is_a);
  Load(handle, "g_mime_parser_options_new", &api.g_mime_parser_options_new);
  Load(handle, "g_mime_parser_options_free", &api.g_mime_parser_options_free);
  Load(handle, "g_mime_parser_options_set_warning_callback",
       &api.g_mime_parser_options_set_warning_callback);
  Load(handle, "g_mime_stream_fs_new", &api.g_mime_stream_fs_new);
  Load(handle, "g_mime_parser_new_with_stream",
       &api.g_mime_parser_new_with_stream);
  Load(handle, "g_mime_parser_set_format", &api.g_mime_parser_set_format);
  Load(handle, "g_mime_parser_eos", &api.g_mime_parser_eos);
  Load(handle, "g_mime_parser_construct_message",
       &api.g_mime_parser_construct_message);
  Load(handle, "g_mime_message_get_mime_part",
       &api.g_mime_message_get_mime_part);
  Load(handle, "g_mime_message_part_get_message",
       &api.g_mime_message_part_get_message);
  Load(handle, "g_mime_multipart_get_count", &api.g_mime_multipart_get_count);
  Load(handle, "g_mime_multipart_get_part", &api.g_mime_multipart_get_part);
  Load(handle, "g_mime_object_get_content_type",
       &api.g_mime_object_get_content_type);
  Load(handle, "g_mime_content_type_is_type", &api.g_mime_content_type_is_type);
  Load(handle, "g_mime_part_get_filename", &api.g_mime_part_get_filename);
  Load(handle, "g_mime_part_get_content", &api.g_mime_part_get_content);
  Load(handle, "g_mime_part_get_content_encoding",
       &api.g_mime_part_get_content_encoding);
  Load(handle, "g_mime_data_wrapper_get_stream",
       &api.g_mime_data_wrapper_get_stream);
  Load(handle, "g_mime_stream_reset", &api.g_mime_stream_reset);
  Load(handle, "g_mime_stream_read", &api.g_mime_stream_read);
  Load(handle, "g_mime_stream_mem_new", &api.g_mime_stream_mem_new);
  Load(handle, "g_mime_data_wrapper_write_to_stream",
       &api.g_mime_data_wrapper_write_to_stream);
  Load(handle, "g_mime_stream_mem_get_byte_array",
       &api.g_mime_stream_mem_get_byte_array);
  Load(handle, "g_mime_object_get_content_type_parameter",
       &api.g_mime_object_get_content_type_parameter);
  Load(handle, "g_mime_message_part_get_type",
       &api.g_mime_message_part_get_type);
  Load(handle, "g_mime_multipart_get_type", &api.g_mime_multipart_get_type);
  Load(handle, "g_mime_part_get_type", &api.g_mime_part_get_type);
  // GMime has to be initialised before its other functions are used, so this comes before the
  // table is given out.
  api.g_mime_init();
  loaded = &api;
  return api;
}

// Stands in for the GMIME_IS_ macros, which need linked functions. A null object is of no type, so
// callers may pass on what a getter returned.
bool IsA(GMimeObject* object, GType type) {
  return object != nullptr &&
         Api().g_type_check_instance_is_a(
             reinterpret_cast<GTypeInstance*>(object), type);
}

// Gives back one GObject reference, so GPtr is only for objects this code owns: those from the
// _new functions and from construct_message. Parts, content and content types are borrowed from
// their message and stay plain pointers.
struct Unref {
  void operator()(void* object) const {
    if (object != nullptr) Api().g_object_unref(object);
  }
};
template <class T>
using GPtr = std::unique_ptr<T, Unref>;

// Parser options are no GObject and have a free function of their own, so GPtr would not fit them.
struct OptionsFree {
  void operator()(GMimeParserOptions* options) const {
    Api().g_mime_parser_options_free(options);
  }
};

// The first damage the parser met in the message being read, or empty.
void OnParserWarning(gint64 offset, GMimeParserWarning code, const gchar*,
                     gpointer data) {
  // `data` is the damage_ of the MailReading that registered the callback.
  std::string& damage = *static_cast<std::string*>(data);
  // Later warnings often follow from the first, so the first is kept; File clears the text before
  // each message.
  if (!damage.empty()) return;
  switch (code) {
    case GMIME_WARN_TRUNCATED_MESSAGE:
      damage = "the message is cut short";
      break;
    case GMIME_WARN_MALFORMED_MESSAGE:
      damage = "a malformed message";
      break;
    case GMIME_CRIT_MULTIPART_WITHOUT_BOUNDARY:
      damage = "a multipart without its boundary";
      break;
    case GMIME_CRIT_NESTING_OVERFLOW:
      damage = "parts nested too deep";
      break;
    case GMIME_CRIT_PART_WITHOUT_HEADERS_OR_CONTENT:
      damage = "a part without headers or content";
      break;
    // Other warnings do not count as damage and leave the text empty, so the message is read even
    // when strict.
    default:
      return;
  }
  // A negative offset means no known place, and the text then stands alone; otherwise it reads
  // like "a malformed message (at byte 512)".
  if (offset >= 0) damage += " (at byte " + std::to_string(offset) + ")";
}

// Hands the records of every part on to the run's sink, the ship types
// only at the end, one per owner and name (the last one read), so that
// the sink sees them after every turn: each report repeats them.
class PartSink final : public HistorySink {
 public:
  explicit PartSink(HistorySink& sink) : sink_(sink) {}

  // Only the turn count starts anew with a part; the ship types gathered so far stay.
  void StartPart() { part_turns_ = 0; }
  int64_t PartTurns() const { return part_turns_; }
  // The ship types, then End.
  void Finish() {
    // In the order in which each owner and name was first met, with the values read last.
    for (const ShipTypeRecord& ship_type : ship_types_) {
      sink_.ShipType(ship_type);
    }
    sink_.End();
  }

  void Names(std::string_view game_name, std::string_view race_name) override {
    sink_.Names(game_name, race_name);
  }
  void Turn(int16_t turn) override {
    // The count is what tells a report from other text: MailReading::Part takes a part without
    // turns as no report.
    ++part_turns_;
    sink_.Turn(turn);
  }
  void BeginRaces() override { sink_.BeginRaces(); }
  void Planet(const PlanetRecord& planet) override { sink_.Planet(planet); }
  void PlanetCount(int32_t count) override { sink_.PlanetCount(count); }
  void Race(const RaceRecord& race) override { sink_.Race(race); }
  void ShipType(const ShipTypeRecord& ship_type) override {
    std::string key(ship_type.Owner.View());
    // The zero byte keeps the two names apart: without it owner "ab" with name "c" and owner "a"
    // with name "bc" would share one key.
    key += '\0';
    key += ship_type.Name.View();
    // The size before the push is the position the new record will get. For a known key
    // try_emplace changes nothing and `at` leads to the old position.
    auto [at, added] = index_.try_emplace(std::move(key), ship_types_.size());
    if (added) {
      ship_types_.push_back(ship_type);
    } else {
      ship_types_[at->second] = ship_type;
    }
  }
  // The end of one part is not the end of the history, so it is swallowed here; Finish sends the
  // only End.
  void End() override {}

 private:
  HistorySink& sink_;
  int64_t part_turns_ = 0;
  std::vector<ShipTypeRecord> ship_types_;
  // Owner and name to the position in ship_types_; positions stay right because records are
  // replaced but not removed.
  std::unordered_map<std::string, size_t> index_;
};

// Text declared as ASCII is left as it stands by Recode and is not counted as having an unknown
// charset.
bool IsAscii(std::string_view charset) {
  return EqualsIgnoringCase(charset, "us-ascii") ||
         EqualsIgnoringCase(charset, "ascii");
}

// Whether the base64 text of `stream` ends with a whole group of four
// digits, as a text not cut short does.
bool WholeBase64(GMimeStream* stream) {
  if (stream == nullptr) return true;
  // Read from the start whatever was read before, and set back again below, because the decoding
  // that follows reads the same stream.
  Api().g_mime_stream_reset(stream);
  char buffer[4096];
  size_t digits = 0;
  for (;;) {
    ssize_t n = Api().g_mime_stream_read(stream, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      char c = buffer[i];
      // The padding '=' counts as a digit, while line breaks and other bytes do not: "SGk=" has 4
      // and is whole, "SGk" has 3 and is cut.
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
          (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=') {
        ++digits;
      }
    }
  }
  Api().g_mime_stream_reset(stream);
  return digits % 4 == 0;
}

bool EndsWithTxt(const char* name) {
  if (name == nullptr) return false;
  std::string_view text(name);
  // The length is tested first, since size() - 4 would wrap around for a shorter name.
  return text.size() >= 4 &&
         EqualsIgnoringCase(text.substr(text.size() - 4), ".txt");
}

class MailReading {
 public:
  MailReading(const ReadPlan& plan, HistorySink& sink, bool strict,
              const MailNames& names, MailTally& tally, ReadNotes* notes)
      : plan_(plan),
        sink_(sink),
        strict_(strict),
        names_(names),
        tally_(tally),
        notes_(notes) {
    options_.reset(Api().g_mime_parser_options_new());
    // The parser keeps the address of damage_, so this object must stay where it is while it
    // reads.
    Api().g_mime_parser_options_set_warning_callback(options_.get(),
                                                     OnParserWarning, &damage_);
  }

  // Every message of the file at `path`: one (kMessage) or an mbox's.
  // `label` leads the lines of a fault of one of them ("message 3").
  void File(std::string_view path, bool mbox, std::string label) {
    int code = 0;
    int fd = OpenHostFile(HostPathForReading(path), O_RDONLY, &code);
    if (fd < 0) RunError(FaultSide::kSource, code, path);
    // The stream takes over the descriptor and closes it when its last reference goes, so there is
    // no close here.
    GPtr<GMimeStream> stream(Api().g_mime_stream_fs_new(fd));
    GPtr<GMimeParser> parser(Api().g_mime_parser_new_with_stream(stream.get()));
    // In the mbox format the parser splits the file at its "From " lines; otherwise the file is
    // one message.
    Api().g_mime_parser_set_format(
        parser.get(), mbox ? GMIME_FORMAT_MBOX : GMIME_FORMAT_MESSAGE);
    int64_t in_file = 0;
    for (;;) {
      // Asked only for an mbox, where the end after the last message is the normal way out; a
      // single message leaves the loop at its end.
      if (mbox && Api().g_mime_parser_eos(parser.get())) break;
      // Damage of an earlier message must not be charged to the next one.
      damage_.clear();
      GPtr<GMimeMessage> message(
          Api().g_mime_parser_construct_message(parser.get(), options_.get()));
      if (!message) {
        // A strict reading fails if the file gave no message at all or if the parser stopped
        // before the end. A reading that is not strict ends here quietly and keeps what it has.
        if (strict_ &&
            (in_file == 0 || !Api().g_mime_parser_eos(parser.get()))) {
          // in_file still counts the messages read, so after two good ones the fault is in
          // "message 3". Outside an mbox the caller's label serves, which is empty for a single
          // file.
          std::string what =
              mbox ? "message " + std::to_string(in_file + 1) : label;
          Fail(what.empty() ? "no message can be read"
                            : what + ": no message can be read");
        }
        break;
      }
      ++in_file;
      ++tally_.messages;
      std::string where = label;
      if (mbox) where = "message " + std::to_string(in_file);
      // Tested before the message is walked, so no record of a damaged message reaches the sink;
      // those of earlier messages already have.
      if (strict_ && !damage_.empty()) {
        Fail(where.empty() ? damage_ : where + ": " + damage_);
      }
      Message(message.get(), where);
      if (!mbox) break;
    }
  }

  void Finish(bool report_required) {
    // Text without a report is passed over in silence, so only the total can show that the mail
    // held none.
    if (strict_ && report_required && tally_.with_report == 0) {
      Fail("no turn report in " + std::to_string(tally_.messages) +
           (tally_.messages == 1 ? " message" : " messages"));
    }
    // Not reached after a failure, so the sink gets neither ship types nor End for mail that was
    // refused.
    parts_.Finish();
  }

 private:
  // The side kSource lets ReadSource turn the fault into its line about a damaged source.
  [[noreturn]] void Fail(const std::string& line) {
    FailWith(kExitFailure, line, FaultSide::kSource);
  }

  void Message(GMimeMessage* message, const std::string& where) {
    // Part numbers and the report count belong to one outer message; a forwarded message inside it
    // goes on with the same numbers.
    part_number_ = 0;
    reports_ = 0;
    where_ = where;
    if (GMimeObject* body = Api().g_mime_message_get_mime_part(message)) {
      Walk(body, 0);
    }
    // Counts the message once, however many of its parts are reports; report_parts counts those.
    if (reports_ > 0) ++tally_.with_report;
  }

  void Walk(GMimeObject* object, int depth) {
    if (depth > 32) return;  // the parser refuses deeper nesting first
    // A forwarded message is opened and its body walked like any other part, so a report passed on
    // by another player is found.
    if (IsA(object, Api().g_mime_message_part_get_type())) {
      GMimeMessage* inner = Api().g_mime_message_part_get_message(
          reinterpret_cast<GMimeMessagePart*>(object));
      if (inner == nullptr) return;
      if (GMimeObject* body = Api().g_mime_message_get_mime_part(inner)) {
        Walk(body, depth + 1);
      }
      return;
    }
    if (IsA(object, Api().g_mime_multipart_get_type())) {
      GMimeMultipart* multipart = reinterpret_cast<GMimeMultipart*>(object);
      const int count = Api().g_mime_multipart_get_count(multipart);
      GMimeContentType* type = Api().g_mime_object_get_content_type(object);
      // The children of multipart/alternative are one text in several shapes; walking them all
      // could read the same report twice.
      if (type != nullptr &&
          Api().g_mime_content_type_is_type(type, "multipart", "alternative")) {
        // One of the alternatives: the plain text, else the first.
        for (int i = 0; i < count; ++i) {
          GMimeObject* child = Api().g_mime_multipart_get_part(multipart, i);
          GMimeContentType* child_type =
              Api().g_mime_object_get_content_type(child);
          // Only a direct child that is a plain text leaf is preferred. If the plain text sits
          // inside a nested multipart, the first child is walked.
          if (IsA(child, Api().g_mime_part_get_type()) &&
              child_type != nullptr &&
              Api().g_mime_content_type_is_type(child_type, "text", "plain")) {
            Walk(child, depth + 1);
            return;
          }
        }
        if (count > 0)
          Walk(Api().g_mime_multipart_get_part(multipart, 0), depth + 1);
        return;
      }
      // Parts are walked in the order they stand, so their records reach the sink in that order.
      for (int i = 0; i < count; ++i) {
        Walk(Api().g_mime_multipart_get_part(multipart, i), depth + 1);
      }
      return;
    }
    if (!IsA(object, Api().g_mime_part_get_type())) return;
    GMimePart* part = reinterpret_cast<GMimePart*>(object);
    // Counted before the test for text, so skipped leaves have numbers too: a report after an HTML
    // part is "part 2". Alternatives not chosen are not counted.
    ++part_number_;
    GMimeContentType* type = Api().g_mime_object_get_content_type(object);
    // Some mail programs attach a report under a general type, so a file name ending in .txt is
    // enough without text/plain.
    bool text = type != nullptr &&
                Api().g_mime_content_type_is_type(type, "text", "plain");
    if (!text && !EndsWithTxt(Api().g_mime_part_get_filename(part))) return;
    Part(part);
  }

  void Part(GMimePart* part) {
    GMimeDataWrapper* content = Api().g_mime_part_get_content(part);
    if (content == nullptr) return;
    // Looked at in the encoded text, because the decoded bytes no longer show whether the last
    // group was whole. It comes before the decoding, so a cut part gives no records.
    if (strict_ &&
        Api().g_mime_part_get_content_encoding(part) ==
            GMIME_CONTENT_ENCODING_BASE64 &&
        !WholeBase64(Api().g_mime_data_wrapper_get_stream(content))) {
      Fail(PartLabel() + ": its base64 text is cut short");
    }
    GPtr<GMimeStream> decoded(Api().g_mime_stream_mem_new());
    // Writing to the stream undoes the transfer encoding, base64 or quoted-printable. When this
    // fails, a reading that is not strict leaves out this part alone.
    if (Api().g_mime_data_wrapper_write_to_stream(content, decoded.get()) < 0) {
      if (strict_) Fail(PartLabel() + ": cannot be decoded");
      return;
    }
    // The bytes belong to `decoded`, and `text` is only a view of them, so `decoded` has to live
    // until the reader is done.
    GByteArray* bytes = Api().g_mime_stream_mem_get_byte_array(
        reinterpret_cast<GMimeStreamMem*>(decoded.get()));
    std::string_view text;
    if (bytes != nullptr && bytes->len > 0) {
      text = {reinterpret_cast<const char*>(bytes->data), bytes->len};
    }
    const char* charset = Api().g_mime_object_get_content_type_parameter(
        reinterpret_cast<GMimeObject*>(part), "charset");
    // Done before the parsing, so that the names in the records are already in the run's page.
    Recoding recoding = Recode(charset, text);
    // `text` now looks into recoded_, which the next recoded part overwrites; the reader is local
    // and gone by then.
    if (recoding.recoded) text = recoded_;

    TxtHistory reader;
    reader.OpenText(text, PartLabel());
    // Has to come before the reading, because both tests of PartTurns below ask about this part
    // alone.
    parts_.StartPart();
    try {
      ReadTxtHistory(reader, plan_, parts_, strict_, notes_);
    } catch (const FatalError& error) {
      // A fault of another side, such as a target the sink writes, keeps its own line.
      if (error.Side() != FaultSide::kSource) throw;
      // Text without a report title is no report: passed over.
      if (parts_.PartTurns() == 0) return;
      // With a turn already read the part is a report, and a broken one: the code is kept and the
      // place put in front, as in "message 3, part 2, ...".
      throw FatalError(FaultSide::kSource, error.Code(),
                       PartLabel() + ", " + error.Line());
    }
    reader.Close();
    // Text that was read without a fault but held no turn is no report and enters none of the
    // counts.
    if (parts_.PartTurns() == 0) return;
    ++reports_;
    ++tally_.report_parts;
    // Charsets are tallied for reports only, so the covering letter's charset is not mentioned.
    if (recoding.recoded) ++tally_.recoded[std::string(recoding.from)];
    if (recoding.unknown) ++tally_.unknown_charset;
    if (recoding.not_in_page) ++tally_.not_in_run_page;
  }

  // At most one of the flags is set; with none set the text needed no recoding.
  struct Recoding {
    bool recoded = false;
    std::string_view from;
    bool unknown = false;
    bool not_in_page = false;
  };

  // Puts `text` from its declared `charset` into the run's page, in
  // recoded_, where it has to be.
  Recoding Recode(const char* charset, std::string_view text) {
    Recoding recoding;
    // A page forced by the user wins over the declared charset, and without a declared charset
    // there is nothing to convert from.
    if (names_.forced || charset == nullptr || *charset == '\0' ||
        IsAscii(charset)) {
      return recoding;
    }
    const CodePage* declared = CodePage::Find(charset);
    // The part is still read, with its bytes as they stand; the tally lets the user know.
    if (declared == nullptr) {
      recoding.unknown = true;
      return recoding;
    }
    const CodePage& target =
        names_.run_page != nullptr ? *names_.run_page : CodePage::Utf8();
    // Pages are compared by address: the same CodePage object on both sides means nothing to
    // convert.
    if (declared == &target) return recoding;
    // UTF-8 is the bridge between any two pages: KOI8-R to CP866 is decoded here and encoded
    // below, while a UTF-8 target takes this result as it is.
    std::string utf8 = declared->Decode(text);
    if (target.IsUtf8()) {
      recoded_ = std::move(utf8);
    } else {
      CodePage::Encoded encoded = target.Encode(utf8, "the report");
      // If the text does not fit the target, the whole part keeps its original bytes, so no report
      // is half converted.
      if (!encoded.error.empty()) {
        recoding.not_in_page = true;
        return recoding;
      }
      recoded_ = std::move(encoded.bytes);
    }
    recoding.recoded = true;
    recoding.from = declared->Name();
    return recoding;
  }

  // Gives "part 2" for a single message and "message 3, part 2" in an mbox; in a Maildir the
  // file's name stands between.
  std::string PartLabel() const {
    std::string label = where_;
    if (!label.empty()) label += ", ";
    return label + "part " + std::to_string(part_number_);
  }

  // The references are not copies, so the plan, sink, names and tally given to the constructor
  // must outlive this object.
  const ReadPlan& plan_;
  HistorySink& sink_;
  bool strict_;
  const MailNames& names_;
  MailTally& tally_;
  ReadNotes* notes_;
  // Members are initialised in the order of declaration, so sink_ must stay above this line.
  PartSink parts_{sink_};
  std::unique_ptr<GMimeParserOptions, OptionsFree> options_;
  std::string damage_;
  std::string where_;
  int part_number_ = 0;
  int64_t reports_ = 0;
  // A member and not a local of Recode, because Part goes on reading the text after Recode has
  // returned.
  std::string recoded_;
};

}  // namespace

void ReadMailHistory(MailBox box, std::string_view path, const ReadPlan& plan,
                     HistorySink& sink, bool strict, const MailNames& names,
                     MailTally* tally, ReadNotes* notes, bool report_required) {
  MailTally own;
  MailTally& counts = tally != nullptr ? *tally : own;
  // Counts left from an earlier reading are dropped, so a tally used again tells of this mail
  // only.
  counts = {};
  MailReading reading(plan, sink, strict, names, counts, notes);
  switch (box) {
    case MailBox::kMessage:
      reading.File(path, false, "");
      break;
    case MailBox::kMbox:
      reading.File(path, true, "");
      break;
    case MailBox::kMaildir: {
      std::string folder(path);
      for (const std::string& file : MaildirMessages(folder)) {
        // File adds one for each message it reads, so the count plus one is the number of the
        // next. With the folder "mail/", its third file "mail/cur/a1" is labelled "message 3
        // (cur/a1)".
        reading.File(file, false,
                     "message " + std::to_string(counts.messages + 1) + " (" +
                         file.substr(folder.size()) + ")");
      }
      break;
    }
    // Nothing is read, so with strict and report_required both set Finish fails with "no turn
    // report in 0 messages".
    case MailBox::kNone:
      break;
  }
  reading.Finish(report_required);
}

std::string MailTallyText(const MailTally& tally) {
  std::string text = std::to_string(tally.messages);
  // The singular is for exactly one: "1 message, 1 with a report", but "0 messages, 0 with a
  // report".
  text += tally.messages == 1 ? " message, " : " messages, ";
  text += std::to_string(tally.with_report);
  text += " with a report";
  return text;
}

// Stays empty when no report was recoded or left with a doubtful charset; ReadSource then adds
// nothing to its line.
std::string MailNamesText(const MailTally& tally, const MailNames& names) {
  std::string text;
  auto parts = [](int64_t n) {
    return std::to_string(n) + (n == 1 ? " mail part" : " mail parts");
  };
  // The same fallback as in Recode, so the text names the page the parts were really put into.
  const std::string target = names.run_page != nullptr
                                 ? std::string(names.run_page->Name())
                                 : std::string("UTF-8");
  // One clause for each page recoded from, as reports of one box can come in different charsets;
  // the clauses are joined by "; ".
  for (const auto& [page, count] : tally.recoded) {
    if (!text.empty()) text += "; ";
    text += "names of " + parts(count) + " put from " + page +
            " (their charset) into " + target;
  }
  if (tally.unknown_charset > 0) {
    if (!text.empty()) text += "; ";
    text += "names of " + parts(tally.unknown_charset) +
            " read as they stand (a charset that is no code page known here)";
  }
  if (tally.not_in_run_page > 0) {
    if (!text.empty()) text += "; ";
    text += "names of " + parts(tally.not_in_run_page) +
            " read as they stand (their text does not fit " + target + ")";
  }
  return text;
}

}  // namespace annals
