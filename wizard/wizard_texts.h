#pragma once

// The wizard's own texts, as the program shows them (Windows-1252 bytes in
// the Windows build, "\r\n" line breaks in the instruction panel). The
// program and its tests read them from here.

namespace velorin {

// Number of wizard steps; they are numbered 0 to kWizardStepCount - 1.
constexpr int kWizardStepCount = 4;

// The web address of the published comet-element file, shown in the
// introduction and never fetched: "http://", the host chosen when the
// program is built, "/iau/Ephemerides/Comets/Soft01Cmt.txt".
extern const char kElementsFileAddress[];

// The instruction panel's text for `step` (0 to 3); null for any other
// value. The texts are static; nothing is allocated.
const char* StepInstructionText(int step) noexcept;

// The messages of Next's two checks.
extern const char kEmptySourceMessage[];
extern const char kEmptyDestinationMessage[];

// The panel's text once a conversion has completed.
extern const char kConversionCompletedText[];

// What follows the read error of a source file during the name preview.
extern const char kPreviewPartialNote[];

}  // namespace velorin
