#pragma once

// The four-step navigation of the main dialog: which working controls each
// step enables, what the instruction panel says, and Next's two checks. It
// reaches the window only through WizardControls, so it runs against the
// real dialog and against a test double alike.

#include <cstdint>
#include <string>

namespace velorin {

// Message box type of the checks' messages: one OK button (MB_OK).
constexpr unsigned kMessageBoxOk = 0;

// The operations of the main dialog that the steps use, on the dialog's
// control IDs (resource.h).
class WizardControls {
 public:
  // The whole current text of control `id`; "" when it is empty.
  virtual std::string GetControlText(int id) = 0;
  // Control `id` shows exactly `text` from then on.
  virtual void SetControlText(int id, const char* text) = 0;
  // Enables (true) or disables (false) control `id`.
  virtual void EnableControl(int id, bool enable) = 0;
  // A modal message box of `type` with `text`; returns once it is closed.
  virtual void ShowMessage(const char* text, unsigned type) = 0;
  // When no enabled control of the window has the keyboard focus (a control
  // that had it has just been disabled, which leaves the focus nowhere),
  // moves it to control `id`, as Tab would, so that it shows the focus frame
  // (a push button also takes the default frame while it has the focus).
  // Otherwise the focus stays where it is.
  virtual void KeepFocusOnEnabledControl(int id) = 0;

 protected:
  ~WizardControls() = default;
};

// `step` is the dialog's step counter (0 to 3). The functions change it and
// the controls, in a fixed order of calls, and do nothing else. They never
// throw; reading a control's text may allocate.

// The start state: step 0, the introduction in the panel, Previous disabled.
// (The template creates the other controls of step 0 as they must be.)
void StartWizard(std::int16_t& step, WizardControls& controls);

// After every move the keyboard focus is on an enabled control: where the
// move disabled the control that had it (Next on the way to step 3,
// Previous on the way to step 0, or a field of the step left), it goes to
// the new step's next action, FocusAfterMove(step).

// Next: one step forward. Entering step 2 needs a source path, step 3 a
// destination folder: with the field empty the check's message is shown and
// the step and every control stay as they were.
void NextStep(std::int16_t& step, WizardControls& controls);

// Previous: one step back; sets all five working controls and the panel to
// the new step's row. Makes no check.
void PreviousStep(std::int16_t& step, WizardControls& controls);

// The control that takes a lost focus at `step` (0 to 3): the action the
// step's instructions ask for next: Next at the introduction, the browse
// buttons at the two choosing steps, "Créer fichier données" at the last.
// -1 for any other value.
int FocusAfterMove(int step) noexcept;

}  // namespace velorin
