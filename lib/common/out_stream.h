#ifndef COMMON_OUT_STREAM_H_
#define COMMON_OUT_STREAM_H_

// A buffered text and byte sink. Every message, listing and report line of
// the suite goes through one: standard output in the programs, a string in
// tests. Writes are collected in a 64 KiB buffer and handed on in blocks; a
// sink that cannot take them ends the program with run-time error 101.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace annals {

class OutStream {
 public:
  OutStream();
  virtual ~OutStream();
  OutStream(const OutStream&) = delete;
  OutStream& operator=(const OutStream&) = delete;

  void Write(std::string_view text) {
    if (text.size() <= kBufferSize - used_) {
      text.copy(buffer_.get() + used_, text.size());
      used_ += text.size();
    } else {
      WriteLarge(text);
    }
  }
  void Put(char c) {
    if (used_ == kBufferSize) Drain();
    buffer_[used_++] = c;
  }
  // The text followed by the suite's line end, CR LF.
  void Line(std::string_view text) {
    Write(text);
    Write("\r\n");
  }
  // Hands the buffered bytes to the sink.
  void Flush();
  // Drops what is buffered without writing it (used after a failed write,
  // so that the error line is not stuck behind unwritable bytes).
  void Discard() { used_ = 0; }
  // Whether a write to the sink failed (its run-time error 101 was
  // raised), so that the frame tells a failing output from other targets.
  bool Failed() const { return failed_; }

 protected:
  // Takes `size` bytes; ends the program (FatalError 101) on failure.
  virtual void Sink(const char* data, size_t size) = 0;
  // A sink says so before it raises its error.
  void MarkFailed() { failed_ = true; }

 private:
  static constexpr size_t kBufferSize = 64 * 1024;
  void Drain();
  void WriteLarge(std::string_view text);

  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  bool failed_ = false;
};

// Standard output, or any open descriptor. `name` is the location named in
// the run-time error line of a failing write.
class FdOutStream : public OutStream {
 public:
  explicit FdOutStream(int fd, std::string name = "standard output");
  ~FdOutStream() override;

 protected:
  void Sink(const char* data, size_t size) override;

 private:
  int fd_;
  std::string name_;
  bool terminal_;  // the progress line goes before each write
};

// Collects everything written, for tests and in-process runs.
class StringOutStream : public OutStream {
 public:
  ~StringOutStream() override;
  // Everything written so far, flushed first.
  const std::string& Text() {
    Flush();
    return text_;
  }

 protected:
  void Sink(const char* data, size_t size) override {
    text_.append(data, size);
  }

 private:
  std::string text_;
};

}  // namespace annals

#endif  // COMMON_OUT_STREAM_H_
