/*
 * Indexes records by hash in one flat array of 64-bit entries: the hash on top, then a taken flag,
 * then the record's place. A directory says where each bucket starts. Building needs the order
 * Allocate, Count over all hashes, Arrange, Place over the same hashes, Sort. FindGroup then leads
 * to the first entry of a hash, from which TakeNext hands out places in file order.
 * SortPlacesNotTaken comes last, as it overwrites the entries with the places left over.
 */
#include "name_index.h"

#include <algorithm>
#include <new>

namespace velorin {

namespace {

// Buckets this small are searched and sorted entry by entry.
constexpr std::size_t kSmallBucket = 8;

// The directory's line of a hash some records ahead is asked for early, so
// that the waits for memory overlap.
constexpr std::size_t kAhead = 16;

void InsertionSort(std::uint64_t* first, std::uint64_t* last) noexcept {
  for (std::uint64_t* i = first + 1; i < last; ++i) {
    const std::uint64_t value = *i;
    std::uint64_t* j = i;
    for (; j > first && *(j - 1) > value; --j) *j = *(j - 1);
    *j = value;
  }
}

}  // namespace

bool NameIndex::Allocate(std::uint64_t count) noexcept {
  if (count > kMaxRecords) return false;
  m_count = static_cast<std::size_t>(count);
  // About two entries a bucket: one or two cache lines to search.
  m_directoryBits = 0;
  while ((std::uint64_t{2} << m_directoryBits) <= count / 2 && m_directoryBits < kHashBits) ++m_directoryBits;
  // 1024 records give 512 buckets, 1000 give 256.
  const std::size_t buckets = std::size_t{1} << m_directoryBits;
  m_entries.reset(new (std::nothrow) std::uint64_t[m_count == 0 ? 1 : m_count]);
  // Zeroed because Count only increments; the extra slot lets the last bucket read its end from b
  // + 1 like the others.
  m_directory.reset(new (std::nothrow) std::uint32_t[buckets + 1]());
  m_collided.clear();
  return m_entries != nullptr && m_directory != nullptr;
}

void NameIndex::Count(const std::uint64_t* hashes, std::size_t count) noexcept {
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) __builtin_prefetch(&m_directory[Bucket(hashes[i + kAhead] & kHashMask)], 1);
    ++m_directory[Bucket(hashes[i] & kHashMask)];
  }
}

// Counts 2, 0, 3 become the ends 2, 2, 5, which Place brings down to the starts 0, 2, 2.
void NameIndex::Arrange() noexcept {
  // Each bucket's end; placing counts each back down to its start.
  const std::size_t buckets = std::size_t{1} << m_directoryBits;
  std::uint32_t end = 0;
  for (std::size_t b = 0; b < buckets; ++b) {
    end += m_directory[b];
    m_directory[b] = end;
  }
  // No hash falls in this slot, so Place leaves it at the total.
  m_directory[buckets] = end;
}

void NameIndex::Place(const std::uint64_t* hashes, std::uint64_t firstPlace, std::size_t count) noexcept {
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) __builtin_prefetch(&m_directory[Bucket(hashes[i + kAhead] & kHashMask)], 1);
    // The entry's line once its bucket's line has come.
    if (i + kAhead / 2 < count) {
      const std::uint32_t next = m_directory[Bucket(hashes[i + kAhead / 2] & kHashMask)];
      if (next > 0) __builtin_prefetch(&m_entries[next - 1], 1);
    }
    const std::uint64_t hash = hashes[i] & kHashMask;
    // Fills the bucket from its back, so entries stand in no useful order until Sort.
    const std::uint32_t at = --m_directory[Bucket(hash)];
    m_entries[at] = (hash << (kValueBits + 1)) | (firstPlace + i);
  }
}

// Must run before anything is taken: with the flags clear, comparing whole entries orders by hash,
// then by place.
void NameIndex::Sort() noexcept {
  // Hash, then place: the whole array is in hash order, each group in file
  // order.
  const std::size_t buckets = std::size_t{1} << m_directoryBits;
  for (std::size_t b = 0; b < buckets; ++b) {
    std::uint64_t* const first = m_entries.get() + m_directory[b];
    std::uint64_t* const last = m_entries.get() + m_directory[b + 1];
    if (static_cast<std::size_t>(last - first) <= kSmallBucket) {
      InsertionSort(first, last);
    } else {
      std::sort(first, last);
    }
  }
}

// 1024 records: 8192 bytes of entries and 513 directory slots of 4 bytes, 10244 in all. The
// collided list is not counted.
std::size_t NameIndex::MemoryBytes() const noexcept {
  return m_count * sizeof(std::uint64_t) + ((std::size_t{1} << m_directoryBits) + 1) * sizeof(std::uint32_t);
}

std::size_t NameIndex::FindGroup(std::uint64_t hash) const noexcept {
  hash &= kHashMask;
  const std::size_t bucket = Bucket(hash);
  const std::size_t first = m_directory[bucket];
  const std::size_t last = m_directory[bucket + 1];
  std::size_t at = first;
  if (last - first <= kSmallBucket) {
    while (at < last && HashOf(m_entries[at]) < hash) ++at;
  } else {
    // A bucket of many records of one name (or of many hashes that begin
    // alike): halved, not walked.
    at = static_cast<std::size_t>(
        std::lower_bound(m_entries.get() + first, m_entries.get() + last, hash,
                         [](std::uint64_t entry, std::uint64_t wanted) { return HashOf(entry) < wanted; }) -
        m_entries.get());
  }
  return at < last && HashOf(m_entries[at]) == hash ? at : kNone;
}

void NameIndex::PrefetchDirectory(std::uint64_t hash) const noexcept {
  __builtin_prefetch(&m_directory[Bucket(hash & kHashMask)]);
}

void NameIndex::PrefetchEntries(std::uint64_t hash) const noexcept {
  const std::size_t first = m_directory[Bucket(hash & kHashMask)];
  // Empty buckets at the end start at m_count, where there is no entry.
  if (first < m_count) __builtin_prefetch(&m_entries[first], 1);
}

// The group's first entry doubles as its counter: once taken, its value is the number handed out,
// not its place. With places 3 and 7 at entries 10 and 11, the first call gives 3 and leaves count
// 1, the second gives 7 and count 2, and the third finds another hash at entry 12 and returns
// false.
bool NameIndex::TakeNext(std::size_t group, std::size_t& entry, std::uint64_t& place) noexcept {
  const std::uint64_t first = m_entries[group];
  const std::uint64_t kept = first & ~(kTaken | kValueMask);
  if ((first & kTaken) == 0) {
    place = first & kValueMask;
    m_entries[group] = kept | kTaken | 1;
    entry = group;
    return true;
  }
  const std::uint64_t taken = first & kValueMask;
  const std::size_t next = group + static_cast<std::size_t>(taken);
  if (next >= m_count || HashOf(m_entries[next]) != HashOf(first)) return false;
  place = m_entries[next] & kValueMask;
  m_entries[next] |= kTaken;
  m_entries[group] = kept | kTaken | (taken + 1);
  entry = next;
  return true;
}

// The place has to be passed in, since in a group's first entry the count has replaced it. Giving
// back a later entry leaves that count alone, so TakeNext moves on past it, but SortPlacesNotTaken
// will list it.
void NameIndex::GiveBack(std::size_t entry, std::uint64_t place) noexcept {
  m_entries[entry] = (m_entries[entry] & ~(kTaken | kValueMask)) | place;
}

bool NameIndex::IsCollided(std::size_t group) const noexcept {
  return !m_collided.empty() && std::binary_search(m_collided.begin(), m_collided.end(), group);
}

// Keeps the list sorted and free of duplicates, which the binary search in IsCollided relies on.
void NameIndex::MarkCollided(std::size_t group) {
  const auto at = std::lower_bound(m_collided.begin(), m_collided.end(), group);
  if (at == m_collided.end() || *at != group) m_collided.insert(at, group);
}

// Walks entry by entry, so `group` must be a valid index and the cost grows with the group.
std::size_t NameIndex::GroupEnd(std::size_t group) const noexcept {
  const std::uint64_t hash = HashOf(m_entries[group]);
  std::size_t end = group + 1;
  while (end < m_count && HashOf(m_entries[end]) == hash) ++end;
  return end;
}

bool NameIndex::IsTaken(std::size_t entry) const noexcept { return (m_entries[entry] & kTaken) != 0; }

// For a first entry that TakeNext has taken, this is the count instead.
std::uint64_t NameIndex::PlaceOf(std::size_t entry) const noexcept { return m_entries[entry] & kValueMask; }

// Keeps the place and counts nothing, so TakeNext on a group whose first entry was taken this way
// would read that place as a count.
void NameIndex::Take(std::size_t entry) noexcept { m_entries[entry] |= kTaken; }

std::size_t NameIndex::SortPlacesNotTaken() noexcept {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < m_count; ++i) {
    // Packs in place: `kept` never passes `i`, so no unread entry is lost. Counters carry the
    // taken flag and are skipped. The hashes are gone afterwards, so the index can't be searched
    // again.
    if ((m_entries[i] & kTaken) == 0) m_entries[kept++] = m_entries[i] & kValueMask;
  }
  std::sort(m_entries.get(), m_entries.get() + kept);
  return kept;
}

}  // namespace velorin
