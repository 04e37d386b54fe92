// The step machine against a recording double of the dialog: the exact calls
// of every move, in order, and the window state they leave.

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "resource.h"
#include "wizard_steps.h"
#include "wizard_texts.h"

namespace velorin {
namespace {

constexpr int kOkButton = 1;  // IDOK, which only the Windows headers define

// One type holds all five kinds of call. Fields that a kind does not use keep their defaults, so
// that equality can compare every field whatever the kind.
struct Call {
  enum Kind { GetText, SetText, Enable, Message, KeepFocus } kind;
  int id = 0;
  std::string text;
  bool enable = false;
  unsigned type = 0;

  bool operator==(const Call& other) const {
    return kind == other.kind && id == other.id && text == other.text && enable == other.enable &&
           type == other.type;
  }
};

// GoogleTest finds this operator through the namespace of Call and prints failed call lists with
// it instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Call& call) {
  switch (call.kind) {
    case Call::GetText:
      return out << "GetText(" << call.id << ")";
    case Call::SetText:
      return out << "SetText(" << call.id << ", \"" << call.text << "\")";
    case Call::Enable:
      return out << "Enable(" << call.id << ", " << call.enable << ")";
    case Call::Message:
      return out << "Message(\"" << call.text << "\", " << call.type << ")";
    case Call::KeepFocus:
      return out << "KeepFocus(" << call.id << ")";
  }
  return out;
}

// These helpers build both the recorded calls and the expected ones, so the unused fields agree on
// both sides.
Call GetText(int id) { return Call{Call::GetText, id, {}, false, 0}; }
Call SetText(int id, const char* text) { return Call{Call::SetText, id, text, false, 0}; }
Call Enable(int id, bool enable) { return Call{Call::Enable, id, {}, enable, 0}; }
Call Message(const char* text, unsigned type) { return Call{Call::Message, 0, text, false, type}; }
Call KeepFocus(int id) { return Call{Call::KeepFocus, id, {}, false, 0}; }
// The step must be 0 to 3, because StepInstructionText returns null outside that range and the
// text is copied into a std::string. The expectation covers which step's text is written, not its
// wording.
Call Panel(int step) { return SetText(IDC_INSTRUCTIONS, StepInstructionText(step)); }

// Must differ from the id of every control in the enabled map, or a lost focus would look like a
// focus on that control.
constexpr int kNoFocus = 0;

// Records every call and keeps the state a real dialog would have: the
// enabled state of each control (as template 102 creates them), the texts,
// and the keyboard focus, which a control loses when it is disabled (the
// platform then leaves the focus nowhere).
class RecordingControls final : public WizardControls {
 public:
  // Keeps a reference to the caller's counter, not a copy, so that ShowMessage can see its value
  // in the middle of a move. The counter must outlive this object.
  explicit RecordingControls(const std::int16_t& step) : m_step(step) {}

  // A control whose text was never set reads as an empty string, and reading it adds an empty
  // entry to texts.
  std::string GetControlText(int id) override {
    calls.push_back(GetText(id));
    return texts[id];
  }
  void SetControlText(int id, const char* text) override {
    calls.push_back(SetText(id, text));
    texts[id] = text;
  }
  void EnableControl(int id, bool enable) override {
    calls.push_back(Enable(id, enable));
    enabled[id] = enable;
    // Disabling a control drops the focus at once; enabling it again does not bring the focus
    // back. Only KeepFocusOnEnabledControl can repair it.
    if (!enable && focused == id) focused = kNoFocus;
  }
  void ShowMessage(const char* text, unsigned type) override {
    calls.push_back(Message(text, type));
    // Samples the counter while the box would be open, since a move that is refused has put it
    // back by the time it returns.
    stepsDuringMessages.push_back(m_step);
  }
  void KeepFocusOnEnabledControl(int id) override {
    calls.push_back(KeepFocus(id));
    // The test for no focus comes first because at() throws for an id that is not in the map. The
    // new focus is taken without checking that the control is enabled; the focus test checks that.
    if (focused == kNoFocus || !enabled.at(focused)) focused = id;
  }

  std::vector<Call> calls;
  std::vector<int> stepsDuringMessages;
  std::map<int, std::string> texts;
  int focused = kOkButton;  // where the platform puts it at the start
  // Previous starts enabled, so StartWizard has to disable it to reach the row of step 0. The
  // other governed controls already match that row.
  std::map<int, bool> enabled = {
      {kOkButton, true},
      {IDC_CREATE_DATA_FILE, false},
      {IDC_SOURCE_PATH, false},
      {IDC_BROWSE_SOURCE, false},
      {IDC_DESTINATION_FOLDER, false},
      {IDC_BROWSE_DESTINATION, false},
      {IDC_NEXT, true},
      {IDC_INSTRUCTIONS, true},
      {IDC_PREVIOUS, true},
      {IDC_NAME_LIST, true},
  };

 private:
  const std::int16_t& m_step;
};

// The governed controls' states of each step, as the wizard defines them.
struct Row {
  bool source, browseSource, destination, browseDestination, build, previous, next;
};
// Indexed by step, with the columns in the order of Row's fields. A path field and its browse
// button share their state in every row.
constexpr Row kRows[4] = {
    {false, false, false, false, false, false, true},
    {true, true, false, false, false, true, true},
    {false, false, true, true, false, true, true},
    {false, false, false, false, true, true, false},
};

// Compares the whole map, so a change to a control outside the row, such as the name list, fails
// as well. The step is used as an index unchecked and must be 0 to 3.
void ExpectRow(const RecordingControls& controls, int step) {
  SCOPED_TRACE("row of step " + std::to_string(step));
  const Row& row = kRows[step];
  const std::map<int, bool> expected = {
      {kOkButton, true},
      {IDC_CREATE_DATA_FILE, row.build},
      {IDC_SOURCE_PATH, row.source},
      {IDC_BROWSE_SOURCE, row.browseSource},
      {IDC_DESTINATION_FOLDER, row.destination},
      {IDC_BROWSE_DESTINATION, row.browseDestination},
      {IDC_NEXT, row.next},
      {IDC_INSTRUCTIONS, true},
      {IDC_PREVIOUS, row.previous},
      {IDC_NAME_LIST, true},
  };
  EXPECT_EQ(controls.enabled, expected);
  EXPECT_EQ(controls.texts.at(IDC_INSTRUCTIONS), StepInstructionText(step));
}

// Both path fields are filled before the wizard starts, so Next passes its checks unless a test
// empties one. Each test begins at step 0 with the calls of StartWizard still in the log.
class WizardStepsTest : public ::testing::Test {
 protected:
  WizardStepsTest() {
    controls.texts[IDC_SOURCE_PATH] = "C:\\Comets\\Soft10Cmt.txt";
    controls.texts[IDC_DESTINATION_FOLDER] = "C:\\Orbilune\\";
    StartWizard(step, controls);
  }

  // Moves from the start to `target` with Next, then forgets those calls.
  void GoTo(int target) {
    while (step < target) NextStep(step, controls);
    // GoTo moves forward only, so a counter already past the target fails here. The fields checked
    // on the way must not be empty: a refused Next leaves the counter as it was, and the loop
    // would not end.
    ASSERT_EQ(step, target);
    controls.calls.clear();
  }

  std::int16_t step = -7;  // the dialog's constructor leaves it unset
  RecordingControls controls{step};
};

TEST_F(WizardStepsTest, StartSetsStepZeroTheIntroductionAndDisablesPrevious) {
  EXPECT_EQ(step, 0);
  // ElementsAre demands these two calls, in this order and no others. Next needs no call because
  // it is created enabled.
  EXPECT_THAT(controls.calls, ::testing::ElementsAre(Panel(0), Enable(IDC_PREVIOUS, false)));
  ExpectRow(controls, 0);
}

struct Move {
  const char* name;
  int from;
  bool next;  // false: Previous
  int to;
  std::vector<Call> calls;
};

class WizardMoveTest : public WizardStepsTest, public ::testing::WithParamInterface<Move> {};

TEST_P(WizardMoveTest, MakesExactlyTheseCallsAndLeavesTheNewRow) {
  const Move& move = GetParam();
  // The start step is reached with Next alone, so a Previous case begins from the state that the
  // forward moves left.
  GoTo(move.from);
  if (move.next) {
    NextStep(step, controls);
  } else {
    PreviousStep(step, controls);
  }
  EXPECT_EQ(step, move.to);
  EXPECT_EQ(controls.calls, move.calls);
  ExpectRow(controls, move.to);
  EXPECT_TRUE(controls.stepsDuringMessages.empty());
}

// KeepFocus is last in each list because it must see the final enabled states. In Next2to3 the
// pressed Next button is disabled just before it; the other way round, the focus would still be on
// Next when KeepFocus ran and would then be lost.
INSTANTIATE_TEST_SUITE_P(
    EveryMove, WizardMoveTest,
    ::testing::Values(
        Move{"Next0to1", 0, true, 1,
             {Enable(IDC_SOURCE_PATH, true), Enable(IDC_BROWSE_SOURCE, true), Panel(1),
              Enable(IDC_PREVIOUS, true), KeepFocus(IDC_BROWSE_SOURCE)}},
        Move{"Next1to2", 1, true, 2,
             {GetText(IDC_SOURCE_PATH), Enable(IDC_SOURCE_PATH, false),
              Enable(IDC_BROWSE_SOURCE, false), Enable(IDC_DESTINATION_FOLDER, true),
              Enable(IDC_BROWSE_DESTINATION, true), Panel(2), Enable(IDC_PREVIOUS, true),
              KeepFocus(IDC_BROWSE_DESTINATION)}},
        Move{"Next2to3", 2, true, 3,
             {GetText(IDC_DESTINATION_FOLDER), Enable(IDC_SOURCE_PATH, false),
              Enable(IDC_BROWSE_SOURCE, false), Enable(IDC_DESTINATION_FOLDER, false),
              Enable(IDC_BROWSE_DESTINATION, false), Enable(IDC_CREATE_DATA_FILE, true),
              Panel(3), Enable(IDC_PREVIOUS, true), Enable(IDC_NEXT, false),
              KeepFocus(IDC_CREATE_DATA_FILE)}},
        Move{"Previous3to2", 3, false, 2,
             {Enable(IDC_SOURCE_PATH, false), Enable(IDC_BROWSE_SOURCE, false),
              Enable(IDC_DESTINATION_FOLDER, true), Enable(IDC_BROWSE_DESTINATION, true),
              Enable(IDC_CREATE_DATA_FILE, false), Panel(2), Enable(IDC_NEXT, true),
              KeepFocus(IDC_BROWSE_DESTINATION)}},
        Move{"Previous2to1", 2, false, 1,
             {Enable(IDC_SOURCE_PATH, true), Enable(IDC_BROWSE_SOURCE, true),
              Enable(IDC_DESTINATION_FOLDER, false), Enable(IDC_BROWSE_DESTINATION, false),
              Enable(IDC_CREATE_DATA_FILE, false), Panel(1), Enable(IDC_NEXT, true),
              KeepFocus(IDC_BROWSE_SOURCE)}},
        Move{"Previous1to0", 1, false, 0,
             {Enable(IDC_SOURCE_PATH, false), Enable(IDC_BROWSE_SOURCE, false),
              Enable(IDC_DESTINATION_FOLDER, false), Enable(IDC_BROWSE_DESTINATION, false),
              Enable(IDC_CREATE_DATA_FILE, false), Panel(0), Enable(IDC_PREVIOUS, false),
              Enable(IDC_NEXT, true), KeepFocus(IDC_NEXT)}}),
    [](const ::testing::TestParamInfo<Move>& p) { return std::string(p.param.name); });

// Every move, with the focus on each control that can have it before the
// move: afterwards the focus is on an enabled control; it stays where it was
// when that control is still enabled, and otherwise goes to the new step's
// next action (the button just pressed, when the move disabled it).
TEST_F(WizardStepsTest, AfterEveryMoveTheFocusIsOnAnEnabledControl) {
  struct Expected {
    int from;
    bool next;
    int pressed;       // the button of the move
    // Also the value FocusAfterMove must give for the step reached.
    int focusIfLost;   // where a lost focus goes
  };
  const Expected moves[] = {
      {0, true, IDC_NEXT, IDC_BROWSE_SOURCE},
      {1, true, IDC_NEXT, IDC_BROWSE_DESTINATION},
      {2, true, IDC_NEXT, IDC_CREATE_DATA_FILE},
      {3, false, IDC_PREVIOUS, IDC_BROWSE_DESTINATION},
      {2, false, IDC_PREVIOUS, IDC_BROWSE_SOURCE},
      {1, false, IDC_PREVIOUS, IDC_NEXT},
  };
  for (const Expected& move : moves) {
    // Each case goes up to step 3 and then down to its start, so it does not matter at which step
    // the case before it ended.
    GoTo(3);
    while (step > move.from) PreviousStep(step, controls);
    ASSERT_EQ(step, move.from);
    // A copy, because the moves inside the loop change controls.enabled while these entries are
    // being walked.
    const auto enabledBefore = controls.enabled;
    for (const auto& [id, enabledNow] : enabledBefore) {
      if (!enabledNow) continue;
      SCOPED_TRACE(std::string(move.next ? "Next" : "Previous") + " from step " +
                   std::to_string(move.from) + ", focus on " + std::to_string(id));
      controls.enabled = enabledBefore;
      controls.focused = id;
      // The move works on its own counter, so step stays at move.from for every focused control
      // tried.
      std::int16_t moved = step;
      if (move.next) {
        NextStep(moved, controls);
      } else {
        PreviousStep(moved, controls);
      }
      ASSERT_NE(controls.focused, kNoFocus);
      EXPECT_TRUE(controls.enabled.at(controls.focused)) << "focus on " << controls.focused;
      // The state after the move decides. For Next from step 2, a focus on OK stays there, while a
      // focus on Next or on the destination field goes to the build button.
      EXPECT_EQ(controls.focused, controls.enabled.at(id) ? id : move.focusIfLost);
      EXPECT_EQ(FocusAfterMove(moved), move.focusIfLost);
      // Back to the step of the move for the next focused control.
      if (move.next) {
        // The opposite move also resets the controls, so that the next pass starts from a matching
        // counter and window.
        PreviousStep(moved, controls);
      } else {
        NextStep(moved, controls);
      }
      ASSERT_EQ(moved, move.from);
    }
    // The button that was pressed loses the focus exactly where the move
    // disables it: on the way to the last step and to the introduction.
    controls.enabled = enabledBefore;
    // A second run with the focus on the pressed button, as after a real click. The move is not
    // undone this time.
    controls.focused = move.pressed;
    std::int16_t moved = step;
    if (move.next) {
      NextStep(moved, controls);
    } else {
      PreviousStep(moved, controls);
    }
    // Step 3 disables Next and step 0 disables Previous, and each is reached here with the very
    // button it disables.
    const bool pressedDisabled = moved == 3 || moved == 0;
    EXPECT_EQ(controls.focused, pressedDisabled ? move.focusIfLost : move.pressed)
        << "after pressing " << move.pressed << " at step " << move.from;
    // Takes over the step reached, so that the counter matches the controls again before the next
    // case calls GoTo.
    step = moved;
  }
}

TEST(FocusAfterMoveTest, IsTheNextActionOfEachStepAndNothingOutsideThem) {
  EXPECT_EQ(FocusAfterMove(0), IDC_NEXT);
  EXPECT_EQ(FocusAfterMove(1), IDC_BROWSE_SOURCE);
  EXPECT_EQ(FocusAfterMove(2), IDC_BROWSE_DESTINATION);
  EXPECT_EQ(FocusAfterMove(3), IDC_CREATE_DATA_FILE);
  // Outside the four steps the answer is -1. The input 4 shows that this is a fixed result and not
  // the argument handed back.
  EXPECT_EQ(FocusAfterMove(-1), -1);
  EXPECT_EQ(FocusAfterMove(4), -1);
}

struct EmptyFieldCheck {
  const char* name;
  int from;
  // The field that Next reads when leaving the step in from.
  int field;
  const char* message;
};

class WizardEmptyFieldTest : public WizardStepsTest,
                             public ::testing::WithParamInterface<EmptyFieldCheck> {};

TEST_P(WizardEmptyFieldTest, ShowsTheMessageAndChangesNothing) {
  const EmptyFieldCheck& check = GetParam();
  // Emptied before GoTo, which still arrives: the way to step 2 reads the source field only, and
  // the way to step 1 reads neither.
  controls.texts[check.field] = "";
  GoTo(check.from);
  const auto enabledBefore = controls.enabled;
  const auto textsBefore = controls.texts;

  NextStep(step, controls);

  // The raised counter has been put back: leaving step 2, it is 3 while the box is shown and 2
  // again here.
  EXPECT_EQ(step, check.from);
  // The check comes before any change to the window, so a refused move makes no Enable, SetText or
  // KeepFocus call.
  EXPECT_THAT(controls.calls,
              ::testing::ElementsAre(GetText(check.field), Message(check.message, 0)));
  // The counter holds the raised value only while the box is shown.
  EXPECT_THAT(controls.stepsDuringMessages, ::testing::ElementsAre(check.from + 1));
  EXPECT_EQ(controls.enabled, enabledBefore);
  EXPECT_EQ(controls.texts, textsBefore);
  ExpectRow(controls, check.from);
}

INSTANTIATE_TEST_SUITE_P(
    BothChecks, WizardEmptyFieldTest,
    ::testing::Values(EmptyFieldCheck{"Source", 1, IDC_SOURCE_PATH, kEmptySourceMessage},
                      EmptyFieldCheck{"Destination", 2, IDC_DESTINATION_FOLDER,
                                      kEmptyDestinationMessage}),
    [](const ::testing::TestParamInfo<EmptyFieldCheck>& p) {
      // GoogleTest requires these names to be unique and made of letters and digits, so they are
      // short words rather than the messages.
      return std::string(p.param.name);
    });

// The checks refuse an empty text only. Blanks are not trimmed first, so a single space or tab
// lets the wizard go on.
TEST_F(WizardStepsTest, FieldsHoldingOnlyBlanksPassTheChecks) {
  controls.texts[IDC_SOURCE_PATH] = " ";
  controls.texts[IDC_DESTINATION_FOLDER] = "\t";
  GoTo(3);
  EXPECT_TRUE(controls.stepsDuringMessages.empty());
  ExpectRow(controls, 3);
}

TEST_F(WizardStepsTest, ForwardToTheLastStepAndBackGivesTheStartStateAgain) {
  // Calls NextStep directly instead of GoTo, which would clear the log that the last loop
  // examines.
  for (int target = 1; target <= 3; ++target) {
    NextStep(step, controls);
    ASSERT_EQ(step, target);
    ExpectRow(controls, target);
  }
  for (int target = 2; target >= 0; --target) {
    PreviousStep(step, controls);
    ASSERT_EQ(step, target);
    ExpectRow(controls, target);
  }
  // Moving never writes the two path fields: they keep their contents.
  EXPECT_EQ(controls.texts.at(IDC_SOURCE_PATH), "C:\\Comets\\Soft10Cmt.txt");
  EXPECT_EQ(controls.texts.at(IDC_DESTINATION_FOLDER), "C:\\Orbilune\\");
  // Comparing the texts alone would miss a field rewritten with its own contents, so the whole log
  // since the start is searched for such a write.
  for (const Call& call : controls.calls) {
    EXPECT_FALSE(call.kind == Call::SetText && call.id != IDC_INSTRUCTIONS) << call;
  }
}

TEST_F(WizardStepsTest, BackToTheSourceStepAndForwardAgainKeepsTheDestination) {
  // Going back to step 1 disables the destination field, and the second Next checks the source
  // again. Neither may empty the destination.
  GoTo(2);
  PreviousStep(step, controls);
  NextStep(step, controls);
  EXPECT_EQ(step, 2);
  ExpectRow(controls, 2);
  EXPECT_EQ(controls.texts.at(IDC_DESTINATION_FOLDER), "C:\\Orbilune\\");
}

}  // namespace
}  // namespace velorin
