#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <random>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "dbase/dbf_table.h"
#include "dbase/sort_order.h"
#include "gtest/gtest.h"
#include "testing/dbf_bytes.h"
#include "testing/test_util.h"

namespace annals {
namespace {

using test::ReadFile;
using test::ScratchDir;
using test::TableBytes;
using test::TableImage;
using test::WriteFile;

// The selection sort with exchange itself, step by step, as the reference.
std::vector<uint32_t> ReferenceOrder(const std::vector<std::string>& keys,
                                     bool ascending) {
  std::vector<std::string> k = keys;
  std::vector<uint32_t> order(keys.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  for (size_t j = 0; j < k.size(); ++j) {
    size_t best = j;
    for (size_t i = j + 1; i < k.size(); ++i) {
      if (ascending ? k[i] < k[best] : k[i] > k[best]) best = i;
    }
    if (best != j) {
      std::swap(k[j], k[best]);
      std::swap(order[j], order[best]);
    }
  }
  return order;
}

TEST(SelectionExchangeOrder, AgreesWithTheSelectionSort) {
  std::minstd_rand random(7);
  // Short tables, and some of several levels of the search tree.
  for (int round = 0; round < 330; ++round) {
    uint32_t n = static_cast<uint32_t>(random() % (round < 300 ? 40 : 700));
    int alphabet = 1 + static_cast<int>(random() % 5);
    std::vector<std::string> keys;
    std::string flat;
    for (uint32_t i = 0; i < n; ++i) {
      std::string key = {static_cast<char>('\xF0' + random() % alphabet),
                         static_cast<char>('a' + random() % alphabet)};
      keys.push_back(key);
      flat += key;
    }
    for (bool ascending : {true, false}) {
      SCOPED_TRACE(testing::Message()
                   << "round " << round << " ascending " << ascending);
      EXPECT_EQ(SelectionExchangeOrder(flat.data(), 2, 2, n, ascending),
                ReferenceOrder(keys, ascending));
    }
  }
}

// A table of a key column and a tag column, one record per key.
std::string KeyTable(const std::vector<std::string>& keys, int width,
                     const std::vector<char>& flags = {}) {
  TableImage image{.columns = {{"K", 'N', width}, {"TAG", 'C', 4}}};
  for (size_t i = 0; i < keys.size(); ++i) {
    std::string key = keys[i];
    key.insert(0, static_cast<size_t>(width) - key.size(), ' ');
    std::string tag = std::to_string(i);
    tag.resize(4, ' ');
    image.rows.push_back((flags.empty() ? ' ' : flags[i]) + key + tag);
  }
  return TableBytes(image);
}

std::vector<std::string> Tags(DbfTable& t) {
  std::vector<std::string> tags;
  DbfField* tag = t.FieldByName("TAG");
  for (t.First(); !t.AtEnd(); t.Next()) tags.push_back(tag->GetString());
  return tags;
}

TEST(DbfTableSort, Orders) {
  struct {
    const char* what;
    std::vector<std::string> keys;
    bool ascending;
    std::vector<std::string> tags;
  } cases[] = {
      {"equal keys change places", {"2", "2", "1"}, true, {"2", "1", "0"}},
      {"right-justified numbers", {"3", "10", "2"}, true, {"2", "0", "1"}},
      {"descending", {"3", "10", "2", "10"}, false, {"1", "3", "0", "2"}},
      {"one record", {"5"}, true, {"0"}},
  };
  for (const auto& c : cases) {
    for (auto method :
         {DbfTable::SortMethod::kInMemory, DbfTable::SortMethod::kOnDisk}) {
      SCOPED_TRACE(testing::Message()
                   << c.what
                   << (method == DbfTable::SortMethod::kOnDisk ? " on disk"
                                                               : " in memory"));
      ScratchDir dir;
      std::string path = dir.File("t.dbf");
      WriteFile(path, KeyTable(c.keys, 3));
      DbfTable t;
      ASSERT_TRUE(t.Open(path));
      t.SetSortMethod(method);
      t.Next();
      t.Sort(t.FieldByName("k"), c.ascending);
      EXPECT_EQ(t.Status(), 0);
      // A sort of two or more records ends at the first.
      EXPECT_EQ(t.RecNo(), c.keys.size() > 1 ? 1 : 2);
      EXPECT_EQ(Tags(t), c.tags);
      ASSERT_TRUE(t.Close());
      DbfTable again;
      ASSERT_TRUE(again.Open(path));
      EXPECT_EQ(Tags(again), c.tags);
    }
  }
}

TEST(DbfTableSort, OnlyRecordsMove) {
  ScratchDir dir;
  std::string path = dir.File("t.dbf");
  std::string before = KeyTable({"9", "1", "5"}, 3, {' ', '*', ' '});
  // Bytes after the end mark stay where they are too.
  before += "tail";
  WriteFile(path, before);
  {
    DbfTable t;
    ASSERT_TRUE(t.Open(path));
    t.Sort(t.FieldByName("K"), true);
    ASSERT_EQ(t.Status(), 0);
    ASSERT_TRUE(t.Close());
  }
  std::string expected = KeyTable({"1", "5", "9"}, 3, {'*', ' ', ' '});
  // The tags moved with their records.
  expected.replace(97 + 4, 4, "1   ");
  expected.replace(97 + 8 + 4, 4, "2   ");
  expected.replace(97 + 16 + 4, 4, "0   ");
  EXPECT_EQ(ReadFile(path), expected + "tail");
  EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{"t.dbf"});
}

TEST(DbfTableSort, UnchangedRecordsAndChangedBuffer) {
  // A record changed just before the sort is sorted with its new key; a
  // table of one record is left byte for byte as it was.
  ScratchDir dir;
  std::string path = dir.File("t.dbf");
  WriteFile(path, KeyTable({"4", "3", "2"}, 3));
  DbfTable t;
  ASSERT_TRUE(t.Open(path));
  t.SetRecNo(2);
  t.FieldByName("K")->SetInteger(9);
  t.Sort(t.FieldByName("K"), true);
  EXPECT_EQ(Tags(t), (std::vector<std::string>{"2", "0", "1"}));
  ASSERT_TRUE(t.Close());

  std::string one = KeyTable({"4"}, 3);
  WriteFile(path, one);
  DbfTable u;
  ASSERT_TRUE(u.Open(path));
  u.Sort(u.FieldByName("K"), false);
  ASSERT_TRUE(u.Close());
  EXPECT_EQ(ReadFile(path), one);
}

TEST(DbfTableSort, CreatedTableSortedBeforeClose) {
  // In memory, and on disk in runs of one record.
  for (size_t sort_memory : {DbfTable::kSortMemory, size_t{1}}) {
    SCOPED_TRACE(sort_memory);
    ScratchDir dir;
    std::string path = dir.File("t.dbf");
    WriteFile(path, "old");
    DbfTable t;
    ASSERT_TRUE(t.Create(path, IntField("K", 3, CharField("TAG", 4))));
    t.SetSortMemory(sort_memory);
    for (int i = 0; i < 4; ++i) {
      t.Append();
      t.FieldByName("K")->SetInteger(10 - i);
      t.FieldByName("TAG")->SetString(std::to_string(i));
    }
    t.Sort(t.FieldByName("K"), true);
    EXPECT_EQ(t.Status(), 0);
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(Tags(t), (std::vector<std::string>{"3", "2", "1", "0"}));
    ASSERT_TRUE(t.Close());
    std::string f = ReadFile(path);
    ASSERT_EQ(f.size(), 32u + 64 + 1 + 4 * 8 + 1);
    EXPECT_EQ(f.substr(97, 32), "   73      82      91     100   ");
    EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{"t.dbf"});
  }
}

// On disk the records go through sorted runs and a merge; a small sort
// memory makes many runs, down to one record each.
TEST(DbfTableSort, InMemoryAndOnDiskAgree) {
  std::minstd_rand random(11);
  std::vector<std::string> keys;
  for (int i = 0; i < 3000; ++i) {
    keys.push_back(std::to_string(random() % 40));
  }
  for (bool ascending : {true, false}) {
    std::vector<std::string> padded;
    for (const std::string& k : keys)
      padded.push_back(std::string(3 - k.size(), ' ') + k);
    std::vector<std::string> expected;
    for (uint32_t n : ReferenceOrder(padded, ascending)) {
      expected.push_back(std::to_string(n));
    }
    ScratchDir dir;
    std::string memory = dir.File("m.dbf");
    WriteFile(memory, KeyTable(keys, 3));
    {
      DbfTable t;
      ASSERT_TRUE(t.Open(memory));
      t.SetSortMethod(DbfTable::SortMethod::kInMemory);
      t.Sort(t.FieldByName("K"), ascending);
      ASSERT_EQ(t.Status(), 0);
      EXPECT_EQ(Tags(t), expected);
      ASSERT_TRUE(t.Close());
    }
    // The default memory (one run), about a hundred runs, one record a run;
    // kAuto with the small memories sorts on disk too.
    for (size_t sort_memory :
         {DbfTable::kSortMemory, size_t{1000}, size_t{1}}) {
      for (auto method :
           {DbfTable::SortMethod::kOnDisk, DbfTable::SortMethod::kAuto}) {
        SCOPED_TRACE(::testing::Message()
                     << "ascending " << ascending << " memory " << sort_memory);
        std::string disk = dir.File("d.dbf");
        WriteFile(disk, KeyTable(keys, 3));
        DbfTable t;
        ASSERT_TRUE(t.Open(disk));
        t.SetSortMethod(method);
        t.SetSortMemory(sort_memory);
        t.Sort(t.FieldByName("K"), ascending);
        ASSERT_EQ(t.Status(), 0);
        EXPECT_EQ(Tags(t), expected);
        ASSERT_TRUE(t.Close());
        EXPECT_EQ(ReadFile(memory), ReadFile(disk));
        EXPECT_EQ(test::ListDir(dir.Path()),
                  (std::vector<std::string>{"d.dbf", "m.dbf"}));
      }
    }
  }
}

// A damaged descriptor can give a field of no width: its keys are all
// equal, so nothing moves, and the sort reads no key bytes.
TEST(DbfTableSort, FieldOfNoWidthMovesNothing) {
  for (auto method :
       {DbfTable::SortMethod::kInMemory, DbfTable::SortMethod::kOnDisk}) {
    ScratchDir dir;
    TableImage image{.columns = {{"E", 'C', 0}, {"TAG", 'C', 4}}};
    for (const char* tag : {"2   ", "0   ", "1   "}) {
      image.rows.push_back(std::string(" ") + tag);
    }
    std::string bytes = TableBytes(image);
    WriteFile(dir.File("t.dbf"), bytes);
    DbfTable t;
    ASSERT_TRUE(t.Open(dir.File("t.dbf")));
    t.SetSortMethod(method);
    t.Sort(t.FieldByName("E"), false);
    EXPECT_EQ(t.Status(), 0);
    EXPECT_EQ(Tags(t), (std::vector<std::string>{"2", "0", "1"}));
    ASSERT_TRUE(t.Close());
    EXPECT_EQ(ReadFile(dir.File("t.dbf")), bytes);
  }
}

// A sort whose writes fail past a file size limit (a full disk), in memory
// when the sorted copy is written and on disk when the runs are, fails with
// the write's run-time error, and the table stays as it was.
TEST(DbfTableSort, AFailingWriteLeavesTheTable) {
  std::vector<std::string> keys;
  for (int i = 0; i < 20000; ++i) keys.push_back(std::to_string(i % 997));
  const std::string bytes = KeyTable(keys, 3);
  ASSERT_GT(bytes.size(), 100000u);
  for (auto method :
       {DbfTable::SortMethod::kInMemory, DbfTable::SortMethod::kOnDisk}) {
    SCOPED_TRACE(method == DbfTable::SortMethod::kOnDisk ? "on disk"
                                                         : "in memory");
    ScratchDir dir;
    std::string path = dir.File("t.dbf");
    WriteFile(path, bytes);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    std::string out = test::RunAsNobody([&] {
      ::signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {100000, 100000};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      DbfTable t;
      if (!t.Open(path)) return std::string("open");
      t.SetSortMethod(method);
      t.Sort(t.FieldByName("K"), true);
      return std::to_string(t.Status()) + " " + std::to_string(t.Error());
    });
    EXPECT_EQ(out,
              std::to_string(kStatusSort) + " " + std::to_string(kErrWrite));
    EXPECT_TRUE(ReadFile(path) == bytes);
    EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{"t.dbf"});
  }
}

}  // namespace
}  // namespace annals
