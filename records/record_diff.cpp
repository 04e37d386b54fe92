#include "record_diff.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "calendar_display.h"
#include "destination_path.h"
#include "number_text.h"
#include "text_format.h"

namespace velorin {

namespace {

// A batch takes this much memory and a little per previous record not yet
// taken (15.75 bytes): with the bit per previous record that tells whether
// it is taken, a replacement stays within 16 MiB plus 16 bytes per previous
// record, the program (about 5 MiB) and its buffers included. The larger
// the batch, the fewer passes over the previous file.
constexpr std::size_t kBatchBaseBytes = std::size_t{10} << 20;
constexpr std::size_t kBatchQuarterBytesPerPrevious = 63;

// A pipe's records are read this many at a time.
constexpr std::size_t kRecordsPerPipeRead = 8192;

// The problem when not even the file's name could be kept: nothing longer
// is sure to fit.
constexpr const char* kShortOfMemory = "Mémoire insuffisante";

std::uint64_t OwnNameHash(const unsigned char* name) noexcept {
  // Each word of the field by a multiplier of its own, all at once rather
  // than one after the other, then a final mix (MurmurHash3's) so that the
  // low bits too depend on every byte: the comparison hashes each previous
  // record again on every pass over the file.
  constexpr std::uint64_t kMultipliers[kCometNameFieldSize / 8] = {
      0x9E3779B97F4A7C15u, 0xC2B2AE3D27D4EB4Fu, 0x165667B19E3779F9u, 0xD6E8FEB86659FD93u, 0xFF51AFD7ED558CCDu};
  std::uint64_t hash = 0x243F6A8885A308D3u;
  for (std::size_t i = 0; i < kCometNameFieldSize / 8; ++i) {
    std::uint64_t word = 0;
    std::memcpy(&word, name + 8 * i, 8);
    const std::uint64_t product = word * kMultipliers[i];
    hash += product ^ (product >> 31);
  }
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDu;
  hash ^= hash >> 33;
  hash *= 0xC4CEB9FE1A85EC53u;
  hash ^= hash >> 33;
  return hash;
}

bool SameName(const unsigned char* a, const unsigned char* b) noexcept {
  return std::memcmp(a + kNameFieldOffset, b + kNameFieldOffset, kCometNameFieldSize) == 0;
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

std::string TooManyRecordsMessage(const std::string& path, std::uint64_t count) {
  return "Le fichier " + path + " a trop d'enregistrements pour être comparé (" + std::to_string(count) +
         ", plus de " + std::to_string(RecordComparison::kMaxPreviousRecords) + ")";
}

}  // namespace

RecordComparison::RecordComparison(ComparisonSettings settings) noexcept : m_settings(settings) {
  if (m_settings.blockRecords == 0) m_settings.blockRecords = 1;
}

RecordComparison::~RecordComparison() = default;

RecordFileStatus RecordComparison::OpenPrevious(const std::string& destinationFolder,
                                                std::string& problem) noexcept {
  try {
    m_path = DestinationFilePath(destinationFolder);
    m_file.emplace(InDestinationFolder{}, destinationFolder);
  } catch (const std::bad_alloc&) {
    problem = kShortOfMemory;
    return RecordFileStatus::ReadFailed;
  }
  return AfterOpening(problem);
}

RecordFileStatus RecordComparison::OpenPreviousFile(const std::string& path, std::string& problem) noexcept {
  try {
    m_path = path;
  } catch (const std::bad_alloc&) {
    problem = kShortOfMemory;
    return RecordFileStatus::ReadFailed;
  }
  m_file.emplace(path);
  if (m_file->Status() == RecordFileStatus::Readable && !m_file->RecordCount()) {
    // A pipe cannot be read again: its records are held, and known to be
    // whole records before anything is shown.
    if (!HoldPipe(*m_file, problem)) {
      const RecordFileStatus status = m_file->Status();
      m_file.reset();
      m_held = std::vector<CometRecordBytes>();
      return status == RecordFileStatus::Readable ? RecordFileStatus::ReadFailed : status;
    }
    m_file.reset();
  }
  return AfterOpening(problem);
}

bool RecordComparison::HoldPipe(RecordFileReader& reader, std::string& problem) noexcept {
  try {
    while (true) {
      const std::size_t done = m_held.size();
      m_held.resize(done + kRecordsPerPipeRead);
      const std::size_t got = reader.ReadRecords(m_held.data() + done, kRecordsPerPipeRead);
      m_held.resize(done + got);
      if (m_held.size() > kMaxPreviousRecords) {
        problem = TooManyRecordsMessage(m_path, m_held.size());
        return false;
      }
      if (got == 0) break;
    }
    if (reader.Status() != RecordFileStatus::Readable) {
      problem = reader.ProblemMessage(m_path);
      return false;
    }
    m_holds = true;
    return true;
  } catch (const std::bad_alloc&) {
    problem = OutOfMemoryMessage(m_path);
    return false;
  }
}

RecordFileStatus RecordComparison::AfterOpening(std::string& problem) noexcept {
  try {
    if (!m_holds) {
      const RecordFileStatus status = m_file->Status();
      if (status != RecordFileStatus::Readable) {
        problem = m_file->ProblemMessage(m_path);
        m_file.reset();
        return status;
      }
      m_previousCount = *m_file->RecordCount();
      if (m_previousCount > kMaxPreviousRecords) {
        problem = TooManyRecordsMessage(m_path, m_previousCount);
        m_file.reset();
        return RecordFileStatus::ReadFailed;
      }
      // Not touched beyond what is read: a small file takes little memory.
      m_block.reset(new (std::nothrow) CometRecordBytes[m_settings.blockRecords]);
      if (!m_block) {
        problem = OutOfMemoryMessage(m_path);
        m_file.reset();
        return RecordFileStatus::ReadFailed;
      }
    } else {
      m_previousCount = m_held.size();
    }
  } catch (const std::bad_alloc&) {
    problem = kShortOfMemory;
    return RecordFileStatus::ReadFailed;
  }
  m_open = true;
  return RecordFileStatus::Readable;
}

const CometRecordBytes* RecordComparison::PreviousRecords(std::uint64_t first, std::size_t count) noexcept {
  if (m_holds) return m_held.data() + first;
  if (first >= m_blockFirst && first + count <= m_blockFirst + m_blockCount) {
    return m_blockData + (first - m_blockFirst);
  }
  if (!m_file->ReadRecordsAt(first, m_block.get(), count)) {
    Fail(m_file->ProblemMessage(m_path));
    return nullptr;
  }
  m_blockData = m_block.get();
  m_blockFirst = first;
  m_blockCount = count;
  return m_blockData;
}

const unsigned char* RecordComparison::PreviousRecord(std::uint64_t index) noexcept {
  const bool atHand = index >= m_blockFirst && index < m_blockFirst + m_blockCount;
  // One not at hand comes with a block of those after it.
  const std::size_t count =
      atHand ? 1 : static_cast<std::size_t>(std::min<std::uint64_t>(m_settings.blockRecords, m_previousCount - index));
  const CometRecordBytes* const records = PreviousRecords(index, count);
  return records == nullptr ? nullptr : records->data();
}

bool RecordComparison::Fail(const std::string& problem) noexcept {
  m_failed = true;
  try {
    m_problem = problem;
  } catch (const std::bad_alloc&) {
    m_problem.clear();
  }
  m_file.reset();
  m_batch.reset();
  m_held = std::vector<CometRecordBytes>();
  return false;
}

std::uint64_t RecordComparison::HashOfName(const unsigned char* record) const noexcept {
  const unsigned char* const name = record + kNameFieldOffset;
  return m_settings.nameHash != nullptr ? m_settings.nameHash(name) : OwnNameHash(name);
}

void RecordComparison::HashNames(const CometRecordBytes* records, const std::uint64_t* which, std::size_t count,
                                 std::uint64_t* hashes) const noexcept {
  const auto name = [&](std::size_t i) { return records[static_cast<std::size_t>(which[i])].data() + kNameFieldOffset; };
  // The comparison's own hash in a loop of its own, where it is inlined.
  if (m_settings.nameHash == nullptr) {
    for (std::size_t i = 0; i < count; ++i) hashes[i] = OwnNameHash(name(i));
  } else {
    for (std::size_t i = 0; i < count; ++i) hashes[i] = m_settings.nameHash(name(i));
  }
}

template <typename Step>
bool RecordComparison::Guarded(Step&& step) noexcept {
  if (!m_open || m_failed || m_finished) return false;
  try {
    return step();
  } catch (const std::bad_alloc&) {
    return Fail(OutOfMemoryMessage(m_path));
  }
}

bool RecordComparison::Add(const unsigned char* record, Listener* listener) noexcept {
  return Guarded([&] { return m_inStep ? AddInStep(record, listener) : AddOutOfStep(record, listener); });
}

bool RecordComparison::Flush(Listener* listener) noexcept {
  return Guarded([&] { return m_inStep || PairBatch(listener); });
}

bool RecordComparison::Finish(Listener* listener) noexcept {
  return Guarded([&] {
    if (!m_inStep && !PairBatch(listener)) return false;
    // Every pair took a previous record of its own.
    m_counts.removed = m_previousCount - m_counts.changed - m_counts.unchanged;
    bool reported = true;
    if (listener != nullptr) reported = m_inStep ? ReportRemovedInStep(listener) : ReportRemovedOutOfStep(listener);
    if (m_failed) return false;
    m_finished = true;
    m_file.reset();
    m_batch.reset();
    return reported;
  });
}

bool RecordComparison::Report(Kind kind, std::uint64_t index, const unsigned char* record,
                              std::uint64_t previousIndex, const unsigned char* previous, Listener* listener) {
  switch (kind) {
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
  if (listener == nullptr) return true;
  const Pairing pairing{kind, index, record, previousIndex, kind == Kind::Added ? nullptr : previous};
  return listener->Paired(pairing);
}

// ---------------------------------------------------------------------------
// In step: new record k with previous record k.

bool RecordComparison::AddInStep(const unsigned char* record, Listener* listener) {
  const std::uint64_t index = m_added;
  if (index >= m_previousCount) {
    ++m_added;
    return Report(Kind::Added, index, record, 0, nullptr, listener);
  }
  const unsigned char* const previous = PreviousRecord(index);
  if (previous == nullptr) return false;
  // The usual record is the same as before: one comparison tells it.
  const bool same = std::memcmp(previous, record, kCometRecordSize) == 0;
  if (!same && !SameName(previous, record)) {
    if (!LeaveStep()) return false;
    return AddOutOfStep(record, listener);
  }
  ++m_added;
  return Report(same ? Kind::Unchanged : Kind::Changed, index, record, index, previous, listener);
}

bool RecordComparison::ReportRemovedInStep(Listener* listener) {
  for (std::uint64_t first = m_added; first < m_previousCount;) {
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(m_settings.blockRecords, m_previousCount - first));
    const CometRecordBytes* const records = PreviousRecords(first, count);
    if (records == nullptr) return false;
    for (std::size_t i = 0; i < count; ++i) {
      if (!listener->Removed(first + i, records[i].data())) return false;
    }
    first += count;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Out of step: the new records a batch at a time, each batch paired in one
// pass over the previous records not yet taken.

bool RecordComparison::LeaveStep() {
  m_inStep = false;
  m_outOfStepFirst = m_added;
  const std::uint64_t remaining = m_previousCount - m_outOfStepFirst;
  m_taken.reset(new (std::nothrow) std::uint64_t[static_cast<std::size_t>((remaining + 63) / 64)]());
  m_blockHashes.reset(new (std::nothrow) std::uint64_t[m_settings.blockRecords]);
  m_blockCandidates.reset(new (std::nothrow) std::uint64_t[m_settings.blockRecords]);
  const std::size_t bytes =
      kBatchBaseBytes + static_cast<std::size_t>(kBatchQuarterBytesPerPrevious * remaining / 4);
  m_batch.emplace();
  if (!m_taken || !m_blockHashes || !m_blockCandidates || !m_batch->Allocate(bytes, m_settings.batchRecords)) {
    return Fail(OutOfMemoryMessage(m_path));
  }
  m_batchFirst = m_outOfStepFirst;
  return true;
}

std::size_t RecordComparison::BitOf(std::uint64_t place) const noexcept {
  // Below kMaxPreviousRecords.
  return static_cast<std::size_t>(place - m_outOfStepFirst);
}

bool RecordComparison::IsTaken(std::uint64_t place) const noexcept {
  const std::size_t bit = BitOf(place);
  return (m_taken[bit / 64] >> (bit % 64) & 1u) != 0;
}

void RecordComparison::MarkTaken(std::uint64_t place) noexcept {
  const std::size_t bit = BitOf(place);
  m_taken[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

std::uint64_t RecordComparison::NotTakenBits(std::size_t word, std::size_t begin, std::size_t end) const noexcept {
  // The bits of the word outside bits begin to end - 1 count as taken.
  std::uint64_t bits = ~m_taken[word];
  if (word == begin / 64) bits &= ~std::uint64_t{0} << (begin % 64);
  if (word == (end - 1) / 64 && end % 64 != 0) bits &= ~(~std::uint64_t{0} << (end % 64));
  return bits;
}

bool RecordComparison::RangeNotTaken(std::uint64_t first, std::uint64_t last, std::uint64_t& lowest,
                                     std::uint64_t& highest) const noexcept {
  const std::size_t begin = BitOf(first);
  const std::size_t end = BitOf(last);
  std::size_t word = begin / 64;
  for (; word <= (end - 1) / 64 && NotTakenBits(word, begin, end) == 0; ++word) {
  }
  if (word > (end - 1) / 64) return false;
  lowest = m_outOfStepFirst + word * 64 +
           static_cast<std::uint64_t>(__builtin_ctzll(NotTakenBits(word, begin, end)));
  for (word = (end - 1) / 64; NotTakenBits(word, begin, end) == 0; --word) {
  }
  highest = m_outOfStepFirst + word * 64 + 63 -
            static_cast<std::uint64_t>(__builtin_clzll(NotTakenBits(word, begin, end)));
  return true;
}

std::size_t RecordComparison::ListNotTaken(std::uint64_t first, std::size_t count,
                                           std::uint64_t* list) const noexcept {
  if (count == 0) return 0;
  const std::size_t begin = BitOf(first);
  const std::size_t end = begin + count;
  std::size_t listed = 0;
  for (std::size_t word = begin / 64; word <= (end - 1) / 64; ++word) {
    for (std::uint64_t bits = NotTakenBits(word, begin, end); bits != 0; bits &= bits - 1) {
      list[listed++] = word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits)) - begin;
    }
  }
  return listed;
}

bool RecordComparison::AddOutOfStep(const unsigned char* record, Listener* listener) {
  m_batch->Add(record, HashOfName(record));
  ++m_added;
  return !m_batch->Full() || PairBatch(listener);
}

bool RecordComparison::PairBatch(Listener* listener) {
  RecordBatch& batch = *m_batch;
  if (batch.Count() == 0) return true;
  batch.Arrange();
  if (!PairInOnePass()) return false;
  bool reported = true;
  if (listener != nullptr) {
    reported = ReportBatch(listener);
  } else {
    // Only counted: the records need not be looked at again.
    m_counts.added += batch.Waiting();
    m_counts.changed += batch.Changed();
    m_counts.unchanged += batch.Unchanged();
  }
  m_batchFirst += batch.Count();
  batch.Clear();
  return reported;
}

template <typename Done, typename Visit>
bool RecordComparison::ForEachBlockNotTaken(Done&& done, Visit&& visit) {
  const std::size_t blockRecords = m_settings.blockRecords;
  for (std::uint64_t first = m_outOfStepFirst; first < m_previousCount && !done();) {
    const std::uint64_t last = std::min<std::uint64_t>(first + blockRecords, m_previousCount);
    std::uint64_t lowest = 0;
    std::uint64_t highest = 0;
    if (RangeNotTaken(first, last, lowest, highest)) {
      const CometRecordBytes* const records =
          PreviousRecords(lowest, static_cast<std::size_t>(highest - lowest + 1));
      if (records == nullptr || !visit(lowest, highest + 1, records)) return false;
    }
    first = last;
  }
  return true;
}

bool RecordComparison::PairInOnePass() {
  // The pass ends early once every record of the batch is paired.
  return ForEachBlockNotTaken([&] { return m_batch->Waiting() == 0; },
                              [&](std::uint64_t first, std::uint64_t last, const CometRecordBytes* records) {
                                PairBlock(first, last, records);
                                return true;
                              });
}

void RecordComparison::PairBlock(std::uint64_t first, std::uint64_t last, const CometRecordBytes* records) {
  RecordBatch& batch = *m_batch;
  const std::size_t count = static_cast<std::size_t>(last - first);
  std::uint64_t* const hashes = m_blockHashes.get();
  std::uint64_t* const candidates = m_blockCandidates.get();  // record in the block, then its entry
  // Most previous records have no name of the batch, which its filter
  // tells. The table's entries for the others, then the batch's records
  // that they may pair with, are all over the memory: each stage asks for
  // all that it needs, and the next one looks at it once it has come.
  const std::size_t notTaken = ListNotTaken(first, count, candidates);
  HashNames(records, candidates, notTaken, hashes);
  // Without a branch, as which records go on is too random to be guessed;
  // the filter's words are asked for some records ahead.
  constexpr std::size_t kAhead = 32;
  for (std::size_t c = 0; c < notTaken && c < kAhead; ++c) __builtin_prefetch(batch.FilterAddress(hashes[c]));
  std::size_t maybe = 0;
  for (std::size_t c = 0; c < notTaken; ++c) {
    if (c + kAhead < notTaken) __builtin_prefetch(batch.FilterAddress(hashes[c + kAhead]));
    const std::uint64_t hash = hashes[c];
    // Over one already looked at (maybe <= c).
    hashes[maybe] = hash;
    candidates[maybe] = candidates[c];
    maybe += static_cast<std::size_t>(batch.MayHold(hash));
  }
  for (std::size_t c = 0; c < maybe; ++c) __builtin_prefetch(batch.HomeAddress(hashes[c]));
  std::size_t found = 0;
  for (std::size_t c = 0; c < maybe; ++c) {
    const std::size_t entry = batch.FirstOfKey(hashes[c]);
    if (entry == RecordBatch::kNoEntry) continue;
    batch.PrefetchRecordOf(entry);
    hashes[found] = hashes[c];
    candidates[found++] = candidates[c] << 32 | entry;
  }
  for (std::size_t c = 0; c < found; ++c) {
    const std::size_t i = static_cast<std::size_t>(candidates[c] >> 32);
    const unsigned char* const previous = records[i].data();
    std::size_t entry = static_cast<std::uint32_t>(candidates[c]);
    const unsigned char* const name = previous + kNameFieldOffset;
    // Another name of the same key: the search goes on past it.
    if (!batch.EntryHasName(entry, name) && (entry = batch.Find(name, hashes[c])) == RecordBatch::kNoEntry) {
      continue;
    }
    const std::uint64_t place = first + i;
    if (batch.Pair(entry, static_cast<std::uint32_t>(place), previous)) MarkTaken(place);
  }
}

bool RecordComparison::ReportBatch(Listener* listener) {
  std::uint64_t index = m_batchFirst;
  return m_batch->ForEach([&](const CometRecordBytes& record, std::uint32_t partner) {
    const std::uint64_t number = index++;
    if (partner == RecordBatch::kNone) return Report(Kind::Added, number, record.data(), 0, nullptr, listener);
    if ((partner & RecordBatch::kChanged) == 0) {
      return Report(Kind::Unchanged, number, record.data(), partner, record.data(), listener);
    }
    // The previous bytes are shown: read again, alone (the partners of a
    // batch are all over the file).
    const std::uint64_t place = partner & ~RecordBatch::kChanged;
    const CometRecordBytes* const previous = PreviousRecords(place, 1);
    return previous != nullptr && Report(Kind::Changed, number, record.data(), place, previous->data(), listener);
  });
}

bool RecordComparison::ReportRemovedOutOfStep(Listener* listener) {
  return ForEachBlockNotTaken([] { return false; },
                              [&](std::uint64_t first, std::uint64_t last, const CometRecordBytes* records) {
                                for (std::uint64_t place = first; place < last; ++place) {
                                  if (!IsTaken(place) && !listener->Removed(place, records[place - first].data())) {
                                    return false;
                                  }
                                }
                                return true;
                              });
}

// ---------------------------------------------------------------------------
// The texts.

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

bool DiffView::Record(std::uint64_t, const CometRecordBytes& record, TextOutput& output) {
  m_output = &output;
  return m_comparison.Add(record.data(), this);
}

bool DiffView::End(TextOutput& output) {
  m_output = &output;
  return m_comparison.Finish(this);
}

bool DiffView::Cut(TextOutput& output) {
  m_output = &output;
  return m_comparison.Flush(this);
}

bool DiffView::Paired(const RecordComparison::Pairing& pairing) {
  if (pairing.kind == RecordComparison::Kind::Unchanged) return true;
  m_line.clear();
  if (pairing.kind == RecordComparison::Kind::Added) {
    m_line += "nouvelle : ";
    AppendNameInQuotes(m_line, pairing.record, m_form);
    m_line += " " + Numbered(pairing.index);
  } else {
    CometRecordBytes previous;
    CometRecordBytes record;
    std::memcpy(previous.data(), pairing.previous, previous.size());
    std::memcpy(record.data(), pairing.record, record.size());
    m_line += "modifiée : ";
    AppendNameInQuotes(m_line, pairing.record, m_form);
    m_line += " (n° " + std::to_string(pairing.previousIndex) + " -> " + std::to_string(pairing.index) +
              ") : " + DescribeChanges(previous, record);
  }
  return WriteLine();
}

bool DiffView::Removed(std::uint64_t index, const unsigned char* record) {
  m_line = "supprimée : ";
  AppendNameInQuotes(m_line, record, m_form);
  m_line += " " + Numbered(index);
  return WriteLine();
}

bool DiffView::WriteLine() {
  m_different = true;
  m_line += '\n';
  return m_output->Write(m_line);
}

}  // namespace velorin
