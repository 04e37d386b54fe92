#pragma once

// What the user is told when the system's open-file dialog (of the source
// browse command, or under the folder picker) fails instead of letting the
// user choose or cancel: without it a failure would look exactly like Cancel.

#include <string>

namespace velorin {

// Error codes of CommDlgExtendedError that get a message of their own (the
// values of the Win32 API, so that the text is built on every build).
inline constexpr unsigned long kFileDialogInvalidFileName = 0x3002;  // FNERR_INVALIDFILENAME
inline constexpr unsigned long kFileDialogBufferTooSmall = 0x3003;   // FNERR_BUFFERTOOSMALL

// The French message for a dialog that failed with `code` (not 0). A path
// longer than the program's buffer, which holds `longestPath` characters,
// says so and gives the limit; an invalid file name says that; every other
// code is named in hexadecimal. Never throws beyond allocation.
std::string FileDialogFailureMessage(unsigned long code, int longestPath);

}  // namespace velorin
