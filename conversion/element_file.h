#pragma once

// The conversion run: the element file in, velorin.bin out.

#include <string>
#include <string_view>

#include "file_handle.h"
#include "line_reader.h"

namespace velorin {

// The one separator the destination folder rule looks for: the backslash on
// Windows, the slash elsewhere.
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

constexpr const char* kRecordFileName = "velorin.bin";

enum class ConversionResult {
  Completed,                // every record written, the file closed and in place
  SourceOpenFailed,         // the source could not be opened; nothing was done
  SourceReadFailed,         // reading the source failed part-way; velorin.bin untouched
  DestinationCreateFailed,  // no file could be created in the destination folder
  DestinationWriteFailed,   // a write, the close or the replacement failed; velorin.bin untouched
  Declined,                 // the observer declined the new records; velorin.bin untouched
};

// Watches a conversion run as it writes (see ConvertElementFile).
class ConversionObserver {
 public:
  // Called for every line in file order, with the line as read and the 129
  // bytes of its record as they go to the file (valid during the call).
  virtual void OnRecord(std::string_view line, const unsigned char* record) noexcept = 0;
  // Called once, after the whole source has been read and every record
  // written, before the new file takes the place of velorin.bin: false
  // abandons the run (the result is then Declined).
  virtual bool AcceptRecords() noexcept { return true; }

 protected:
  ~ConversionObserver() = default;
};

// `destinationFolder`, then one separator unless it already ends with one
// (an empty folder gets one too), then "velorin.bin".
std::string DestinationFilePath(std::string_view destinationFolder);

// Converts every line of `sourcePath` into one record of
// `destinationFolder`/velorin.bin. Both paths are used as passed. The records
// go to a temporary file of a unique name in the destination folder, which
// replaces velorin.bin only once every write and the close have succeeded; on
// any failure the temporary file is removed and an existing velorin.bin keeps
// its content. An empty source gives an empty velorin.bin. `observer`, when
// given, sees every record and may decline them before they replace
// velorin.bin. Never throws.
ConversionResult ConvertElementFile(const std::string& sourcePath,
                                    const std::string& destinationFolder,
                                    ConversionObserver* observer = nullptr) noexcept;

// The French text that tells the user the outcome; empty for Completed (the
// caller shows its own completion text). Names the path concerned.
std::string ConversionMessage(ConversionResult result, const std::string& sourcePath,
                              const std::string& destinationFolder);

// How reading a whole element file ended.
enum class ReadOutcome { Completed, OpenFailed, ReadFailed };

// Opens `path` and hands every line, as LineReader returns it, to `onLine`
// (callable with a std::string_view), in file order. The conversion and the
// name preview both read through this, so they see the same lines.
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
