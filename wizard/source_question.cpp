#include "source_question.h"

#ifdef _WIN32
#include <windows.h>

#include "utf16.h"
#else
#include <sys/stat.h>
#endif

#include "comet_record.h"
#include "destination_path.h"
#include "text_format.h"

namespace velorin {

namespace {

// The size of the regular file at `path`, following a symbolic link as the
// reader of the records would; nothing for anything else.
std::optional<std::uint64_t> RegularFileSize(const std::string& path) {
#ifdef _WIN32
  WIN32_FILE_ATTRIBUTE_DATA data{};
  std::wstring wide;
  // Reads the folder entry only: a velorin.bin that another program holds
  // open is examined all the same. A failure (no such file, no access, a
  // path that is no UTF-8) leaves nothing to announce.
  if (!Utf16FromUtf8(path, wide) || !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
    return std::nullopt;
  }
  // A link's entry gives the link's own size, not its target's; the
  // records could not be counted from it.
  constexpr DWORD kNotRegular =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;
  if ((data.dwFileAttributes & kNotRegular) != 0) return std::nullopt;
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
#else
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
#endif
}

}  // namespace

std::optional<std::uint64_t> RecordsToBeReplaced(const std::string& destinationFolder) {
  const std::optional<std::uint64_t> size = RegularFileSize(DestinationFilePath(destinationFolder));
  if (!size) return std::nullopt;
  return *size / kCometRecordSize;
}

std::string NotSkymapQuestion(const std::string& sourcePath, SourceLayout layout,
                              std::optional<std::uint64_t> replacedRecords) {
  std::string question = NotSkymapMessage(sourcePath, layout);
  if (replacedRecords) {
    question += "\n\nLe dossier de destination contient déjà un fichier velorin.bin (" +
                Counted(*replacedRecords, "enregistrement", "enregistrements") + ") ; Oui le remplacera.";
  }
  return question + "\n\nConstruire quand même velorin.bin à partir de ce fichier ?";
}

}  // namespace velorin
