#pragma once

// The acceptance check behind the folder picker's OK button. It takes the
// folder typed into the picker (or, when nothing is typed, the folder the
// picker is showing), refuses a path with two backslashes in a row, drops one
// trailing backslash, offers to create a missing folder together with its
// missing parents, and yields the accepted folder with exactly one trailing
// backslash. It holds no window code: the file system and the message box are
// reached through FolderChoiceOperations, so the same check runs in the
// picker and against fakes or a real folder tree in the tests.
//
// Paths are single-byte Windows paths (Windows-1252 in the program); only the
// backslash separates levels, on every build, because the picker's paths are
// Windows paths. A forward slash is an ordinary character here.

#include <optional>
#include <string>

namespace velorin {

// Message box types the check shows and the one answer it tells apart; the
// values are those of the Win32 API (MB_OK, MB_ICONERROR,
// MB_ICONQUESTION | MB_YESNO, IDYES).
inline constexpr unsigned kBoxOk = 0x00;
inline constexpr unsigned kBoxStop = 0x10;
inline constexpr unsigned kBoxQuestionYesNo = 0x24;
inline constexpr int kAnswerYes = 6;

// The three platform operations the check calls.
class FolderChoiceOperations {
 public:
  virtual ~FolderChoiceOperations() = default;

  // True when an entry of that name exists, folder or file alike; false for
  // anything else, the empty path included. Never throws.
  virtual bool Exists(const std::string& path) noexcept = 0;

  // Creates every missing folder level of `path` up to its last backslash
  // (the check always passes a path ending in one, so its last level counts
  // as a folder). Reports nothing: the check tests for the folder afterwards.
  // Never throws.
  virtual void CreateFolderPath(const std::string& path) noexcept = 0;

  // Shows `text` in a modal message box of `type` (one of the kBox values)
  // and returns the button the user pressed (kAnswerYes for Yes). Never
  // throws.
  virtual int ShowMessage(const std::string& text, unsigned type) noexcept = 0;

 protected:
  FolderChoiceOperations() = default;
  FolderChoiceOperations(const FolderChoiceOperations&) = default;
  FolderChoiceOperations& operator=(const FolderChoiceOperations&) = default;
};

// Runs the check on `workingPath`, the candidate folder as typed or shown:
//  - two backslashes in a row anywhere: "Répertoire invalide" (stop box),
//    no folder; nothing is tested or created;
//  - one trailing backslash is dropped; the rest is kept as it is (spaces,
//    relative paths), never normalised;
//  - an existing entry is accepted at once;
//  - a missing one: the question box (path, two line feeds, question);
//    anything but Yes gives no folder and creates nothing; on Yes the folder
//    is created with its missing parents and tested again; still missing:
//    "Impossible de créer le répertoire:", a line feed and the path (OK box),
//    no folder.
// The accepted folder is the working path followed by one backslash. Shows
// its messages through `operations` and returns after they are dismissed.
// Never throws; allocates only the strings it builds.
std::optional<std::string> CheckWorkingPath(std::string workingPath,
                                            FolderChoiceOperations& operations) noexcept;

// The whole check: the working path is `typedText` as the user left it, or,
// when that is empty, the folder the picker is showing, which
// `currentFolder()` (a callable returning std::string) supplies; it is called
// only in that case, since reading it means asking the dialog. Then as
// CheckWorkingPath.
template <typename CurrentFolder>
std::optional<std::string> CheckFolderChoice(const std::string& typedText,
                                             CurrentFolder&& currentFolder,
                                             FolderChoiceOperations& operations) noexcept {
  if (!typedText.empty()) {
    return CheckWorkingPath(typedText, operations);
  }
  return CheckWorkingPath(std::string(currentFolder()), operations);
}

}  // namespace velorin
