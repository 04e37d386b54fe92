#pragma once

// A usual line of a Skymap file, sources made of it and the records they
// convert into, for the tests of the conversion run.

#include <cstddef>
#include <string>

#include "comet_record.h"
#include "record_builder.h"

namespace velorin::test {

// The records the conversion writes to the new file at a time.
constexpr std::size_t kRecordsPerBlock = 8192;

// A usual line, with its line feed.
inline const std::string kSampleLine =
    "C/1995 O1 Hale-Bopp                            1997 03 29.0284  0.925995       0.994895 "
    "130.7313 281.8097  89.7335  -2.0   4.0\n";

// `count` copies of kSampleLine: a source of that many comets.
inline std::string SampleLines(std::size_t count) {
  std::string text;
  text.reserve(count * kSampleLine.size());
  for (std::size_t i = 0; i < count; ++i) text += kSampleLine;
  return text;
}

// The bytes of velorin.bin for SampleLines(count).
inline std::string SampleRecords(std::size_t count) {
  const CometRecordBytes record = EncodeCometRecord(BuildCometRecord(kSampleLine));
  std::string bytes;
  bytes.reserve(count * record.size());
  for (std::size_t i = 0; i < count; ++i) bytes.append(record.begin(), record.end());
  return bytes;
}

}  // namespace velorin::test
