// Per-piece costs of the conversion, to tell where its time goes: the
// number reader, the readers of a line's number columns, the record builder
// (alone and as it builds a file's records), the encoder, the line reader and
// the check that the source is a Skymap file.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "columns.h"
#include "comet_record.h"
#include "line_reader.h"
#include "number_columns.h"
#include "record_builder.h"
#include "skymap_check.h"

namespace {

std::vector<std::string> SampleLines() {
  std::vector<std::string> lines;
  std::FILE* file = std::fopen(VELORIN_SAMPLE_PATH, "rb");
  if (!file) return lines;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, file)) lines.emplace_back(buffer);
  std::fclose(file);
  return lines;
}

const std::vector<std::string>& Lines() {
  static const std::vector<std::string> lines = SampleLines();
  return lines;
}

// The sample's lines, or null (and the benchmark skipped) without them.
const std::vector<std::string>* LinesOrSkip(benchmark::State& state) {
  if (Lines().empty()) {
    state.SkipWithError("sample file not found");
    return nullptr;
  }
  return &Lines();
}

void BM_ParseLeadingNumber(benchmark::State& state) {
  const std::string_view fields[] = {"1.277543", "0.934878", "335.5629", "2028", "09",
                                     ".9762",    "-2.0",     "4.0",      "1.5e-3x", ""};
  for (auto _ : state) {
    for (std::string_view field : fields) benchmark::DoNotOptimize(velorin::ParseLeadingNumber(field));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(fields)));
}
BENCHMARK(BM_ParseLeadingNumber);

void BM_BuildCometRecord(benchmark::State& state) {
  const std::vector<std::string>* sample = LinesOrSkip(state);
  if (sample == nullptr) return;
  const std::vector<std::string>& lines = *sample;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(velorin::BuildCometRecord(lines[i]));
    if (++i == lines.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildCometRecord);

// The number columns of the sample's lines, one after another, with each of
// the readers that take a usual line at once (0: 64-bit words, 1: SSE2,
// 2: AVX2), or through a NumberColumnReader new to each line (3).
void BM_NumberColumns(benchmark::State& state) {
  const std::vector<std::string>* sample = LinesOrSkip(state);
  if (sample == nullptr) return;
  const std::vector<std::string>& lines = *sample;
  const int reader = static_cast<int>(state.range(0));
#if defined(VELORIN_HAVE_SSE2)
  using Instructions = velorin::NumberColumnReader::VectorInstructions;
  if (reader == 2 && !velorin::NumberColumnReader::ProcessorHasAvx2()) {
    state.SkipWithError("this processor has no AVX2");
    return;
  }
  velorin::NumberColumnReader vectors(reader == 2 ? Instructions::kAvx2 : Instructions::kSse2);
#else
  if (reader == 1 || reader == 2) {
    state.SkipWithError("no vector reader on this machine");
    return;
  }
#endif
  velorin::NumberColumnValues numbers;
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& line = lines[i];
    if (reader == 0) {
      benchmark::DoNotOptimize(velorin::ReadRightAlignedColumnsByWords(line, numbers));
#if defined(VELORIN_HAVE_SSE2)
    } else if (reader != 3) {
      benchmark::DoNotOptimize(vectors.ReadRightAlignedColumnsByVectors(line, numbers));
#endif
    } else {
      velorin::NumberColumnReader().Read(line, numbers);
    }
    benchmark::DoNotOptimize(numbers);
    if (++i == lines.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumberColumns)->ArgName("reader")->DenseRange(0, 3);

// The records of the sample's lines, one after another, as a file's are built.
void BM_CometRecordBuilder(benchmark::State& state) {
  const std::vector<std::string>* sample = LinesOrSkip(state);
  if (sample == nullptr) return;
  const std::vector<std::string>& lines = *sample;
  velorin::CometRecordBuilder builder;
  velorin::CometRecordBytes bytes;
  std::size_t i = 0;
  for (auto _ : state) {
    builder.BuildBytes(lines[i], bytes.data());
    benchmark::DoNotOptimize(bytes);
    if (++i == lines.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CometRecordBuilder);

void BM_EncodeCometRecord(benchmark::State& state) {
  const std::vector<std::string>* sample = LinesOrSkip(state);
  if (sample == nullptr) return;
  const std::vector<std::string>& lines = *sample;
  const velorin::CometRecord record = velorin::BuildCometRecord(lines[2]);
  for (auto _ : state) benchmark::DoNotOptimize(velorin::EncodeCometRecord(record));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeCometRecord);

// The check of the sample's lines, one after another, as the conversion of a
// file runs it on every line it reads.
void BM_SkymapRecogniser(benchmark::State& state) {
  const std::vector<std::string>* sample = LinesOrSkip(state);
  if (sample == nullptr) return;
  const std::vector<std::string>& lines = *sample;
  velorin::SkymapRecogniser recogniser;
  std::size_t i = 0;
  for (auto _ : state) {
    recogniser.AddLine(lines[i]);
    if (++i == lines.size()) i = 0;
  }
  benchmark::DoNotOptimize(recogniser.SkymapLineCount());
  if (!recogniser.IsSkymapFile()) state.SkipWithError("the sample is not taken for a Skymap file");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SkymapRecogniser);

// The sample's lines repeated to 16 MiB, read from memory; argument 0 keeps
// their LF ends, 1 gives them the CR LF of the published files.
void BM_LineReader(benchmark::State& state) {
  const bool crlf = state.range(0) != 0;
  std::string text;
  for (const std::string& line : Lines()) {
    text += line.substr(0, line.size() - 1) + (crlf ? "\r\n" : "\n");
  }
  if (text.empty()) {
    state.SkipWithError("sample file not found");
    return;
  }
  while (text.size() < (16u << 20)) text += text;
  for (auto _ : state) {
    std::FILE* stream = fmemopen(text.data(), text.size(), "rb");
    if (!stream) {
      state.SkipWithError("fmemopen failed");
      return;
    }
    velorin::LineReader reader(stream);
    std::string_view line;
    std::size_t count = 0;
    while (reader.ReadLine(line)) ++count;
    benchmark::DoNotOptimize(count);
    std::fclose(stream);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LineReader)->ArgName("crlf")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
