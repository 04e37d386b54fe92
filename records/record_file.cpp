#include "record_file.h"

#include <cerrno>
#include <cstdio>

#include "messages.h"
#include "stream_size.h"

namespace velorin {

namespace {

std::string NotARecordFile(const std::string& path, const char* because) {
  return "Le fichier " + path + " n'est pas un fichier velorin.bin : " + because;
}

std::string NotARecordFileMessage(const std::string& path, std::uint64_t size) {
  return NotARecordFile(path, "sa taille (") + std::to_string(size) + " octets) n'est pas un multiple de " +
         std::to_string(kCometRecordSize) + " octets.";
}

}  // namespace

RecordFileReader::RecordFileReader(const std::string& path) noexcept {
  errno = 0;
  m_file = OpenForBinaryRead(path);
  if (!m_file) {
    m_status = errno == ENOENT ? RecordFileStatus::Absent : RecordFileStatus::OpenFailed;
    return;
  }
  switch (ClassifyStream(m_file.get())) {
    case StreamKind::Device:
      // A terminal waits for typing and /dev/zero never ends: neither is a
      // record file, and only a kill would end the reading.
      m_status = RecordFileStatus::Device;
      return;
    case StreamKind::Pipe:
      m_status = RecordFileStatus::Readable;
      return;
    case StreamKind::Seekable:
      break;
  }
  m_measured = true;
  if (!MeasureStreamSize(m_file.get(), m_size)) {
    m_status = RecordFileStatus::ReadFailed;
  } else if (m_size % kCometRecordSize != 0) {
    // A table or a comparison of a file that is not a record file would
    // look plausible and mean nothing.
    m_status = RecordFileStatus::NotARecordFile;
  } else {
    m_status = RecordFileStatus::Readable;
  }
}

std::optional<std::uint64_t> RecordFileReader::RecordCount() const noexcept {
  if (!m_measured) return std::nullopt;
  return m_size / kCometRecordSize;
}

bool RecordFileReader::Next(CometRecordBytes& bytes) noexcept { return ReadRecords(&bytes, 1) == 1; }

std::size_t RecordFileReader::ReadRecords(CometRecordBytes* out, std::size_t count) noexcept {
  static_assert(sizeof(CometRecordBytes) == kCometRecordSize, "records lie back to back in an array");
  if (m_status != RecordFileStatus::Readable) return 0;
  std::size_t wanted = count;
  if (m_measured) {
    const std::uint64_t left = m_size / kCometRecordSize - m_read;
    if (left < wanted) wanted = static_cast<std::size_t>(left);
  }
  if (wanted == 0) return 0;
  const std::size_t bytes = wanted * kCometRecordSize;
  const std::size_t got = std::fread(out, 1, bytes, m_file.get());
  m_read += got / kCometRecordSize;
  AfterRead(bytes, got);
  return got / kCometRecordSize;
}

void RecordFileReader::AfterRead(std::size_t wanted, std::size_t got) noexcept {
  std::FILE* const file = m_file.get();
  if (got == wanted) {
    // The file may have changed under us: once its last record is read, it
    // must end there.
    if (m_measured && m_read == m_size / kCometRecordSize &&
        (std::fgetc(file) != EOF || std::ferror(file))) {
      m_status = RecordFileStatus::ReadFailed;
    }
    return;
  }
  // Short of the measured records, the file has become shorter.
  if (std::ferror(file) || m_measured) {
    m_status = RecordFileStatus::ReadFailed;
    return;
  }
  // The end of a pipe. Its complete records have been read; a part of one
  // after them shows that it was no record file all the same.
  if (got % kCometRecordSize != 0) {
    m_size = m_read * kCometRecordSize + got % kCometRecordSize;
    m_status = RecordFileStatus::NotARecordFile;
  }
}

std::string RecordFileReader::ProblemMessage(const std::string& path) const {
  switch (m_status) {
    case RecordFileStatus::Readable:
      return std::string();
    case RecordFileStatus::Absent:
    case RecordFileStatus::OpenFailed:
      return OpenFailedMessage(path);
    case RecordFileStatus::ReadFailed:
      return ReadFailedMessage(path);
    case RecordFileStatus::NotARecordFile:
      return NotARecordFileMessage(path, m_size);
    case RecordFileStatus::Device:
      return NotARecordFile(path, "c'est un périphérique, dont la lecture pourrait ne jamais finir.");
  }
  return std::string();
}

std::string OutOfMemoryMessage(const std::string& path) {
  return "Mémoire insuffisante pour lire les enregistrements du fichier " + path;
}

}  // namespace velorin
