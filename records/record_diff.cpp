#include "record_diff.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "calendar_display.h"
#include "number_text.h"
#include "text_format.h"

namespace velorin {

namespace {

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

std::string Shortest(double value) { return std::string(ShortestNumberText(value).View()); }

void AppendChange(std::string& changes, const char* label, const std::string& before, const std::string& after) {
  if (!changes.empty()) changes += " ; ";
  changes += label;
  changes += ' ';
  changes += before;
  changes += " -> ";
  changes += after;
}

std::string PerihelionText(double julianDay) {
  return JulianDayDateText(julianDay, DateStyle::Readable).value_or("JJ " + Shortest(julianDay));
}

void AppendPerihelionChange(std::string& changes, const char* label, double before, double after) {
  std::string beforeText = PerihelionText(before);
  std::string afterText = PerihelionText(after);
  // Dates are shown to the tenth of a second; a smaller change shows in the
  // Julian Days.
  if (beforeText == afterText) {
    beforeText += " (JJ " + Shortest(before) + ")";
    afterText += " (JJ " + Shortest(after) + ")";
  }
  AppendChange(changes, label, beforeText, afterText);
}

void AppendNameInQuotes(std::string& text, const unsigned char* record, NameForm form) {
  text += "« ";
  AppendName(text, RecordNameText(record), form);
  text += " »";
}

std::string Numbered(std::uint64_t index) { return "(n° " + std::to_string(index) + ")"; }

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
    problem = OutOfMemoryMessage(path);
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
    std::uint32_t& slot = SlotFor(m_previous[i].data() + kNameFieldOffset);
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
         !SameName(m_previous[m_groupBearer[m_slots[at]]].data() + kNameFieldOffset, name)) {
    at = (at + 1) & mask;
  }
  return m_slots[at];
}

std::uint32_t RecordComparison::GroupOf(const unsigned char* record) noexcept {
  if (m_slots.empty()) return kNone;
  // The usual update keeps the order: the previous record at the same place
  // bears the same name.
  if (m_added < m_previous.size() &&
      SameName(m_previous[static_cast<std::size_t>(m_added)].data() + kNameFieldOffset, record + kNameFieldOffset)) {
    return m_groupOf[static_cast<std::size_t>(m_added)];
  }
  return SlotFor(record + kNameFieldOffset);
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

std::string DescribeChanges(const CometRecordBytes& before, const CometRecordBytes& after) {
  std::string changes;
  const char* reservedNamed = nullptr;  // the label of the reserved bytes, once named
  for (const RecordField& field : kRecordFields) {
    if (field.diffLabel == nullptr) continue;
    if (std::memcmp(before.data() + field.offset, after.data() + field.offset, field.size) == 0) continue;
    switch (field.content) {
      case FieldContent::JulianDay:
        AppendPerihelionChange(changes, field.diffLabel, RecordNumber(before.data(), field),
                               RecordNumber(after.data(), field));
        break;
      case FieldContent::Number:
        AppendChange(changes, field.diffLabel, Shortest(RecordNumber(before.data(), field)),
                     Shortest(RecordNumber(after.data(), field)));
        break;
      case FieldContent::ReservedBytes:
      case FieldContent::ReservedNumber:
        // Bytes that mean nothing: that they changed is all there is to say.
        if (reservedNamed != nullptr && std::strcmp(reservedNamed, field.diffLabel) == 0) break;
        reservedNamed = field.diffLabel;
        if (!changes.empty()) changes += " ; ";
        changes += field.diffLabel;
        break;
      case FieldContent::Name:
        break;
    }
  }
  return changes;
}

std::string ComparisonSummary(const ComparisonCounts& counts) {
  return "Par rapport au fichier précédent : " +
         Counted(counts.added, "nouvelle comète", "nouvelles comètes") + ", " +
         Counted(counts.removed, "supprimée", "supprimées") + ", " +
         Counted(counts.changed, "modifiée", "modifiées") + ", " +
         Counted(counts.unchanged, "inchangée", "inchangées") + ".";
}

bool DiffView::Record(std::uint64_t index, const CometRecordBytes& record, TextOutput& output) {
  const RecordComparison::Pairing pairing = m_comparison.Add(record.data());
  if (pairing.kind == RecordComparison::Kind::Unchanged) return true;
  m_line.clear();
  if (pairing.kind == RecordComparison::Kind::Added) {
    m_line += "nouvelle : ";
    AppendNameInQuotes(m_line, record.data(), m_form);
    m_line += " " + Numbered(index);
  } else {
    CometRecordBytes previous;
    std::memcpy(previous.data(), pairing.previous, previous.size());
    m_line += "modifiée : ";
    AppendNameInQuotes(m_line, record.data(), m_form);
    m_line += " (n° " + std::to_string(pairing.previousIndex) + " -> " + std::to_string(index) +
              ") : " + DescribeChanges(previous, record);
  }
  return WriteLine(output);
}

bool DiffView::End(TextOutput& output) {
  bool written = true;
  m_comparison.ForEachRemoved([&](std::uint64_t index, const unsigned char* removed) {
    if (!written) return;
    m_line = "supprimée : ";
    AppendNameInQuotes(m_line, removed, m_form);
    m_line += " " + Numbered(index);
    written = WriteLine(output);
  });
  return written;
}

bool DiffView::WriteLine(TextOutput& output) {
  m_different = true;
  m_line += '\n';
  return output.Write(m_line);
}

}  // namespace velorin
