#pragma once

// The conversion run: the element file in, velorin.bin out, one record per
// line in one pass over the source. The run takes the file-system steps of
// file_steps.h in the order that keeps velorin.bin safe; messages.h words its
// outcome for the user.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "destination_path.h"
#include "file_steps.h"
#include "system_error.h"

namespace velorin {

enum class ConversionResult {
  Completed,                // every record written, on the disk and in place
  SourceOpenFailed,         // the source could not be opened; nothing was done
  SourceReadFailed,         // reading the source failed part-way; velorin.bin untouched
  DestinationCreateFailed,  // no file could be created in the destination folder
  DestinationWriteFailed,   // a write, the flush or the replacement failed; velorin.bin untouched
  Interrupted,              // stopped on request before the replacement; velorin.bin untouched
  FolderFlushFailed,        // velorin.bin replaced, but the system did not confirm that the
                            // replacement reached the disk
  Declined,                 // the observer declined the new records; velorin.bin untouched
};

// What a run tells its caller besides the result.
struct ConversionReport {
  // Records written to the new file: all of them when the run completed.
  std::uint64_t recordsWritten = 0;
  // A file named velorin.bin stood in the destination folder when the run
  // began (known once the source has been opened).
  bool previousFileExisted = false;
  // The system's reason for the failure; 0 when there is none or none is
  // known.
  SystemErrorCode error = 0;
  // When velorin.bin could not be replaced (DestinationWriteFailed at the
  // replacement): what stood in the way, where the system tells.
  ReplacementObstacle obstacle;
  // ConvertElementFile only: when the system refused access to the
  // destination folder and it lies under a Program Files folder, that
  // folder (UTF-8); else empty.
  std::string programFilesFolder;
  // ConvertElementFile only: after a completed run, the VirtualStore copy
  // of velorin.bin that Windows shows in its place to the programs it
  // virtualises, when there is one; else empty.
  std::string virtualStoreCopy;
  // The run's new file when it had a name (veloXXX.tmp) and could not be
  // removed, and why; empty when nothing was left behind.
  std::string leftoverPath;
  SystemErrorCode leftoverError = 0;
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

// Converts every line of `sourcePath` into one record of
// `destinationFolder`/velorin.bin. Both paths are used as passed. The records
// go to a new file in the destination folder (unnamed where the system
// allows it, else named like velorin.bin but no longer), which replaces
// velorin.bin only once every record has been written and has reached the
// disk; the replacement is then flushed to the disk too. On any failure the
// new file is removed and an existing velorin.bin keeps its content; files
// left by earlier runs that were killed are removed on the way, never the
// file of a run still writing. An empty source gives an empty velorin.bin.
// On POSIX a new velorin.bin keeps the permission bits of the one it
// replaces. The report tells of the Program Files folders and of a
// VirtualStore copy (protected_folders.h). When `report` is not null it receives the count and the reason
// of a failure. When `stopRequested` is not null and becomes true (from a
// signal handler, say), the run stops as Interrupted, unless it is already
// replacing velorin.bin. `observer`, when given, sees every record and may
// decline them before they replace velorin.bin. Never throws.
ConversionResult ConvertElementFile(const std::string& sourcePath,
                                    const std::string& destinationFolder,
                                    ConversionReport* report = nullptr,
                                    const std::atomic<bool>* stopRequested = nullptr,
                                    ConversionObserver* observer = nullptr) noexcept;

// ConvertElementFile over the given file steps: opens the source, creates the
// new file, writes one record per line, then closes the source, flushes the
// new file to the disk, puts it in place of velorin.bin and flushes the
// folder. Every failure removes the new file again. A set `stopRequested` ends the
// run as Interrupted before the replacement; `observer`, when given, sees
// every record and may decline them (Declined) before the flush. Fills
// `report`. Never throws.
ConversionResult ConvertElementFileWith(FileSteps& steps, const std::string& sourcePath,
                                        const std::string& destinationFolder,
                                        ConversionReport& report,
                                        const std::atomic<bool>* stopRequested,
                                        ConversionObserver* observer = nullptr) noexcept;

}  // namespace velorin
