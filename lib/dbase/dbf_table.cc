/*
 * Keeps one table file open and works on it through a single record buffer. Navigation sets just
 * current_record_; a field access then goes through HaveRecord, which writes back a changed buffer
 * before it reads the wanted record, so a change reaches the file late. Create and Open start from
 * Reset and build the fields and the buffer; Finish writes the pending record, the end mark and
 * the counts, and Close then puts a created table in place. Sort finds an order from the keys,
 * writes a whole sorted copy and moves file_ over to it.
 */
#include "dbase/dbf_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>
#include <utility>

#include "common/ascii.h"
#include "common/coding.h"
#include "common/fatal.h"
#include "common/host_file.h"
#include "common/path.h"
#include "dbase/record_sort.h"
#include "dbase/sort_order.h"

namespace annals {
namespace {

constexpr uint8_t kVersion = 3;

// Takes off blanks alone, not tabs or zero bytes. The second loop stops at `from`, so a text of
// nothing but blanks gives an empty view.
std::string_view Trim(std::string_view text) {
  size_t from = 0;
  while (from < text.size() && text[from] == ' ') ++from;
  size_t to = text.size();
  while (to > from && text[to - 1] == ' ') --to;
  return text.substr(from, to - from);
}

// The cell text of a number too wide for its field.
std::string Nines(const DbfField& field, bool negative) {
  std::string text(field.Width, '9');
  if (negative && !text.empty()) text[0] = '-';
  // Width 6 with 2 decimals puts the point at 6 - 2 - 1 = 3, giving "999.99", or "-99.99" when
  // negative. Width 2 with 2 decimals gives -1, and the point is left out.
  int point = int{field.Width} - int{field.Decimals} - 1;
  if (field.Decimals > 0 && point >= 0) text[point] = '.';
  return text;
}

// Bytes the memory of this machine can give without swapping, as far as the
// system tells.
uint64_t AvailableMemory() {
  long pages = ::sysconf(_SC_AVPHYS_PAGES);
  long page_size = ::sysconf(_SC_PAGESIZE);
  // An unknown amount counts as unlimited, which leaves sort_memory_ as the bound that decides in
  // Sort.
  if (pages <= 0 || page_size <= 0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
}

// The bytes [from, to) of `source` to the same place in `target`.
bool CopyBytes(TableFile& source, TableFile& target, uint64_t from,
               uint64_t to) {
  std::vector<char> chunk(static_cast<size_t>(
      std::min<uint64_t>(to - from, TableFile::kBlockSize)));
  while (from < to) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(to - from, chunk.size()));
    if (!source.ReadAt(from, chunk.data(), n) ||
        !target.WriteAt(from, chunk.data(), n)) {
      return false;
    }
    from += n;
  }
  return true;
}

}  // namespace

FieldList NewField(std::string_view name, char type, uint8_t width,
                   uint8_t decimals, FieldList rest) {
  auto field = std::make_unique<DbfField>();
  name = name.substr(0, kMaxFieldName);
  field->FieldName = AsciiUpper(name);
  field->FieldType = type;
  field->Width = width;
  field->Decimals = decimals;
  field->NextField = std::move(rest);
  return field;
}

FieldList CharField(std::string_view name, uint8_t width, FieldList rest) {
  return NewField(name, 'C', width, 0, std::move(rest));
}

FieldList IntField(std::string_view name, uint8_t width, FieldList rest) {
  return NewField(name, 'N', width, 0, std::move(rest));
}

FieldList NumField(std::string_view name, uint8_t width, uint8_t decimals,
                   FieldList rest) {
  return NewField(name, 'N', width, decimals, std::move(rest));
}

FieldList LogicalField(std::string_view name, FieldList rest) {
  return NewField(name, 'L', 1, 0, std::move(rest));
}

std::string_view DbfField::GetText() const {
  DbfTable& t = *Table;
  t.ClearStatus();
  if (!t.HaveRecord()) return {};
  size_t length = t.record_buffer_.size();
  size_t from = static_cast<size_t>(Offset);
  if (from >= length) return {};
  // A cell that reaches past the record is cut: with a record of 10 bytes, offset 8 and width 5,
  // two bytes are read.
  size_t width = std::min<size_t>(Width, length - from);
  return Trim(std::string_view(t.record_buffer_.data() + from, width));
}

std::string DbfField::GetString() const { return std::string(GetText()); }

int32_t DbfField::GetInteger() const {
  if (FieldType != 'N')
    RunError(FaultSide::kSource, kErrFieldType, Table->FieldLocation(*this));
  return ParseInteger(GetText());
}

ExtendedReal DbfField::GetReal() const {
  if (FieldType != 'N' && FieldType != 'F') {
    RunError(FaultSide::kSource, kErrFieldType, Table->FieldLocation(*this));
  }
  return ParseReal(GetText());
}

void DbfField::SetString(std::string_view text) {
  Table->StoreText(*this, text);
}

void DbfField::SetInteger(int32_t n) {
  if (FieldType != 'N')
    RunError(FaultSide::kSource, kErrFieldType, Table->FieldLocation(*this));
  char digits[12];
  char* end = digits + sizeof digits;
  char* d = end;
  // Negating as unsigned keeps the lowest value defined: -2147483648 becomes 2147483648. With its
  // sign that is 11 characters, which the 12-byte buffer holds. The digits are laid down from the
  // end backwards, and the do loop gives "0" for zero.
  uint32_t v = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  do {
    *--d = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (n < 0) *--d = '-';
  std::string_view text(d, static_cast<size_t>(end - d));
  // 1234 in a field of width 3 is stored as "999", and -1234 as "-99".
  if (text.size() <= Width) {
    Table->StoreText(*this, text, /*right_justified=*/true);
  } else {
    Table->StoreText(*this, Nines(*this, n < 0));
  }
}

// Tries the cheapest way first: formatting straight into the record buffer, then into a stack
// buffer, then into a string that can grow. When WritableCell gives no cell, the later steps still
// end in StoreText, which sets the status for a table that is read-only or has no current record.
void DbfField::SetReal(const ExtendedReal& x) {
  if (FieldType != 'N' && FieldType != 'F') {
    RunError(FaultSide::kSource, kErrFieldType, Table->FieldLocation(*this));
  }
  // The common case: the digits go straight into the cell.
  if (char* cell = Table->WritableCell(*this)) {
    if (FormatFixedRight(cell, Width, x, Decimals)) return;
  }
  // An infinity or a NaN fits no field: it is written as the overflow text.
  if (!std::isfinite(x)) {
    Table->StoreText(*this, Nines(*this, std::signbit(x)));
    return;
  }
  char fast[kFixedBufferSize];
  if (size_t n = FormatFixedFast(fast, x, Decimals); n > 0) {
    if (n <= Width) {
      Table->StoreText(*this, std::string_view(fast, n),
                       /*right_justified=*/true);
    } else {
      Table->StoreText(*this, Nines(*this, fast[0] == '-'));
    }
    return;
  }
  std::string text;
  AppendFixed(text, x, Decimals);
  if (text.size() <= Width) {
    Table->StoreText(*this, text, /*right_justified=*/true);
  } else {
    Table->StoreText(*this, Nines(*this, text[0] == '-'));
  }
}

DbfTable::DbfTable() = default;

DbfTable::~DbfTable() { Discard(); }

// Drops the file and any new version not yet committed, but leaves status_, error_, the fields and
// the buffer alone. Callers that must report a failure set the status afterwards.
void DbfTable::Discard() {
  file_.Close();
  version_.Discard();
  mode_ = Mode::kClosed;
}

// Leaves name_, target_ and the sort settings as they are, so a sort method chosen before Open
// still holds after it. Destroying the fields ends the life of each DbfField pointer handed out
// earlier. A buffered_record_ of 0 means that the buffer holds no record.
void DbfTable::Reset() {
  Discard();
  read_only_ = false;
  writable_ = false;
  std::fill(std::begin(header_), std::end(header_), uint8_t{0});
  record_count_ = 0;
  header_length_ = 0;
  record_length_ = 0;
  fields_.clear();
  status_ = kStatusOk;
  error_ = 0;
  record_buffer_.clear();
  current_record_ = 0;
  buffered_record_ = 0;
  file_position_ = 0;
  buffer_changed_ = false;
  header_changed_ = false;
}

void DbfTable::TakeField(std::unique_ptr<DbfField> field) {
  if (fields_.size() == kMaxFields)
    RunError(FaultSide::kTarget, kErrTooManyFields, name_);
  field->Table = this;
  field->NextField.reset();
  // Offsets follow from the widths, starting at 1 because byte 0 is the deletion flag: fields of
  // width 8 and 3 get offsets 1 and 9.
  field->Offset =
      fields_.empty() ? 1 : fields_.back()->Offset + fields_.back()->Width;
  fields_.push_back(std::move(field));
}

// Puts in the three counts alone. The version, date and language bytes of header_ stay as Create
// set them or Open read them, so appending to an opened table does not change its date.
void DbfTable::EncodeHeader() {
  EncodeU32(header_ + dbf::kRecordCountAt,
            static_cast<uint32_t>(record_count_));
  EncodeU16(header_ + dbf::kHeaderLengthAt, header_length_);
  EncodeU16(header_ + dbf::kRecordLengthAt, record_length_);
}

bool DbfTable::Create(std::string_view name, FieldList fields) {
  Reset();
  name_ = std::string(name);
  target_ = HostPathForWriting(name);
  int code = 0;
  int fd = version_.Begin(target_, /*must_seek=*/true, &code);
  if (fd < 0) {
    status_ = kStatusOpen;
    error_ = code;
    return false;
  }
  file_.Attach(fd);
  file_.SetProgressName(name_);
  mode_ = Mode::kCreated;

  std::time_t now = std::time(nullptr);
  std::tm date{};
  ::localtime_r(&now, &date);
  header_[dbf::kVersionAt] = kVersion;
  // tm_year already counts from 1900, so 2024 is stored as 124, while tm_mon starts at 0 and needs
  // the 1 added.
  header_[dbf::kDateAt] = static_cast<uint8_t>(date.tm_year);
  header_[dbf::kDateAt + 1] = static_cast<uint8_t>(date.tm_mon + 1);
  header_[dbf::kDateAt + 2] = static_cast<uint8_t>(date.tm_mday);
  // Placeholders until Close: no records, no fields.
  header_length_ = kHeaderSize + 1;
  record_length_ = 1;
  EncodeHeader();
  file_.WriteAt(0, header_, kHeaderSize);
  // Makes Finish write the header and the end mark even for a table that gets no records.
  header_changed_ = true;

  uint64_t at = kHeaderSize;
  for (FieldList field = std::move(fields); field;) {
    // The rest of the list must be moved out first: TakeField resets NextField, which would
    // destroy every field still to come.
    FieldList rest = std::move(field->NextField);
    TakeField(std::move(field));
    const DbfField& f = *fields_.back();
    uint8_t d[kDescriptorSize] = {};
    for (size_t i = 0; i < f.FieldName.size(); ++i) {
      d[dbf::kFieldNameAt + i] = static_cast<uint8_t>(f.FieldName[i]);
    }
    d[dbf::kFieldTypeAt] = static_cast<uint8_t>(f.FieldType);
    EncodeI32(d + dbf::kFieldOffsetAt, f.Offset);
    d[dbf::kFieldWidthAt] = f.Width;
    d[dbf::kFieldDecimalsAt] = f.Decimals;
    file_.WriteAt(at, d, kDescriptorSize);
    at += kDescriptorSize;
    field = std::move(rest);
  }
  // The sum fits 16 bits: at most 256 fields of width 255 make 1 + 256 * 255 = 65281. The header
  // length, at most 32 + 256 * 32 + 1 = 8225, fits too.
  uint32_t length = 1;
  for (const auto& f : fields_) length += f->Width;
  record_length_ = static_cast<uint16_t>(length);
  file_.WriteAt(at, &kHeaderEnd, 1);
  header_length_ = static_cast<uint16_t>(at + 1);
  // The results of the single WriteAt calls above are not looked at; this one question stands for
  // them all. The status is set after Reset because Reset clears it.
  if (file_.WriteFailed()) {
    error_ = file_.Error();
    Reset();
    status_ = kStatusWrite;
    error_ = kErrWrite;
    return false;
  }
  try {
    record_buffer_.assign(record_length_, ' ');
  } catch (const std::bad_alloc&) {
    RunError(FaultSide::kTarget, kErrHeap, name_);
  }
  current_record_ = 1;
  status_ = kStatusOk;
  return true;
}

bool DbfTable::Open(std::string_view name) {
  Reset();
  name_ = std::string(name);
  target_ = HostPathForReading(name);
  // A table is read through a descriptor opened for reading alone; the
  // first write in place opens it again for writing (WritableFile). Whether
  // the user may write it is known from the start.
  int code = 0;
  int fd = OpenHostFile(target_, O_RDONLY, &code);
  if (fd < 0) {
    status_ = kStatusOpen;
    error_ = code;
    return false;
  }
  read_only_ = ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0;
  file_.Attach(fd);
  file_.SetProgressName(name_);
  mode_ = Mode::kOpened;
  // Open can still succeed with this error set; the status, not Error(), tells whether it did.
  if (read_only_) error_ = kErrAccessDenied;

  // The error and the read-only mark are taken before Reset clears them, then put back, so the
  // caller sees the cause on a table left without fields or records.
  auto fail = [&](int status) {
    int error = error_ != 0 ? error_ : file_.Error();
    bool read_only = read_only_;
    Reset();
    status_ = status;
    error_ = error;
    read_only_ = read_only;
    return false;
  };
  if (!file_.ReadAt(0, header_, kHeaderSize)) return fail(kStatusHeader);
  header_length_ = DecodeU16(header_ + dbf::kHeaderLengthAt);
  record_length_ = DecodeU16(header_ + dbf::kRecordLengthAt);

  uint64_t at = kHeaderSize;
  // Bounded by the header length as well as by the terminator. With a header length of 97,
  // descriptors are read at 32 and 64; at 96 another would end at 128, past the header, and the
  // loop stops even if no terminator was met.
  while (at + kDescriptorSize <= header_length_) {
    uint8_t d[kDescriptorSize];
    // A file that ends among its descriptors is a table cut short.
    if (!file_.ReadAt(at, d, kDescriptorSize)) return fail(kStatusHeader);
    // A zero byte where a name should start is padding, not a field.
    if (d[dbf::kFieldNameAt] == kHeaderEnd || d[dbf::kFieldNameAt] == 0) break;
    size_t length = 0;
    while (length < kMaxFieldName && d[length] != 0) ++length;
    TakeField(NewField(std::string_view(reinterpret_cast<char*>(d), length),
                       static_cast<char>(d[dbf::kFieldTypeAt]),
                       d[dbf::kFieldWidthAt], d[dbf::kFieldDecimalsAt]));
    at += kDescriptorSize;
  }

  // Must come before the record count is worked out, which divides by this length.
  if (record_length_ == 0) return fail(kStatusMemory);
  try {
    record_buffer_.assign(record_length_, ' ');
  } catch (const std::bad_alloc&) {
    RunError(FaultSide::kSource, kErrHeap, name_);
  }
  // A count larger than the file holds is that of a table cut short.
  uint64_t size = file_.Size();
  // With a file of 120 bytes, a header of 97 and records of 10, 23 / 10 gives 2 whole records, so
  // a header that counts 5 yields 2. The second bound keeps the count within the int32_t used for
  // record numbers.
  uint64_t whole = size > header_length_
                       ? (size - header_length_) / record_length_
                       : uint64_t{0};
  uint64_t count =
      std::min<uint64_t>(DecodeU32(header_ + dbf::kRecordCountAt), whole);
  record_count_ = static_cast<int32_t>(std::min<uint64_t>(
      count, static_cast<uint64_t>(std::numeric_limits<int32_t>::max())));
  current_record_ = 1;
  file_position_ = 1;
  status_ = kStatusOk;
  return true;
}

uint8_t ReadLanguageByte(std::string_view path) {
  // Not blocking on a pipe of that name: reading it then fails at once.
  int fd = ::open(HostPathForReading(path).c_str(),
                  O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  uint8_t header[kHeaderSize];
  ssize_t n = ::pread(fd, header, sizeof header, 0);
  ::close(fd);
  return n == static_cast<ssize_t>(sizeof header) ? header[kLanguageByteOffset]
                                                  : 0;
}

void DbfTable::RequireWholeRecords() const {
  if (mode_ != Mode::kOpened) return;
  // A field of no width, or a record length short of the fields, is a
  // header no writer makes: the lister reads such a table as it stands
  // (only the record's bytes count), a strict reader refuses it.
  uint32_t widths = 1;
  for (size_t i = 0; i < fields_.size(); ++i) {
    // The offset reported is that of the width byte itself: for the second field, 32 + 32 + 16 =
    // 80.
    if (fields_[i]->Width == 0) {
      RunError(FaultSide::kSource, kErrRead,
               name_ + ", offset " +
                   std::to_string(kHeaderSize + i * kDescriptorSize +
                                  dbf::kFieldWidthAt));
    }
    widths += fields_[i]->Width;
  }
  if (widths > record_length_) {
    RunError(FaultSide::kSource, kErrRead,
             name_ + ", offset " + std::to_string(dbf::kRecordLengthAt));
  }
  // header_ still holds the count as Open read it, while record_count_ was cut to what the file
  // holds; a larger header count means records are lost.
  if (DecodeU32(header_ + dbf::kRecordCountAt) >
      static_cast<uint32_t>(record_count_)) {
    RunError(FaultSide::kSource, kErrRead,
             name_ + ", offset " + std::to_string(file_.Size()));
  }
}

// Does nothing on an opened table. On a created one the changed mark carries the byte to the file
// at the next Finish or Close, even when Finish has run before.
void DbfTable::SetLanguageByte(uint8_t byte) {
  if (mode_ != Mode::kCreated) return;
  header_[kLanguageByteOffset] = byte;
  header_changed_ = true;
}

// The pending record goes first, then the end mark, then the header, each written only if the one
// before succeeded. With a header of 97 bytes and two records of 10, the end mark goes to 97 + 2 *
// 10 = 117. On failure header_changed_ stays set, so a later call writes both again.
bool DbfTable::Finish() {
  if (mode_ == Mode::kClosed) return true;
  if (!FlushRecord()) return false;
  if (header_changed_) {
    if (!WritableFile()) return false;
    EncodeHeader();
    if (!file_.WriteAt(RecordOffset(record_count_ + 1), &kEndMark, 1) ||
        !file_.WriteAt(0, header_, kHeaderSize) || !file_.Sync()) {
      status_ = kStatusWrite;
      error_ = file_.ErrorOr(kErrWrite);
      return false;
    }
    header_changed_ = false;
  } else if (!file_.Flush()) {
    status_ = kStatusWrite;
    error_ = file_.Error();
    return false;
  }
  status_ = kStatusOk;
  return true;
}

// A failed Finish returns with the table still open, so the call can be repeated. A failure to
// close the file or to commit leaves mode_ closed instead, and another Close then returns true at
// once. The commit comes last, after the new version is synced and closed, so the old file is not
// replaced by a partial one.
bool DbfTable::Close() {
  if (mode_ == Mode::kClosed) return true;
  if (!Finish()) return false;
  if (!file_.Close()) {
    status_ = kStatusClose;
    error_ = kErrWrite;
    Discard();
    return false;
  }
  if (mode_ == Mode::kCreated) {
    int code = version_.Commit();
    if (code != 0) {
      status_ = kStatusClose;
      error_ = code;
      mode_ = Mode::kClosed;
      return false;
    }
  }
  mode_ = Mode::kClosed;
  record_buffer_.clear();
  // DbfField pointers taken from this table are invalid from here on.
  fields_.clear();
  buffered_record_ = 0;
  buffer_changed_ = false;
  header_changed_ = false;
  status_ = kStatusOk;
  return true;
}

void DbfTable::Abandon(int error) {
  Discard();
  status_ = kStatusClose;
  error_ = error;
}

bool DbfTable::RefuseWrite() {
  status_ = kStatusWrite;
  error_ = kErrAccessDenied;
  return false;
}

// Must succeed before anything is written to the file. A created table has a writable descriptor
// from the start; an opened one is reopened by path at its first write, which can still fail
// although Open found the table writable.
bool DbfTable::WritableFile() {
  if (read_only_) return RefuseWrite();
  if (mode_ != Mode::kOpened || writable_) return true;
  int code = 0;
  int fd = OpenHostFile(target_, O_RDWR, &code);
  if (fd < 0) {
    status_ = kStatusWrite;
    error_ = code;
    return false;
  }
  file_.Attach(fd);  // nothing was written through the old descriptor
  writable_ = true;
  return true;
}

bool DbfTable::SeekRecord(int32_t n) {
  if (n < 1) {
    status_ = kStatusSeek;
    return false;
  }
  file_position_ = n;
  status_ = kStatusOk;
  return true;
}

// Writes the buffer to the place of buffered_record_, not current_record_, since navigation may
// have moved on after the change. On failure buffer_changed_ stays set: the change is kept, and
// LoadRecord does not read another record over it.
bool DbfTable::FlushRecord() {
  if (buffer_changed_) {
    if (!SeekRecord(buffered_record_)) return false;
    if (!WritableFile()) return false;
    if (!file_.WriteAt(RecordOffset(buffered_record_), record_buffer_.data(),
                       record_buffer_.size())) {
      status_ = kStatusWrite;
      error_ = file_.ErrorOr(kErrWrite);
      return false;
    }
    ++file_position_;
    buffer_changed_ = false;
  }
  status_ = kStatusOk;
  return true;
}

bool DbfTable::LoadRecord() {
  if (mode_ == Mode::kClosed) {
    status_ = kStatusRead;
    return false;
  }
  // The test against 0 matters after SetRecNo(0): an empty buffer, also numbered 0, must not pass
  // for that record. SeekRecord then refuses the number with kStatusSeek.
  if (buffered_record_ == current_record_ && buffered_record_ != 0) {
    status_ = kStatusOk;
    return true;
  }
  // The flush has to come before the read, which overwrites the same buffer.
  if (!FlushRecord() || !SeekRecord(current_record_)) return false;
  if (current_record_ > record_count_ ||
      !file_.ReadAt(RecordOffset(current_record_), record_buffer_.data(),
                    record_buffer_.size())) {
    status_ = kStatusRead;
    // Going past the last record is no file failure, so error_ then keeps its earlier value.
    if (file_.Error() != 0) error_ = file_.Error();
    return false;
  }
  ++file_position_;
  buffered_record_ = current_record_;
  status_ = kStatusOk;
  return true;
}

char* DbfTable::WritableCell(DbfField& field) {
  ClearStatus();
  if (read_only_ || !HaveRecord()) return nullptr;
  size_t from = static_cast<size_t>(field.Offset);
  // Cells that reach past the record are left to StoreText, which cuts them. The buffer is marked
  // changed before anything is written, so the caller must fill the cell or go on to StoreText.
  if (from + field.Width > record_buffer_.size()) return nullptr;
  buffer_changed_ = true;
  return record_buffer_.data() + from;
}

void DbfTable::StoreText(DbfField& field, std::string_view text,
                         bool right_justified) {
  ClearStatus();
  // A closed table skips this test, as read_only_ can outlast a failed Open; HaveRecord then
  // reports it with kStatusRead.
  if (mode_ != Mode::kClosed && read_only_) {
    RefuseWrite();
    return;
  }
  if (!HaveRecord()) return;
  size_t length = record_buffer_.size();
  size_t from = static_cast<size_t>(field.Offset);
  if (from < length) {
    size_t width = std::min<size_t>(field.Width, length - from);
    char* cell = record_buffer_.data() + from;
    // "7" in a cell of width 3 becomes "  7" right-justified and "7  " otherwise. The whole cell
    // is rewritten, so nothing of a longer old value remains. A text that is too long keeps its
    // first characters.
    size_t n = std::min(text.size(), width);
    if (right_justified) {
      std::fill(cell, cell + (width - n), ' ');
      std::memcpy(cell + (width - n), text.data(), n);
    } else {
      std::memcpy(cell, text.data(), n);
      std::fill(cell + n, cell + width, ' ');
    }
  }
  buffer_changed_ = true;
}

// Makes the new record in the buffer alone; it reaches the file with the next flush, which may
// come from another Append, a move to another record or Finish. The previous record is flushed
// before the count is raised, so a failed write leaves the count and the pending change as they
// were.
void DbfTable::Append() {
  if (mode_ == Mode::kClosed) {
    status_ = kStatusWrite;
    return;
  }
  if (!FlushRecord()) return;
  if (read_only_) {
    RefuseWrite();
    return;
  }
  if (record_count_ == std::numeric_limits<int32_t>::max()) {
    status_ = kStatusWrite;
    return;
  }
  ++record_count_;
  current_record_ = record_count_;
  // Blanks the deletion flag as well, which marks the record as not deleted.
  std::fill(record_buffer_.begin(), record_buffer_.end(), ' ');
  buffered_record_ = current_record_;
  buffer_changed_ = true;
  header_changed_ = true;
  status_ = kStatusOk;
}

DbfField* DbfTable::FindField(std::string_view name) const {
  for (const auto& field : fields_) {
    if (EqualsIgnoringCase(field->FieldName, name)) return field.get();
  }
  return nullptr;
}

DbfField* DbfTable::FieldByName(std::string_view name) const {
  DbfField* field = FindField(name);
  if (field == nullptr) {
    RunError(FaultSide::kSource, kErrNoField,
             (name_.empty() ? std::string("table") : name_) + ", field " +
                 AsciiUpper(name));
  }
  return field;
}

std::string DbfTable::FieldLocation(const DbfField& field) const {
  return name_ + ", field " + field.FieldName;
}

void DbfTable::Sort(DbfField* field, bool ascending) {
  if (!FlushRecord()) return;
  // The records are about to change places, so the buffer no longer matches its number; the next
  // access reads the record afresh.
  buffered_record_ = 0;
  if (record_count_ < 2) return;
  bool ok = false;
  if (field == nullptr || field->Table != this || read_only_) {
    if (read_only_) error_ = kErrAccessDenied;
  } else {
    bool in_memory = sort_method_ == SortMethod::kInMemory;
    if (sort_method_ == SortMethod::kAuto) {
      // The records, and while their order is found three numbers a
      // record (and the search tree, under a byte a record).
      uint64_t need = static_cast<uint64_t>(record_count_) *
                      (record_length_ + 4 * sizeof(uint32_t));
      // For example, 100000 records of 84 bytes need 100000 * (84 + 16) = 10000000 bytes, within
      // the default 32 MiB; 500000 of them need 50000000 and are sorted on disk. Half of the free
      // memory is left to others.
      in_memory = need <= sort_memory_ && need <= AvailableMemory() / 2;
    }
    ok = SortRecords(*field, ascending, in_memory);
    // Running out of memory while the order is sought has not touched the file, so the on-disk way
    // can still be tried. Other failures are not tried again, and the caller sees kStatusSort for
    // either kind.
    if (!ok && status_ == kStatusMemory) {
      ok = SortRecords(*field, ascending, false);
    }
  }
  status_ = ok ? kStatusOk : kStatusSort;
  First();
}

// In memory, every record is held while the order is found and the sorted
// copy written; on disk, only the keys are while the order is found, and
// the records are put in that order through sorted runs and a merge.
bool DbfTable::SortRecords(const DbfField& field, bool ascending,
                           bool in_memory) {
  const uint32_t count = static_cast<uint32_t>(record_count_);
  const size_t length = record_length_;
  // Both values are cut to the record, so a field that starts past its end gives a key of width 0
  // instead of a read outside the record.
  size_t key_from = std::min<size_t>(static_cast<size_t>(field.Offset), length);
  size_t key_width = std::min<size_t>(field.Width, length - key_from);
  if (!file_.Flush()) {
    error_ = file_.Error();
    return false;
  }
  std::vector<char> records;
  std::vector<uint32_t> order;
  try {
    if (in_memory) {
      if (!ReadAllRecords(records)) return false;
      // The keys are compared where they lie: the first is key_from bytes into the block and the
      // next ones follow a record length apart.
      order = SelectionExchangeOrder(records.data() + key_from, length,
                                     key_width, count, ascending);
    } else {
      std::vector<uint32_t> ranks;
      if (!ReadKeyRanks(key_from, key_width, ascending, ranks)) return false;
      order = SelectionExchangeOrder(std::move(ranks));
    }
  } catch (const std::bad_alloc&) {
    status_ = kStatusMemory;
    return false;
  }
  return WriteSortedCopy(in_memory ? records.data() : nullptr,
                         std::move(order));
}

bool DbfTable::ReadAllRecords(std::vector<char>& records) {
  const size_t length = record_length_;
  records.resize(static_cast<size_t>(record_count_) * length);
  for (int32_t n = 1; n <= record_count_; ++n) {
    if (!file_.ReadAt(RecordOffset(n),
                      records.data() + static_cast<size_t>(n - 1) * length,
                      length)) {
      error_ = file_.Error();
      return false;
    }
  }
  return true;
}

bool DbfTable::ReadKeyRanks(size_t key_from, size_t key_width, bool ascending,
                            std::vector<uint32_t>& ranks) {
  const uint32_t count = static_cast<uint32_t>(record_count_);
  // Holds the keys packed together: 100000 records with a key of 8 bytes take 800000 bytes,
  // whatever the record length. They are freed on return, and the order is then found from the
  // ranks alone.
  std::vector<char> keys(static_cast<size_t>(count) * key_width);
  for (uint32_t i = 0; i < count; ++i) {
    if (!file_.ReadAt(RecordOffset(static_cast<int32_t>(i + 1)) + key_from,
                      keys.data() + i * key_width, key_width)) {
      error_ = file_.Error();
      return false;
    }
  }
  ranks = KeyRanks(keys.data(), key_width, key_width, count, ascending);
  return true;
}

// Until the last step file_ stays on the unsorted file, so a failure on the way leaves the table
// usable as it was. An opened table's file is replaced here by the commit; a created table's copy
// waits in version_ for Close, and the old file at the target stays until then.
bool DbfTable::WriteSortedCopy(const char* records,
                               std::vector<uint32_t> order) {
  NewFile sorted;
  int code = 0;
  int fd = sorted.Begin(target_, /*must_seek=*/true, &code);
  if (fd < 0) {
    error_ = code;
    return false;
  }
  TableFile out;
  out.Attach(fd);
  // A table that is not a regular file (a device) is not sorted into a
  // copy of itself.
  int error = sorted.IsDirect()
                  ? kErrAccessDenied
                  : WriteSortedRecords(out, records, std::move(order));
  if (error != 0) {
    out.Close();
    sorted.Discard();
    error_ = error;
    return false;
  }
  // A created table's sorted copy becomes its new version; an opened
  // table's replaces the file.
  if (mode_ == Mode::kCreated) {
    version_ = std::move(sorted);
  } else {
    code = sorted.Commit();
  }
  if (code != 0) {
    out.Close();
    error_ = code;
    return false;
  }
  // Hands the descriptor over from `out`, so later reads and writes go to the sorted file rather
  // than the one it replaces. It was opened for writing, hence writable_, which spares
  // WritableFile from opening the table again.
  file_.Attach(out.Detach());
  writable_ = true;
  return true;
}

int DbfTable::WriteSortedRecords(TableFile& out, const char* records,
                                 std::vector<uint32_t> order) {
  // Everything before and after the records is copied as it is: header,
  // date and end mark do not change.
  const uint64_t records_end = RecordOffset(record_count_ + 1);
  if (!CopyBytes(file_, out, 0, header_length_)) return kErrWrite;
  TableFileRecords sorted(out, header_length_, record_length_);
  if (records != nullptr) {
    if (!PermuteRecordsInMemory(records, record_length_, order, sorted)) {
      return kErrWrite;
    }
  } else {
    TableFileRecords unsorted(file_, header_length_, record_length_);
    int error = 0;
    try {
      // Gives the order away, as it is not needed again; the in-memory way above only lends it.
      if (!PermuteRecordsOnDisk(unsorted, record_length_, std::move(order),
                                sorted, target_, sort_memory_, &error)) {
        return error;
      }
    } catch (const std::bad_alloc&) {
      return kErrWrite;
    }
  }
  // Copies nothing when the file ends with its last record, as a created table not yet finished
  // may. The sync comes before the caller puts the copy in place of the table.
  if (!CopyBytes(file_, out, records_end, file_.Size()) || !out.Sync()) {
    return kErrWrite;
  }
  return 0;
}

}  // namespace annals
