#include "record_file.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "stream_size.h"

namespace velorin {

RecordFileReader::RecordFileReader(const std::string& path) noexcept {
  errno = 0;
  m_file = OpenForBinaryRead(path);
  if (!m_file) {
    m_status = errno == ENOENT ? RecordFileStatus::Absent : RecordFileStatus::OpenFailed;
    return;
  }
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

bool RecordFileReader::Next(CometRecordBytes& bytes) noexcept {
  if (m_status != RecordFileStatus::Readable || m_read == RecordCount()) return false;
  if (std::fread(bytes.data(), 1, bytes.size(), m_file.get()) != bytes.size()) {
    m_status = RecordFileStatus::ReadFailed;
    return false;
  }
  ++m_read;
  return true;
}

std::string RecordFileReader::ProblemMessage(const std::string& path) const {
  switch (m_status) {
    case RecordFileStatus::Readable:
      return std::string();
    case RecordFileStatus::Absent:
    case RecordFileStatus::OpenFailed:
      return "Erreur de l'ouverture du fichier " + path;
    case RecordFileStatus::ReadFailed:
      return "Erreur de lecture du fichier " + path;
    case RecordFileStatus::NotARecordFile: {
      char sizes[96];
      std::snprintf(sizes, sizeof sizes, "%" PRIu64 " octets) n'est pas un multiple de %u octets.",
                    m_size, static_cast<unsigned>(kCometRecordSize));
      return "Le fichier " + path + " n'est pas un fichier velorin.bin : sa taille (" + sizes;
    }
  }
  return std::string();
}

}  // namespace velorin
