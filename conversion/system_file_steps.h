#pragma once

// The conversion's file-system steps on the real system, where Windows and
// POSIX differ: how the new record file is made, kept from other runs,
// flushed to the disk and put in place of velorin.bin, and how files that
// killed runs left behind are found and removed.
//
// POSIX: the new file is made without a name (O_TMPFILE) where the file
// system allows it, so that a run killed outright leaves nothing; it gets a
// name only once its data is on the disk, just before the rename. Where the
// file system refuses, it is named at once. Either way it is locked (flock)
// while it is written; a named file of this kind that nobody holds locked is
// a leftover of a killed run, which the next run of the same user removes.
// Windows: the new file is named at once and held open while it is written;
// the next run removes only the leftovers it can open exclusively, which a
// run still writing never allows. It takes velorin.bin's place through the
// handle that created it, then the folder is flushed. Paths are UTF-8 and
// reach the system through the W functions (utf16.h).
//
// The names are 11 characters, like "velorin.bin" ("velo" + 3 letters or
// digits + ".tmp"), so the new file's path is never longer than
// velorin.bin's.

#include <string>

#include "file_steps.h"

#ifndef _WIN32
#include <sys/types.h>
#endif

namespace velorin {

#ifdef _WIN32
// What the replacement of velorin.bin asks of the system while something
// stands in its way: the system itself by default, a stand-in in tests.
class ReplacementSystem {
 public:
  // Waits `milliseconds` before the next try.
  virtual void Pause(unsigned milliseconds) noexcept;
  // The programs that hold the file at `path` (UTF-8) open, as the Restart
  // Manager names them, several joined by ", "; empty where the system has
  // no Restart Manager or it names none. Never throws.
  virtual std::string ProgramsHolding(const std::string& path) noexcept;

 protected:
  ~ReplacementSystem() = default;
};
#endif

class SystemFileSteps final : public FileSteps {
 public:
  // Named: the POSIX build names the new file at once, as where the file
  // system refuses unnamed files (for tests of that way; Windows always
  // names it).
  enum class NewFile { UnnamedWherePossible, Named };

  explicit SystemFileSteps(NewFile newFile = NewFile::UnnamedWherePossible) noexcept;
#ifdef _WIN32
  // With `system` (not owned, outliving this object) standing in for the
  // system's waiting and naming of the programs that hold velorin.bin.
  SystemFileSteps(NewFile newFile, ReplacementSystem& system) noexcept;
#endif
  // Closes what is still open and removes a new file that was not put in
  // place, whatever the outcome.
  ~SystemFileSteps() override;
  SystemFileSteps(const SystemFileSteps&) = delete;
  SystemFileSteps& operator=(const SystemFileSteps&) = delete;

  FileHandle OpenSource(const std::string& path) noexcept override;
  void CloseSource(FileHandle& source) noexcept override;
  // Also removes the leftovers of killed runs in the target's folder (on
  // POSIX those of the running user only). Fails with kNoFreeNewFileName
  // when every name it tries is taken (also at PutInPlace, for an unnamed
  // file), and with the system's "path too long" when `targetPath` is
  // longer than the system lets a program open by its path (PATH_MAX
  // natively, MAX_PATH for the ANSI calls on Windows). A new file beside an
  // existing velorin.bin gets, on POSIX, its permission bits when it is
  // flushed; else 0666 less the umask. On Windows `targetPath` is UTF-8 (a
  // path that is not fails with ERROR_INVALID_NAME) and its limit is counted
  // in UTF-16 units.
  bool CreateNew(const std::string& targetPath, bool& targetExists,
                 SystemErrorCode& error) noexcept override;
  bool Write(const unsigned char* bytes, std::size_t size, SystemErrorCode& error) noexcept override;
  bool FlushToDisk(SystemErrorCode& error) noexcept override;
  // On Windows the new file is renamed through its own handle
  // (SetFileInformationByHandle, FileRenameInfo, replacing velorin.bin);
  // where the system refuses that way, MoveFileExW with write-through does
  // it. While velorin.bin is held by another program, or the system refuses
  // for a moment (a second copy of this program replacing it too, a virus
  // scanner, a synchronisation client), it is tried again for about five
  // seconds, the pauses growing from 10 ms to a second. What cannot pass is
  // told at once, without waiting: a velorin.bin marked read-only
  // (ERROR_ACCESS_DENIED, obstacle ReadOnly), a velorin.bin that this user
  // may not replace (ERROR_ACCESS_DENIED, Protected), a folder named
  // velorin.bin (ERROR_ACCESS_DENIED). After the wait a velorin.bin still
  // held is ERROR_SHARING_VIOLATION (HeldOpen, with the programs the Restart
  // Manager names), and one still refused ERROR_ACCESS_DENIED (Protected).
  bool PutInPlace(SystemErrorCode& error) noexcept override;
  ReplacementObstacle Obstacle() const override { return m_obstacle; }
  // On Windows the folder is opened with FILE_FLAG_BACKUP_SEMANTICS and
  // flushed (FlushFileBuffers); where the system refuses to open or flush a
  // folder, the new file is flushed once more instead, which puts its new
  // name on the disk on file systems that journal it (NTFS, ext4 under
  // Wine). False only for a flush that fails for another reason.
  bool FlushFolder(SystemErrorCode& error) noexcept override;
  bool Close(std::string& leftoverPath, SystemErrorCode& error) noexcept override;

 private:
  bool CreateNamed(SystemErrorCode& error) noexcept;
  void CloseHandles() noexcept;

  NewFile m_newFile;
  std::string m_targetPath;
  std::string m_folderPath;  // with its final separator
  std::string m_name;        // the new file's name in the folder while it has one
  bool m_placed = false;
  ReplacementObstacle m_obstacle;
#ifdef _WIN32
  void* m_file;  // HANDLE
  std::wstring m_targetWide;
  std::wstring m_folderWide;
  ReplacementSystem* m_system;
  bool m_renameByHandleRefused = false;
  enum class TargetState { Free, Absent, Folder, ReadOnly, HeldOpen, Denied };
  TargetState ExamineTarget() const noexcept;
  bool Rename(SystemErrorCode& error) noexcept;
#else
  int m_file = -1;
  int m_folder = -1;
  off_t m_writtenBytes = 0;  // the new file's size so far
  bool m_keepMode = false;
  unsigned m_mode = 0;
  bool CreateUnnamed(bool& unsupported, SystemErrorCode& error) noexcept;
  bool NameUnnamed(SystemErrorCode& error) noexcept;
  // Starts the write-out of the block of `blockSize` bytes just written.
  void StartWriteOut(std::size_t blockSize) noexcept;
#endif
};

// Whether `name` is one that SystemFileSteps gives its new files.
bool IsNewRecordFileName(const std::string& name) noexcept;

}  // namespace velorin
