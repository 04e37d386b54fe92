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
// taken: with the index's 10 bytes at most, a replacement stays within 16
// MiB plus 16 bytes per previous record, the program (about 3 MiB) and its
// buffers included. The larger the batch, the fewer passes over the
// previous file.
constexpr std::size_t kBatchBaseBytes = std::size_t{8} << 20;
constexpr std::size_t kBatchBytesPerPrevious = 6;

// A pipe's records are read this many at a time.
constexpr std::size_t kRecordsPerPipeRead = 8192;

// The problem when not even the file's name could be kept: nothing longer
// is sure to fit.
constexpr const char* kShortOfMemory = "Mémoire insuffisante";

std::uint64_t OwnNameHash(const unsigned char* name) noexcept {
  std::uint64_t hash = 0x243F6A8885A308D3u;
  for (std::size_t i = 0; i < kCometNameFieldSize; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, name + i, 8);
    hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
    hash ^= hash >> 29;
  }
  // The high bits are the best mixed.
  return hash >> (64 - NameIndex::kHashBits);
}

bool SameName(const unsigned char* a, const unsigned char* b) noexcept {
  return std::memcmp(a + kNameFieldOffset, b + kNameFieldOffset, kCometNameFieldSize) == 0;
}

RecordComparison::Kind KindOfPair(const unsigned char* previous, const unsigned char* record) noexcept {
  return std::memcmp(previous, record, kCometRecordSize) == 0 ? RecordComparison::Kind::Unchanged
                                                                : RecordComparison::Kind::Changed;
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

// The new records held out of step, each with what is known of it.
struct RecordComparison::Batch {
  enum class State : unsigned char {
    Added,      // no previous record of its name is left
    Tentative,  // took the next entry of its hash's group; not yet confirmed
    Slow,       // to be paired entry by entry (a collided group)
    Changed,
    Unchanged,
  };
  static constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;
  static constexpr std::size_t kBytesPerSlot =
      sizeof(CometRecordBytes) + 3 * sizeof(std::uint32_t) + sizeof(State);

  bool Allocate(std::size_t slots, std::size_t blocks) noexcept {
    // Not touched before they are used: a short update takes little memory.
    capacity = slots;
    records.reset(new (std::nothrow) CometRecordBytes[slots]);
    entries.reset(new (std::nothrow) std::uint32_t[slots]);
    places.reset(new (std::nothrow) std::uint32_t[slots]);
    order.reset(new (std::nothrow) std::uint32_t[slots]);
    states.reset(new (std::nothrow) State[slots]);
    blockStarts.reset(new (std::nothrow) std::uint32_t[blocks + 1]);
    blockLowest.reset(new (std::nothrow) std::uint32_t[blocks]);
    blockHighest.reset(new (std::nothrow) std::uint32_t[blocks]);
    blockCount = blocks;
    return records && entries && places && order && states && blockStarts && blockLowest && blockHighest;
  }

  std::size_t capacity = 0;
  std::size_t used = 0;
  std::uint64_t firstIndex = 0;  // the new record number of slot 0
  std::unique_ptr<CometRecordBytes[]> records;
  std::unique_ptr<std::uint32_t[]> entries;  // the entry taken, or kNoEntry
  std::unique_ptr<std::uint32_t[]> places;   // its previous record's number
  std::unique_ptr<std::uint32_t[]> order;    // the tentative slots, by block of their partner
  std::unique_ptr<State[]> states;
  // By block of the previous file: where its slots begin in `order`, and
  // the lowest and highest previous record they take.
  std::unique_ptr<std::uint32_t[]> blockStarts;
  std::unique_ptr<std::uint32_t[]> blockLowest;
  std::unique_ptr<std::uint32_t[]> blockHighest;
  std::size_t blockCount = 0;
};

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
  return (m_settings.nameHash != nullptr ? m_settings.nameHash(name) : OwnNameHash(name)) & NameIndex::kHashMask;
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
  if (kind == Kind::Changed && previous == nullptr) {
    previous = PreviousRecord(previousIndex);
    if (previous == nullptr) return false;
  }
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
// Out of step: the previous records not taken, by the hash of their names.

bool RecordComparison::LeaveStep() {
  m_inStep = false;
  const std::uint64_t first = m_added;
  const std::uint64_t remaining = m_previousCount - first;
  if (!BuildIndex(first)) return false;
  std::size_t slots = m_settings.batchRecords;
  if (slots == 0) {
    slots = (kBatchBaseBytes + kBatchBytesPerPrevious * static_cast<std::size_t>(remaining)) / Batch::kBytesPerSlot;
  }
  const std::size_t blocks =
      static_cast<std::size_t>((m_previousCount + m_settings.blockRecords - 1) / m_settings.blockRecords);
  m_batch.reset(new (std::nothrow) Batch);
  if (!m_batch || !m_batch->Allocate(slots, blocks)) return Fail(OutOfMemoryMessage(m_path));
  m_batch->firstIndex = first;
  return true;
}

bool RecordComparison::BuildIndex(std::uint64_t first) {
  if (!m_index.Allocate(m_previousCount - first)) return Fail(OutOfMemoryMessage(m_path));
  const std::unique_ptr<std::uint64_t[]> hashes(new (std::nothrow) std::uint64_t[m_settings.blockRecords]);
  if (!hashes) return Fail(OutOfMemoryMessage(m_path));
  // Two passes over the records, a block at a time: one counts the hashes
  // of each bucket, the other places the records (rather than hold each
  // record's hash in between).
  for (const bool placing : {false, true}) {
    for (std::uint64_t at = first; at < m_previousCount;) {
      const std::size_t count =
          static_cast<std::size_t>(std::min<std::uint64_t>(m_settings.blockRecords, m_previousCount - at));
      const CometRecordBytes* const records = PreviousRecords(at, count);
      if (records == nullptr) return false;
      for (std::size_t i = 0; i < count; ++i) hashes[i] = HashOfName(records[i].data());
      if (placing) {
        m_index.Place(hashes.get(), at, count);
      } else {
        m_index.Count(hashes.get(), count);
      }
      at += count;
    }
    if (!placing) m_index.Arrange();
  }
  m_index.Sort();
  return true;
}

bool RecordComparison::AddOutOfStep(const unsigned char* record, Listener* listener) {
  Batch& batch = *m_batch;
  std::memcpy(batch.records[batch.used].data(), record, kCometRecordSize);
  ++batch.used;
  ++m_added;
  return batch.used < batch.capacity || PairBatch(listener);
}

bool RecordComparison::PairBatch(Listener* listener) {
  Batch& batch = *m_batch;
  TakeTentatively();
  std::vector<std::size_t> collided;
  if (!ConfirmByBlocks(collided)) return false;
  if (!collided.empty()) GiveBackCollided(collided);
  for (std::size_t slot = 0; slot < batch.used; ++slot) {
    if (batch.states[slot] == Batch::State::Slow && !PairSlowly(slot)) return false;
  }
  const bool reported = ReportBatch(listener);
  batch.firstIndex += batch.used;
  batch.used = 0;
  return reported;
}

void RecordComparison::TakeTentatively() {
  Batch& batch = *m_batch;
  // Each lookup waits for memory twice (the directory, then the entries):
  // the hashes of the slots ahead are computed and their lines asked for
  // early, so that the waits overlap.
  constexpr std::size_t kAhead = 16;
  std::uint64_t hashes[kAhead];
  for (std::size_t step = 0; step < batch.used + kAhead; ++step) {
    // Slot step - kAhead is taken before its place in the ring goes to slot
    // step.
    if (step >= kAhead) TakeTentatively(step - kAhead, hashes[step % kAhead]);
    if (step < batch.used) {
      hashes[step % kAhead] = HashOfName(batch.records[step].data());
      m_index.PrefetchDirectory(hashes[step % kAhead]);
    }
    const std::size_t half = step - kAhead / 2;
    if (step >= kAhead / 2 && half < batch.used) m_index.PrefetchEntries(hashes[half % kAhead]);
  }
}

void RecordComparison::TakeTentatively(std::size_t slot, std::uint64_t hash) {
  Batch& batch = *m_batch;
  batch.entries[slot] = Batch::kNoEntry;
  const std::size_t group = m_index.FindGroup(hash);
  if (group == NameIndex::kNone) {
    // No previous record of this hash, so none of this name: surely new.
    batch.states[slot] = Batch::State::Added;
    return;
  }
  if (m_index.IsCollided(group)) {
    batch.states[slot] = Batch::State::Slow;
    return;
  }
  std::size_t entry = 0;
  std::uint64_t place = 0;
  if (m_index.TakeNext(group, entry, place)) {
    batch.states[slot] = Batch::State::Tentative;
    batch.entries[slot] = static_cast<std::uint32_t>(entry);
    batch.places[slot] = static_cast<std::uint32_t>(place);
  } else {
    batch.states[slot] = Batch::State::Added;
  }
}

bool RecordComparison::ConfirmByBlocks(std::vector<std::size_t>& collided) {
  Batch& batch = *m_batch;
  const std::size_t blockRecords = m_settings.blockRecords;
  // The tentative slots sorted by the block of their previous record
  // (counting sort), so that the previous file is read once, in its order.
  std::uint32_t* const starts = batch.blockStarts.get();
  std::fill(starts, starts + batch.blockCount + 1, 0u);
  std::fill(batch.blockLowest.get(), batch.blockLowest.get() + batch.blockCount, 0xFFFFFFFFu);
  std::fill(batch.blockHighest.get(), batch.blockHighest.get() + batch.blockCount, 0u);
  for (std::size_t slot = 0; slot < batch.used; ++slot) {
    if (batch.states[slot] != Batch::State::Tentative) continue;
    const std::uint32_t place = batch.places[slot];
    const std::size_t block = place / blockRecords;
    ++starts[block + 1];
    batch.blockLowest[block] = std::min(batch.blockLowest[block], place);
    batch.blockHighest[block] = std::max(batch.blockHighest[block], place);
  }
  for (std::size_t b = 0; b < batch.blockCount; ++b) starts[b + 1] += starts[b];
  for (std::size_t slot = 0; slot < batch.used; ++slot) {
    if (batch.states[slot] == Batch::State::Tentative) {
      batch.order[starts[batch.places[slot] / blockRecords]++] = static_cast<std::uint32_t>(slot);
    }
  }
  // starts[b] is now the end of block b's slots.
  constexpr std::size_t kAhead = 8;  // slots whose records are asked for early
  std::size_t begin = 0;
  for (std::size_t b = 0; b < batch.blockCount; ++b) {
    const std::size_t end = starts[b];
    if (begin == end) continue;
    const std::uint32_t lowest = batch.blockLowest[b];
    const CometRecordBytes* const records = PreviousRecords(lowest, batch.blockHighest[b] - lowest + 1);
    if (records == nullptr) return false;
    for (std::size_t i = begin; i < end; ++i) {
      if (i + kAhead < end) {
        const std::uint32_t ahead = batch.order[i + kAhead];
        __builtin_prefetch(batch.records[ahead].data());
        __builtin_prefetch(batch.records[ahead].data() + kCometRecordSize - 1);
        __builtin_prefetch(&batch.places[ahead]);
      }
      const std::uint32_t slot = batch.order[i];
      const unsigned char* const previous = records[batch.places[slot] - lowest].data();
      const unsigned char* const record = batch.records[slot].data();
      if (std::memcmp(previous, record, kCometRecordSize) == 0) {
        batch.states[slot] = Batch::State::Unchanged;
      } else if (SameName(previous, record)) {
        batch.states[slot] = Batch::State::Changed;
      } else {
        // Two names of one hash: this group's pairs of the batch are redone.
        collided.push_back(m_index.FindGroup(HashOfName(record)));
        batch.states[slot] = Batch::State::Slow;
      }
    }
    begin = end;
  }
  std::sort(collided.begin(), collided.end());
  collided.erase(std::unique(collided.begin(), collided.end()), collided.end());
  return true;
}

void RecordComparison::GiveBackCollided(const std::vector<std::size_t>& collided) {
  Batch& batch = *m_batch;
  // Every slot of such a group is paired again, in order: one that took a
  // record of another name may have left the right one's partner to a
  // later slot, or kept it from one that found none.
  for (std::size_t slot = 0; slot < batch.used; ++slot) {
    const std::size_t group = m_index.FindGroup(HashOfName(batch.records[slot].data()));
    if (group == NameIndex::kNone || !std::binary_search(collided.begin(), collided.end(), group)) continue;
    if (batch.entries[slot] != Batch::kNoEntry) {
      m_index.GiveBack(batch.entries[slot], batch.places[slot]);
      batch.entries[slot] = Batch::kNoEntry;
    }
    batch.states[slot] = Batch::State::Slow;
  }
  for (const std::size_t group : collided) m_index.MarkCollided(group);
}

bool RecordComparison::PairSlowly(std::size_t slot) {
  Batch& batch = *m_batch;
  const unsigned char* const record = batch.records[slot].data();
  batch.states[slot] = Batch::State::Added;
  const std::size_t group = m_index.FindGroup(HashOfName(record));
  if (group == NameIndex::kNone) return true;
  const std::size_t end = m_index.GroupEnd(group);
  for (std::size_t entry = group; entry < end; ++entry) {
    if (m_index.IsTaken(entry)) continue;
    const std::uint64_t place = m_index.PlaceOf(entry);
    const unsigned char* const previous = PreviousRecord(place);
    if (previous == nullptr) return false;
    if (!SameName(previous, record)) continue;
    m_index.Take(entry);
    batch.entries[slot] = static_cast<std::uint32_t>(entry);
    batch.places[slot] = static_cast<std::uint32_t>(place);
    batch.states[slot] =
        KindOfPair(previous, record) == Kind::Unchanged ? Batch::State::Unchanged : Batch::State::Changed;
    return true;
  }
  return true;
}

bool RecordComparison::ReportBatch(Listener* listener) {
  Batch& batch = *m_batch;
  for (std::size_t slot = 0; slot < batch.used; ++slot) {
    const unsigned char* const record = batch.records[slot].data();
    const std::uint64_t index = batch.firstIndex + slot;
    bool reported = true;
    switch (batch.states[slot]) {
      case Batch::State::Unchanged:
        reported = Report(Kind::Unchanged, index, record, batch.places[slot], record, listener);
        break;
      case Batch::State::Changed:
        reported = Report(Kind::Changed, index, record, batch.places[slot], nullptr, listener);
        break;
      default:
        reported = Report(Kind::Added, index, record, 0, nullptr, listener);
        break;
    }
    if (!reported) return false;
  }
  return true;
}

bool RecordComparison::ReportRemovedOutOfStep(Listener* listener) {
  const std::size_t count = m_index.SortPlacesNotTaken();
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t place = m_index.PlaceNotTaken(i);
    const unsigned char* const record = PreviousRecord(place);
    if (record == nullptr) return false;
    if (!listener->Removed(place, record)) return false;
  }
  return true;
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
