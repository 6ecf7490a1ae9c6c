#ifndef COMMON_CODEPAGE_H_
#define COMMON_CODEPAGE_H_

// Code pages: how the bytes of a name become Unicode text and back.
//
// The game's files hold race, planet and game names as bytes in the code
// page of the player's client: CP437 or CP850 on western DOS machines, CP866
// where the game was most played, sometimes a Windows page or UTF-8. Every
// byte-exact conversion keeps those bytes as they are; only where a name
// becomes text a person reads (a chart, an export) is it decoded, and only
// where a person types a name that is matched against stored bytes is it
// encoded.
//
// The 8-bit pages are built-in tables of their upper 128 bytes (the lower
// 128 are ASCII in each), so the result never depends on the host's locale
// data. Every byte of an 8-bit page decodes to a character: the five bytes
// that Windows leaves unassigned in CP1250 and CP1252, and the one in
// CP1251, decode to the C1 control of the same number (U+0081 for 0x81), as
// Windows itself reads them. In the UTF-8 page each maximal part of an
// invalid sequence decodes to U+FFFD, the replacement character; the
// default rule (see NameDecoder) reads such a name as CP437 instead, so
// that U+FFFD appears only when UTF-8 was asked for by name.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace annals {

class CodePage {
 public:
  // The page of `name`, or nullptr for a name not known. Letter case,
  // dashes, underscores and blanks are ignored, and the usual aliases are
  // known: "cp866", "IBM866", "866", "koi8-r", "Windows-1251", "latin1",
  // "ISO 8859-2", "utf8", ...
  static const CodePage* Find(std::string_view name);
  // The page a dBase table's language byte (byte 29 of its header) marks,
  // or nullptr for 0 and for a byte no page here has: 0x01 CP437, 0x02
  // CP850, 0x26 and 0x65 CP866, 0x64 CP852, 0xC8 CP1250, 0xC9 CP1251, 0x03
  // and 0x57 CP1252.
  static const CodePage* OfLanguageByte(uint8_t byte);
  static const CodePage& Utf8();
  static const CodePage& Cp437();
  // Every page, CP437 first and UTF-8 last.
  static std::span<const CodePage* const> All();
  // The pages' names for a message: "CP437, CP850, ..., UTF-8".
  static std::string KnownNames();

  // The page's own name, as a .cpg file beside a table holds it: "CP437",
  // "CP850", "CP852", "CP866", "KOI8-R", "CP1250", "CP1251", "CP1252",
  // "ISO-8859-1", "ISO-8859-2", "UTF-8".
  std::string_view Name() const { return name_; }
  // The language byte a dBase table in this page is marked with, or 0 for
  // a page that has none (KOI8-R, ISO 8859-1 and -2, UTF-8).
  uint8_t LanguageByte() const { return language_byte_; }
  bool IsUtf8() const { return upper_ == nullptr; }

  // `bytes` as UTF-8 text, appended to `out`. Never fails.
  void Decode(std::string_view bytes, std::string& out) const;
  std::string Decode(std::string_view bytes) const;

  // UTF-8 `text` in this page. On success `error` stays empty; otherwise it
  // names what could not be encoded and `where` it came from, as in
  //   "Ä" (U+00C4), character 3 of the race name, is not in CP866
  //   byte 0xFF at byte 2 of the race name is not UTF-8
  // and the bytes are empty.
  struct Encoded {
    std::string bytes;
    std::string error;
  };
  Encoded Encode(std::string_view text, std::string_view where) const;

  // Built-in pages only.
  CodePage(std::string_view name, uint8_t language_byte, const char16_t* upper);
  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;

 private:
  std::string_view name_;
  uint8_t language_byte_;
  const char16_t* upper_;  // 128 characters of bytes 0x80-0xFF; null: UTF-8
  // The upper characters sorted, each with its byte (for encoding).
  struct Entry {
    char16_t character;
    uint8_t byte;
  };
  Entry sorted_[128];
};

// UTF-8 decoding, shared by the page and by writers that check text.
// The length of the valid UTF-8 sequence at the start of `text` (1 to 4,
// with its character in `*character` when given), or 0 when `text` does
// not start with one (an empty text too). Overlong forms, surrogates and
// values beyond U+10FFFF are not valid.
size_t Utf8SequenceLength(std::string_view text, char32_t* character = nullptr);
bool IsValidUtf8(std::string_view text);
// `bytes` made valid UTF-8 as the UTF-8 page decodes them (U+FFFD for each
// maximal part of an invalid sequence): a text of a command line or a path
// shown in output that must be UTF-8.
std::string ValidUtf8(std::string_view bytes);
void AppendUtf8(std::string& out, char32_t character);

// The environment variable that names the code page of the game's names.
inline constexpr char kCodePageVariable[] = "ANNALS_CODEPAGE";

// The value of ANNALS_CODEPAGE; nullopt when it is not set or empty.
std::optional<std::string> CodePageVariable();

// The page ANNALS_CODEPAGE names: nullptr with `error` empty when it is not
// set (or empty), nullptr with `error` saying so when it names no page.
// For the old programs, which read names through the variable only.
const CodePage* CodePageFromVariable(std::string& error);

// Where a choice of page came from.
enum class CodePageSource {
  kOption,
  kVariable,
  kLanguageByte,
  kPageFile,
  kDefault
};

// What decides how names are read, in this order: the option --codepage
// (or --encoding), ANNALS_CODEPAGE, the language byte of a dBase table,
// the .cpg file beside that table (the one mark of a page that has no
// language byte, as KOI8-R or UTF-8).
struct CodePageRequest {
  std::optional<std::string> option = {};    // the option's value, if given
  std::optional<std::string> variable = {};  // CodePageVariable()
  uint8_t language_byte = 0;                 // byte 29 of a table read, or 0
  std::string language_file = {};            // that table ("races.dbf")
  std::string page_file_text = {};  // what its .cpg file holds, or empty
  std::string page_file = {};       // that file ("races.cpg")
};

// Decodes the names of one run into UTF-8 text. Either one page for every
// name, or, when nothing chose a page, the default rule per name: a name
// that is valid UTF-8 is read as UTF-8, any other as CP437.
//
//   std::string error;
//   std::optional<NameDecoder> names = NameDecoder::Choose(
//       {.option = codepage_option, .variable = CodePageVariable()}, error);
//   if (!names) ... usage error: `error` says which name is not known
//   if (verbose) ... names->Choice() ...
//   std::string shown = names->Decode(race_name);
//   ... at the end: if (auto hint = names->TakeHint()) ... *hint ...
class NameDecoder {
 public:
  // The default rule.
  NameDecoder() = default;
  // One page, chosen by `source`.
  NameDecoder(const CodePage& page, CodePageSource source,
              std::string language_file = "");

  // The decoder `request` chooses, or nullopt with `error` set when the
  // option or the variable names no page ("unknown code page "cp999" in
  // --codepage; known: CP437, ..."). A language byte no page has is passed
  // over like 0, and so is a .cpg file that names no page known here.
  static std::optional<NameDecoder> Choose(const CodePageRequest& request,
                                           std::string& error);

  // The page every name is read in; nullptr under the default rule.
  const CodePage* Page() const { return page_; }
  CodePageSource Source() const { return source_; }
  // The choice and its reason, for a --verbose line:
  //   "names read as CP866 (--codepage)"
  //   "names read as CP866 (ANNALS_CODEPAGE)"
  //   "names read as CP866 (language byte of races.dbf)"
  //   "names read as KOI8-R (races.cpg)"
  //   "names read as UTF-8 where valid, otherwise as CP437 (default)"
  std::string Choice() const;

  // One name as UTF-8 text, appended to `out` or returned. Never fails.
  void Decode(std::string_view name, std::string& out);
  std::string Decode(std::string_view name);

  // CP866 when the names decoded so far that were read as CP437 without
  // the user asking for CP437 (by the default rule or a table's language
  // byte) look like CP866: of the letters of those names that hold a byte
  // above 127, most are bytes that are Cyrillic letters in CP866. nullptr
  // otherwise. A command shown for such a name is given in this page, as
  // TakeHint suggests.
  const CodePage* Guess() const;
  // "names look like CP866; try --codepage cp866" the first time it is
  // asked while Guess() gives CP866; nullopt otherwise, and every time
  // after the hint was given once.
  std::optional<std::string> TakeHint();

 private:
  void Observe(std::string_view name);

  const CodePage* page_ = nullptr;
  CodePageSource source_ = CodePageSource::kDefault;
  std::string language_file_;
  uint64_t letters_ = 0;   // letters of the names watched for the hint
  uint64_t cyrillic_ = 0;  // of them, bytes of CP866's Cyrillic letters
  bool hinted_ = false;
};

}  // namespace annals

#endif  // COMMON_CODEPAGE_H_
