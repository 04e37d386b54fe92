#pragma once

// The command line of velorin-convert as its commands take it: arguments
// in UTF-8 (on Windows from the UTF-16 command line, so that every path
// Windows allows arrives whole, whatever the ANSI code page), and the
// destination folder as the system would take it.

#include <string>
#include <vector>

#include "system_error.h"

namespace velorin {

#ifdef _WIN32
// wmain's arguments after the program's name, in UTF-8. False when one of
// them holds an unpaired surrogate, which no UTF-8 path can name; `index`
// is then its place (1 for the first). Throws nothing but std::bad_alloc.
bool Utf8Arguments(int argc, wchar_t** argv, std::vector<std::string>& arguments,
                   int& index);
#endif

// The folder that a conversion into `given` writes velorin.bin in. On
// Windows a drive alone ("Z:") means that drive's current folder, which a
// separator appended would turn into its root: it is resolved as Windows
// resolves it (GetFullPathNameW). Every other folder, and every folder
// natively, is returned as given. False, with the system's reason, when the
// drive cannot be resolved. Throws nothing but std::bad_alloc.
bool ResolveDestinationFolder(const std::string& given, std::string& folder,
                              SystemErrorCode& error);

}  // namespace velorin
