#pragma once

// Reading the element file line by line, as a Windows program reads a file
// opened in text mode ("rt") with fgets into a 500-byte buffer. The reader
// does the text-mode translation itself over a binary stream, so every
// platform reads the same lines from the same bytes:
//  - CR LF reads as LF, also when the pair straddles an internal buffer
//    boundary; a CR not followed by LF stays;
//  - byte 0x1A (Ctrl-Z) ends the input, as the end of the file does;
//  - one read returns at most 499 characters and ends after the first LF
//    within them; a longer physical line comes in several pieces;
//  - a NUL byte ends the line's text; the characters after it in the same
//    read are consumed and ignored;
//  - a UTF-8 byte-order mark (EF BB BF) as the first bytes of the stream,
//    which an editor that saves the file as UTF-8 puts in front of it, is
//    skipped: the lines are those of the file without it. Anywhere else the
//    same bytes are text like any other.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "file_handle.h"
#include "system_error.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
// The line is searched with AVX2 where the processor has it (chosen when the
// program runs).
#define VELORIN_HAVE_WIDE_SCAN 1
#endif

namespace velorin {

class LineReader {
 public:
  static constexpr std::size_t kMaxLineLength = 499;
  // Bytes taken from the stream at a time: a file of hundreds of megabytes
  // in a few hundred reads, each straight into the buffer that the lines
  // are handed out from (glibc passes a request of a whole number of its own
  // buffers to the system as it stands, 1 MiB a read() here).
  static constexpr std::size_t kBufferSize = 1024 * 1024;
  // Without memory for that buffer, this many, from one within the reader.
  static constexpr std::size_t kSmallBufferSize = 4096;

  // `stream` must be open for reading in binary mode, at the start of the
  // element file; it is not owned. Takes the buffer's memory (see
  // kBufferSize).
  explicit LineReader(std::FILE* stream) noexcept;
  // How each line is searched for the characters that end or cut it: with
  // the widest vectors the processor offers, or with the narrower ones
  // every processor of its kind has (16-byte SSE2 vectors on x86, the same
  // as kWidest elsewhere), for the tests that hold the two to the same lines.
  enum class Scan { kWidest, kNarrow };
  LineReader(std::FILE* stream, Scan scan) noexcept;
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Reads the next line. On success `line` views the line's text (valid until
  // the next call) and the result is true; the text may be empty (a read that
  // began with NUL). False at the end of the input, at Ctrl-Z, or on a read
  // error; ReadFailed tells the last apart. Never allocates after construction.
  bool ReadLine(std::string_view& line) noexcept { return ReadLineInBuffer(line) || ReadLineByCharacters(line); }

  // True once a read of the underlying stream has failed.
  bool ReadFailed() const noexcept { return m_readFailed; }
  // The system's reason for that failure (0 when it gave none).
  SystemErrorCode ReadError() const noexcept { return m_readError; }

 private:
  bool FillBuffer() noexcept;
  // ReadLine where the line is not one that ReadLineInBuffer hands out.
  bool ReadLineByCharacters(std::string_view& line) noexcept;
  int NextTranslatedChar() noexcept;  // -1 at end of input
  bool ReadLineInBuffer(std::string_view& line) noexcept;
  // The first byte below 0x20 in [p, end), or end.
  unsigned char* FindControl(unsigned char* p, const unsigned char* end) const noexcept;
  // Hands out the line [begin, textEnd), cut at `nul` when that is not null,
  // and goes on at `next`.
  bool HandOut(const unsigned char* begin, const unsigned char* textEnd, const unsigned char* next,
               const unsigned char* nul, std::string_view& line) noexcept;

  std::FILE* m_stream;
  std::unique_ptr<unsigned char[]> m_largeBuffer;
  unsigned char* m_buffer;
  std::size_t m_capacity;
  std::size_t m_pos = 0;
  std::size_t m_end = 0;
  bool m_atEnd = false;
  bool m_atStreamStart = true;  // before the first fill, which may begin with a byte-order mark
  bool m_readFailed = false;
  bool m_wideScan = false;
  SystemErrorCode m_readError = 0;
  char m_line[kMaxLineLength + 1];
  unsigned char m_smallBuffer[kSmallBufferSize];
};

// How reading a whole element file ended.
enum class ReadOutcome { Completed, OpenFailed, ReadFailed };

// Opens `path` and hands every line, as LineReader returns it, to `onLine`
// (callable with a std::string_view), in file order. The check of a source,
// the name preview and --names read so, as the conversion run does, so they
// see the lines that become the records.
template <class OnLine>
ReadOutcome ForEachElementLine(const std::string& path, OnLine&& onLine) noexcept {
  FileHandle file = OpenForBinaryRead(path);
  if (!file) return ReadOutcome::OpenFailed;
  LineReader reader(file.get());
  std::string_view line;
  while (reader.ReadLine(line)) onLine(line);
  return reader.ReadFailed() ? ReadOutcome::ReadFailed : ReadOutcome::Completed;
}

}  // namespace velorin
