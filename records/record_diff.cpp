#include "record_diff.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "calendar_display.h"
#include "number_text.h"

namespace velorin {

namespace {

constexpr std::size_t kNameOffset = 9;

std::uint64_t NameHash(const unsigned char* name) noexcept {
  std::uint64_t hash = 0x243F6A8885A308D3u;
  for (std::size_t i = 0; i < kCometNameFieldSize; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, name + i, 8);
    hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
    hash ^= hash >> 29;
  }
  return hash;
}

bool SameName(const unsigned char* a, const unsigned char* b) noexcept {
  return std::memcmp(a, b, kCometNameFieldSize) == 0;
}

std::uint64_t DoubleBits(double value) noexcept {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::string DateText(double julianDay) {
  DisplayDateTime date;
  if (!DisplayDateFromJulianDay(julianDay, date)) return "JJ " + std::string(ShortestNumberText(julianDay).View());
  char text[48];
  FormatDisplayDate(date, text, sizeof text);
  return text;
}

void AppendChange(std::string& changes, const char* field, const std::string& before,
                  const std::string& after) {
  if (!changes.empty()) changes += " ; ";
  changes += field;
  changes += ' ';
  changes += before;
  changes += " -> ";
  changes += after;
}

void AppendNumberChange(std::string& changes, const char* field, double before, double after) {
  if (DoubleBits(before) == DoubleBits(after)) return;
  AppendChange(changes, field, std::string(ShortestNumberText(before).View()),
               std::string(ShortestNumberText(after).View()));
}

void AppendPerihelionChange(std::string& changes, double before, double after) {
  if (DoubleBits(before) == DoubleBits(after)) return;
  std::string beforeText = DateText(before);
  std::string afterText = DateText(after);
  // Dates are shown to the tenth of a second; a smaller change shows in the
  // Julian Days.
  if (beforeText == afterText) {
    beforeText += " (JJ " + std::string(ShortestNumberText(before).View()) + ")";
    afterText += " (JJ " + std::string(ShortestNumberText(after).View()) + ")";
  }
  AppendChange(changes, "périhélie", beforeText, afterText);
}

std::string NameInQuotes(const unsigned char* record, NameForm form) {
  std::string text = "« ";
  AppendName(text, RecordName(record), form);
  text += " »";
  return text;
}

bool WriteLine(OutputWriter write, std::string line) noexcept {
  line += '\n';
  return write(line);
}

}  // namespace

RecordFileStatus RecordComparison::LoadPrevious(const std::string& path, std::string& problem) noexcept {
  Clear();
  RecordFileReader reader(path);
  try {
    bool tooMany = false;
    if (reader.Status() == RecordFileStatus::Readable && ReadPrevious(reader, tooMany)) {
      BuildIndex();
      return RecordFileStatus::Readable;
    }
    if (tooMany) {
      Clear();
      problem = "Le fichier " + path + " a trop d'enregistrements pour être comparé";
      return RecordFileStatus::ReadFailed;
    }
  } catch (const std::bad_alloc&) {
    Clear();
    problem = "Mémoire insuffisante pour lire les enregistrements du fichier " + path;
    return RecordFileStatus::ReadFailed;
  }
  Clear();
  problem = reader.ProblemMessage(path);
  return reader.Status();
}

void RecordComparison::Clear() noexcept {
  for (std::vector<std::uint32_t>* index : {&m_next, &m_groupOf, &m_groupHead, &m_groupBearer, &m_slots}) {
    index->clear();
    index->shrink_to_fit();
  }
  m_previous.clear();
  m_previous.shrink_to_fit();
  m_added = 0;
  m_counts = ComparisonCounts();
}

bool RecordComparison::ReadPrevious(RecordFileReader& reader, bool& tooMany) {
  const std::optional<std::uint64_t> count = reader.RecordCount();
  tooMany = count && *count > kMaxRecords;
  if (tooMany) return false;
  // A file's records go into memory of their number at once; a pipe's in
  // steps, as they come.
  if (count) m_previous.reserve(static_cast<std::size_t>(*count));
  // Many records per read: one read per record would cost more than the
  // comparison itself.
  constexpr std::size_t kRecordsPerRead = 8192;
  while (true) {
    const std::size_t done = m_previous.size();
    std::size_t wanted = kRecordsPerRead;
    if (count) wanted = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, *count - done));
    if (wanted == 0) break;
    m_previous.resize(done + wanted);
    const std::size_t got = reader.ReadRecords(m_previous.data() + done, wanted);
    m_previous.resize(done + got);
    if (m_previous.size() > kMaxRecords) {
      tooMany = true;
      return false;
    }
    if (got < wanted) break;
  }
  return reader.Status() == RecordFileStatus::Readable;
}

void RecordComparison::BuildIndex() {
  const std::size_t count = m_previous.size();
  std::size_t capacity = 16;
  while (capacity < 2 * count) capacity *= 2;
  m_slots.assign(capacity, kNone);
  m_next.assign(count, kNone);
  m_groupOf.assign(count, kNone);
  // At most one group per record: reserved at once, the lists never move.
  std::vector<std::uint32_t> groupTail;
  groupTail.reserve(count);
  m_groupHead.reserve(count);
  m_groupBearer.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto record = static_cast<std::uint32_t>(i);
    std::uint32_t& slot = SlotFor(m_previous[i].data() + kNameOffset);
    if (slot == kNone) {
      slot = static_cast<std::uint32_t>(m_groupHead.size());
      m_groupHead.push_back(record);
      m_groupBearer.push_back(record);
      groupTail.push_back(record);
    } else {
      m_next[groupTail[slot]] = record;
      groupTail[slot] = record;
    }
    m_groupOf[i] = slot;
  }
}

std::uint32_t& RecordComparison::SlotFor(const unsigned char* name) noexcept {
  const std::size_t mask = m_slots.size() - 1;
  std::size_t at = static_cast<std::size_t>(NameHash(name)) & mask;
  // The table is never more than half full, so a free slot ends the search.
  while (m_slots[at] != kNone &&
         !SameName(m_previous[m_groupBearer[m_slots[at]]].data() + kNameOffset, name)) {
    at = (at + 1) & mask;
  }
  return m_slots[at];
}

std::uint32_t RecordComparison::GroupOf(const unsigned char* record) noexcept {
  if (m_slots.empty()) return kNone;
  // The usual update keeps the order: the previous record at the same place
  // bears the same name.
  if (m_added < m_previous.size() &&
      SameName(m_previous[static_cast<std::size_t>(m_added)].data() + kNameOffset, record + kNameOffset)) {
    return m_groupOf[static_cast<std::size_t>(m_added)];
  }
  return SlotFor(record + kNameOffset);
}

RecordComparison::Pairing RecordComparison::Add(const unsigned char* record) noexcept {
  Pairing pairing{Kind::Added, 0, nullptr};
  const std::uint32_t group = GroupOf(record);
  ++m_added;
  if (group != kNone && m_groupHead[group] != kNone) {
    const std::uint32_t taken = m_groupHead[group];
    m_groupHead[group] = m_next[taken];
    m_next[taken] = kPaired;
    pairing.previousIndex = taken;
    pairing.previous = m_previous[taken].data();
    pairing.kind = std::memcmp(pairing.previous, record, kCometRecordSize) == 0 ? Kind::Unchanged : Kind::Changed;
  }
  switch (pairing.kind) {
    case Kind::Added:
      ++m_counts.added;
      break;
    case Kind::Changed:
      ++m_counts.changed;
      break;
    case Kind::Unchanged:
      ++m_counts.unchanged;
      break;
  }
  return pairing;
}

ComparisonCounts RecordComparison::Counts() const noexcept {
  ComparisonCounts counts = m_counts;
  counts.removed = m_previous.size() - counts.changed - counts.unchanged;
  return counts;
}

std::string DescribeChanges(const CometRecord& before, const CometRecord& after) {
  std::string changes;
  AppendPerihelionChange(changes, before.perihelionJd, after.perihelionJd);
  AppendNumberChange(changes, "q ou a", before.qOrSemiMajorAxis, after.qOrSemiMajorAxis);
  AppendNumberChange(changes, "e", before.eccentricity, after.eccentricity);
  AppendNumberChange(changes, "col88", before.col88Value, after.col88Value);
  AppendNumberChange(changes, "col97", before.col97Value, after.col97Value);
  AppendNumberChange(changes, "col106", before.col106Value, after.col106Value);
  AppendNumberChange(changes, "col115", before.col115Value, after.col115Value);
  AppendNumberChange(changes, "col121", before.col121Value, after.col121Value);
  AppendNumberChange(changes, "époque", before.epochJd, after.epochJd);
  if (std::memcmp(before.reservedHead, after.reservedHead, sizeof before.reservedHead) != 0 ||
      DoubleBits(before.reservedDouble) != DoubleBits(after.reservedDouble)) {
    if (!changes.empty()) changes += " ; ";
    changes += "octets réservés";
  }
  return changes;
}

std::string RecordName(const unsigned char* record) {
  return std::string(NameFieldText(reinterpret_cast<const char*>(record + kNameOffset)));
}

std::string ComparisonSummary(const ComparisonCounts& counts) {
  return "Par rapport au fichier précédent : " +
         Counted(counts.added, "nouvelle comète", "nouvelles comètes") + ", " +
         Counted(counts.removed, "supprimée", "supprimées") + ", " +
         Counted(counts.changed, "modifiée", "modifiées") + ", " +
         Counted(counts.unchanged, "inchangée", "inchangées") + ".";
}

namespace {

std::string Numbered(std::uint64_t index) { return "(n° " + std::to_string(index) + ")"; }

// The line of a new record that is not unchanged.
std::string DifferenceLine(const RecordComparison::Pairing& pairing, const CometRecordBytes& record,
                           std::uint64_t index, NameForm form) {
  if (pairing.kind == RecordComparison::Kind::Added) {
    return "nouvelle : " + NameInQuotes(record.data(), form) + " " + Numbered(index);
  }
  CometRecordBytes previous;
  std::memcpy(previous.data(), pairing.previous, previous.size());
  return "modifiée : " + NameInQuotes(record.data(), form) + " (n° " + std::to_string(pairing.previousIndex) +
         " -> " + std::to_string(index) + ") : " +
         DescribeChanges(DecodeCometRecord(previous), DecodeCometRecord(record));
}

}  // namespace

DiffOutcome DiffRecordFiles(const std::string& previousPath, const std::string& newPath,
                            NameForm form, OutputWriter write, std::string& problem) noexcept {
  try {
    RecordComparison comparison;
    if (comparison.LoadPrevious(previousPath, problem) != RecordFileStatus::Readable) {
      return DiffOutcome::Trouble;
    }
    RecordFileReader reader(newPath);
    bool written = true;
    bool different = false;
    CometRecordBytes record;
    for (std::uint64_t index = 0; written && reader.Next(record); ++index) {
      const RecordComparison::Pairing pairing = comparison.Add(record.data());
      if (pairing.kind == RecordComparison::Kind::Unchanged) continue;
      different = true;
      written = WriteLine(write, DifferenceLine(pairing, record, index, form));
    }
    if (reader.Status() != RecordFileStatus::Readable) {
      problem = reader.ProblemMessage(newPath);
      return DiffOutcome::Trouble;
    }
    comparison.ForEachRemoved([&](std::uint64_t index, const unsigned char* removed) {
      different = true;
      if (written) written = WriteLine(write, "supprimée : " + NameInQuotes(removed, form) + " " + Numbered(index));
    });
    if (!written) {
      problem = kStandardOutputWriteError;
      return DiffOutcome::Trouble;
    }
    return different ? DiffOutcome::Differences : DiffOutcome::NoDifference;
  } catch (const std::bad_alloc&) {
    problem = "Mémoire insuffisante pour comparer " + previousPath + " et " + newPath;
    return DiffOutcome::Trouble;
  }
}

}  // namespace velorin
