#pragma once

// Starting a program from a test of the Windows build.

#ifdef _WIN32
#include <windows.h>

namespace velorin::test {

// CreateProcessW with these arguments, tried again for up to five seconds
// while it fails with ERROR_INTERNAL_ERROR: Wine, when loaded, now and then
// fails a start so (its server could not make the process), which says
// nothing of the program started. Any other failure is returned at once;
// GetLastError tells it.
inline bool CreateProcessPatiently(const wchar_t* application, wchar_t* commandLine, BOOL inheritHandles,
                                   DWORD creationFlags, const wchar_t* folder, STARTUPINFOW* startup,
                                   PROCESS_INFORMATION* process) {
  const ULONGLONG deadline = GetTickCount64() + 5000;
  for (;;) {
    if (CreateProcessW(application, commandLine, nullptr, nullptr, inheritHandles, creationFlags, nullptr,
                       folder, startup, process)) {
      return true;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_INTERNAL_ERROR || GetTickCount64() > deadline) {
      SetLastError(error);
      return false;
    }
    Sleep(50);
  }
}

}  // namespace velorin::test
#endif
