// velorin.exe end to end: "Créer fichier données" with a source that is not
// a Skymap file asks first, in a warning box whose default is No, and says
// what Yes would replace; No writes nothing, Yes converts as always.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion_run.h"
#include "gui_driver.h"
#include "velorin_session.h"

namespace velorin::gui {
namespace {

// A web server's error page, saved under the name of the element file.
const char kErrorPage[] =
    "<html>\r\n<head><title>404 Not Found</title></head>\r\n<body>\r\n"
    "<center><h1>404 Not Found</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n";

class NotSkymapSource : public VelorinScenario {
 protected:
  void SetUp() override {
    VelorinScenario::SetUp();
    if (HasFatalFailure()) return;
    m_source = WorkPath("Soft01Cmt.txt");
    m_folder = WorkPath("Bases");
    ASSERT_TRUE(WriteFileBytes(m_source, kErrorPage));
    ASSERT_TRUE(MakeFolder(m_folder));
    // The sample's 33 records.
    ASSERT_TRUE(ReadFileBytes(GoldenRecordsPath(), m_previousRecords));
    ASSERT_TRUE(WriteFileBytes(RecordFile(), m_previousRecords));
    ASSERT_NO_FATAL_FAILURE(GoToStep(3, m_source, m_folder));
  }

  std::string RecordFile() const { return JoinPath(m_folder, "velorin.bin"); }

  // Presses "Créer fichier données" and returns the question, checked; it
  // names what Yes replaces when `replaces` is not empty.
  HWND AskedQuestion(const std::string& screenshot,
                     const std::string& replaces = "\n\nLe dossier de destination contient déjà un "
                                                   "fichier velorin.bin (33 enregistrements) ; Oui "
                                                   "le remplacera.") {
    EXPECT_TRUE(PostClick(Main(), kCreateDataFile));
    MessageBoxView box;
    HWND window = WaitForMessageBox(box);
    if (window == nullptr) return nullptr;
    EXPECT_TRUE(IsProgramMessageBox(
        box,
        "Le fichier " + m_source +
            " n'est pas au format Skymap : il ressemble à une page web (la page d'erreur d'un "
            "serveur, sans doute)." +
            replaces + "\n\nConstruire quand même velorin.bin à partir de ce fichier ?",
        {IDYES, IDNO}, BoxIcon::Exclamation));
    // No is the default button, and has the focus.
    const auto buttonKind = [window](int id) { return GetWindowLongA(GetDlgItem(window, id), GWL_STYLE) & BS_TYPEMASK; };
    EXPECT_EQ(buttonKind(IDNO), BS_DEFPUSHBUTTON);
    EXPECT_EQ(buttonKind(IDYES), BS_PUSHBUTTON);
    EXPECT_EQ(GetDlgCtrlID(FocusedWindow(window)), IDNO);
    Screenshot(screenshot, window);
    return window;
  }

  std::string m_source;
  std::string m_folder;
  std::string m_previousRecords;
};

TEST_F(NotSkymapSource, NoWritesNothingAndKeepsThePanel) {
  HWND question = AskedQuestion("question-not-skymap");
  ASSERT_NE(question, nullptr);
  // Enter answers with the default button.
  ASSERT_TRUE(PressKey(question, VK_RETURN));
  ASSERT_TRUE(WaitForWindowGone(question));

  ExpectStep(3);
  EXPECT_EQ(FindOwnedDialog(Main()), nullptr) << "another box followed the answer";
  std::string kept;
  ASSERT_TRUE(ReadFileBytes(RecordFile(), kept));
  EXPECT_TRUE(kept == m_previousRecords) << "velorin.bin changed";
  EXPECT_EQ(FolderEntries(m_folder), std::vector<std::string>{"velorin.bin"});
  Screenshot("step3-not-skymap-declined");
}

TEST_F(NotSkymapSource, WithoutAVelorinBinThereIsNothingToReplace) {
  ASSERT_TRUE(DeleteFileW(Utf8ToUtf16(RecordFile()).c_str()));
  HWND question = AskedQuestion("question-not-skymap-no-velorin-bin", "");
  ASSERT_NE(question, nullptr);
  ASSERT_NO_FATAL_FAILURE(Dismiss(question, IDNO));
  ExpectStep(3);
  EXPECT_TRUE(FolderEntries(m_folder).empty());
}

TEST_F(NotSkymapSource, YesConvertsItAsAlways) {
  HWND question = AskedQuestion("question-not-skymap-yes");
  ASSERT_NE(question, nullptr);
  ASSERT_NO_FATAL_FAILURE(Dismiss(question, IDYES));

  ASSERT_TRUE(WaitFor([&] { return ControlText(Main(), kInstructions) == kConversionCompleted; }));
  ExpectStep(3, std::string(kConversionCompleted));
  EXPECT_EQ(FindOwnedDialog(Main()), nullptr);

  // The records of the page's lines, as the conversion writes any file.
  const std::string expectedFolder = WorkPath("attendu");
  ASSERT_TRUE(MakeFolder(expectedFolder));
  ASSERT_EQ(ConvertElementFile(m_source, expectedFolder), ConversionResult::Completed);
  std::string expected;
  std::string written;
  ASSERT_TRUE(ReadFileBytes(JoinPath(expectedFolder, "velorin.bin"), expected));
  ASSERT_TRUE(ReadFileBytes(RecordFile(), written));
  EXPECT_EQ(written.size(), 7u * 129u);
  EXPECT_TRUE(written == expected) << "velorin.bin is not the conversion of the page";
  EXPECT_EQ(FolderEntries(m_folder), std::vector<std::string>{"velorin.bin"});
}

}  // namespace
}  // namespace velorin::gui
