// The dBase table on any bytes: Open, every field of every record read as
// text and as a number, reads outside the records, and Sort by one field,
// in memory or on disk. The sorted file must hold the same records in the
// order of the selection sort with exchange (checked against a plain model
// of it) and every byte outside the records unchanged.
//
// Input: byte 0 chooses the sort (bit 0 descending, bit 1 on disk, the
// rest the field), the remaining bytes are the table.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/coding.h"
#include "dbase/dbf_table.h"
#include "fuzz/fuzz_util.h"

namespace {

using annals::DbfTable;
using annals::fuzz::Require;

struct SortRun {
  uint8_t options = 0;
  bool opened = false;
  bool sorted = false;
  int32_t count = 0;
  size_t key_from = 0, key_to = 0;  // within a record
};
SortRun g_run;

int TablePass(std::span<const std::string> args, annals::OutStream&) {
  DbfTable table;
  if (!table.Open(args[0])) return 0;
  g_run.opened = true;
  g_run.count = table.RecCount();
  int fields = table.FieldCount();
  for (table.First(); !table.AtEnd(); table.Next()) {
    for (int n = 1; n <= fields; ++n) {
      annals::DbfField* field = table.Field(n);
      std::string text = field->GetString();
      Require(text.size() <= 255, "a field text longer than 255");
      Require(field->GetText() == text, "GetText and GetString differ");
      if (field->FieldType == 'N' || field->FieldType == 'F') field->GetReal();
      if (field->FieldType == 'N') field->GetInteger();
    }
  }
  if (fields > 0) {
    annals::DbfField* first = table.Field(1);
    table.SetRecNo(0);
    first->GetString();
    table.ClearStatus();
    table.SetRecNo(table.RecCount() + 1);
    Require(first->GetString().empty(), "a row beyond the end is not empty");
    table.ClearStatus();

    annals::DbfField* key = table.Field((g_run.options >> 2) % fields + 1);
    table.SetSortMethod((g_run.options & 2) != 0
                            ? DbfTable::SortMethod::kOnDisk
                            : DbfTable::SortMethod::kInMemory);
    table.Sort(key, (g_run.options & 1) == 0);
    g_run.sorted = table.Status() == annals::kStatusOk;
    size_t length = annals::DecodeU16(table.Header() + 10);
    g_run.key_from = std::min<size_t>(static_cast<size_t>(key->Offset), length);
    g_run.key_to = std::min<size_t>(g_run.key_from + key->Width, length);
  }
  table.Close();
  return 0;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file as the selection sort with exchange leaves it.
std::string ModelSort(const std::string& file) {
  size_t header =
      annals::DecodeU16(reinterpret_cast<const uint8_t*>(file.data()) + 8);
  size_t length =
      annals::DecodeU16(reinterpret_cast<const uint8_t*>(file.data()) + 10);
  std::vector<std::string> records;
  for (int32_t i = 0; i < g_run.count; ++i) {
    records.push_back(file.substr(header + i * length, length));
  }
  bool ascending = (g_run.options & 1) == 0;
  auto key = [&](size_t i) {
    return std::string_view(records[i])
        .substr(g_run.key_from, g_run.key_to - g_run.key_from);
  };
  auto less = [](std::string_view a, std::string_view b) {
    return std::memcmp(a.data(), b.data(), a.size()) < 0;
  };
  for (size_t j = 0; j < records.size(); ++j) {
    size_t best = j;
    for (size_t k = j + 1; k < records.size(); ++k) {
      if (ascending ? less(key(k), key(best)) : less(key(best), key(k))) {
        best = k;
      }
    }
    if (best != j) std::swap(records[j], records[best]);
  }
  std::string out = file.substr(0, header);
  for (const std::string& r : records) out += r;
  out += file.substr(header + records.size() * length);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  annals::fuzz::ResetSandbox();
  std::string table(reinterpret_cast<const char*>(data) + 1, size - 1);
  annals::fuzz::PutFile("t.dbf", table);
  g_run = SortRun();
  g_run.options = data[0];
  annals::fuzz::Outcome outcome =
      annals::fuzz::RunChecked(TablePass, {"t.dbf"});
  // 252 a numeric read of a field of another type cannot happen here;
  // 254 more than 256 fields; 203 no memory for a record.
  annals::fuzz::RequireCode(outcome, {0, 203, 254});
  std::string after = ReadAll(annals::fuzz::Sandbox() + "/t.dbf");
  if (outcome.code != 0 || !g_run.opened || g_run.count < 2) {
    Require(after == table, "a table changed without a sort");
  } else if (g_run.sorted) {
    Require(after == ModelSort(table),
            "the sorted table differs from the model");
  }
  return 0;
}
