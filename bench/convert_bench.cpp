// The conversion measured beside a durable copy of its source, in the same
// run: each case of the table as a ratio to velorin_durable_copy (the
// source copied into the folder in 512 KiB blocks, then fsync, rename and
// fsync of the folder: the least that any durable conversion costs), with
// the peak memory of its runs.
//
//   velorin_convert_bench [--size-mib N] [--repeat N] [--workdir DIR] [--converter PATH]
//                         [--only TEXT] (the cases whose label holds TEXT)
//   velorin_convert_bench --generate FILE [--size-mib N | --lines N]
//                         (only writes a source, e.g. for a profiler run)
//
// The cases: a generated source of 256 MiB (2 M comets) into an empty
// folder, over a velorin.bin of the same comets, over one of the same
// comets in another order; a source of real size (1,027 comets) into an
// empty folder and over its own velorin.bin; the 33-comet sample over a
// sparse velorin.bin of 2 GiB. A few more rows show the conversion without
// its check (--force) and --diff. Each case runs --repeat times (9 at
// least), each run paired with a copy of the same source, the two in
// alternating order; the ratio is the median of the pairs' ratios.
//
// Times are wall-clock times of whole child processes (start-up included),
// taken with the sources in the page cache; every run finds its folder as
// the case says (the previous velorin.bin a hard link to a kept one, which
// the conversion's rename leaves alone). Peak memory is the child's
// ru_maxrss as wait4 reports it, the largest of the case's runs.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr std::uint64_t kRecordSize = 129;
constexpr int kLeastRepeat = 9;
// A real Soft01Cmt.txt of 2019 had this many comets.
constexpr std::uint64_t kRealComets = 1027;
// Records of the sparse previous file: as many as 2 GiB holds.
constexpr std::uint64_t kSparseRecords = (std::uint64_t{1} << 31) / kRecordSize;

struct Options {
  std::uint64_t sizeMib = 256;
  std::uint64_t lines = 0;  // --generate: this many lines instead of a size
  int repeat = kLeastRepeat;
  std::string workdir;
  std::string converter = VELORIN_CONVERTER_PATH;
  std::string copier = VELORIN_DURABLE_COPY_PATH;
  std::string generateOnly;
  std::string only;  // run only the cases whose label holds this
};

struct ChildRun {
  bool ok = false;    // exited with a status of 0, or up to the status allowed
  int status = -1;
  double wallSeconds = 0;
  long maxRssKib = 0;
};

// Runs `arguments` (argv[0] a path) with standard output and error on
// /dev/null and measures it; exit statuses up to `allowedStatus` are a
// success. The clock runs from just before the fork to
// the child's end.
//
// fork, not posix_spawn: Linux carries the high-water mark of the memory a
// process had before exec into its ru_maxrss, and a vfork-style spawn would
// hand the child this whole program's resident size. A forked copy starts
// from our anonymous memory only, which this program keeps small (its big
// buffers are freed before any measurement).
ChildRun Measure(const std::vector<std::string>& arguments, int allowedStatus = 0) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return run;
  }
  if (child == 0) {
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull < 0 || dup2(devNull, 1) < 0 || dup2(devNull, 2) < 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return run;
  const auto end = std::chrono::steady_clock::now();
  run.wallSeconds = std::chrono::duration<double>(end - start).count();
  run.maxRssKib = usage.ru_maxrss;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.ok = run.status >= 0 && run.status <= allowedStatus;
  if (!run.ok) std::fprintf(stderr, "%s failed (status %d)\n", argv[0], status);
  return run;
}

// A small, fast generator with a fixed seed: the same file on every run.
struct SplitMix64 {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Uniform(double low, double high) {
    return low + (high - low) * static_cast<double>(Next() >> 11) / 9007199254740992.0;
  }
  int Between(int low, int high) {
    return low + static_cast<int>(Next() % static_cast<std::uint64_t>(high - low + 1));
  }
};

// One Skymap line of 126 characters like those of the published files: name
// in columns 0-46, perihelion date 47-61, q 64-71, e 79-86, three angles at
// 88, 97 and 106, two magnitudes at 115 and 121; then CR LF.
int FormatLine(SplitMix64& random, std::uint64_t number, char* line, std::size_t size) {
  static const char* const kPrefixes[] = {"C/", "P/", "D/", "X/"};
  static const char* const kNames[] = {"Hale-Bopp",  "Lagerkvist", "Spacewatch", "LINEAR",
                                       "NEOWISE",    "Catalina",   "PANSTARRS",  "Lemmon",
                                       "Schwassmann-Wachmann", "Tsuchinshan-ATLAS"};
  char name[64];
  std::snprintf(name, sizeof name, "%s%04d %c%d %s %" PRIu64, kPrefixes[number % 4],
                random.Between(1900, 2100), 'A' + random.Between(0, 25), random.Between(1, 99),
                kNames[random.Between(0, 9)], number % 100000);
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%04d", random.Between(0, 9999));
  return std::snprintf(line, size,
                       "%-47.47s%4d %02d %02d%s  %8.6f       %8.6f %8.4f %8.4f %8.4f %5.1f %5.1f\r\n",
                       name, random.Between(1900, 2100), random.Between(1, 12),
                       random.Between(1, 28), fraction, random.Uniform(0.05, 9.99),
                       random.Uniform(0.0, 1.2), random.Uniform(0.0, 359.9999),
                       random.Uniform(0.0, 359.9999), random.Uniform(0.0, 179.9999),
                       random.Uniform(-2.0, 19.9), random.Uniform(0.0, 9.9));
}

// Writes lines until the file has `minimumBytes` or `lines` lines (the one
// that is not 0). Returns the number of lines written, 0 on failure.
std::uint64_t GenerateElementFile(const std::string& path, std::uint64_t minimumBytes, std::uint64_t lines) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::vector<char> buffer(1 << 20);  // freed on return: see Measure
  std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
  SplitMix64 random{20260101};
  std::uint64_t bytes = 0;
  std::uint64_t written = 0;
  char line[256];
  bool ok = true;
  while ((lines != 0 ? written < lines : bytes < minimumBytes) && ok) {
    const int length = FormatLine(random, written, line, sizeof line);
    ok = length > 0 && std::fwrite(line, 1, static_cast<std::size_t>(length), file) ==
                           static_cast<std::size_t>(length);
    bytes += static_cast<std::uint64_t>(length);
    ++written;
  }
  ok = std::fclose(file) == 0 && ok;
  return ok ? written : 0;
}

bool ReadWhole(const std::string& path, std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  char block[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

// The same lines in another order (a fixed shuffle).
bool WriteShuffled(const std::string& source, const std::string& target) {
  std::string bytes;  // freed on return: see Measure
  if (!ReadWhole(source, bytes)) return false;
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < bytes.size();) {
    starts.push_back(at);
    const std::size_t end = bytes.find('\n', at);
    at = end == std::string::npos ? bytes.size() : end + 1;
  }
  starts.push_back(bytes.size());
  std::vector<std::size_t> order(starts.size() - 1);
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937_64(7));
  std::FILE* file = std::fopen(target.c_str(), "wb");
  if (!file) return false;
  bool ok = true;
  for (const std::size_t line : order) {
    const std::size_t length = starts[line + 1] - starts[line];
    ok = ok && std::fwrite(bytes.data() + starts[line], 1, length, file) == length;
  }
  return std::fclose(file) == 0 && ok;
}

// Reads the file once so that every timed run finds it in the page cache.
bool WarmPageCache(const std::string& path) {
  std::string bytes;
  return ReadWhole(path, bytes);
}

std::uint64_t FileSize(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<std::uint64_t>(size);
}

void RemoveFile(const std::string& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
}

// `path` as another name of `kept`, in place of whatever had that name.
bool LinkAs(const std::string& kept, const std::string& path) {
  RemoveFile(path);
  return link(kept.c_str(), path.c_str()) == 0;
}

bool MakeSparse(const std::string& path, std::uint64_t size) {
  RemoveFile(path);
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (file < 0) return false;
  const bool ok = ftruncate(file, static_cast<off_t>(size)) == 0;
  return close(file) == 0 && ok;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (option == "--size-mib") {
      options.sizeMib = std::strtoull(value, nullptr, 10);
    } else if (option == "--lines") {
      options.lines = std::strtoull(value, nullptr, 10);
    } else if (option == "--repeat") {
      options.repeat = std::atoi(value);
    } else if (option == "--workdir") {
      options.workdir = value;
    } else if (option == "--converter") {
      options.converter = value;
    } else if (option == "--generate") {
      options.generateOnly = value;
    } else if (option == "--only") {
      options.only = value;
    } else {
      return false;
    }
  }
  return options.sizeMib > 0 && options.repeat >= kLeastRepeat;
}

// One row of the table: a command run `repeat` times, each run paired with
// a durable copy of `source`.
struct Case {
  std::string label;
  std::string source;                   // what the copy copies
  std::vector<std::string> command;     // the converter's arguments
  std::function<bool()> prepare;        // sets the folder up before each run
  std::uint64_t outputRecords = 0;      // velorin.bin's records after a run; 0: not checked
  std::uint64_t previousRecords = 0;    // for the memory bound; 0: none
  double targetRatio = 0;               // 0: none
  bool boundMemory = false;             // held to 16 MiB + 16 bytes per previous record
  int allowedStatus = 0;                // --diff: 1 when there are differences
};

struct Outcome {
  double caseMedian = 0;
  double copyMedian = 0;
  double ratioMedian = 0;
  double ratioBest = 0;
  long peakKib = 0;
  long copyPeakKib = 0;
  bool ok = true;
};

Outcome Run(const Options& options, const Case& c, const std::string& output, const std::string& copyFolder) {
  std::vector<double> times;
  std::vector<double> copies;
  std::vector<double> ratios;
  Outcome outcome;
  for (int run = 0; run < options.repeat && outcome.ok; ++run) {
    ChildRun copied;
    ChildRun converted;
    const auto copy = [&] {
      RemoveFile(copyFolder + "/copy.txt");
      copied = Measure({options.copier, c.source, copyFolder});
    };
    const auto convert = [&] {
      outcome.ok = outcome.ok && c.prepare();
      if (outcome.ok) converted = Measure(c.command, c.allowedStatus);
    };
    // Alternating which comes first, so that neither always finds the
    // other's writes still on their way to the disk.
    if (run % 2 == 0) {
      copy();
      convert();
    } else {
      convert();
      copy();
    }
    outcome.ok = outcome.ok && copied.ok && converted.ok &&
                 (c.outputRecords == 0 || FileSize(output) == c.outputRecords * kRecordSize);
    times.push_back(converted.wallSeconds);
    copies.push_back(copied.wallSeconds);
    ratios.push_back(converted.wallSeconds / copied.wallSeconds);
    outcome.peakKib = std::max(outcome.peakKib, converted.maxRssKib);
    outcome.copyPeakKib = std::max(outcome.copyPeakKib, copied.maxRssKib);
  }
  RemoveFile(copyFolder + "/copy.txt");
  if (!outcome.ok) {
    std::fprintf(stderr, "%s: a run failed or wrote a file of the wrong size\n", c.label.c_str());
    return outcome;
  }
  outcome.caseMedian = Median(times);
  outcome.copyMedian = Median(copies);
  outcome.ratioMedian = Median(ratios);
  outcome.ratioBest = *std::min_element(ratios.begin(), ratios.end());
  return outcome;
}

long MemoryBoundKib(std::uint64_t previousRecords) {
  return 16 * 1024 + static_cast<long>(16 * previousRecords / 1024);
}

// The median start-up of a program that does nothing else: `runs` runs.
double MedianStartUp(const std::vector<std::string>& command, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(Measure(command).wallSeconds);
  return Median(times);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: %s [--size-mib N] [--repeat N (at least %d)] [--workdir DIR] [--converter PATH]\n"
                 "          [--only TEXT]\n"
                 "       %s --generate FILE [--size-mib N | --lines N]\n",
                 argv[0], kLeastRepeat, argv[0]);
    return 2;
  }
  if (!options.generateOnly.empty()) {
    return GenerateElementFile(options.generateOnly, options.sizeMib << 20, options.lines) > 0 ? 0 : 1;
  }
  std::error_code error;
  const bool ownWorkdir = options.workdir.empty();
  if (ownWorkdir) {
    options.workdir = (std::filesystem::temp_directory_path(error) /
                       ("velorin-bench-" + std::to_string(getpid())))
                          .string();
  }
  const std::string folder = options.workdir + "/base";
  const std::string copyFolder = options.workdir + "/copie";
  std::filesystem::create_directories(folder, error);
  std::filesystem::create_directories(copyFolder, error);
  if (error) {
    std::fprintf(stderr, "cannot create %s\n", options.workdir.c_str());
    return 1;
  }
  const std::string output = folder + "/velorin.bin";
  const std::string big = options.workdir + "/Soft-synthetic.txt";
  const std::string shuffled = options.workdir + "/Soft-synthetic-shuffled.txt";
  const std::string real = options.workdir + "/Soft-real-size.txt";
  const std::string bigSame = options.workdir + "/same.bin";
  const std::string bigShuffled = options.workdir + "/shuffled.bin";
  const std::string realSame = options.workdir + "/real.bin";

  std::printf("generating %" PRIu64 " MiB of element lines in %s ...\n", options.sizeMib,
              options.workdir.c_str());
  std::fflush(stdout);
  const std::uint64_t lines = GenerateElementFile(big, options.sizeMib << 20, 0);
  const std::uint64_t realLines = GenerateElementFile(real, 0, kRealComets);
  // The previous files of the cases, each made once by the converter.
  const auto convertInto = [&](const std::string& source, const std::string& kept) {
    RemoveFile(output);
    const bool ok = Measure({options.converter, "--force", source, folder}).ok;
    std::filesystem::rename(output, kept, error);
    return ok && !error;
  };
  if (lines == 0 || realLines == 0 || !WriteShuffled(big, shuffled) || !convertInto(big, bigSame) ||
      !convertInto(shuffled, bigShuffled) || !convertInto(real, realSame) || !WarmPageCache(big) ||
      !WarmPageCache(bigSame) || !WarmPageCache(bigShuffled)) {
    std::fprintf(stderr, "cannot prepare the files in %s\n", options.workdir.c_str());
    return 1;
  }
  RemoveFile(shuffled);
  const std::string sample = VELORIN_SAMPLE_PATH;
  const auto empty = [&] {
    RemoveFile(output);
    return true;
  };
  const std::vector<Case> cases = {
      {"2 M comets into an empty folder", big, {options.converter, big, folder}, empty, lines, 0, 1.8, false},
      {"the same over the same comets", big, {options.converter, big, folder},
       [&] { return LinkAs(bigSame, output); }, lines, lines, 2.5, true},
      {"the same over them in another order", big, {options.converter, big, folder},
       [&] { return LinkAs(bigShuffled, output); }, lines, lines, 4.0, true},
      {"1,027 comets into an empty folder", real, {options.converter, real, folder}, empty, realLines, 0, 1.2,
       false},
      {"the same over its own velorin.bin", real, {options.converter, real, folder},
       [&] { return LinkAs(realSame, output); }, realLines, realLines, 1.2, true},
      {"33 comets over a sparse 2 GiB file", sample, {options.converter, sample, folder},
       [&] { return MakeSparse(output, kSparseRecords * kRecordSize); }, 33, kSparseRecords, 0, true},
      // More of the same, for what they tell.
      {"2 M comets, --force (no check)", big, {options.converter, "--force", big, folder}, empty, lines, 0, 0,
       false},
      // The generated names repeat now and then: in another order, some
      // records of one name pair otherwise, and differ.
      {"--diff, same order", big, {options.converter, "--diff", bigSame, bigSame}, empty, 0, lines, 0, true},
      {"--diff, another order", big, {options.converter, "--diff", bigShuffled, bigSame}, empty, 0, lines, 0,
       true, 1},
  };

  std::printf("\nsource: %" PRIu64 " bytes, %" PRIu64 " lines (CR LF); %d interleaved pairs each, page cache warm;\n"
              "ratio: the median of each run's time over its durable copy's (the best in brackets)\n\n",
              FileSize(big), lines, options.repeat);
  std::printf("%-38s %9s %9s %15s %11s %16s\n", "case", "median s", "copy s", "ratio (best)", "target",
              "peak KiB (bound)");
  bool ok = true;
  for (const Case& c : cases) {
    if (c.label.find(options.only) == std::string::npos) continue;
    const Outcome outcome = Run(options, c, output, copyFolder);
    ok = ok && outcome.ok;
    if (!outcome.ok) continue;
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.2f (%.2f)", outcome.ratioMedian, outcome.ratioBest);
    char target[32] = "";
    if (c.targetRatio > 0) {
      std::snprintf(target, sizeof target, "%.1f %s", c.targetRatio,
                    outcome.ratioMedian <= c.targetRatio ? "met" : "MISSED");
    }
    char peak[48];
    if (c.boundMemory) {
      const long bound = MemoryBoundKib(c.previousRecords);
      std::snprintf(peak, sizeof peak, "%ld (%ld %s)", outcome.peakKib, bound,
                    outcome.peakKib <= bound ? "met" : "MISSED");
    } else {
      std::snprintf(peak, sizeof peak, "%ld", outcome.peakKib);
    }
    std::printf("%-38s %9.3f %9.3f %15s %11s %16s\n", c.label.c_str(), outcome.caseMedian, outcome.copyMedian,
                ratio, target, peak);
    std::fflush(stdout);
  }
  RemoveFile(output);

  // Start-up, which is most of a real file's cost.
  const int startUpRuns = 101;
  const double converterStartUp = MedianStartUp({options.converter, "--version"}, startUpRuns);
  const double trueStartUp = MedianStartUp({"/bin/true"}, startUpRuns);
  const ChildRun floor = Measure({"/bin/true"});
  std::printf("\nstart-up: velorin-convert --version %.2f ms, /bin/true %.2f ms (medians of %d runs)\n",
              converterStartUp * 1e3, trueStartUp * 1e3, startUpRuns);
  std::printf("(a child running /bin/true reports %ld KiB: the floor of the peaks)\n", floor.maxRssKib);
  if (ownWorkdir) std::filesystem::remove_all(options.workdir, error);
  return ok ? 0 : 1;
}
