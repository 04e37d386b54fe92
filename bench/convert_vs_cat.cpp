// Converts a large synthetic element file with the real velorin-convert
// binary and copies the same file with `cat`, side by side in one run: the
// conversion should cost at most three copies and its memory should not grow
// with the input. The conversion waits until its file is on the disk before
// it replaces velorin.bin, so it is held to a copy that does the same (`cat`,
// then `sync` of the copy); the plain copy's figures show what that wait
// costs. Also times the conversion without its check of the source
// (--force), the check alone (--check), a conversion that replaces and
// compares an existing velorin.bin, and --diff of two such files.
//
//   velorin_convert_vs_cat [--size-mib N] [--repeat N] [--workdir DIR] [--converter PATH]
//   velorin_convert_vs_cat --generate FILE [--size-mib N]   (only writes the input, e.g.
//                                                           for a profiler run)
//
// Timings are wall-clock times of whole child processes (start-up included),
// taken with the source in the page cache (it is read once before timing) and
// with the outputs removed before every run, so that each run writes a new
// file. Peak memory is the child's ru_maxrss as wait4 reports it.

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
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr std::size_t kRecordSize = 129;

struct Options {
  std::uint64_t sizeMib = 256;
  int repeat = 5;
  std::string workdir;
  std::string converter = VELORIN_CONVERTER_PATH;
  std::string generateOnly;
};

struct ChildRun {
  bool ok = false;
  double wallSeconds = 0;
  double cpuSeconds = 0;  // user + system
  long maxRssKib = 0;
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// Runs `argv` (no shell unless argv[0] is one) and measures it. The clock
// runs from just before the fork to the child's end.
//
// fork, not posix_spawn: Linux carries the high-water mark of the memory a
// process had before exec into its ru_maxrss, and a vfork-style spawn would
// hand the child this whole program's resident size. A forked copy starts
// from our anonymous memory only, which this program keeps small (its big
// buffers are freed before any measurement).
ChildRun Measure(const std::vector<std::string>& arguments) {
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
    // The converter's one line of output is not part of the measurement.
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull < 0 || dup2(devNull, 1) < 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return run;
  const auto end = std::chrono::steady_clock::now();
  run.wallSeconds = std::chrono::duration<double>(end - start).count();
  run.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  run.maxRssKib = usage.ru_maxrss;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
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

// Returns the number of lines written, 0 on failure.
std::uint64_t GenerateElementFile(const std::string& path, std::uint64_t minimumBytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::vector<char> buffer(1 << 20);  // freed on return: see Measure
  std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
  SplitMix64 random{20260101};
  std::uint64_t bytes = 0;
  std::uint64_t lines = 0;
  char line[256];
  bool ok = true;
  while (bytes < minimumBytes && ok) {
    const int length = FormatLine(random, lines, line, sizeof line);
    ok = length > 0 && std::fwrite(line, 1, static_cast<std::size_t>(length), file) ==
                           static_cast<std::size_t>(length);
    bytes += static_cast<std::uint64_t>(length);
    ++lines;
  }
  ok = std::fclose(file) == 0 && ok;
  return ok ? lines : 0;
}

// Reads the file once so that every timed run finds it in the page cache.
bool WarmPageCache(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::vector<char> buffer(1 << 20);  // freed on return: see Measure
  while (std::fread(buffer.data(), 1, buffer.size(), file) == buffer.size()) {
  }
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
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

struct Series {
  std::vector<double> wall;
  std::vector<double> cpu;
  long maxRssKib = 0;
  void Add(const ChildRun& run) {
    wall.push_back(run.wallSeconds);
    cpu.push_back(run.cpuSeconds);
    maxRssKib = std::max(maxRssKib, run.maxRssKib);
  }
  static double Best(std::vector<double> values) {
    return *std::min_element(values.begin(), values.end());
  }
  static double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  }
};

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (option == "--size-mib") {
      options.sizeMib = std::strtoull(value, nullptr, 10);
    } else if (option == "--repeat") {
      options.repeat = std::atoi(value);
    } else if (option == "--workdir") {
      options.workdir = value;
    } else if (option == "--converter") {
      options.converter = value;
    } else if (option == "--generate") {
      options.generateOnly = value;
    } else {
      return false;
    }
  }
  return options.sizeMib > 0 && options.repeat > 0;
}

// Conversion of a file of `bytes` (a fresh one) for its peak memory alone.
long PeakMemoryForSize(const Options& options, const std::string& folder, std::uint64_t bytes) {
  const std::string source = folder + "/peak-source.txt";
  if (GenerateElementFile(source, bytes) == 0) return -1;
  const ChildRun run = Measure({options.converter, source, folder});
  RemoveFile(source);
  RemoveFile(folder + "/velorin.bin");
  return run.ok ? run.maxRssKib : -1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: %s [--size-mib N] [--repeat N] [--workdir DIR] [--converter PATH]\n"
                 "       %s --generate FILE [--size-mib N]\n",
                 argv[0], argv[0]);
    return 2;
  }
  if (!options.generateOnly.empty()) {
    return GenerateElementFile(options.generateOnly, options.sizeMib << 20) > 0 ? 0 : 1;
  }
  std::error_code error;
  const bool ownWorkdir = options.workdir.empty();
  if (ownWorkdir) {
    options.workdir = (std::filesystem::temp_directory_path(error) /
                       ("velorin-bench-" + std::to_string(getpid())))
                          .string();
  }
  std::filesystem::create_directories(options.workdir, error);
  if (error) {
    std::fprintf(stderr, "cannot create %s\n", options.workdir.c_str());
    return 1;
  }
  const std::string source = options.workdir + "/Soft-synthetic.txt";
  const std::string copy = options.workdir + "/copy.txt";
  const std::string output = options.workdir + "/velorin.bin";

  std::printf("generating %" PRIu64 " MiB of element lines in %s ...\n", options.sizeMib,
              options.workdir.c_str());
  std::fflush(stdout);
  const std::uint64_t lines = GenerateElementFile(source, options.sizeMib << 20);
  const std::uint64_t sourceBytes = FileSize(source);
  if (lines == 0 || !WarmPageCache(source)) {
    std::fprintf(stderr, "cannot write or read %s\n", source.c_str());
    return 1;
  }

  // The conversion as it runs by default (checking that the source is a
  // Skymap file in its pass), the same with --force (no check), and the
  // check alone (--check: what a separate pass before the conversion costs).
  Series conversion;
  Series forced;
  Series check;
  Series cat;
  Series flushedCat;
  bool ok = true;
  for (int run = 0; run < options.repeat && ok; ++run) {
    RemoveFile(copy);
    const ChildRun copied = Measure({"/bin/sh", "-c", "cat \"$1\" > \"$2\"", "sh", source, copy});
    RemoveFile(copy);
    const ChildRun flushed =
        Measure({"/bin/sh", "-c", "cat \"$1\" > \"$2\" && sync \"$2\"", "sh", source, copy});
    RemoveFile(output);
    const ChildRun converted = Measure({options.converter, source, options.workdir});
    ok = copied.ok && flushed.ok && converted.ok && FileSize(output) == lines * kRecordSize &&
         FileSize(copy) == sourceBytes;
    RemoveFile(output);
    const ChildRun withoutCheck = Measure({options.converter, "--force", source, options.workdir});
    ok = ok && withoutCheck.ok && FileSize(output) == lines * kRecordSize;
    const ChildRun checked = Measure({options.converter, "--check", source});
    ok = ok && checked.ok;
    cat.Add(copied);
    flushedCat.Add(flushed);
    conversion.Add(converted);
    forced.Add(withoutCheck);
    check.Add(checked);
  }
  RemoveFile(copy);
  // Replacing the velorin.bin of the run before: the previous records are
  // read and compared with the new ones. Then --diff of two such files.
  Series replacing;
  Series diff;
  const std::string otherOutput = options.workdir + "/velorin-copy.bin";
  std::filesystem::copy_file(output, otherOutput, std::filesystem::copy_options::overwrite_existing, error);
  for (int run = 0; run < options.repeat && ok && !error; ++run) {
    const ChildRun replaced = Measure({options.converter, source, options.workdir});
    const ChildRun compared = Measure({options.converter, "--diff", otherOutput, output});
    ok = replaced.ok && compared.ok && FileSize(output) == lines * kRecordSize;
    replacing.Add(replaced);
    diff.Add(compared);
  }
  RemoveFile(output);
  RemoveFile(otherOutput);
  if (!ok || error) {
    std::fprintf(stderr, "a run failed or wrote a file of the wrong size\n");
    return 1;
  }

  // The same conversion on a file sixteen times smaller: peak memory must
  // not depend on the input size.
  RemoveFile(source);
  const long smallPeak = PeakMemoryForSize(options, options.workdir, (options.sizeMib << 20) / 16);
  if (ownWorkdir) std::filesystem::remove_all(options.workdir, error);
  // What any child of this program reports as its peak at the least.
  const ChildRun floor = Measure({"/bin/true"});

  const double mib = static_cast<double>(sourceBytes) / (1 << 20);
  const double bestRatio = Series::Best(conversion.wall) / Series::Best(flushedCat.wall);
  const double medianRatio = Series::Median(conversion.wall) / Series::Median(flushedCat.wall);
  std::printf("source: %" PRIu64 " bytes (%.1f MiB), %" PRIu64 " lines, CR LF; output %" PRIu64
              " bytes; %d runs each, page cache warm\n\n",
              sourceBytes, mib, lines, lines * kRecordSize, options.repeat);
  std::printf("%-34s %10s %10s %10s %12s %12s\n", "", "best s", "median s", "cpu s (med)",
              "MiB/s (best)", "peak RSS KiB");
  std::printf("%-34s %10.3f %10.3f %10.3f %12.1f %12ld\n", "velorin-convert SRC DIR",
              Series::Best(conversion.wall), Series::Median(conversion.wall),
              Series::Median(conversion.cpu), mib / Series::Best(conversion.wall),
              conversion.maxRssKib);
  const auto row = [mib](const char* label, const Series& series) {
    std::printf("%-34s %10.3f %10.3f %10.3f %12.1f %12ld\n", label, Series::Best(series.wall),
                Series::Median(series.wall), Series::Median(series.cpu), mib / Series::Best(series.wall),
                series.maxRssKib);
  };
  row("velorin-convert --force SRC DIR", forced);
  row("velorin-convert --check SRC", check);
  row("velorin-convert SRC DIR (replacing)", replacing);
  row("velorin-convert --diff OLD NEW", diff);
  row("cat SRC > DST; sync DST", flushedCat);
  row("cat SRC > DST", cat);
  std::printf("\nratio conversion / (cat; sync): best %.2f, median %.2f (target <= 3): %s\n",
              bestRatio, medianRatio, medianRatio <= 3.0 ? "met" : "MISSED");
  std::printf("waiting for the disk: the flushed copy takes %.3f s more than the plain one "
              "(medians)\n",
              Series::Median(flushedCat.wall) - Series::Median(cat.wall));
  std::printf("the check in the conversion's pass: %+.1f %% (best), %+.1f %% (median) of the forced "
              "conversion; as a separate pass it would add %.0f %% (best)\n",
              100.0 * (Series::Best(conversion.wall) / Series::Best(forced.wall) - 1.0),
              100.0 * (Series::Median(conversion.wall) / Series::Median(forced.wall) - 1.0),
              100.0 * Series::Best(check.wall) / Series::Best(forced.wall));
  std::printf("replacing a velorin.bin of %" PRIu64 " records (compared with the new ones): peak %ld KiB\n",
              lines, replacing.maxRssKib);
  std::printf("peak memory of the conversion: %ld KiB at %.0f MiB, %ld KiB at %.0f MiB "
              "(target <= 8192 KiB at any size): %s\n",
              conversion.maxRssKib, mib, smallPeak, mib / 16,
              conversion.maxRssKib <= 8192 && smallPeak > 0 ? "met" : "MISSED");
  std::printf("(a child running /bin/true reports %ld KiB: the floor of these figures)\n",
              floor.maxRssKib);
  return 0;
}
