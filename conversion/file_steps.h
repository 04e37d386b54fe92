#pragma once

// The file-system steps of one conversion run, behind one interface: the run
// takes them in an order that keeps velorin.bin safe (see
// ConvertElementFileWith in conversion_run.h), SystemFileSteps takes them on
// the real system, and a test can stand in for the system to watch that
// order or to make any step fail.

#include <cstddef>
#include <string>

#include "file_handle.h"
#include "system_error.h"

namespace velorin {

// What kept the new file from taking velorin.bin's place, where the system
// tells it apart from a plain refusal (Windows): the user can then be told
// what to do about it.
struct ReplacementObstacle {
  enum class Kind {
    None,       // nothing known beyond the system's reason
    ReadOnly,   // velorin.bin is marked read-only
    Protected,  // the folder (or velorin.bin) does not let this user replace velorin.bin
    HeldOpen,   // another program holds velorin.bin open and does not let it be replaced
  };
  Kind kind = Kind::None;
  // HeldOpen: the programs that hold it, as the system names them ("Orbilune",
  // several joined by ", "); empty when the system names none.
  std::string holders;
};

class FileSteps {
 public:
  virtual ~FileSteps() = default;

  // Opens the source for binary reading; null when it cannot be opened.
  virtual FileHandle OpenSource(const std::string& path) noexcept = 0;
  // Closes the source; `source` is null afterwards.
  virtual void CloseSource(FileHandle& source) noexcept = 0;

  // Creates the new, empty record file that is to take the place of
  // `targetPath` (a path ending in velorin.bin). Sets `targetExists` to
  // whether a file (not a folder) of that name stands there now, also when
  // the creation fails. False, with the system's reason in `error`, when no
  // file can be created; nothing is left behind then.
  virtual bool CreateNew(const std::string& targetPath, bool& targetExists,
                         SystemErrorCode& error) noexcept = 0;
  // Appends `size` bytes to the new file; false, with the reason, when not
  // all of them could be written.
  virtual bool Write(const unsigned char* bytes, std::size_t size,
                     SystemErrorCode& error) noexcept = 0;
  // Returns once everything written has reached stable storage; false, with
  // the reason, when the system reports that it has not.
  virtual bool FlushToDisk(SystemErrorCode& error) noexcept = 0;
  // Puts the new file in place of the target in one step (the target, if
  // any, is replaced; nobody sees a half-written velorin.bin). False, with
  // the reason, when the system refuses; the target is as it was then.
  virtual bool PutInPlace(SystemErrorCode& error) noexcept = 0;
  // After PutInPlace failed: what stood in the way, when the system tells.
  // The default knows nothing beyond the reason PutInPlace gave.
  virtual ReplacementObstacle Obstacle() const { return ReplacementObstacle(); }
  // Returns once the replacement itself has reached stable storage.
  virtual bool FlushFolder(SystemErrorCode& error) noexcept = 0;
  // Closes the new file and releases what CreateNew took; first removes
  // the file unless it has been put in place. The run's last step, whatever
  // came before. False when a file stays behind: `leftoverPath` names it and
  // `error` tells why.
  virtual bool Close(std::string& leftoverPath, SystemErrorCode& error) noexcept = 0;
};

}  // namespace velorin
