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

// The reason of a conversion's new file that found no free name: every
// name it tried (veloXXX.tmp) was taken. No system call gives this code: it
// is negative on POSIX, where errno values are positive, and on Windows it
// has bit 29 set, of which the system's documentation says: "Bit 29 is
// reserved for application-defined error codes; no system error code has
// this bit set."
#ifdef _WIN32
constexpr SystemErrorCode kNoFreeNewFileName = 0x20000001;
#else
constexpr SystemErrorCode kNoFreeNewFileName = -1;
#endif

// The code of the last failed C library file call (fread, fopen, ...): on
// Windows the system's code the C library saw (_doserrno), elsewhere errno.
SystemErrorCode LastFileLibraryError() noexcept;

// The reason `code` stands for, as a short French phrase that can follow a
// colon in a message: no capital at its start unless the system's text needs
// one, no full stop, no line end. On Windows the system's own text
// (FormatMessageA, in the language of the user's system); elsewhere a French
// text for the usual errno values and the C library's text for the others.
// Empty for 0; kNoFreeNewFileName has a French text of its own. Does not
// throw other than std::bad_alloc.
std::string SystemErrorText(SystemErrorCode code);

}  // namespace velorin
