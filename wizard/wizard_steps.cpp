/*
 * Moves the wizard by changing the caller's counter first and then bringing the controls into line
 * with it. Going forward, a step sets chosen controls and relies on the state that earlier calls
 * left; going back applies a whole table row. Both settle the Previous and Next buttons before the
 * focus, which depends on what is enabled by then.
 */
#include "wizard_steps.h"

#include "resource.h"
#include "wizard_texts.h"

namespace velorin {

namespace {

// The working controls that every step sets, in the order Previous sets
// them, and their state in each step's row.
constexpr int kWorkingControls[] = {IDC_SOURCE_PATH, IDC_BROWSE_SOURCE, IDC_DESTINATION_FOLDER,
                                    IDC_BROWSE_DESTINATION, IDC_CREATE_DATA_FILE};
// Columns follow the order of kWorkingControls, and PreviousStep walks both by the same index, so
// a control added or moved in one must be changed in the other and in the loop's bound.
constexpr bool kRowEnabled[kWizardStepCount][5] = {
    {false, false, false, false, false},  // 0: introduction
    {true, true, false, false, false},    // 1: choose the source file
    {false, false, true, true, false},    // 2: choose the destination folder
    {false, false, false, false, true},   // 3: build the file
};

constexpr std::int16_t kLastStep = kWizardStepCount - 1;

constexpr int kFocusAfterMove[kWizardStepCount] = {IDC_NEXT, IDC_BROWSE_SOURCE,
                                                   IDC_BROWSE_DESTINATION, IDC_CREATE_DATA_FILE};

// Next's check before entering the step that needs field `id`: shows
// `message` and steps back when the field is empty.
bool FieldFilledOrStepBack(std::int16_t& step, WizardControls& controls, int id,
                           const char* message) {
  // NextStep has already advanced the counter, so an empty source path takes it from 2 back to 1.
  // On false the caller must return before it touches any control.
  if (!controls.GetControlText(id).empty()) return true;
  controls.ShowMessage(message, kMessageBoxOk);
  --step;
  return false;
}

}  // namespace

// Writes the counter without reading it, so the caller need not initialise it.
void StartWizard(std::int16_t& step, WizardControls& controls) {
  step = 0;
  controls.SetControlText(IDC_INSTRUCTIONS, StepInstructionText(0));
  controls.EnableControl(IDC_PREVIOUS, false);
}

void NextStep(std::int16_t& step, WizardControls& controls) {
  ++step;
  switch (step) {
    case 1:
      controls.EnableControl(IDC_SOURCE_PATH, true);
      controls.EnableControl(IDC_BROWSE_SOURCE, true);
      controls.SetControlText(IDC_INSTRUCTIONS, StepInstructionText(1));
      break;
    case 2:
      if (!FieldFilledOrStepBack(step, controls, IDC_SOURCE_PATH, kEmptySourceMessage)) return;
      controls.EnableControl(IDC_SOURCE_PATH, false);
      controls.EnableControl(IDC_BROWSE_SOURCE, false);
      controls.EnableControl(IDC_DESTINATION_FOLDER, true);
      controls.EnableControl(IDC_BROWSE_DESTINATION, true);
      controls.SetControlText(IDC_INSTRUCTIONS, StepInstructionText(2));
      break;
    case 3:
      if (!FieldFilledOrStepBack(step, controls, IDC_DESTINATION_FOLDER,
                                 kEmptyDestinationMessage)) {
        return;
      }
      // The source pair is already disabled after step 2; with these calls step 3 sets all five
      // working controls itself.
      controls.EnableControl(IDC_SOURCE_PATH, false);
      controls.EnableControl(IDC_BROWSE_SOURCE, false);
      controls.EnableControl(IDC_DESTINATION_FOLDER, false);
      controls.EnableControl(IDC_BROWSE_DESTINATION, false);
      controls.EnableControl(IDC_CREATE_DATA_FILE, true);
      controls.SetControlText(IDC_INSTRUCTIONS, StepInstructionText(3));
      break;
    default:
      break;
  }
  if (step > 0) controls.EnableControl(IDC_PREVIOUS, true);
  if (step == kLastStep) controls.EnableControl(IDC_NEXT, false);
  // Must follow the enabling above: on reaching step 3 Next has just been disabled, and a focus it
  // held goes to IDC_CREATE_DATA_FILE.
  if (step >= 0 && step <= kLastStep) controls.KeepFocusOnEnabledControl(FocusAfterMove(step));
}

void PreviousStep(std::int16_t& step, WizardControls& controls) {
  --step;
  // Keeps the counter within the table's rows. From 3 to 2, the row disables IDC_CREATE_DATA_FILE
  // and enables the destination pair; the text in the fields is left alone.
  if (step >= 0 && step <= kLastStep) {
    for (int i = 0; i < 5; ++i) controls.EnableControl(kWorkingControls[i], kRowEnabled[step][i]);
    controls.SetControlText(IDC_INSTRUCTIONS, StepInstructionText(step));
  }
  if (step == 0) controls.EnableControl(IDC_PREVIOUS, false);
  if (step < kLastStep) controls.EnableControl(IDC_NEXT, true);
  if (step >= 0 && step <= kLastStep) controls.KeepFocusOnEnabledControl(FocusAfterMove(step));
}

int FocusAfterMove(int step) noexcept {
  if (step < 0 || step > kLastStep) return -1;
  return kFocusAfterMove[step];
}

}  // namespace velorin
