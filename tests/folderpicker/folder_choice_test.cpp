// The folder choice check against a recording fake: every platform call the
// check makes is logged in order, so each case states exactly what the user
// is asked, what is tested and what is created.

#include "folder_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velorin {
namespace {

// Each table row runs CheckFolderChoice once against an in-memory set of names, then compares both
// its result and its whole call log with the row. The fake and the rows build log lines through
// the same Log helpers, so they differ only when the calls, their arguments or their order differ.
// The current-folder callback writes to the same log as the fake, which fixes its place among the
// other calls. Creation changes the set, so an existence test after it can give another answer
// than the one before.
constexpr int kAnswerNo = 7;  // IDNO
constexpr int kAnswerOk = 1;  // IDOK: not Yes either
// These texts are compared in full with what the check passes to the box, so a reworded message
// has to be changed here too.
const std::string kQuestion = "Ce chemin n'existe pas. Voulez-vous le créer ?";
const std::string kInvalid = "Répertoire invalide";
const std::string kCreationFailed = "Impossible de créer le répertoire:";

// The brackets keep an empty path ("exists []") and leading or trailing spaces visible in a
// failure report.
std::string LogExists(const std::string& path) { return "exists [" + path + "]"; }
std::string LogCreate(const std::string& path) { return "create [" + path + "]"; }
std::string LogBox(unsigned type, const std::string& text) {
  return "box " + std::to_string(type) + " [" + text + "]";
}
std::string LogQuestion(const std::string& path) {
  return LogBox(kBoxQuestionYesNo, path + "\n\n" + kQuestion);
}
std::string LogInvalid() { return LogBox(kBoxStop, kInvalid); }
// Here the path follows the text after a single line break; in the question it comes first,
// followed by a blank line.
std::string LogCreationFailed(const std::string& path) {
  return LogBox(kBoxOk, kCreationFailed + "\n" + path);
}
const std::string kLogCurrentFolder = "current folder";

// A file system of named entries. Creation adds the folder named by the part
// before the last backslash, like the real operation; the empty path never
// names an entry.
class RecordingOperations final : public FolderChoiceOperations {
 public:
  RecordingOperations(std::set<std::string> existing, bool creationWorks, int answer)
      : m_existing(std::move(existing)), m_creationWorks(creationWorks), m_answer(answer) {}

  // Names match character for character: "C:" and "C:\" are different entries, so a row also pins
  // down whether the backslash was removed before the test.
  bool Exists(const std::string& path) noexcept override {
    log.push_back(LogExists(path));
    return m_existing.count(path) != 0;
  }
  void CreateFolderPath(const std::string& path) noexcept override {
    log.push_back(LogCreate(path));
    // "C:\New\" has its last backslash at index 6, which leaves "C:\New". "\" leaves an empty
    // name, which is not inserted. Parent levels are not added either, only the full name.
    const std::string folder = path.substr(0, path.rfind('\\'));
    if (m_creationWorks && !folder.empty()) {
      m_existing.insert(folder);
    }
  }
  int ShowMessage(const std::string& text, unsigned type) noexcept override {
    log.push_back(LogBox(type, text));
    return type == kBoxQuestionYesNo ? m_answer : kAnswerOk;
  }

  // Public because the test's callback appends to it as well as the methods here.
  std::vector<std::string> log;

 private:
  std::set<std::string> m_existing;
  // When false, a creation is still logged but the set stays unchanged. CreateFolderPath returns
  // nothing, so the failure shows only in the next Exists.
  bool m_creationWorks;
  int m_answer;
};

struct CheckCase {
  const char* name;
  std::string typed;
  std::string currentFolder;
  std::set<std::string> existing;
  bool creationWorks;
  int answer;
  // No value means the choice is refused; otherwise the accepted path, ending in a backslash.
  std::optional<std::string> accepted;
  std::vector<std::string> log;
};

// GoogleTest prints a failing parameter with this operator; without it the report would show the
// struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const CheckCase& c) { return out << c.name; }

class FolderChoiceCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(FolderChoiceCheck, AcceptsAsksCreatesAndRefusesInOrder) {
  const CheckCase& c = GetParam();
  // The row is const, so its set is copied and creations in one run do not reach the table.
  RecordingOperations operations(c.existing, c.creationWorks, c.answer);
  // Logs at the moment of the call, so fetching the shown folder although text was typed would
  // fail the row.
  const auto currentFolder = [&] {
    operations.log.push_back(kLogCurrentFolder);
    return c.currentFolder;
  };

  const std::optional<std::string> result = CheckFolderChoice(c.typed, currentFolder, operations);

  EXPECT_EQ(result, c.accepted);
  EXPECT_EQ(operations.log, c.log);
}

// Rows are built at start-up from the strings above, which must stay defined before this table:
// within one source file such objects are initialized in order of definition.
const CheckCase kCheckCases[] = {
    // Accepted at once.
    {"ExistingFolderGetsOneBackslash", "C:\\Data", "", {"C:\\Data"}, true, kAnswerYes,
     "C:\\Data\\", {LogExists("C:\\Data")}},
    {"TrailingBackslashDroppedAndPutBackOnce", "C:\\Data\\", "", {"C:\\Data"}, true, kAnswerYes,
     "C:\\Data\\", {LogExists("C:\\Data")}},
    {"DriveRootTestedWithoutItsBackslash", "C:\\", "", {"C:"}, true, kAnswerYes,
     "C:\\", {LogExists("C:")}},
    {"TwoCharacterPathIsNoPair", "a\\", "", {"a"}, true, kAnswerYes,
     "a\\", {LogExists("a")}},
    {"LeadingAndTrailingSpacesKept", " C:\\a b \\", "", {" C:\\a b "}, true, kAnswerYes,
     " C:\\a b \\", {LogExists(" C:\\a b ")}},
    {"ForwardSlashesAreOrdinaryCharacters", "C:/a//b/", "", {"C:/a//b/"}, true, kAnswerYes,
     "C:/a//b/\\", {LogExists("C:/a//b/")}},

    // Two backslashes in a row: refused before anything is tested.
    {"PairAtStart", "\\\\server\\share", "", {"\\\\server\\share"}, true, kAnswerYes,
     std::nullopt, {LogInvalid()}},
    {"PairInMiddle", "C:\\a\\\\b", "", {"C:\\a\\\\b"}, true, kAnswerYes,
     std::nullopt, {LogInvalid()}},
    {"PairAtEnd", "C:\\a\\\\", "", {"C:\\a"}, true, kAnswerYes,
     std::nullopt, {LogInvalid()}},
    {"PairAlone", "\\\\", "", {}, true, kAnswerYes,
     std::nullopt, {LogInvalid()}},

    // Missing folder: the question, then the creation on Yes only.
    {"MissingFolderNoCreatesNothing", "C:\\New", "", {}, true, kAnswerNo,
     std::nullopt, {LogExists("C:\\New"), LogQuestion("C:\\New")}},
    {"MissingFolderOnlyYesCounts", "C:\\New", "", {}, true, kAnswerOk,
     std::nullopt, {LogExists("C:\\New"), LogQuestion("C:\\New")}},
    {"MissingFolderCreatedOnYes", "C:\\New", "", {}, true, kAnswerYes,
     "C:\\New\\",
     {LogExists("C:\\New"), LogQuestion("C:\\New"), LogCreate("C:\\New\\"), LogExists("C:\\New")}},
    {"MissingFolderTypedWithBackslashAskedWithout", "C:\\New\\", "", {}, true, kAnswerYes,
     "C:\\New\\",
     {LogExists("C:\\New"), LogQuestion("C:\\New"), LogCreate("C:\\New\\"), LogExists("C:\\New")}},
    {"CreationFails", "C:\\New", "", {}, false, kAnswerYes,
     std::nullopt,
     {LogExists("C:\\New"), LogQuestion("C:\\New"), LogCreate("C:\\New\\"), LogExists("C:\\New"),
      LogCreationFailed("C:\\New")}},
    {"LoneBackslashIsTheEmptyPath", "\\", "", {}, true, kAnswerNo,
     std::nullopt, {LogExists(""), LogQuestion("")}},

    // Nothing typed: the folder being shown, fetched only then.
    {"EmptyTextTakesShownFolder", "", "D:\\Shown", {"D:\\Shown"}, true, kAnswerYes,
     "D:\\Shown\\", {kLogCurrentFolder, LogExists("D:\\Shown")}},
    {"EmptyTextShownDriveRoot", "", "D:\\", {"D:"}, true, kAnswerYes,
     "D:\\", {kLogCurrentFolder, LogExists("D:")}},
    {"EmptyTextShownNetworkFolderRefused", "", "\\\\server\\share", {"\\\\server\\share"}, true,
     kAnswerYes, std::nullopt, {kLogCurrentFolder, LogInvalid()}},
    {"EmptyWorkingPathCannotBeCreated", "", "", {}, true, kAnswerYes,
     std::nullopt,
     {kLogCurrentFolder, LogExists(""), LogBox(kBoxQuestionYesNo, "\n\n" + kQuestion),
      LogCreate("\\"), LogExists(""), LogBox(kBoxOk, kCreationFailed + "\n")}},
    {"TypedTextWinsOverShownFolder", "C:\\Typed", "D:\\Shown", {"C:\\Typed", "D:\\Shown"}, true,
     kAnswerYes, "C:\\Typed\\", {LogExists("C:\\Typed")}},
};

// The row name becomes the end of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FolderChoiceCheck, ::testing::ValuesIn(kCheckCases),
                         [](const ::testing::TestParamInfo<CheckCase>& param) {
                           return std::string(param.param.name);
                         });

#ifdef _WIN32
// The program's texts are Windows-1252: "é" must reach the message box as the
// single byte 0xE9, not as UTF-8.
TEST(FolderChoiceTexts, AreWindows1252) {
  RecordingOperations operations({}, true, kAnswerYes);
  (void)CheckFolderChoice("a\\\\b", [] { return std::string(); }, operations);
  // Stops the test here if the count is wrong, so the next line never indexes an empty log.
  ASSERT_EQ(operations.log.size(), 1U);
  // A hex escape takes in every hex digit that follows. It ends after E9 because "p" is not one; a
  // letter from a to f there would need a split literal.
  EXPECT_EQ(operations.log[0], LogBox(kBoxStop, "R\xE9pertoire invalide"));
}
#endif

}  // namespace
}  // namespace velorin
