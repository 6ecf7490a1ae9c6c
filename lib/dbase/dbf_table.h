#ifndef DBASE_DBF_TABLE_H_
#define DBASE_DBF_TABLE_H_

// One dBase III table file, read and written record by record: creation
// from a list of fields, opening an existing table, navigation, field
// values as text, integers or reals, appending, and sorting by one field.
// The module knows nothing of races or planets; the history tables are
// built on it.
//
// File layout (all numbers little-endian):
//   header      = version:u8 (3) year-1900:u8 month:u8 day:u8
//                 record_count:u32 header_length:u16 record_length:u16
//                 reserved:20 (zero)                        -- kHeaderSize
//   descriptor* = name:11 (upper case, zero padded, byte 10 always zero)
//                 type:u8 offset:u32 width:u8 decimals:u8 zero:14
//                                                           -- kDescriptorSize
//   0x0D                                                    -- terminator
//   record*     = deletion_flag:u8 (blank) field texts, each exactly its width
//   0x1A                                                    -- end mark
// header_length = 32 + 32 * fields + 1, record_length = 1 + sum of widths,
// so n fields and r records take 32 + 32n + 1 + r * record_length + 1 bytes.
//
// Cell texts: character left-justified and blank padded; numbers
// right-justified ("-" first when negative), with exactly the field's
// decimals; a number too wide for its field is written as nines ("999",
// "-99", "999.99", "-99.99"); logical cells hold whatever the caller stores.
//
// Reading tables that other programs wrote: descriptors are read until the
// 0x0D terminator or until the header length is used up; their offset bytes
// are ignored (a field's Offset follows from the widths) and byte 29 of the
// header, the language byte naming the code page of the texts, is only
// reported (LanguageByte); records start at the header length; a record count
// larger than the whole records the file holds is cut to those records; the
// deletion flag is looked at only by Deleted (every record is read, marked
// or not). Fields that reach past the record length
// read and write only the bytes inside the record.
//
// Contract: file operations never end the program. A failure sets Status()
// (table below) and keeps the run-time error number of the operating-system
// failure in Error(); failed reads give empty text and zeros, failed writes
// store nothing. A table that cannot be opened or created has no fields and
// no records. An existing table is opened for reading alone, and opened
// again for writing only at its first write in place. A table that may only
// be read reads normally and every write fails with Status 5 (Error 5).
// Create writes a temporary file beside the target; the existing table is
// replaced only by a successful Close, and a table destroyed without Close
// leaves the old file as it was. Sort writes the sorted table to a
// temporary copy and puts it in place of the file, so an interrupted sort
// leaves the table as it was or sorted.
//
// Ending the program (FatalError): 203 no memory for a record buffer, 252 a
// numeric access to a field of the wrong type, 254 more than 256 fields,
// 255 FieldByName of a name the table lacks.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/new_file.h"
#include "common/numbers.h"
#include "dbase/table_file.h"

namespace annals {

inline constexpr int kHeaderSize = 32;
inline constexpr int kDescriptorSize = 32;
inline constexpr int kMaxFields = 256;
inline constexpr int kMaxFieldName = 10;
inline constexpr uint8_t kHeaderEnd = 0x0D;
inline constexpr uint8_t kEndMark = 0x1A;
inline constexpr char kDeletedFlag = '*';  // a record's flag once deleted
inline constexpr int kLanguageByteOffset = 29;

// Where each value stands in the header and in a descriptor, as the layout
// above orders them.
namespace dbf {
inline constexpr int kVersionAt = 0;
inline constexpr int kDateAt = 1;  // year-1900, month, day
inline constexpr int kRecordCountAt = 4;
inline constexpr int kHeaderLengthAt = kRecordCountAt + 4;
inline constexpr int kRecordLengthAt = kHeaderLengthAt + 2;
static_assert(kRecordLengthAt + 2 + 20 == kHeaderSize);
static_assert(kLanguageByteOffset > kRecordLengthAt + 2);
inline constexpr int kFieldNameAt = 0;
inline constexpr int kFieldTypeAt = kFieldNameAt + kMaxFieldName + 1;
inline constexpr int kFieldOffsetAt = kFieldTypeAt + 1;
inline constexpr int kFieldWidthAt = kFieldOffsetAt + 4;
inline constexpr int kFieldDecimalsAt = kFieldWidthAt + 1;
static_assert(kFieldDecimalsAt + 1 + 14 == kDescriptorSize);
}  // namespace dbf

// Status codes.
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusOpen = 1;    // opening or creating failed
inline constexpr int kStatusHeader = 2;  // reading the header failed
inline constexpr int kStatusMemory = 3;  // no record buffer / sort memory
inline constexpr int kStatusSeek = 4;    // record number below 1
inline constexpr int kStatusWrite = 5;   // a write failed
inline constexpr int kStatusClose = 6;   // closing the file failed
inline constexpr int kStatusRead = 8;    // a record could not be read
inline constexpr int kStatusSort = 10;   // a sort failed

class DbfTable;

// The descriptor of one field: a member of a field list given to
// DbfTable::Create, or a field of an open table. Value operations work on
// the current record of the field's table.
class DbfField {
 public:
  DbfTable* Table = nullptr;
  std::unique_ptr<DbfField> NextField;  // the list's next field, until taken
  std::string FieldName;                // upper case, at most 10 characters
  char FieldType = 'C';
  int32_t Offset = 1;  // first character in the record (0 is the flag)
  uint8_t Width = 0;
  uint8_t Decimals = 0;

  // At most 255 characters, blanks removed at both ends.
  std::string GetString() const;
  // The same text as a view into the record buffer, valid until the table
  // moves to another record or is changed.
  std::string_view GetText() const;
  int32_t GetInteger() const;    // type "N"
  ExtendedReal GetReal() const;  // type "N" or "F"
  void SetString(std::string_view text);
  void SetInteger(int32_t n);           // type "N"
  void SetReal(const ExtendedReal& x);  // type "N" or "F"
};

using FieldList = std::unique_ptr<DbfField>;

// Field list builders: each puts a new field in front of `rest`, so that a
// schema is one nested expression whose outermost call is the first field.
// The name is cut to 10 characters and a to z are made upper case.
FieldList NewField(std::string_view name, char type, uint8_t width,
                   uint8_t decimals, FieldList rest = nullptr);
FieldList CharField(std::string_view name, uint8_t width,
                    FieldList rest = nullptr);
FieldList IntField(std::string_view name, uint8_t width,
                   FieldList rest = nullptr);
FieldList NumField(std::string_view name, uint8_t width, uint8_t decimals,
                   FieldList rest = nullptr);
FieldList LogicalField(std::string_view name, FieldList rest = nullptr);

// The language byte of the table at `path` (byte 29 of its header) read
// alone, without opening the table as a table; 0 when the file cannot be
// read or is shorter than a header.
uint8_t ReadLanguageByte(std::string_view path);

class DbfTable {
 public:
  // How Sort works: in memory when the records and their order fit the
  // sort's memory (kAuto), or forced.
  enum class SortMethod { kAuto, kInMemory, kOnDisk };
  // The memory a sort may take for records by default. Above it the table
  // is sorted on disk: only the keys and the order are held, and the
  // records go through sorted runs in a temporary file beside the table
  // and a merge of the runs.
  static constexpr size_t kSortMemory = size_t{32} << 20;

  DbfTable();
  ~DbfTable();  // a created table not closed is discarded
  DbfTable(const DbfTable&) = delete;
  DbfTable& operator=(const DbfTable&) = delete;

  // `name` is the user's path. Create takes the fields of `fields`.
  bool Create(std::string_view name, FieldList fields);
  bool Open(std::string_view name);
  // Writes back what is pending; for a created or appended table the end
  // mark and the final header, and a created table is put in place of the
  // old file. A table only read is closed without any write. On failure the
  // table stays open (Status, Error tell why) and a created table is
  // discarded at destruction.
  bool Close();
  // The writing part of Close: writes back what is pending, the end mark and
  // the final header, and syncs, leaving the table open; Close afterwards
  // only puts a created table in place. Lets a caller finish several tables
  // before it replaces any.
  bool Finish();

  void First() { current_record_ = 1; }
  void Next() { ++current_record_; }
  void SetRecNo(int32_t n) { current_record_ = n; }
  int32_t RecNo() const { return current_record_; }
  int32_t RecCount() const { return record_count_; }
  bool AtEnd() const {
    return current_record_ > record_count_ || record_count_ == 0;
  }
  // For readers that take a damaged table as damaged rather than as the
  // records it holds: ends the program with run-time error 100 when the
  // header of an opened table has a field of width 0 (at that descriptor's
  // width byte), a record length short of 1 + the widths (at the record
  // length), or counts more records than the file holds whole (at the
  // file's size; RecCount counts only those).
  void RequireWholeRecords() const;
  void Append();

  // The bytes of the current record, read if need be, for a reader of a
  // whole row at once (a field's cell is its Offset and Width in them, cut
  // at their end); empty when the record cannot be had, with the Status
  // and Error that GetText would leave. Valid as GetText's views are.
  std::string_view RecordBytes() {
    ClearStatus();
    if (buffered_record_ != current_record_ && mode_ != Mode::kClosed &&
        current_record_ >= 1 && current_record_ <= record_count_) {
      // Read forwards, the bytes where the file's block holds them.
      if (const char* bytes = file_.View(RecordOffset(current_record_),
                                         record_buffer_.size())) {
        return {bytes, record_buffer_.size()};
      }
    }
    if (!HaveRecord()) return {};
    return {record_buffer_.data(), record_buffer_.size()};
  }

  // Whether a dBase program marked the current record deleted: its flag,
  // the first byte, is "*". False when the record cannot be had.
  bool Deleted() {
    const std::string_view bytes = RecordBytes();
    return !bytes.empty() && bytes[0] == kDeletedFlag;
  }

  // The first field whose name equals `name` ignoring the case of a to z.
  DbfField* FindField(std::string_view name) const;
  // The same; run-time error 255 when there is none.
  DbfField* FieldByName(std::string_view name) const;
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  // Field n, counted from 1.
  DbfField* Field(int n) const { return fields_[n - 1].get(); }

  // Reorders the records by the raw text of `field`, in the order of a
  // selection sort with exchange (equal keys do not keep their order).
  void Sort(DbfField* field, bool ascending);
  void SetSortMethod(SortMethod method) { sort_method_ = method; }
  // The memory a sort may take for records (kSortMemory unless set): the
  // bound of an in-memory sort under kAuto, and the size of an on-disk
  // sort's runs and merge buffers.
  void SetSortMemory(size_t bytes) { sort_memory_ = bytes; }

  int Status() const { return status_; }
  void ClearStatus() { status_ = kStatusOk; }
  // Run-time error number of the last operating-system failure (2 missing
  // file, 3 missing path, 5 denied or read-only, 100 read, 101 write), 0
  // when none.
  int Error() const { return error_; }
  // Error(), or `fallback` when there is none: the number for a message of
  // a failure that had no operating-system error.
  int ErrorOr(int fallback) const { return error_ != 0 ? error_ : fallback; }
  bool IsOpen() const { return file_.IsOpen(); }
  bool IsReadOnly() const { return read_only_; }
  // The new version of a created table, for a FileSet that puts several
  // tables in place together after each one's Finish (Close then only
  // closes the file).
  NewFile& Version() { return version_; }
  // Closes a created table whose new version could not be put in place,
  // with `error` as its Error() and the Status of a failed Close.
  void Abandon(int error);
  const std::string& Name() const { return name_; }
  // Byte 29 of the header: the language byte, which names the code page of
  // the table's texts (0 for none, the default of a created table). Set on
  // a created table before it is closed.
  uint8_t LanguageByte() const { return header_[kLanguageByteOffset]; }
  void SetLanguageByte(uint8_t byte);
  // The header image: the date bytes and the working counts.
  const uint8_t* Header() const { return header_; }

 private:
  friend class DbfField;
  enum class Mode { kClosed, kCreated, kOpened };

  void Reset();
  void Discard();
  void TakeField(std::unique_ptr<DbfField> field);
  void EncodeHeader();
  uint64_t RecordOffset(int32_t n) const {
    return header_length_ + static_cast<uint64_t>(n - 1) * record_length_;
  }
  bool SeekRecord(int32_t n);
  bool FlushRecord();
  bool LoadRecord();
  // LoadRecord with the check for the record already in the buffer inline.
  bool HaveRecord() {
    if (buffered_record_ == current_record_ && buffered_record_ != 0 &&
        mode_ != Mode::kClosed) {
      status_ = kStatusOk;
      return true;
    }
    return LoadRecord();
  }
  bool RefuseWrite();
  // Makes the descriptor of an opened table one that may be written,
  // opening the file again for writing at its first write; false (Status 5)
  // for a table that may only be read or cannot be opened so.
  bool WritableFile();
  // The whole cell of `field` in the current record, marked as changed, for
  // writing in place; null where StoreText would not store a whole cell (a
  // table read only, a record that cannot be had, a cell past the record),
  // which is then left to StoreText and its status.
  char* WritableCell(DbfField& field);
  // Writes `text` into the field's cell of the current record, cut to the
  // width and padded with blanks after it (or, right-justified, before it).
  void StoreText(DbfField& field, std::string_view text,
                 bool right_justified = false);
  std::string FieldLocation(const DbfField& field) const;
  // Sort's work for one method; false with Status 3 when memory cannot be
  // had, else with Error set.
  bool SortRecords(const DbfField& field, bool ascending, bool in_memory);
  // Every record into `records`; false with Error set from the file.
  bool ReadAllRecords(std::vector<char>& records);
  // The ranks of the records' keys (KeyRanks), the `key_width` bytes from
  // `key_from` of each record; false with Error set from the file.
  bool ReadKeyRanks(size_t key_from, size_t key_width, bool ascending,
                    std::vector<uint32_t>& ranks);
  // Writes the table with its records in `order` to a temporary file
  // beside it and puts that in place of the table's file (a created
  // table's new version); the records come from `records` when every one
  // is held, else from the file through the on-disk permutation. False
  // with Error set.
  bool WriteSortedCopy(const char* records, std::vector<uint32_t> order);
  // The bytes of the sorted copy into `out`; 0 or the run-time error.
  int WriteSortedRecords(TableFile& out, const char* records,
                         std::vector<uint32_t> order);

  TableFile file_;
  Mode mode_ = Mode::kClosed;
  bool read_only_ = false;  // the user may not write the table
  bool writable_ = false;   // an opened table's descriptor may be written
  std::string name_;        // as the user wrote it
  std::string target_;      // host path of the table
  NewFile version_;         // a created table's new version
  uint8_t header_[kHeaderSize] = {};
  int32_t record_count_ = 0;
  uint16_t header_length_ = 0;
  uint16_t record_length_ = 0;
  std::vector<std::unique_ptr<DbfField>> fields_;
  int status_ = kStatusOk;
  int error_ = 0;
  std::vector<char> record_buffer_;
  int32_t current_record_ = 0;
  int32_t buffered_record_ = 0;
  int32_t file_position_ = 0;
  bool buffer_changed_ = false;
  bool header_changed_ = false;
  SortMethod sort_method_ = SortMethod::kAuto;
  size_t sort_memory_ = kSortMemory;
};

}  // namespace annals

#endif  // DBASE_DBF_TABLE_H_
