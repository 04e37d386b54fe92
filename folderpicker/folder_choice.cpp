#include "folder_choice.h"

#include <string_view>

namespace velorin {
namespace {

constexpr char kSeparator = '\\';
constexpr std::string_view kSeparatorPair = "\\\\";
constexpr std::string_view kInvalidFolderText = "Répertoire invalide";
constexpr std::string_view kCreateQuestionText = "Ce chemin n'existe pas. Voulez-vous le créer ?";
constexpr std::string_view kCreationFailedText = "Impossible de créer le répertoire:";

// Two separators in a row mark an empty level; that covers a network path
// ("\\server\share") as well, which the picker does not offer.
bool HasEmptyLevel(std::string_view path) noexcept {
  return path.find(kSeparatorPair) != std::string_view::npos;
}

void DropOneTrailingSeparator(std::string& path) noexcept {
  if (!path.empty() && path.back() == kSeparator) {
    path.pop_back();
  }
}

bool UserWantsFolderCreated(const std::string& path, FolderChoiceOperations& operations) noexcept {
  std::string question = path;
  question += "\n\n";
  question += kCreateQuestionText;
  return operations.ShowMessage(question, kBoxQuestionYesNo) == kAnswerYes;
}

void ReportCreationFailed(const std::string& path, FolderChoiceOperations& operations) noexcept {
  std::string text(kCreationFailedText);
  text += '\n';
  text += path;
  // An OK box: the answer carries nothing.
  (void)operations.ShowMessage(text, kBoxOk);
}

}  // namespace

std::optional<std::string> CheckWorkingPath(std::string workingPath,
                                            FolderChoiceOperations& operations) noexcept {
  if (HasEmptyLevel(workingPath)) {
    (void)operations.ShowMessage(std::string(kInvalidFolderText), kBoxStop);
    return std::nullopt;
  }
  DropOneTrailingSeparator(workingPath);
  if (!operations.Exists(workingPath)) {
    if (!UserWantsFolderCreated(workingPath, operations)) {
      return std::nullopt;
    }
    // The appended separator makes the last level a folder to create rather
    // than a file name.
    operations.CreateFolderPath(workingPath + kSeparator);
    if (!operations.Exists(workingPath)) {
      ReportCreationFailed(workingPath, operations);
      return std::nullopt;
    }
  }
  workingPath += kSeparator;
  return workingPath;
}

}  // namespace velorin
