#pragma once

// The reason the system gives for a failed call, and its French wording for
// the program's messages.

#include <string>

namespace velorin {

// What the system reports for a failed call: a Win32 error code
// (GetLastError) on Windows, an errno value elsewhere. 0: no reason known.
#ifdef _WIN32
using SystemErrorCode = unsigned long;
#else
using SystemErrorCode = int;
#endif

// Whether `code` is the system's "access denied" (ERROR_ACCESS_DENIED;
// EACCES or EPERM natively).
bool MeansAccessDenied(SystemErrorCode code) noexcept;

// The code of the last failed C library file call (fread, fopen, ...): on
// Windows the system's code the C library saw (_doserrno), elsewhere errno.
SystemErrorCode LastFileLibraryError() noexcept;

// The reason `code` stands for, as a short French phrase that can follow a
// colon in a message: no capital at its start unless the system's text needs
// one, no full stop, no line end. On Windows the system's own text
// (FormatMessageW, in the language of the user's system) in UTF-8, as the
// paths are: a message shows it as it shows them; elsewhere a French text
// for the usual errno values and the C library's text for the others.
// Empty for 0. Does not throw other than std::bad_alloc.
std::string SystemErrorText(SystemErrorCode code);

}  // namespace velorin
