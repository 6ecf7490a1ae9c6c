/*
 * Checks code page conversion and name decoding from two sides: against Python's codecs as an
 * independent reference, and against fixed tables of expected names, messages and language bytes.
 * The Python checks write a small script, run it through a pipe and compare hex text line by line;
 * they skip when the interpreter fails, so a pass elsewhere doesn't show that they ran. The page
 * tests walk CodePage::All(), so a page added there must also be entered in the tables here. The
 * NameDecoder tests depend on call order, since a decoder gathers evidence from each name it reads
 * and gives its hint once.
 */
#include "common/codepage.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <map>
#include <string>
#include <vector>

#include "testing/test_util.h"

namespace annals {
namespace {

using test::ScratchDir;
using test::WriteFile;

// Python's codec of each 8-bit page: the independent decoder the tables are
// checked against.
const std::map<std::string, std::string> kPythonCodecs = {
    {"CP437", "cp437"},        {"CP850", "cp850"},
    {"CP852", "cp852"},        {"CP866", "cp866"},
    {"KOI8-R", "koi8_r"},      {"CP1250", "cp1250"},
    {"CP1251", "cp1251"},      {"CP1252", "cp1252"},
    {"ISO-8859-1", "latin_1"}, {"ISO-8859-2", "iso8859_2"},
};

// What python3 prints running `script`; a skipped test when it cannot run.
std::string RunPython(const std::string& script, bool& ran) {
  ScratchDir dir;
  WriteFile(dir.File("probe.py"), script);
  std::string command =
      std::string(ANNALS_PYTHON3) + " " + dir.File("probe.py") + " 2>/dev/null";
  // Set before popen, so that the early return on a null pipe already reports a script that did
  // not run.
  ran = false;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    text.append(buffer, n);
  // pclose yields the shell's exit status: a missing interpreter (127 from the shell) and a script
  // that raised both leave `ran` false, and whatever was printed up to then must not be used.
  ran = ::pclose(pipe) == 0;
  return text;
}

// Two lowercase digits per byte without separators, the same form as Python's bytes.hex(), so that
// the two outputs can be compared as strings.
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (char c : bytes) {
    // The cast turns a byte such as 0xE4 into 228 even where char is signed; 228 >> 4 is 14, digit
    // "e", and the low half gives "4".
    text += kDigits[(static_cast<unsigned char>(c) >> 4) & 0xF];
    text += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  return text;
}

// Both decoders are brought to the same text form, one header line and 256 result lines per page,
// and then compared by page name and byte number, so a mismatch names the exact table entry.
TEST(CodePageTest, EveryByteOfEveryPageAgreesWithPythonsCodecs) {
  // Per page a line "NAME" and then the UTF-8 bytes (hex) of each of the
  // 256 bytes decoded, or "-" for a byte the codec leaves unassigned.
  std::string script = "import codecs\npages = [";
  // Builds a Python list of (name, codec) tuples; the comma left after the last tuple is valid in
  // a Python list.
  for (const auto& [name, codec] : kPythonCodecs) {
    script += "('" + name + "', '" + codec + "'), ";
  }
  script +=
      "]\n"
      "for name, codec in pages:\n"
      "    print(name)\n"
      "    for b in range(256):\n"
      "        try:\n"
      "            print(bytes([b]).decode(codec).encode('utf-8').hex())\n"
      "        except UnicodeDecodeError:\n"
      "            print('-')\n";
  bool ran;
  std::string printed = RunPython(script, ran);
  if (!ran) GTEST_SKIP() << "python3 cannot run";

  std::string expected;
  int pages = 0;
  for (const CodePage* page : CodePage::All()) {
    // A lone byte above 0x7F is no character in UTF-8, so a table of 256 single bytes has no
    // meaning for that page; the broken-sequence test covers it instead.
    if (page->IsUtf8()) continue;
    ++pages;
    expected += std::string(page->Name()) + "\n";
    for (int b = 0; b < 256; ++b) {
      // The count-and-character constructor keeps byte 0 as a string of length one; a C string
      // would end there and decode to nothing.
      std::string decoded = page->Decode(std::string(1, static_cast<char>(b)));
      expected += Hex(decoded) + "\n";
    }
  }
  // Fails when an 8-bit page exists without a codec to check it, which the loop over Python's
  // output below would not notice.
  EXPECT_EQ(pages, static_cast<int>(kPythonCodecs.size()));
  // Python's order is that of the map; ours that of All(): compare page by
  // page.
  auto split = [](const std::string& text) {
    std::map<std::string, std::vector<std::string>> table;
    // Points into the map while further pages are inserted, which is allowed because std::map
    // never moves its elements.
    std::vector<std::string>* current = nullptr;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      start = end + 1;
      // A line that equals a page name opens that page's list. No result line can be mistaken for
      // one: results are lowercase hex or "-", while each page name holds capitals.
      if (kPythonCodecs.count(line)) {
        current = &table[line];
      } else if (current != nullptr) {
        current->push_back(line);
      }
    }
    return table;
  };
  auto theirs = split(printed);
  auto ours = split(expected);
  ASSERT_EQ(theirs.size(), kPythonCodecs.size()) << printed;
  for (const auto& [name, lines] : theirs) {
    ASSERT_EQ(lines.size(), 256u) << name;
    // operator[] makes an empty list for a page that is absent on our side; the size check that
    // follows then stops the test before mine[b] could read out of range.
    const std::vector<std::string>& mine = ours[name];
    ASSERT_EQ(mine.size(), 256u) << name;
    for (int b = 0; b < 256; ++b) {
      if (lines[b] == "-") {
        // Unassigned in the codec: the C1 control of the same number.
        std::string c1;
        // For 0x81 in CP1252 this gives U+0081, which is the UTF-8 bytes c2 81, so "c281" is
        // expected in place of Python's "-".
        AppendUtf8(c1, static_cast<char32_t>(b));
        // Only 0x80 to 0x9F have a C1 control of the same number; a gap anywhere else would mean
        // the rule does not apply.
        EXPECT_TRUE(b >= 0x80 && b < 0xA0) << name << " byte " << b;
        EXPECT_EQ(mine[b], Hex(c1)) << name << " byte " << b;
      } else {
        EXPECT_EQ(mine[b], lines[b]) << name << " byte " << b;
      }
    }
  }
}

TEST(CodePageTest, BrokenUtf8DecodesAsPythonReplacesIt) {
  // "\xE2\x82" and "A" are separate literals because a hex escape takes in every hex digit that
  // follows: "\x82A" would be read as one escape too large for a char.
  const std::vector<std::string> cases = {
      "\xD0\xA2\xD0\xB5\xD1\x80",      // valid: "Тер"
      "\x92\xA5\xE0\xE0\xA0\xAD\xA5",  // CP866 "Терране"
      "\xE2\x82",                      // truncated three-byte sequence
      "\xE2\x82"
      "A",
      "\xF0\x80\x80\x80",  // overlong
      "\xF0\x9F\x98",      // truncated four-byte
      "\xED\xA0\x80",      // surrogate
      "\xC0\xAF",          // overlong slash
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\xFE\xFF",
      "\x80\xBF\x80",
      "\xF0\x9F\x98\x80",  // valid emoji
      "\xEF\xBF\xBE",      // U+FFFE: a noncharacter, but valid UTF-8
  };
  std::string script =
      "import sys\nfor h in sys.argv[1:]:\n"
      "    print(bytes.fromhex(h).decode('utf-8', "
      "'replace').encode('utf-8').hex())\n";
  ScratchDir dir;
  WriteFile(dir.File("utf8.py"), script);
  std::string command = std::string(ANNALS_PYTHON3) + " " + dir.File("utf8.py");
  // The cases travel as hex, so that bytes the shell or Python's argument decoding might alter
  // arrive unchanged and need no quoting.
  for (const std::string& c : cases) command += " " + Hex(c);
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string printed;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    printed.append(buffer, n);
  }
  if (::pclose(pipe) != 0) GTEST_SKIP() << "python3 cannot run";
  std::string expected;
  for (const std::string& c : cases) {
    // One line per case in argument order, as the script prints them. The number of replacement
    // characters counts too: "\xE2\x82" is the start of a valid sequence and gives one U+FFFD,
    // while in "\xC0\xAF" neither byte can begin a sequence, which gives two.
    expected += Hex(CodePage::Utf8().Decode(c)) + "\n";
  }
  EXPECT_EQ(expected, printed);
}

TEST(CodePageTest, EveryCharacterOfEveryPageRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (const CodePage* page : CodePage::All()) {
    // The 256 bytes in a row are not valid UTF-8 and would come back as replacement characters, so
    // the round trip holds for 8-bit pages only.
    if (page->IsUtf8()) continue;
    std::string text = page->Decode(all);
    ASSERT_TRUE(IsValidUtf8(text)) << page->Name();
    CodePage::Encoded back = page->Encode(text, "the test");
    EXPECT_EQ(back.error, "") << page->Name();
    // Getting all 256 bytes back also proves that no two bytes of a page share a character, since
    // encoding could return only one of them.
    EXPECT_EQ(back.bytes, all) << page->Name();
    // Character by character too: 256 distinct characters.
    for (int b = 0; b < 256; ++b) {
      std::string one = page->Decode(all.substr(b, 1));
      EXPECT_EQ(page->Encode(one, "the test").bytes, all.substr(b, 1))
          << page->Name() << " byte " << b;
    }
  }
  // UTF-8 keeps valid text as it is, in both directions.
  std::string text = "Терране, Ätna, \xF0\x9F\x98\x80, \xEF\xBF\xBF";
  EXPECT_EQ(CodePage::Utf8().Decode(text), text);
  EXPECT_EQ(CodePage::Utf8().Encode(text, "x").bytes, text);
  EXPECT_EQ(CodePage::Utf8().Encode(text, "x").error, "");
}

// Pins the exact messages. A character the page lacks is counted in characters: the euro sign in
// "Тер€" is number 4, although it starts at byte 7 of the UTF-8 text. Input that is not UTF-8 is
// counted in bytes instead, as byte 3 in "ab\xFF". Both counts start at 1.
TEST(CodePageTest, EncodingWhatThePageLacksNamesTheCharacterAndItsSource) {
  struct Case {
    const char* page;
    std::string text;
    const char* error;
  } cases[] = {
      {"cp866", "Ätna",
       "\"Ä\" (U+00C4), character 1 of the race name, is not in CP866"},
      {"cp866", "Тер€",
       "\"€\" (U+20AC), character 4 of the race name, is not in CP866"},
      {"cp437", "Терране",
       "\"Т\" (U+0422), character 1 of the race name, is not in CP437"},
      {"latin1", "a\xF0\x9F\x98\x80",
       "\"\xF0\x9F\x98\x80\" (U+01F600), character 2 of the race name, is "
       "not in ISO-8859-1"},
      {"cp1251", "ab\xFF", "byte 0xFF at byte 3 of the race name is not UTF-8"},
      {"utf-8", "\x92\xA5",
       "byte 0x92 at byte 1 of the race name is not UTF-8"},
  };
  for (const Case& c : cases) {
    const CodePage* page = CodePage::Find(c.page);
    ASSERT_NE(page, nullptr) << c.page;
    CodePage::Encoded result = page->Encode(c.text, "the race name");
    EXPECT_EQ(result.error, c.error) << c.page << " " << c.text;
    // The bytes stay empty even when a beginning could be encoded, as the "Тер" before the euro
    // sign, so a caller never receives half a name.
    EXPECT_EQ(result.bytes, "") << c.page << " " << c.text;
  }
  CodePage::Encoded ok = CodePage::Find("cp866")->Encode("Терране", "x");
  EXPECT_EQ(ok.error, "");
  EXPECT_EQ(ok.bytes, "\x92\xA5\xE0\xE0\xA0\xAD\xA5");
}

// Names must match as a whole once case and separators are dropped: "Cp-866" is found, but
// "cp8666" is not, although it begins with a known alias.
TEST(CodePageTest, NamesAreCaseBlindAndKnowTheUsualAliases) {
  struct Case {
    const char* name;
    const char* page;  // nullptr: not known
  } cases[] = {
      {"cp866", "CP866"},
      {"IBM866", "CP866"},
      {"866", "CP866"},
      {"Cp-866", "CP866"},
      {"cp437", "CP437"},
      {"IBM437", "CP437"},
      {"cp850", "CP850"},
      {"ibm852", "CP852"},
      {"KOI8-R", "KOI8-R"},
      {"koi8r", "KOI8-R"},
      {"koi8_r", "KOI8-R"},
      {"windows-1251", "CP1251"},
      {"Windows 1250", "CP1250"},
      {"win1252", "CP1252"},
      {"latin1", "ISO-8859-1"},
      {"ISO-8859-1", "ISO-8859-1"},
      {"iso 8859 2", "ISO-8859-2"},
      {"Latin-2", "ISO-8859-2"},
      {"UTF-8", "UTF-8"},
      {"utf8", "UTF-8"},
      {"", nullptr},
      {"cp999", nullptr},
      {"ascii", nullptr},
      {"cp8666", nullptr},
      {"utf-16", nullptr},
  };
  for (const Case& c : cases) {
    const CodePage* page = CodePage::Find(c.name);
    if (c.page == nullptr) {
      EXPECT_EQ(page, nullptr) << c.name;
    } else {
      ASSERT_NE(page, nullptr) << c.name;
      EXPECT_EQ(page->Name(), c.page) << c.name;
    }
  }
  EXPECT_EQ(CodePage::KnownNames(),
            "CP437, CP850, CP852, CP866, KOI8-R, CP1250, CP1251, CP1252, "
            "ISO-8859-1, ISO-8859-2, UTF-8");
}

TEST(CodePageTest, LanguageBytesReadAndWritten) {
  struct Case {
    // An int, so that a failure message prints a number; a uint8_t would be streamed as a
    // character.
    int byte;
    const char* page;  // nullptr: none
  } read[] = {
      {0x01, "CP437"},  {0x02, "CP850"},  {0x26, "CP866"},  {0x65, "CP866"},
      {0x64, "CP852"},  {0xC8, "CP1250"}, {0xC9, "CP1251"}, {0x03, "CP1252"},
      {0x57, "CP1252"}, {0x00, nullptr},  {0x7D, nullptr},  {0xFF, nullptr},
  };
  for (const Case& c : read) {
    const CodePage* page =
        CodePage::OfLanguageByte(static_cast<uint8_t>(c.byte));
    if (c.page == nullptr) {
      EXPECT_EQ(page, nullptr) << c.byte;
    } else {
      ASSERT_NE(page, nullptr) << c.byte;
      EXPECT_EQ(page->Name(), c.page) << c.byte;
    }
  }
  // Reading maps several bytes to one page, but writing needs a single one: CP866 is read from
  // 0x26 and 0x65 and written as 0x26, CP1252 is read from 0x03 and 0x57 and written as 0x03.
  const std::map<std::string, int> written = {
      {"CP437", 0x01},   {"CP850", 0x02},   {"CP852", 0x64},  {"CP866", 0x26},
      {"KOI8-R", 0},     {"CP1250", 0xC8},  {"CP1251", 0xC9}, {"CP1252", 0x03},
      {"ISO-8859-1", 0}, {"ISO-8859-2", 0}, {"UTF-8", 0},
  };
  for (const CodePage* page : CodePage::All()) {
    auto it = written.find(std::string(page->Name()));
    ASSERT_NE(it, written.end()) << page->Name();
    EXPECT_EQ(page->LanguageByte(), it->second) << page->Name();
  }
}

// Each row leaves lower-ranked sources set, to show which one wins. A bad name in a higher source
// is an error and does not fall through: "cp999" as the option fails although the variable holds a
// valid "cp866". An unknown language byte such as 0x7D, by contrast, leads on to the default.
TEST(NameDecoderTest, OptionThenVariableThenLanguageByteThenDefault) {
  struct Case {
    std::optional<std::string> option;
    std::optional<std::string> variable;
    int language_byte;
    const char* choice;  // nullptr: an error
    const char* error;
  } cases[] = {
      {"cp866", "cp1251", 0x01, "names read as CP866 (--codepage)", ""},
      {std::nullopt, "cp1251", 0x01, "names read as CP1251 (ANNALS_CODEPAGE)",
       ""},
      {std::nullopt, std::nullopt, 0x26,
       "names read as CP866 (language byte of races.dbf)", ""},
      {std::nullopt, std::nullopt, 0,
       "names read as UTF-8 where valid, otherwise as CP437 (default)", ""},
      {std::nullopt, std::nullopt, 0x7D,
       "names read as UTF-8 where valid, otherwise as CP437 (default)", ""},
      {"utf-8", std::nullopt, 0x26, "names read as UTF-8 (--codepage)", ""},
      {"cp999", "cp866", 0, nullptr,
       "unknown code page \"cp999\" in --codepage; known: CP437, CP850, "
       "CP852, CP866, KOI8-R, CP1250, CP1251, CP1252, ISO-8859-1, "
       "ISO-8859-2, UTF-8"},
      {std::nullopt, "russian", 0x26, nullptr,
       "unknown code page \"russian\" in ANNALS_CODEPAGE; known: CP437, "
       "CP850, CP852, CP866, KOI8-R, CP1250, CP1251, CP1252, ISO-8859-1, "
       "ISO-8859-2, UTF-8"},
      {"", std::nullopt, 0, nullptr,
       "unknown code page \"\" in --codepage; known: CP437, CP850, CP852, "
       "CP866, KOI8-R, CP1250, CP1251, CP1252, ISO-8859-1, ISO-8859-2, "
       "UTF-8"},
  };
  for (const Case& c : cases) {
    // Starts non-empty, so that the rows expecting "" prove that Choose clears the error on
    // success.
    std::string error = "stale";
    std::optional<NameDecoder> names = NameDecoder::Choose(
        {.option = c.option,
         .variable = c.variable,
         .language_byte = static_cast<uint8_t>(c.language_byte),
         .language_file = "races.dbf"},
        error);
    EXPECT_EQ(error, c.error);
    if (c.choice == nullptr) {
      EXPECT_FALSE(names.has_value()) << c.error;
    } else {
      ASSERT_TRUE(names.has_value()) << c.choice;
      EXPECT_EQ(names->Choice(), c.choice);
    }
  }
}

TEST(NameDecoderTest, DefaultRuleReadsUtf8AsItIsAndTheRestAsCp437) {
  NameDecoder names;
  EXPECT_EQ(names.Decode("Red Giants"), "Red Giants");
  EXPECT_EQ(names.Decode("Терране"), "Терране");
  // CP437 "Müller", and CP866 "Терране" as CP437 shows it.
  EXPECT_EQ(names.Decode("M\x81ller"), "Müller");
  // 0x92 cannot begin a UTF-8 sequence, so the whole name falls back to CP437; the rule decides
  // per name, not per byte.
  EXPECT_EQ(names.Decode("\x92\xA5\xE0\xE0\xA0\xAD\xA5"), "ÆÑααá¡Ñ");
  EXPECT_EQ(names.Decode("\xFF\xFE"), "\xC2\xA0■");
  // A chosen page reads every name in it, UTF-8 or not.
  NameDecoder cyrillic(*CodePage::Find("cp866"), CodePageSource::kOption);
  EXPECT_EQ(cyrillic.Decode("\x92\xA5\xE0\xE0\xA0\xAD\xA5"), "Терране");
  // These two bytes are valid UTF-8 for "Т", yet a chosen page takes them one by one: 0xD0 is a
  // box-drawing character in CP866 and 0xA2 is "в".
  EXPECT_EQ(cyrillic.Decode("\xD0\xA2"), "╨в");
  // Only UTF-8 asked for by name shows the replacement character.
  NameDecoder utf8(CodePage::Utf8(), CodePageSource::kVariable);
  EXPECT_EQ(utf8.Decode("a\x92z"), "a\xEF\xBF\xBDz");
}

TEST(NameDecoderTest, HintsOnceAtCp866NamesReadAsCp437) {
  const std::string cp866_names[] = {
      "\x92\xA5\xE0\xE0\xA0\xAD\xA5",  // Терране
      "\x8A\xE0\xA0\xE1\xAD\xEB\xA5 \x83\xA8\xA3\xA0\xAD\xE2\xEB",  // Красные
                                                                    // Гиганты
  };
  // Accented western names also hold bytes that are Cyrillic letters in CP866, but few of them: 4
  // of the 19 letters in the last three names. The first two names have no byte above 127 and do
  // not count.
  const std::string western_names[] = {
      "Red Giants",
      "Terrans",
      "M\x81ller",
      "\x8E"
      "tna",
      "Se\xA4or Pi\xA4"
      "a",
  };
  struct Case {
    const char* what;
    NameDecoder names;
    bool cyrillic;  // decode the CP866 names too
    bool hint;
  } cases[] = {
      {"default rule, Cyrillic", NameDecoder(), true, true},
      {"default rule, western only", NameDecoder(), false, false},
      {"language byte CP437, Cyrillic",
       NameDecoder(CodePage::Cp437(), CodePageSource::kLanguageByte), true,
       true},
      {"CP437 asked for",
       NameDecoder(CodePage::Cp437(), CodePageSource::kOption), true, false},
      {"CP866 asked for",
       NameDecoder(*CodePage::Find("cp866"), CodePageSource::kVariable), true,
       false},
  };
  // Taken by non-const reference, because Decode and TakeHint change the decoder each case owns.
  for (Case& c : cases) {
    for (const std::string& name : western_names) c.names.Decode(name);
    if (c.cyrillic) {
      // With these names added, 25 of 40 counted letters are Cyrillic in CP866 (4 of 19 before,
      // then 21 of 21), so the majority tips even though western names came first.
      for (const std::string& name : cp866_names) c.names.Decode(name);
    }
    // The guess stands for the page the hint names, before and after it.
    const CodePage* guess = c.hint ? CodePage::Find("cp866") : nullptr;
    // Compares addresses, which works because a page is one shared object that cannot be copied.
    EXPECT_EQ(c.names.Guess(), guess) << c.what;
    std::optional<std::string> hint = c.names.TakeHint();
    // Taking the hint uses up the message only; the guess must stay, since commands shown later
    // are still given in that page.
    EXPECT_EQ(c.names.Guess(), guess) << c.what;
    if (c.hint) {
      EXPECT_EQ(hint, "names look like CP866; try --codepage cp866") << c.what;
    } else {
      EXPECT_EQ(hint, std::nullopt) << c.what;
    }
    EXPECT_EQ(c.names.TakeHint(), std::nullopt) << c.what << ": once only";
  }
  // UTF-8 Cyrillic under the default rule is read right: no hint.
  NameDecoder names;
  // Valid UTF-8 is not read as CP437 under the default rule, so its letters never enter the count.
  names.Decode("Терране");
  EXPECT_EQ(names.TakeHint(), std::nullopt);
}

}  // namespace
}  // namespace annals
