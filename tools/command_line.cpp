/*
 * Turns the raw command line into UTF-8 strings and settles the destination folder; on Windows a
 * bare drive such as "Z:" is resolved by the system, and other folders are copied through.
 */
#include "command_line.h"

#ifdef _WIN32
#include <windows.h>

#include "protected_folders.h"
#include "utf16.h"
#endif

namespace velorin {

#ifdef _WIN32

bool Utf8Arguments(int argc, wchar_t** argv, std::vector<std::string>& arguments, int& index) {
  arguments.clear();
  for (int i = 1; i < argc; ++i) {
    std::string argument;
    if (!Utf8FromUtf16(argv[i], argument)) {
      // The arguments before this one stay in the vector, so on false it holds a partial list.
      index = i;
      return false;
    }
    arguments.push_back(std::move(argument));
  }
  return true;
}

namespace {

bool IsDriveAlone(const std::string& folder) noexcept {
  if (folder.size() != 2 || folder[1] != ':') return false;
  const char letter = folder[0];
  return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

}  // namespace

bool ResolveDestinationFolder(const std::string& given, std::string& folder,
                              SystemErrorCode& error) {
  folder = given;
  // For "Z:\" or "Z:data" the first test already gives true, leaving error untouched.
  return !IsDriveAlone(given) || ResolveFullPath(given, folder, error);
}

#else

bool ResolveDestinationFolder(const std::string& given, std::string& folder, SystemErrorCode&) {
  folder = given;
  return true;
}

#endif

}  // namespace velorin
