#include "element_file.h"

#include <cstdio>
#include <memory>
#include <new>

#include "comet_record.h"
#include "replace_file.h"

namespace velorin {

namespace {

// Large enough that writing hundreds of megabytes takes few system calls.
constexpr std::size_t kWriteBufferSize = 256 * 1024;

constexpr const char* kPreviousFileUnchanged = "\nLe fichier velorin.bin précédent est inchangé.";

// The records' file while it is being written: removed again unless it has
// been put in place of velorin.bin.
class TemporaryRecordFile {
 public:
  TemporaryRecordFile() = default;
  TemporaryRecordFile(const TemporaryRecordFile&) = delete;
  TemporaryRecordFile& operator=(const TemporaryRecordFile&) = delete;
  ~TemporaryRecordFile() {
    m_file.reset();  // Windows cannot remove a file that is still open
    if (!m_path.empty()) std::remove(m_path.c_str());
  }

  bool Create(const std::string& targetPath) noexcept {
    m_file = CreateFileBeside(targetPath, m_path);
    if (!m_file) return false;
    // Without a buffer of its own the stream still works, only with more
    // system calls, so a failed allocation is no failure.
    m_buffer.reset(new (std::nothrow) char[kWriteBufferSize]);
    if (m_buffer) std::setvbuf(m_file.get(), m_buffer.get(), _IOFBF, kWriteBufferSize);
    return true;
  }

  bool Write(const CometRecordBytes& bytes) noexcept {
    return std::fwrite(bytes.data(), 1, bytes.size(), m_file.get()) == bytes.size();
  }

  // Closes the file, then renames it to `targetPath`; true when both worked.
  bool CloseAndReplace(const std::string& targetPath) noexcept {
    if (!CloseFile(m_file)) return false;
    if (!ReplaceFileWith(targetPath, m_path)) return false;
    m_path.clear();  // it is velorin.bin now
    return true;
  }

 private:
  std::string m_path;
  std::unique_ptr<char[]> m_buffer;  // outlives the stream that uses it
  FileHandle m_file;
};

}  // namespace

std::string DestinationFilePath(std::string_view destinationFolder) {
  std::string path(destinationFolder);
  if (path.empty() || path.back() != kPathSeparator) path += kPathSeparator;
  path += kRecordFileName;
  return path;
}

ConversionResult ConvertElementFile(const std::string& sourcePath,
                                    const std::string& destinationFolder) noexcept {
  FileHandle source = OpenForBinaryRead(sourcePath);
  if (!source) return ConversionResult::SourceOpenFailed;

  const std::string destinationPath = DestinationFilePath(destinationFolder);
  TemporaryRecordFile output;
  if (!output.Create(destinationPath)) return ConversionResult::DestinationCreateFailed;

  LineReader reader(source.get());
  std::string_view line;
  while (reader.ReadLine(line)) {
    if (!output.Write(EncodeCometRecord(BuildCometRecord(line)))) {
      return ConversionResult::DestinationWriteFailed;
    }
  }
  // Records of a source read only in part must not replace a complete file.
  if (reader.ReadFailed()) return ConversionResult::SourceReadFailed;
  if (!output.CloseAndReplace(destinationPath)) return ConversionResult::DestinationWriteFailed;
  return ConversionResult::Completed;
}

std::string ConversionMessage(ConversionResult result, const std::string& sourcePath,
                              const std::string& destinationFolder) {
  switch (result) {
    case ConversionResult::Completed:
      return std::string();
    case ConversionResult::SourceOpenFailed:
      return "Erreur de l'ouverture du fichier " + sourcePath;
    case ConversionResult::SourceReadFailed:
      return "Erreur de lecture du fichier " + sourcePath + kPreviousFileUnchanged;
    case ConversionResult::DestinationCreateFailed:
      return "Impossible de créer le fichier " + DestinationFilePath(destinationFolder) +
             kPreviousFileUnchanged;
    case ConversionResult::DestinationWriteFailed:
      return "Erreur d'écriture du fichier " + DestinationFilePath(destinationFolder) +
             kPreviousFileUnchanged;
  }
  return std::string();
}

}  // namespace velorin
