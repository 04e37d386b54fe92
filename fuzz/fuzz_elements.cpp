// libFuzzer target: arbitrary bytes as an element file, through the line
// reader and the record builder, each checked against a plain reference:
//
//  - the lines LineReader returns must be those of a straightforward
//    Windows text-mode reading of the same bytes (Ctrl-Z ends the input,
//    CR LF reads as LF, pieces of at most 499 characters ending after the
//    first LF, the text of a piece ending at its first NUL), without the
//    UTF-8 byte-order mark that may begin the stream. The bytes are
//    read from the start of a stream and, when the first byte is odd, once
//    more placed behind filler lines so that the reader's 64 KiB buffer ends
//    inside them, where a CR LF pair or a line can straddle two fills;
//  - every column number, and the number at the start of the raw input,
//    must equal C's strtod of the longest prefix that fits the number
//    grammar, bit for bit (that prefix holds no hexadecimal, "inf" or "nan",
//    where strtod would differ);
//  - the record must hold the name, the column values, the zero fields and
//    the epoch where the file layout puts them (q in columns 63-71 when
//    column 63 holds a digit, else in 64-71), and survive decoding and
//    encoding unchanged;
//  - line after line of one input, the record builder of a file and the
//    fast readers of the number columns (64-bit words, SSE2, AVX2), which
//    keep what they learnt from the lines before, must agree with the
//    record and the column values of the line alone.
//
// Any mismatch aborts, which libFuzzer reports as a crash with the input.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "columns.h"
#include "comet_record.h"
#include "fuzz_reference.h"
#include "line_reader.h"
#include "number_columns.h"
#include "record_builder.h"

namespace {

using velorin::kCometNameFieldSize;
using velorin::kCometRecordSize;
using velorin::LineReader;
using velorin::fuzz::Fail;
using velorin::fuzz::OpenInput;
using velorin::fuzz::ReferenceColumnText;

constexpr std::size_t kReaderFillSize = LineReader::kBufferSize;  // how much LineReader reads at once
constexpr std::size_t kFillerLineLength = 100;      // 99 characters and LF

// ---------------------------------------------------------------------------
// Reference reader and column rules, written for clarity, not speed.

// `atStart`: the bytes begin the stream, where a UTF-8 byte-order mark is
// no text.
std::vector<std::string> ReferenceLines(const unsigned char* data, std::size_t size, bool atStart) {
  std::string text;
  const bool byteOrderMark = atStart && size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
  for (std::size_t i = byteOrderMark ? 3 : 0; i < size; ++i) {
    const unsigned char c = data[i];
    if (c == 0x1A) break;
    if (c == '\r' && i + 1 < size && data[i + 1] == '\n') continue;
    text += static_cast<char>(c);
  }
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t length = 0;
    while (length < LineReader::kMaxLineLength && pos + length < text.size()) {
      if (text[pos + length++] == '\n') break;
    }
    std::string piece = text.substr(pos, length);
    pos += length;
    const std::size_t nul = piece.find('\0');
    if (nul != std::string::npos) piece.resize(nul);
    lines.push_back(piece);
  }
  return lines;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the longest prefix of `text` that is a number of the grammar:
// sign, digits with an optional full stop (a digit on at least one side),
// then an exponent only when it has digits.
std::size_t ReferenceNumberLength(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    std::size_t j = i + 1;
    std::size_t fractionDigits = 0;
    while (j < text.size() && IsDigit(text[j])) ++j, ++fractionDigits;
    if (digits + fractionDigits > 0) {
      i = j;
      digits += fractionDigits;
    }
  }
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t exponentStart = j;
    while (j < text.size() && IsDigit(text[j])) ++j;
    if (j > exponentStart) i = j;
  }
  return i;
}

double ReferenceNumber(std::string_view text) {
  const std::size_t length = ReferenceNumberLength(text);
  if (length == 0) return 0.0;
  const std::string prefix(text.substr(0, length));
  char* end = nullptr;
  const double value = std::strtod(prefix.c_str(), &end);  // the C locale: nobody set another
  if (end != prefix.c_str() + prefix.size()) Fail("strtod stopped inside the prefix", prefix);
  return value;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The q field: columns 63-71 when the line has a column 63 and it holds a
// digit (a q of 10 au or more, right-aligned on column 71), else 64-71.
double ReferenceQ(const std::string& line) {
  const bool wide = line.size() > 63 && IsDigit(line[63]);
  return ReferenceNumber(ReferenceColumnText(line, wide ? 63 : 64, wide ? 9 : 8));
}

// The value of number column `index` of the conversion, by the reference.
double ReferenceNumberColumn(const std::string& line, std::size_t index) {
  if (index == velorin::kPerihelionDistance) return ReferenceQ(line);
  const velorin::SourceColumns& field = velorin::kNumberColumns[index];
  return ReferenceNumber(ReferenceColumnText(line, field.first, field.count));
}

void CheckNumber(std::string_view text) {
  const double value = velorin::ParseLeadingNumber(text);
  if (!SameBits(value, ReferenceNumber(text))) Fail("ParseLeadingNumber differs from strtod", text);
}

// ---------------------------------------------------------------------------
// Record of one line.

struct Field {
  std::size_t first;
  std::size_t count;
  std::size_t offset;  // in the record; 0: not stored as it stands
};

constexpr Field kNumberFields[] = {
    {47, 4, 0},  {52, 2, 0},   {55, 2, 0},   {57, 5, 0},   {64, 8, 0},   {79, 8, 65},
    {88, 8, 81}, {97, 8, 49}, {106, 8, 73}, {115, 5, 113}, {121, 5, 121},
};

double StoredDouble(const velorin::CometRecordBytes& bytes, std::size_t offset) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < 8; ++i) bits |= std::uint64_t{bytes[offset + i]} << (8 * i);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

bool AllZero(const velorin::CometRecordBytes& bytes, std::size_t offset, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (bytes[offset + i] != 0) return false;
  }
  return true;
}

void CheckRecord(const std::string& line) {
  const std::string name = ReferenceColumnText(line, 0, 47);
  if (velorin::CometName(line) != name) Fail("CometName", line);

  for (const Field& field : kNumberFields) {
    const std::string text = ReferenceColumnText(line, field.first, field.count);
    if (velorin::ColumnText(line, field.first, field.count) != text) Fail("ColumnText", line);
    const double value = velorin::ColumnNumber(line, field.first, field.count);
    if (!SameBits(value, ReferenceNumber(text))) Fail("ColumnNumber differs from strtod", text);
  }

  const velorin::CometRecordBytes bytes =
      velorin::EncodeCometRecord(velorin::BuildCometRecord(line));
  std::string nameField = name.substr(0, kCometNameFieldSize);
  nameField.resize(kCometNameFieldSize, '\0');
  if (std::memcmp(bytes.data() + 9, nameField.data(), kCometNameFieldSize) != 0) {
    Fail("name field", line);
  }
  if (!AllZero(bytes, 0, 9) || !AllZero(bytes, 89, 8)) Fail("reserved bytes not zero", line);
  static const unsigned char kEpoch[8] = {0x00, 0x00, 0x00, 0x80, 0x2C, 0xB4, 0x42, 0x41};
  if (std::memcmp(bytes.data() + 105, kEpoch, 8) != 0) Fail("epoch", line);
  for (const Field& field : kNumberFields) {
    if (field.offset == 0) continue;
    if (!SameBits(StoredDouble(bytes, field.offset),
                  velorin::ColumnNumber(line, field.first, field.count))) {
      Fail("stored column value", line);
    }
  }
  const double q = ReferenceQ(line);
  const double e = velorin::ColumnNumber(line, 79, 8);
  const double expectedQ = e < 1.0 ? q / (1.0 - e) : q;
  if (!SameBits(StoredDouble(bytes, 57), expectedQ)) Fail("q or a", line);

  const velorin::CometRecordBytes again =
      velorin::EncodeCometRecord(velorin::DecodeCometRecord(bytes));
  if (again != bytes) Fail("decode then encode changed the record", line);
}

// What is kept from line to line when a file is converted: the record
// builder, and the readers of the number columns with each instruction set,
// which learn the places of the points. Whatever they learnt from the lines
// before, they must give what the line alone gives.
struct FileState {
  velorin::CometRecordBuilder builder;
#if defined(VELORIN_HAVE_SSE2)
  velorin::NumberColumnReader sse2{velorin::NumberColumnReader::VectorInstructions::kSse2};
  velorin::NumberColumnReader avx2{velorin::NumberColumnReader::ProcessorHasAvx2()
                                       ? velorin::NumberColumnReader::VectorInstructions::kAvx2
                                       : velorin::NumberColumnReader::VectorInstructions::kSse2};
#endif
};

void CheckFastReader(velorin::NumberColumnReader& reader, const std::string& line) {
#if defined(VELORIN_HAVE_SSE2)
  velorin::NumberColumnValues numbers;
  if (!reader.ReadRightAlignedColumnsByVectors(line, numbers)) return;
  for (std::size_t i = 0; i < velorin::kNumberColumnCount; ++i) {
    if (!SameBits(numbers[i], ReferenceNumberColumn(line, i))) Fail("vector reader differs from the reference", line);
  }
#else
  (void)reader;
  (void)line;
#endif
}

void CheckLineOfFile(FileState& state, const std::string& line) {
  CheckRecord(line);
  velorin::CometRecordBytes bytes;
  state.builder.BuildBytes(line, bytes.data());
  if (bytes != velorin::EncodeCometRecord(velorin::BuildCometRecord(line))) Fail("record builder of a file", line);
  velorin::NumberColumnValues numbers;
  velorin::ReadNumberColumnsByFields(line, numbers);
  for (std::size_t i = 0; i < velorin::kNumberColumnCount; ++i) {
    if (!SameBits(numbers[i], ReferenceNumberColumn(line, i))) Fail("plain reading differs from the reference", line);
  }
  if (velorin::ReadRightAlignedColumnsByWords(line, numbers)) {
    for (std::size_t i = 0; i < velorin::kNumberColumnCount; ++i) {
      if (!SameBits(numbers[i], ReferenceNumberColumn(line, i))) Fail("word reader differs from the reference", line);
    }
  }
#if defined(VELORIN_HAVE_SSE2)
  CheckFastReader(state.sse2, line);
  CheckFastReader(state.avx2, line);
#endif
}

// ---------------------------------------------------------------------------
// Reading a stream.

// Reads every line of `stream`: first the `fillerBytes` of filler lines
// (short, plain lines that must come back as they stand), then the lines of
// the input, compared with `expected`.
void CheckReader(std::FILE* stream, std::size_t fillerBytes,
                 const std::vector<std::string>& expected, bool checkRecords) {
  LineReader reader(stream);
  FileState state;
  std::string_view line;
  std::size_t consumed = 0;
  while (consumed < fillerBytes) {
    if (!reader.ReadLine(line) || line.size() > kFillerLineLength || line.back() != '\n') {
      Fail("filler line", line);
    }
    consumed += line.size();
  }
  if (consumed != fillerBytes) Fail("filler lines ran into the input");
  std::size_t compared = 0;
  while (reader.ReadLine(line)) {
    if (compared >= expected.size()) Fail("more lines than the reference", line);
    if (line != expected[compared]) Fail("line differs from the reference", line);
    if (checkRecords) CheckLineOfFile(state, expected[compared]);
    ++compared;
  }
  if (compared != expected.size()) Fail("fewer lines than the reference");
  if (reader.ReadFailed()) Fail("read failure on a memory stream");
}

void ReadFromStart(const std::uint8_t* data, std::size_t size,
                   const std::vector<std::string>& expected) {
  std::FILE* stream = OpenInput(data, size);
  CheckReader(stream, 0, expected, true);
  std::fclose(stream);
}

// The input placed behind filler lines so that the reader's first fill ends
// `into` bytes into it. The filler (lines of 99 'x' and LF) is laid out once;
// each run only ends it with an LF just before the input and copies the input.
void ReadAcrossFill(const std::uint8_t* data, std::size_t size,
                    const std::vector<std::string>& expected, std::size_t into) {
  static std::vector<char> bytes = [] {
    std::vector<char> filler(kReaderFillSize);
    for (std::size_t i = 0; i < filler.size(); ++i) {
      filler[i] = i % kFillerLineLength == kFillerLineLength - 1 ? '\n' : 'x';
    }
    return filler;
  }();
  const std::size_t fillerBytes = kReaderFillSize - into;
  bytes.resize(fillerBytes);
  const char replaced = bytes[fillerBytes - 1];
  bytes[fillerBytes - 1] = '\n';
  bytes.insert(bytes.end(), reinterpret_cast<const char*>(data),
               reinterpret_cast<const char*>(data) + size);
  std::FILE* stream = fmemopen(bytes.data(), bytes.size(), "rb");
  if (!stream) Fail("fmemopen");
  CheckReader(stream, fillerBytes, expected, false);
  std::fclose(stream);
  bytes[fillerBytes - 1] = replaced;
  bytes.resize(kReaderFillSize, 'x');
  for (std::size_t i = fillerBytes; i < kReaderFillSize; ++i) {
    bytes[i] = i % kFillerLineLength == kFillerLineLength - 1 ? '\n' : 'x';
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckNumber(text);
  ReadFromStart(data, size, ReferenceLines(data, size, true));
  // Reading the filler costs far more than a small input, so only inputs
  // whose first byte is odd take that path; the fuzzer flips it freely.
  // Behind the filler a byte-order mark is text.
  if (size > 0 && (data[0] & 1) != 0) {
    ReadAcrossFill(data, size, ReferenceLines(data, size, false), 1 + data[0] / 2 % 64);
  }
  return 0;
}
