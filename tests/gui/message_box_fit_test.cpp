// Every message box of the program shows its text whole: each message, worded
// by the program's own functions for long French paths, shown here by the
// system as the program shows it (MessageBoxW, the program's caption, its box
// type with the exclamation icon that the program adds to a plain box), and
// laid out in the box's own font. CTest runs this at 96, 120, 144 and 192 DPI.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "messages.h"
#include "file_dialog_message.h"
#include "folder_choice.h"
#include "gui_driver.h"
#include "name_preview.h"
#include "source_question.h"
#include "text_layout.h"
#include "wizard_texts.h"

namespace velorin::gui {
namespace {

// The caption of the program's boxes: the name of its executable.
constexpr const char* kCaption = "velorin";

struct ProgramMessage {
  std::string text;
  UINT type;  // as the program asks for it
};

// Paths as a French user has them, with blanks to break lines at, and one as
// long as a path gets, with none.
const std::string kSource =
    "C:\\Users\\Anne-Sophie Lefèvre\\Téléchargements\\Éléments cométaires\\Soft01Cmt.txt";
const std::string kDestination =
    "C:\\Program Files (x86)\\Orbilune\\Bases de données\\Comètes et astéroïdes";
const std::string kLongestPath = "C:\\" + std::string(MAX_PATH - 8, 'x') + ".txt";

// The folder check's own messages, as it words them: for a folder that does
// not exist and cannot be created (the question, then the failure), and for
// a path with two backslashes in a row.
class RecordedFolderMessages final : public FolderChoiceOperations {
 public:
  bool Exists(const std::string&) noexcept override { return false; }
  void CreateFolderPath(const std::string&) noexcept override {}
  int ShowMessage(const std::string& text, unsigned type) noexcept override {
    messages.push_back({text, type});
    return kAnswerYes;
  }
  std::vector<ProgramMessage> messages;
};

std::vector<ProgramMessage> ProgramMessages() {
  std::vector<ProgramMessage> all = {
      {kEmptySourceMessage, MB_OK},
      {kEmptyDestinationMessage, MB_OK},
      {PreviewMessage(ReadOutcome::OpenFailed, kSource), MB_OK},
      {PreviewMessage(ReadOutcome::ReadFailed, kSource), MB_OK},
      {PreviewMessage(ReadOutcome::OpenFailed, kLongestPath), MB_OK},
      {FileDialogFailureMessage(kFileDialogBufferTooSmall, MAX_PATH - 1), MB_OK},
      {FileDialogFailureMessage(kFileDialogInvalidFileName, MAX_PATH - 1), MB_OK},
      {FileDialogFailureMessage(0xFFFF, MAX_PATH - 1), MB_OK},
  };
  ConversionReport report;
  report.previousFileExisted = true;
  report.error = ERROR_ACCESS_DENIED;
  report.leftoverPath = kDestination + "\\velo1A2B.tmp";
  report.leftoverError = ERROR_SHARING_VIOLATION;
  for (const ConversionResult result :
       {ConversionResult::SourceOpenFailed, ConversionResult::SourceReadFailed,
        ConversionResult::DestinationCreateFailed, ConversionResult::DestinationWriteFailed,
        ConversionResult::FolderFlushFailed}) {
    all.push_back({ConversionMessage(result, kSource, kDestination, report), MB_OK});
  }
  for (const SourceLayout layout :
       {SourceLayout::Empty, SourceLayout::Binary, SourceLayout::Html, SourceLayout::OneLineOrbits,
        SourceLayout::TwoLineOrbits, SourceLayout::XEphem, SourceLayout::SkymapWithBinary,
        SourceLayout::SkymapWithHtml, SourceLayout::SkymapWithBlankLines, SourceLayout::PartlySkymap,
        SourceLayout::Unknown}) {
    all.push_back({NotSkymapQuestion(kSource, layout, std::nullopt),
                   MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2});
  }
  // With a velorin.bin to be replaced, the question says so.
  all.push_back({NotSkymapQuestion(kSource, SourceLayout::Html, 2097152),
                 MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2});
  RecordedFolderMessages folder;
  (void)CheckWorkingPath(kDestination, folder);
  (void)CheckWorkingPath("C:\\Orbilune\\\\Bases", folder);
  all.insert(all.end(), folder.messages.begin(), folder.messages.end());
  return all;
}

// The program adds the exclamation icon to a box that asks for none.
UINT AsShown(UINT type) { return (type & MB_ICONMASK) == 0 ? type | MB_ICONEXCLAMATION : type; }

// Shows `message` here while a second thread lays out the box's texts, then
// dismisses the box.
std::vector<StaticTextLayout> LayOutShownBox(const ProgramMessage& message) {
  std::vector<StaticTextLayout> texts;
  std::thread reader([&] {
    HWND box = WaitForTopWindow(GetCurrentProcessId(), kCaption);
    if (box == nullptr) return;
    texts = LayOutStaticTexts(box);
    const MessageBoxView view = ReadMessageBox(box);
    if (!view.buttons.empty()) PressDialogButton(box, view.buttons.back());
  });
  (void)MessageBoxW(nullptr, Windows1252ToUtf16(message.text).c_str(),
                    Windows1252ToUtf16(kCaption).c_str(), AsShown(message.type));
  reader.join();
  return texts;
}

TEST(ProgramMessageBoxes, EveryTextShowsWhole) {
  const std::vector<ProgramMessage> messages = ProgramMessages();
  ASSERT_EQ(messages.size(), 28u) << "a message was not worded";
  for (const ProgramMessage& message : messages) {
    SCOPED_TRACE(message.text);
    ASSERT_FALSE(message.text.empty());
    const std::vector<StaticTextLayout> texts = LayOutShownBox(message);
    bool found = false;
    for (const StaticTextLayout& text : texts) {
      EXPECT_TRUE(text.Fits()) << Describe(text);
      found = found || text.text == message.text;
    }
    EXPECT_TRUE(found) << "the box's text was not measured (" << texts.size() << " texts)";
  }
}

}  // namespace
}  // namespace velorin::gui
