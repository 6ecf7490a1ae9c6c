/*
 * Checks DbfTable and DbfField against the exact bytes of dBase files and against the status and
 * error numbers they report. A test either writes a table through Create, Append and the field
 * setters and reads the file back after Close, or lays down a byte image made by TableBytes and
 * opens that. Records count from 1, and a record's first byte is its deletion flag, so the first
 * field sits at offset 1. Failures of the file system show in Status and Error, while misuse such
 * as an unknown field name ends in a run-time error that CatchFatal turns into a code. Tests that
 * depend on missing permissions run their body through RunAsNobody, which hands the findings back
 * as one string.
 */
#include "dbase/dbf_table.h"

#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "common/coding.h"
#include "gtest/gtest.h"
#include "testing/dbf_bytes.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::CatchFatal;
using test::Column;
using test::ReadFile;
using test::ScratchDir;
using test::TableBytes;
using test::TableImage;
using test::WriteFile;

// The cell of `field` in record `n` of a table file.
std::string Cell(const std::string& file, int header_length, int record_length,
                 int n, int offset, int width) {
  // Since n starts at 1, record 1 begins right at header_length. With a header of 129, a record
  // length of 7 and offset 3, the cell of record 1 starts at byte 129 + 0 * 7 + 3 = 132.
  return file.substr(
      static_cast<size_t>(header_length + (n - 1) * record_length + offset),
      static_cast<size_t>(width));
}

TEST(DbfTableCreate, EmptyTableLayoutAndNames) {
  ScratchDir dir;
  std::string path = dir.File("t.dbf");
  {
    DbfTable t;
    // The last argument of a field maker is the rest of the list, so the nesting reads in field
    // order: POPULATION first, then the long name.
    ASSERT_TRUE(t.Create(
        path, CharField("population", 3, IntField("A_Long_Name_Cut", 4))));
    EXPECT_EQ(t.FieldCount(), 2);
    EXPECT_EQ(t.Field(1)->FieldName, "POPULATION");
    // Names are stored in upper case and cut to 10 characters. A lookup ignores case but compares
    // whole names, so neither the uncut name nor a shorter prefix finds a field.
    EXPECT_EQ(t.Field(2)->FieldName, "A_LONG_NAM");
    // One flag byte plus the 3 bytes of POPULATION put the second field at 4.
    EXPECT_EQ(t.Field(2)->Offset, 4);
    EXPECT_EQ(t.FieldByName("PoPuLaTiOn"), t.Field(1));
    EXPECT_EQ(t.FindField("a_long_nam"), t.Field(2));
    EXPECT_EQ(t.FindField("A_LONG_NAME_CUT"), nullptr);
    EXPECT_EQ(t.FindField("POPULATIO"), nullptr);
    EXPECT_TRUE(t.AtEnd());
    ASSERT_TRUE(t.Close());
  }
  std::string f = ReadFile(path);
  // A header of 32 bytes, two descriptors of 32, the terminator and the end mark make 98 bytes.
  ASSERT_EQ(f.size(), 32u + 2 * 32 + 2);
  auto p = reinterpret_cast<const uint8_t*>(f.data());
  EXPECT_EQ(p[0], 3);
  EXPECT_EQ(DecodeU32(p + 4), 0u);
  // The header length counts the terminator but not the end mark: 32 + 64 + 1 = 97. The record
  // length that follows counts the flag byte: 1 + 3 + 4 = 8.
  EXPECT_EQ(DecodeU16(p + 8), 97);
  EXPECT_EQ(DecodeU16(p + 10), 8);
  EXPECT_EQ(f.substr(12, 20), std::string(20, '\0'));
  // The explicit length of 11 keeps the closing zero, which a plain string literal would lose; the
  // name takes 11 bytes of the descriptor.
  EXPECT_EQ(f.substr(32, 11), std::string("POPULATION\0", 11));
  EXPECT_EQ(f[43], 'C');
  // Within a descriptor the type is at byte 11, the field's offset at 12 and its width at 16. The
  // first descriptor starts at 32, which gives 43, 44 and 48; the second starts at 64, which gives
  // 75, 76 and 80.
  EXPECT_EQ(DecodeU32(p + 44), 1u);
  EXPECT_EQ(p[48], 3);
  EXPECT_EQ(f.substr(64, 11), std::string("A_LONG_NAM\0", 11));
  EXPECT_EQ(f[75], 'N');
  EXPECT_EQ(DecodeU32(p + 76), 4u);
  EXPECT_EQ(p[80], 4);
  EXPECT_EQ(f[96], '\x0D');
  EXPECT_EQ(f[97], '\x1A');
}

TEST(DbfTableCreate, HeaderKeepsPlaceholdersUntilClose) {
  ScratchDir dir;
  std::string path = dir.File("t.dbf");
  DbfTable t;
  ASSERT_TRUE(t.Create(path, CharField("A", 2)));
  t.Append();
  t.Field(1)->SetString("xy");
  ASSERT_TRUE(t.Finish());
  // Finish writes the final header but does not yet replace the target.
  EXPECT_FALSE(test::FileExists(path));
  ASSERT_TRUE(t.Close());
  std::string f = ReadFile(path);
  // The date bytes are taken from the file itself, so the comparison holds on whatever day the
  // test runs. All other bytes, the record count among them, must match the image.
  EXPECT_EQ(f, TableBytes({.columns = {{"A", 'C', 2}},
                           .rows = {" xy"},
                           .year = f[1],
                           .month = f[2],
                           .day = f[3]}));
}

// Until Close the new table must not touch the target. Leaving the scope without Close discards
// it: the old bytes stay, and the directory listing shows that no working file is left behind.
TEST(DbfTableCreate, ExistingTableReplacedOnlyAtClose) {
  ScratchDir dir;
  std::string path = dir.File("t.dbf");
  WriteFile(path, "old table");
  {
    DbfTable t;
    ASSERT_TRUE(t.Create(path, CharField("A", 2)));
    t.Append();
    t.Field(1)->SetString("zz");
    EXPECT_EQ(ReadFile(path), "old table");
  }  // destroyed without Close
  EXPECT_EQ(ReadFile(path), "old table");
  EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{"t.dbf"});
  {
    DbfTable t;
    ASSERT_TRUE(t.Create(path, CharField("A", 2)));
    ASSERT_TRUE(t.Close());
  }
  // Even a table without records replaces the old file once Close is called: 32 + 32 + 2 = 66
  // bytes.
  EXPECT_EQ(ReadFile(path).size(), 32u + 32 + 2);
}

// The missing directory gives error 3. A failed Create leaves a table with no fields that reports
// its end, and asking it for a field by name is then a run-time error, not a null result.
TEST(DbfTableCreate, FailureKeepsOperatingSystemError) {
  ScratchDir dir;
  DbfTable t;
  EXPECT_FALSE(t.Create(dir.File("none/t.dbf"), CharField("A", 2)));
  EXPECT_EQ(t.Status(), kStatusOpen);
  EXPECT_EQ(t.Error(), 3);
  EXPECT_FALSE(t.IsOpen());
  EXPECT_EQ(t.FieldCount(), 0);
  EXPECT_TRUE(t.AtEnd());
  EXPECT_EQ(CatchFatal([&] { t.FieldByName("A"); }).Code(), 255);
}

TEST(DbfTableCreate, UnwritableDirectoryAsUnprivilegedUser) {
  ScratchDir dir;
  std::string sub = dir.File("locked");
  // Mode 0555 lets the directory be read and entered but not written. Root would pass over these
  // bits, so the attempt has to be made as another user.
  ASSERT_EQ(::mkdir(sub.c_str(), 0555), 0);
  std::string out = test::RunAsNobody([&] {
    DbfTable t;
    bool ok = t.Create(sub + "/t.dbf", CharField("A", 2));
    return std::to_string(ok) + " " + std::to_string(t.Status()) + " " +
           std::to_string(t.Error());
  });
  EXPECT_EQ(out, "0 1 5");
}

// 256 fields are the limit. One more is treated as misuse and ends with run-time error 254 instead
// of a false return.
TEST(DbfTableCreate, TooManyFields) {
  ScratchDir dir;
  auto fields = [](int n) {
    FieldList list;
    // Each new field goes in front of the list built so far, so counting down from n leaves F1 at
    // the head.
    for (int i = n; i >= 1; --i) {
      list = CharField("F" + std::to_string(i), 1, std::move(list));
    }
    return list;
  };
  {
    DbfTable t;
    ASSERT_TRUE(t.Create(dir.File("a.dbf"), fields(256)));
    EXPECT_EQ(t.FieldCount(), 256);
    // The flag byte and 255 fields of width 1 come before the last field.
    EXPECT_EQ(t.Field(256)->Offset, 256);
    ASSERT_TRUE(t.Close());
  }
  DbfTable t;
  EXPECT_EQ(
      CatchFatal([&] { t.Create(dir.File("b.dbf"), fields(257)); }).Code(),
      254);
}

// One value to store and the cell expected in the file. The kind picks the setter: text is used by
// kind 0, value by kinds 1 and 2.
struct SetCase {
  const char* what;
  char type;
  int width;
  int decimals;
  int kind;  // 0 SetString, 1 SetInteger, 2 SetReal
  std::string text;
  // Also carries the integers of kind 1; a long double holds any 32-bit integer exactly, so the
  // cast back loses nothing.
  long double value;
  std::string cell;
};

TEST(DbfField, StoredCellTexts) {
  // Numbers are set to the right and text to the left. A number too wide for its cell becomes the
  // largest one of its sign that fits: 10000000 with 2 decimals needs 11 characters, so a cell of
  // 10 takes 9999999.99. The ties 1.125, 12.5 and 3.25 are exact in binary, so they truly test
  // rounding away from zero; rounding to even would give 1.12, 12 and 3.2.
  const SetCase cases[] = {
      {"int fits", 'N', 3, 0, 1, "", 42, " 42"},
      {"int overflow", 'N', 3, 0, 1, "", 1000, "999"},
      {"negative int", 'N', 3, 0, 1, "", -5, " -5"},
      {"negative int overflow", 'N', 3, 0, 1, "", -100, "-99"},
      {"int min", 'N', 4, 0, 1, "", -2147483647 - 1, "-999"},
      {"real", 'N', 6, 2, 2, "", 2.5, "  2.50"},
      {"real rounds", 'N', 6, 2, 2, "", 1.237, "  1.24"},
      {"real tie away from zero", 'N', 6, 2, 2, "", 1.125, "  1.13"},
      {"real overflow", 'N', 6, 2, 2, "", 1000, "999.99"},
      {"negative real overflow", 'N', 6, 2, 2, "", -500, "-99.99"},
      {"negative real fits", 'N', 6, 2, 2, "", -99.99, "-99.99"},
      {"ten million", 'N', 10, 2, 2, "", 10000000, "9999999.99"},
      {"real without decimals", 'N', 4, 0, 2, "", 12.5, "  13"},
      {"F type", 'F', 5, 1, 2, "", 3.25, "  3.3"},
      {"infinity", 'N', 6, 2, 2, "", HUGE_VALL, "999.99"},
      {"minus infinity", 'N', 6, 2, 2, "", -HUGE_VALL, "-99.99"},
      {"long text cut", 'C', 20, 0, 0, "abcdefghijklmnopqrstuvwxy", 0,
       "abcdefghijklmnopqrst"},
      {"short text padded", 'C', 20, 0, 0, "ab", 0, "ab                  "},
      {"leading blanks kept", 'C', 5, 0, 0, "  a", 0, "  a  "},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    std::string path = dir.File("t.dbf");
    DbfTable t;
    // X lies between two other fields so that a write outside its cell would show. PAD takes
    // offsets 1 and 2, X starts at 3, and END follows it, for a record length of 1 + 2 + width +
    // 1.
    ASSERT_TRUE(t.Create(
        path, CharField("PAD", 2,
                        NewField("X", c.type, static_cast<uint8_t>(c.width),
                                 static_cast<uint8_t>(c.decimals),
                                 CharField("END", 1)))));
    t.Append();
    DbfField* x = t.FieldByName("x");
    if (c.kind == 0) x->SetString(c.text);
    if (c.kind == 1) x->SetInteger(static_cast<int32_t>(c.value));
    if (c.kind == 2) x->SetReal(c.value);
    // Cutting a text or replacing a number that does not fit is not an error, so the status stays
    // 0.
    EXPECT_EQ(t.Status(), 0);
    ASSERT_TRUE(t.Close());
    std::string f = ReadFile(path);
    int header = 32 + 3 * 32 + 1;
    EXPECT_EQ(Cell(f, header, 4 + c.width, 1, 3, c.width), c.cell);
    // The neighbours are untouched.
    EXPECT_EQ(Cell(f, header, 4 + c.width, 1, 0, 3), "   ");
    EXPECT_EQ(Cell(f, header, 4 + c.width, 1, 3 + c.width, 1), " ");
  }
}

// One stored cell and what the three getters must make of it.
struct GetCase {
  std::string cell;  // 8 characters
  std::string text;
  int32_t integer;
  long double real;
};

TEST(DbfField, ReadCellTexts) {
  // GetString drops the blanks at both ends but keeps inner ones. The numeric getters need the
  // whole trimmed text to be a number: 12abc gives 0, not 12, and 12.50 is 0 as an integer. A
  // leading $ marks hexadecimal for integers alone, so $1F reads as 31 from GetInteger and as 0
  // from GetReal.
  const GetCase cases[] = {
      {"  ab c  ", "ab c", 0, 0},
      {"        ", "", 0, 0},
      {"   12.50", "12.50", 0, 12.5},
      {"     -17", "-17", -17, -17},
      {"    $1F ", "$1F", 31, 0},
      {"12abc   ", "12abc", 0, 0},
      {"  1e3   ", "1e3", 0, 1000},
      {"      .5", ".5", 0, 0.5},
      {"99999999", "99999999", 99999999, 99999999},
      {"-9999999", "-9999999", -9999999, -9999999},
  };
  ScratchDir dir;
  std::string path = dir.File("t.dbf");
  TableImage image{.columns = {{"V", 'N', 8, 2}}};
  // The blank in front is the deletion flag, which makes each row 9 bytes for a field of 8.
  for (const GetCase& c : cases) image.rows.push_back(" " + c.cell);
  WriteFile(path, TableBytes(image));
  DbfTable t;
  ASSERT_TRUE(t.Open(path));
  ASSERT_EQ(t.RecCount(), static_cast<int32_t>(std::size(cases)));
  DbfField* v = t.FieldByName("v");
  for (const GetCase& c : cases) {
    SCOPED_TRACE(c.cell);
    ASSERT_FALSE(t.AtEnd());
    EXPECT_EQ(v->GetString(), c.text);
    EXPECT_EQ(v->GetInteger(), c.integer);
    // The fractions used here, 12.5 and 0.5, are exact in binary, so comparing for equality is
    // sound.
    EXPECT_EQ(v->GetReal(), c.real);
    // Text that is no number reads as 0 without raising a status, so a caller cannot tell it from
    // a stored zero this way.
    EXPECT_EQ(t.Status(), 0);
    t.Next();
  }
  EXPECT_TRUE(t.AtEnd());
}

// The field's type decides, not the text in its cell. Integer access is refused on types C and F,
// real access on type L, and F takes reals. A refused call leaves the table usable, as the SetReal
// that follows shows.
TEST(DbfField, NumericAccessToWrongTypeEnds) {
  ScratchDir dir;
  DbfTable t;
  ASSERT_TRUE(
      t.Create(dir.File("t.dbf"),
               CharField("C", 3, LogicalField("L", NewField("F", 'F', 4, 1)))));
  t.Append();
  DbfField* c = t.FieldByName("C");
  DbfField* l = t.FieldByName("L");
  DbfField* f = t.FieldByName("F");
  EXPECT_EQ(CatchFatal([&] { c->GetInteger(); }).Code(), 252);
  EXPECT_EQ(CatchFatal([&] { c->SetInteger(1); }).Code(), 252);
  EXPECT_EQ(CatchFatal([&] { l->GetReal(); }).Code(), 252);
  EXPECT_EQ(CatchFatal([&] { l->SetReal(1); }).Code(), 252);
  EXPECT_EQ(CatchFatal([&] { f->GetInteger(); }).Code(), 252);
  EXPECT_EQ(CatchFatal([&] { f->SetInteger(1); }).Code(), 252);
  f->SetReal(2);
  EXPECT_EQ(f->GetReal(), 2);
  EXPECT_EQ(CatchFatal([&] { t.FieldByName("D"); }).Code(), 255);
}

TEST(DbfTableNavigation, RecordsOutsideTheTable) {
  ScratchDir dir;
  std::string path = dir.File("t.dbf");
  WriteFile(path, TableBytes({.columns = {{"N", 'N', 3}, {"S", 'C', 4}},
                              .rows = {"   7abcd", "  -2efgh"}}));
  DbfTable t;
  ASSERT_TRUE(t.Open(path));
  EXPECT_EQ(t.RecNo(), 1);
  DbfField* n = t.FieldByName("N");
  DbfField* s = t.FieldByName("S");
  EXPECT_EQ(n->GetInteger(), 7);
  // Record 0 does not exist. Reading there gives an empty text and a seek status, and moving to a
  // real record makes reads work again.
  t.SetRecNo(0);
  EXPECT_EQ(s->GetString(), "");
  EXPECT_EQ(t.Status(), kStatusSeek);
  t.SetRecNo(2);
  EXPECT_EQ(s->GetString(), "efgh");
  // Stepping past record 2 sets the end. Reads there yield an empty text or 0 with a read status,
  // and a write is dropped with that status kept.
  t.Next();
  EXPECT_TRUE(t.AtEnd());
  EXPECT_EQ(s->GetString(), "");
  EXPECT_EQ(t.Status(), kStatusRead);
  EXPECT_EQ(n->GetInteger(), 0);
  EXPECT_EQ(n->GetReal(), 0);
  s->SetString("new");
  EXPECT_EQ(t.Status(), kStatusRead);
  // Going back to a real record and reading it brings the status back to 0.
  t.First();
  EXPECT_EQ(n->GetInteger(), 7);
  EXPECT_EQ(t.Status(), 0);
  ASSERT_TRUE(t.Close());
  // Only read: not a byte changed.
  EXPECT_EQ(ReadFile(path),
            TableBytes({.columns = {{"N", 'N', 3}, {"S", 'C', 4}},
                        .rows = {"   7abcd", "  -2efgh"}}));
}

TEST(DbfTableOpen, MissingFile) {
  ScratchDir dir;
  // Error 2 means the directory is there but the file is not; 3 means the directory itself is
  // missing.
  struct {
    std::string path;
    int error;
  } cases[] = {{dir.File("none.dbf"), 2}, {dir.File("no/none.dbf"), 3}};
  for (const auto& c : cases) {
    DbfTable t;
    EXPECT_FALSE(t.Open(c.path));
    EXPECT_EQ(t.Status(), kStatusOpen);
    EXPECT_EQ(t.Error(), c.error);
    EXPECT_TRUE(t.AtEnd());
    EXPECT_EQ(t.RecCount(), 0);
    EXPECT_EQ(CatchFatal([&] { t.FieldByName("A"); }).Code(), 255);
    // Closing a table that never opened counts as success, so callers may close without checking.
    EXPECT_TRUE(t.Close());
  }
}

TEST(DbfTableOpen, DamagedHeaders) {
  ScratchDir dir;
  std::string path = dir.File("t.dbf");
  // A record length of 0 is refused with a status of its own, while a header that ends too early
  // gives kStatusHeader. The last case cuts the file 20 bytes into the second descriptor, and even
  // the first field, which was whole, must not remain in the table.
  struct {
    const char* what;
    std::string bytes;
    int status;
  } cases[] = {
      {"short header", std::string("\x03\x7c\x01", 3), kStatusHeader},
      {"record length 0",
       TableBytes({.columns = {{"A", 'C', 2}}, .rows = {}, .record_length = 0}),
       kStatusMemory},
      {"cut inside the second descriptor",
       TableBytes({.columns = {{"A", 'C', 2}, {"B", 'C', 2}}, .rows = {}})
           .substr(0, 32 + 32 + 20),
       kStatusHeader},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(path, c.bytes);
    DbfTable t;
    EXPECT_FALSE(t.Open(path));
    EXPECT_EQ(t.Status(), c.status);
    EXPECT_EQ(t.FieldCount(), 0);
    EXPECT_TRUE(t.AtEnd());
  }
}

// A failure with an operating-system error gives that error; one without
// (a header cut short, a record length of 0) gives the caller's number.
TEST(DbfTableOpen, ErrorOrTellsASystemErrorFromNone) {
  ScratchDir dir;
  // The error column holds what ErrorOr(kErrRead) must return. Where that is kErrRead itself, no
  // system error exists and the caller's number came back.
  struct {
    const char* what;
    std::string bytes;  // none: no file
    int error;
  } cases[] = {
      {"no file", "", kErrFileNotFound},
      {"short header", std::string("\x03\x7c\x01", 3), kErrRead},
      {"record length 0",
       TableBytes({.columns = {{"A", 'C', 2}}, .rows = {}, .record_length = 0}),
       kErrRead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir.File(std::string(c.what) + ".dbf");
    if (!c.bytes.empty()) WriteFile(path, c.bytes);
    DbfTable t;
    EXPECT_FALSE(t.Open(path));
    EXPECT_EQ(t.ErrorOr(kErrRead), c.error);
    // Asking again with another number tells the two apart: a fallback changes with the argument,
    // a system error does not.
    EXPECT_EQ(t.ErrorOr(kErrWrite), c.error == kErrRead ? kErrWrite : c.error);
  }
}

// Tables as other dBase programs write them.
TEST(DbfTableOpen, ForeignLayouts) {
  const std::vector<Column> columns = {{"NAME", 'C', 4}, {"V", 'F', 5, 1}};
  // The records are 10 bytes long: flag, 4 for NAME, 5 for V. The star in the second row marks it
  // as deleted, yet it is counted and visited like the others.
  const std::vector<std::string> rows = {" ab   12.5", "*cd    -1 ",
                                         " ef      3"};
  // Records start where the header length says, not after the terminator, and field offsets come
  // from the widths, so zero offsets in the descriptors do no harm. The record count is the
  // smaller of the header's count and the whole records in the file. With a count of 1000, the 31
  // bytes after the header, end mark included, hold 31 / 10 = 3 records; with the last row cut to
  // 4 bytes, 24 / 10 gives 2.
  struct {
    const char* what;
    TableImage image;
    int32_t count;
  } cases[] = {
      {"plain", {.columns = columns, .rows = rows}, 3},
      {"header padded after terminator",
       {.columns = columns,
        .rows = rows,
        .header_length = 32 + 64 + 1 + 263,
        .after_header = std::string(263, '\x01')},
       3},
      {"no terminator",
       {.columns = columns,
        .rows = rows,
        .header_length = 32 + 64,
        .terminator = false},
       3},
      {"byte 29 and zero offsets",
       {.columns = columns, .rows = rows, .byte29 = 0x57, .offsets = false},
       3},
      {"no end mark", {.columns = columns, .rows = rows, .end_mark = false}, 3},
      {"count larger than the file",
       {.columns = columns, .rows = rows, .record_count = 1000},
       3},
      {"cut inside the last record",
       {.columns = columns,
        .rows = {rows[0], rows[1], rows[2].substr(0, 4)},
        .end_mark = false},
       2},
      {"smaller count trusted",
       {.columns = columns, .rows = rows, .record_count = 2},
       2},
      {"huge count",
       {.columns = columns, .rows = rows, .record_count = 0xFFFFFFFF},
       3},
  };
  const std::string names[] = {"ab", "cd", "ef"};
  const long double values[] = {12.5, -1, 3};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    std::string path = dir.File("t.dbf");
    WriteFile(path, TableBytes(c.image));
    DbfTable t;
    ASSERT_TRUE(t.Open(path));
    ASSERT_EQ(t.FieldCount(), 2);
    EXPECT_EQ(t.Field(2)->FieldType, 'F');
    EXPECT_EQ(t.Field(2)->Offset, 5);
    EXPECT_EQ(t.RecCount(), c.count);
    DbfField* name = t.FieldByName("name");
    DbfField* v = t.FieldByName("v");
    int i = 0;
    for (t.First(); !t.AtEnd(); t.Next(), ++i) {
      EXPECT_EQ(name->GetString(), names[i]);
      EXPECT_EQ(v->GetReal(), values[i]);
    }
    EXPECT_EQ(i, c.count);
  }
}

TEST(DbfTableOpen, DescriptorsStopAtHeaderLength) {
  // The header length leaves room for one descriptor and no terminator; the
  // bytes after it are a record, long enough to pass for a descriptor.
  ScratchDir dir;
  std::string path = dir.File("t.dbf");
  // 41 bytes, the flag and a field of 40. It begins with a blank and not with the 0x0D terminator,
  // so a reader looking for that byte alone would take its first 32 bytes for a second descriptor.
  std::string row = " " + std::string(39, 'x') + "y";
  WriteFile(path, TableBytes({.columns = {{"A", 'C', 40}},
                              .rows = {row},
                              .header_length = 64,
                              .terminator = false}));
  DbfTable t;
  ASSERT_TRUE(t.Open(path));
  EXPECT_EQ(t.FieldCount(), 1);
  EXPECT_EQ(t.RecCount(), 1);
  EXPECT_EQ(t.FieldByName("A")->GetString(), row.substr(1));
}

TEST(DbfTableOpen, FieldsBeyondTheRecordLength) {
  // A record length shorter than the fields: only the record's bytes count.
  ScratchDir dir;
  std::string path = dir.File("t.dbf");
  // A covers offsets 1 to 3 and B starts at 4. In a record of 6 bytes B keeps 2 of its 200, so it
  // reads as de.
  WriteFile(path, TableBytes({.columns = {{"A", 'C', 3}, {"B", 'C', 200}},
                              .rows = {" abcde", " fghij"},
                              .record_length = 6}));
  DbfTable t;
  ASSERT_TRUE(t.Open(path));
  EXPECT_EQ(t.RecCount(), 2);
  EXPECT_EQ(t.FieldByName("B")->GetString(), "de");
  // Only xy fits. Writing more would run into the flag and the A field of the next record, which
  // the checks below find unchanged.
  t.FieldByName("B")->SetString("xyzzy");
  t.Next();
  EXPECT_EQ(t.FieldByName("A")->GetString(), "fgh");
  ASSERT_TRUE(t.Close());
  std::string f = ReadFile(path);
  EXPECT_EQ(f.substr(32 + 64 + 1, 12), " abcxy fghij");
}

// Headers no writer makes open as they stand; a strict reader refuses them
// with run-time error 100 at the byte that is wrong, and takes a whole,
// sound table.
TEST(DbfTableOpen, StrictReadersRefuseHeadersNoWriterMakes) {
  ScratchDir dir;
  std::string path = dir.File("t.dbf");
  // Offset 10 is the record length in the header; fields of 3 and 2 need at least 1 + 3 + 2 = 6.
  // Offset 80 is the width byte of the second descriptor, 64 + 16. Spare bytes after the last
  // field are allowed, so a length of 8 passes.
  struct {
    const char* what;
    std::string bytes;
    std::string at;  // empty: sound
  } cases[] = {
      {"record length 1 for fields of 5",
       TableBytes({.columns = {{"A", 'C', 3}, {"B", 'C', 2}},
                   .rows = {" abcde"},
                   .record_length = 1}),
       "offset 10"},
      {"record length one short of the fields",
       TableBytes({.columns = {{"A", 'C', 3}, {"B", 'C', 2}},
                   .rows = {" abcd"},
                   .record_length = 5}),
       "offset 10"},
      {"a field of width 0",
       TableBytes({.columns = {{"A", 'C', 3}, {"B", 'C', 0}, {"C", 'C', 2}},
                   .rows = {" abcde"},
                   .record_length = 6}),
       "offset 80"},
      {"a record longer than its fields",
       TableBytes({.columns = {{"A", 'C', 3}, {"B", 'C', 2}},
                   .rows = {" abcdexx"},
                   .record_length = 8}),
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(path, c.bytes);
    DbfTable t;
    ASSERT_TRUE(t.Open(path));
    EXPECT_EQ(t.RecCount(), 1);
    if (c.at.empty()) {
      t.RequireWholeRecords();
    } else {
      FatalError e = CatchFatal([&] { t.RequireWholeRecords(); });
      EXPECT_EQ(e.Code(), 100);
      EXPECT_NE(e.Line().find(path + ", " + c.at), std::string::npos)
          << e.Line();
    }
  }
}

// The limit of 256 fields holds for reading as well, and here too it is a run-time error, not a
// false return from Open.
TEST(DbfTableOpen, TooManyDescriptors) {
  ScratchDir dir;
  std::string path = dir.File("t.dbf");
  TableImage image;
  for (int i = 0; i < 257; ++i)
    image.columns.push_back({"F" + std::to_string(i), 'C', 1});
  WriteFile(path, TableBytes(image));
  DbfTable t;
  EXPECT_EQ(CatchFatal([&] { t.Open(path); }).Code(), 254);
}

// The bytes of a record, read forwards (from the file's block, also where a
// record spans two blocks), backwards and at random, and after a change to
// another record that is not yet written back, are the record's.
TEST(DbfTableAccess, RecordBytesAreTheRecordsWhereverTheyLie) {
  ScratchDir dir;
  std::string path = dir.File("t.dbf");
  // A record is 137 bytes with its flag. As an odd length it does not line up with blocks of a
  // power of two, so some records straddle two of them.
  TableImage image{.columns = {{"A", 'C', 136}}};
  for (int i = 0; i < 5000; ++i) {
    std::string text = " " + std::to_string(i * 7919);
    // The number and the filler letter make each row different, so bytes taken from a wrong record
    // or a wrong place show up.
    text.resize(137, static_cast<char>('a' + i % 26));
    image.rows.push_back(text);
  }
  WriteFile(path, TableBytes(image));
  DbfTable t;
  ASSERT_TRUE(t.Open(path));
  // An ASSERT that fails leaves just this lambda, so the loops go on; the record number in the
  // message tells which reads failed.
  auto expect_record = [&](int32_t n, const std::string& want) {
    t.SetRecNo(n);
    ASSERT_EQ(t.RecordBytes(), want) << n;
    ASSERT_EQ(t.Status(), 0) << n;
  };
  for (int32_t n = 1; n <= 5000; ++n) expect_record(n, image.rows[n - 1]);
  for (int32_t n = 5000; n >= 1; n -= 3) expect_record(n, image.rows[n - 1]);
  // A fixed seed gives the same order of reads in each run.
  std::mt19937 rng(3);
  for (int i = 0; i < 2000; ++i) {
    const auto n = static_cast<int32_t>(rng() % 5000 + 1);
    expect_record(n, image.rows[n - 1]);
  }
  // Nothing has forced this change to disk yet. Record 1913 must read back as changed, its
  // successors must come out as in the file, and a return to 1913 must still find the change.
  t.SetRecNo(1913);
  t.FieldByName("A")->SetString("changed");
  std::string changed = " changed";
  // SetString pads the cell with blanks, so the old filler letters must be gone.
  changed.resize(137, ' ');
  expect_record(1913, changed);
  for (int32_t n = 1914; n <= 1920; ++n) expect_record(n, image.rows[n - 1]);
  expect_record(1913, changed);
  t.SetRecNo(5001);
  EXPECT_EQ(t.RecordBytes(), "");
  EXPECT_NE(t.Status(), 0);
}

TEST(DbfTableAppend, AppendToAnOpenedTable) {
  ScratchDir dir;
  std::string path = dir.File("t.dbf");
  // Byte 29 is set to a value to see that it survives. The final comparison is of the whole file,
  // so besides the new row the count must grow, the end mark must move behind it and the rest of
  // the header must stay.
  TableImage image{.columns = {{"A", 'C', 2}}, .rows = {" ab"}, .byte29 = 9};
  WriteFile(path, TableBytes(image));
  {
    DbfTable t;
    ASSERT_TRUE(t.Open(path));
    t.Append();
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_EQ(t.RecCount(), 2);
    EXPECT_EQ(t.FieldByName("A")->GetString(), "");
    t.FieldByName("A")->SetString("cd");
    ASSERT_TRUE(t.Close());
  }
  image.rows.push_back(" cd");
  EXPECT_EQ(ReadFile(path), TableBytes(image));
}

// How the files of a directory were closed since the watch began: "w" for
// a descriptor that could write, "r" for one that could only read.
class CloseWatch {
 public:
  // Watches from construction on, so build it after the test's own WriteFile, whose close would
  // otherwise be seen as a w. IN_NONBLOCK lets Closes stop when no event is waiting instead of
  // hanging.
  explicit CloseWatch(const std::string& dir)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    ::inotify_add_watch(fd_, dir.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE);
  }
  ~CloseWatch() { ::close(fd_); }
  // Takes the waiting events off the queue, so a second call reports just what happened since the
  // first. The kernel may merge equal neighbouring events that are still unread, so one letter can
  // stand for several closes of that kind.
  std::string Closes() {
    std::string seen;
    // The events are read in place through a cast pointer, so the buffer needs the alignment of
    // the struct.
    alignas(inotify_event) char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
      for (char* at = buffer; at < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(at);
        seen += (event->mask & IN_CLOSE_WRITE) != 0 ? 'w' : 'r';
        // An event is followed by the file's name, padded to len bytes; stepping by the struct
        // size alone would land inside that name.
        at += sizeof(inotify_event) + event->len;
      }
    }
    return seen;
  }

 private:
  // Owned by this object; closing it also ends the watch.
  int fd_;
};

TEST(DbfTableAccess, OpenedForWritingOnlyAtTheFirstWrite) {
  ScratchDir dir;
  std::string path = dir.File("t.dbf");
  WriteFile(path, TableBytes({.columns = {{"A", 'C', 2}}, .rows = {" ab"}}));
  CloseWatch watch(dir.Path());
  {
    DbfTable t;
    ASSERT_TRUE(t.Open(path));
    // IsReadOnly does not tell how the file is open at the moment: it is false here although, as
    // the close event shows, the file was opened just for reading.
    EXPECT_FALSE(t.IsReadOnly());
    EXPECT_EQ(t.FieldByName("A")->GetString(), "ab");
    ASSERT_TRUE(t.Close());
  }
  EXPECT_EQ(watch.Closes(), "r");
  {
    DbfTable t;
    ASSERT_TRUE(t.Open(path));
    t.FieldByName("A")->SetString("cd");
    ASSERT_TRUE(t.Close());
  }
  EXPECT_EQ(watch.Closes(), "rw");  // read, then opened again and written
  EXPECT_EQ(ReadFile(path),
            TableBytes({.columns = {{"A", 'C', 2}}, .rows = {" cd"}}));
}

TEST(DbfTableAccess, ReadOnlyTableReadsAndRefusesWrites) {
  ScratchDir dir;
  std::string path = dir.File("t.dbf");
  TableImage image{.columns = {{"K", 'N', 3}},
                   .rows = {"   3", "  10", "   2"}};
  std::string bytes = TableBytes(image);
  WriteFile(path, bytes);
  // Others may read the file but not write it, so Open succeeds for the unprivileged user and the
  // table is read-only.
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);  // owned by root
  std::string out = test::RunAsNobody([&] {
    std::string r;
    DbfTable t;
    bool opened = t.Open(path);
    r += std::to_string(opened) + " ro" + std::to_string(t.IsReadOnly());
    DbfField* k = t.FieldByName("K");
    for (t.First(); !t.AtEnd(); t.Next()) r += " " + k->GetString();
    t.First();
    // A refused write reports status 5 with error 5 and leaves the cell at 3. Append is refused
    // with the same status and leaves the count at 3, while Sort has its own status, 10. Close
    // still succeeds, since nothing is waiting to be written.
    k->SetInteger(5);
    r += " set" + std::to_string(t.Status()) + "/" + std::to_string(t.Error());
    r += " kept" + k->GetString();
    t.Append();
    r += " append" + std::to_string(t.Status()) + " n" +
         std::to_string(t.RecCount());
    t.Sort(k, true);
    r += " sort" + std::to_string(t.Status());
    r += " close" + std::to_string(t.Close());
    return r;
  });
  EXPECT_EQ(out, "1 ro1 3 10 2 set5/5 kept3 append5 n3 sort10 close1");
  EXPECT_EQ(ReadFile(path), bytes);
}

// Writes past a file size limit fail: Close reports 101 and the old table
// stays.
TEST(DbfTableAccess, FailedWriteKeepsOldTable) {
  ScratchDir dir;
  std::string path = dir.File("t.dbf");
  WriteFile(path, "old");
  // The user may write the old table; only the disk is full.
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  std::string out = test::RunAsNobody([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // 5000 records of 101 bytes come to about 505000 bytes, far beyond this limit. With SIGXFSZ
    // ignored, the write that crosses it returns an error instead of killing the process.
    struct rlimit limit = {100000, 100000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    DbfTable t;
    if (!t.Create(path, CharField("A", 100))) return std::string("create");
    for (int i = 0; i < 5000; ++i) {
      t.Append();
      t.Field(1)->SetString("row");
    }
    // The loop does not check for errors, so a failure during the appends must still be known
    // here, where Close returns false with status 5 and error 101.
    bool ok = t.Close();
    return std::to_string(ok) + " " + std::to_string(t.Status()) + " " +
           std::to_string(t.Error());
  });
  EXPECT_EQ(out, "0 5 101");
  EXPECT_EQ(ReadFile(path), "old");
  // The unfinished new table must be gone as well, leaving the old file alone in the directory.
  EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{"t.dbf"});
}

}  // namespace
}  // namespace annals
