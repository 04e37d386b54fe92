#include "element_file.h"

#include <cstdio>
#include <memory>
#include <new>

#include "comet_record.h"
#include "replace_file.h"

namespace velorin {

namespace {

// Records are built straight into a block and handed to the stream this
// many at a time: one fwrite per record cost the stream's locking and
// bookkeeping every 129 bytes. About 516 KiB, so that writing hundreds of
// megabytes takes few system calls (measured a little faster than 256 KiB,
// no faster with more).
constexpr std::size_t kRecordsPerBlock = 4096;
constexpr std::size_t kBlockSize = kRecordsPerBlock * kCometRecordSize;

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
    // The block is the stream's buffer: the stream itself buffers nothing,
    // so every block goes to the file in one write without another copy.
    // Without a block the records go one by one through the stream's own
    // buffer, which only takes more calls, so a failed allocation is no
    // failure.
    m_block.reset(new (std::nothrow) unsigned char[kBlockSize]);
    if (m_block && std::setvbuf(m_file.get(), nullptr, _IONBF, 0) != 0) m_block.reset();
    return true;
  }

  // Writes the record of `line`; returns its bytes, valid until the next
  // call, or null when the write failed.
  const unsigned char* WriteRecordOf(std::string_view line) noexcept {
    if (!m_block) {
      m_builder.BuildBytes(line, m_single.data());
      return WriteToStream(m_single.data(), m_single.size()) ? m_single.data() : nullptr;
    }
    if (m_blockUsed == kBlockSize && !WriteBlock()) return nullptr;
    unsigned char* const record = m_block.get() + m_blockUsed;
    m_builder.BuildBytes(line, record);
    m_blockUsed += kCometRecordSize;
    return record;
  }

  // Writes what is left of the block, closes the file, then renames it to
  // `targetPath`; true when all of it worked.
  bool CloseAndReplace(const std::string& targetPath) noexcept {
    if (!WriteBlock()) return false;
    if (!CloseFile(m_file)) return false;
    if (!ReplaceFileWith(targetPath, m_path)) return false;
    m_path.clear();  // it is velorin.bin now
    return true;
  }

 private:
  bool WriteToStream(const unsigned char* bytes, std::size_t size) noexcept {
    return std::fwrite(bytes, 1, size, m_file.get()) == size;
  }

  bool WriteBlock() noexcept {
    const std::size_t used = m_blockUsed;
    m_blockUsed = 0;
    return used == 0 || WriteToStream(m_block.get(), used);
  }

  std::string m_path;
  CometRecordBuilder m_builder;
  std::unique_ptr<unsigned char[]> m_block;
  std::size_t m_blockUsed = 0;
  CometRecordBytes m_single;  // the record when there is no block
  FileHandle m_file;
};

// Writes the record of every line that `reader` returns, handing each to
// `onRecord`; false when a write failed.
template <class OnRecord>
bool WriteEveryRecord(LineReader& reader, TemporaryRecordFile& output, OnRecord&& onRecord) noexcept {
  std::string_view line;
  while (reader.ReadLine(line)) {
    const unsigned char* record = output.WriteRecordOf(line);
    if (record == nullptr) return false;
    onRecord(line, record);
  }
  return true;
}

}  // namespace

std::string DestinationFilePath(std::string_view destinationFolder) {
  std::string path(destinationFolder);
  if (path.empty() || path.back() != kPathSeparator) path += kPathSeparator;
  path += kRecordFileName;
  return path;
}

ConversionResult ConvertElementFile(const std::string& sourcePath,
                                    const std::string& destinationFolder,
                                    ConversionObserver* observer) noexcept {
  FileHandle source = OpenForBinaryRead(sourcePath);
  if (!source) return ConversionResult::SourceOpenFailed;

  const std::string destinationPath = DestinationFilePath(destinationFolder);
  TemporaryRecordFile output;
  if (!output.Create(destinationPath)) return ConversionResult::DestinationCreateFailed;

  LineReader reader(source.get());
  // Without an observer the loop has no call to make for it.
  const bool written =
      observer == nullptr
          ? WriteEveryRecord(reader, output, [](std::string_view, const unsigned char*) {})
          : WriteEveryRecord(reader, output, [observer](std::string_view line, const unsigned char* record) {
              observer->OnRecord(line, record);
            });
  if (!written) return ConversionResult::DestinationWriteFailed;
  // Records of a source read only in part must not replace a complete file.
  if (reader.ReadFailed()) return ConversionResult::SourceReadFailed;
  if (observer != nullptr && !observer->AcceptRecords()) return ConversionResult::Declined;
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
    case ConversionResult::Declined:
      return "Conversion de " + sourcePath + " abandonnée." + kPreviousFileUnchanged;
  }
  return std::string();
}

}  // namespace velorin
