/*
 * Opens a file of fixed-size records, measures it once, then hands the records out in order,
 * singly or in blocks. The constructor settles a status that both read methods check first; a
 * short read turns it into a failure that stops later reads. They share one count of records read,
 * so calls can be mixed.
 */
#include "record_file.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "stream_size.h"

namespace velorin {

RecordFileReader::RecordFileReader(const std::string& path) noexcept {
  // Cleared so that an ENOENT left by an earlier call is not taken for this one's.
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
    // An empty file ends here too: 0 is a multiple of the record size, so it has no records.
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

std::size_t RecordFileReader::ReadRecords(CometRecordBytes* out, std::size_t count) noexcept {
  static_assert(sizeof(CometRecordBytes) == kCometRecordSize, "records lie back to back in an array");
  if (m_status != RecordFileStatus::Readable) return 0;
  const std::uint64_t left = RecordCount() - m_read;
  // left is narrowed only when below count, so the cast loses nothing: 10 records, 8 read and
  // count 5 give 2.
  const std::size_t wanted = left < count ? static_cast<std::size_t>(left) : count;
  const std::size_t got = wanted == 0 ? 0 : std::fread(out, kCometRecordSize, wanted, m_file.get());
  if (got != wanted) m_status = RecordFileStatus::ReadFailed;
  // Whole records that arrived before a failure still count and are returned.
  m_read += got;
  return got;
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
