#include "record_batch.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace velorin {

namespace {

// The record's layout as the packing knows it: the reserved bytes (zero in
// every record this program writes), the name, and the numbers around the
// reserved number.
constexpr const RecordField& kReservedHead = RecordFieldOfMember(offsetof(CometRecord, reservedHead));
constexpr const RecordField& kReservedNumber = RecordFieldOfMember(offsetof(CometRecord, reservedDouble));
constexpr std::size_t kNumbersBefore = kReservedNumber.offset - (kNameFieldOffset + kCometNameFieldSize);
constexpr std::size_t kNumbersAfter = kCometRecordSize - (kReservedNumber.offset + kReservedNumber.size);
static_assert(kReservedHead.offset == 0 && kReservedHead.size == kNameFieldOffset &&
                  kNameFieldOffset + kCometNameFieldSize < kReservedNumber.offset,
              "a packed record is its name, then the numbers on either side of the reserved number");
constexpr std::size_t kNumbersSize = kNumbersBefore + kNumbersAfter;

// The size of a packed record with an empty name, in the batch (from its
// next record's place to its own size).
constexpr std::size_t kLeastSize = 9 + kNumbersSize + 1;

// Per record, besides its own bytes: a table entry and a half, and the
// filter's 8 to 16 bits.
constexpr std::size_t kTableBytesPerRecord = 12;
constexpr std::size_t kFilterBitsPerRecord = 8;
constexpr std::size_t kFilterBytesPerRecord = 2 * kFilterBitsPerRecord / 8;

// A batch of this much holds a record at least.
constexpr std::size_t kLeastBytes = 256;

bool IsZero(const unsigned char* bytes, std::size_t size) noexcept {
  static constexpr unsigned char kZeros[kCometRecordSize] = {};
  return std::memcmp(bytes, kZeros, size) == 0;
}

static_assert(kCometNameFieldSize % 8 == 0, "the name field is read a word at a time");

// The name field up to its last byte that is not zero: a word at a time
// from the end, as most names are much shorter than their field.
std::size_t NameLength(const unsigned char* name) noexcept {
  for (std::size_t end = kCometNameFieldSize; end > 0; end -= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, name + end - 8, 8);
    if (word == 0) continue;
    std::size_t length = end;
    while (name[length - 1] == 0) --length;
    return length;
  }
  return 0;
}

std::uint32_t Load32(const unsigned char* bytes) noexcept {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

void Store32(unsigned char* bytes, std::uint32_t value) noexcept { std::memcpy(bytes, &value, sizeof value); }

std::size_t TableSizeFor(std::size_t records) noexcept { return records + records / 2 + 1; }

unsigned FilterBitsLogFor(std::size_t records) noexcept {
  unsigned log = 6;
  while ((std::size_t{1} << log) < kFilterBitsPerRecord * records) ++log;
  return log;
}

}  // namespace

bool RecordBatch::Allocate(std::size_t bytes, std::size_t recordLimit) noexcept {
  static_assert(kWholeSize == kBodyOffset + kCometRecordSize + 1 && kWholeSize < 256,
                "a record's size fits in its last byte");
  // A record's place in the batch is of 32 bits, in the table and in the
  // chains.
  constexpr std::size_t kMostBytes = std::size_t{0x7FFFFFFF};
  if (recordLimit != 0) {
    m_countLimit = std::min(recordLimit, kMostBytes / kWholeSize);
    m_capacity = m_countLimit * kWholeSize;
  } else {
    // As many records as the least of them would fill, and what the table
    // and the filter take for those; the records' bytes get the rest.
    bytes = std::min(std::max(bytes, kLeastBytes), kMostBytes);
    m_countLimit = bytes / (kLeastSize + kTableBytesPerRecord + kFilterBytesPerRecord);
    m_capacity = bytes - m_countLimit * (kTableBytesPerRecord + kFilterBytesPerRecord);
  }
  m_records.reset(new (std::nothrow) unsigned char[m_capacity]);
  m_table.reset(new (std::nothrow) std::uint64_t[TableSizeFor(m_countLimit)]);
  m_filter.reset(new (std::nothrow) std::uint64_t[(std::size_t{1} << FilterBitsLogFor(m_countLimit)) / 64]);
  Clear();
  return m_records && m_table && m_filter;
}

void RecordBatch::Add(const unsigned char* record, std::uint64_t nameHash) noexcept {
  unsigned char* const at = m_records.get() + m_used;
  Store32(at, static_cast<std::uint32_t>(nameHash >> 32));
  Store32(at + 4, static_cast<std::uint32_t>(nameHash));
  const unsigned char* const name = record + kNameFieldOffset;
  std::size_t size = kWholeSize;
  if (IsZero(record + kReservedHead.offset, kReservedHead.size) &&
      IsZero(record + kReservedNumber.offset, kReservedNumber.size)) {
    const std::size_t nameLength = NameLength(name);
    at[kFormOffset] = static_cast<unsigned char>(nameLength);
    unsigned char* body = at + kBodyOffset;
    std::memcpy(body, name, nameLength);
    body += nameLength;
    std::memcpy(body, name + kCometNameFieldSize, kNumbersBefore);
    std::memcpy(body + kNumbersBefore, record + kReservedNumber.offset + kReservedNumber.size, kNumbersAfter);
    size = kLeastSize + nameLength;
  } else {
    at[kFormOffset] = kWhole;
    std::memcpy(at + kBodyOffset, record, kCometRecordSize);
  }
  at[size - 1] = static_cast<unsigned char>(size);
  m_used += size;
  ++m_count;
}

void RecordBatch::Arrange() noexcept {
  m_tableSize = TableSizeFor(m_count);
  std::fill(m_table.get(), m_table.get() + m_tableSize, std::uint64_t{0});
  m_filterBitsLog = FilterBitsLogFor(m_count);
  std::fill(m_filter.get(), m_filter.get() + (std::size_t{1} << m_filterBitsLog) / 64, std::uint64_t{0});
  // The records from the last to the first, each put in front of those of
  // its name: the chains come out in the order added. The entries of the
  // records some way ahead are asked for early, so that the waits for
  // memory overlap.
  constexpr std::size_t kAhead = 48;
  std::size_t ahead = m_used;
  const auto askAhead = [&] {
    ahead -= m_records[ahead - 1];
    const std::uint64_t hash = std::uint64_t{Next(ahead)} << 32 | Partner(ahead);
    __builtin_prefetch(HomeAddress(hash), 1);
    __builtin_prefetch(FilterAddress(hash), 1);
  };
  for (std::size_t i = 0; i < kAhead && ahead > 0; ++i) askAhead();
  for (std::size_t end = m_used; end > 0;) {
    const std::size_t at = end - m_records[end - 1];
    end = at;
    if (ahead > 0) askAhead();
    const std::uint64_t hash = std::uint64_t{Next(at)} << 32 | Partner(at);
    std::size_t entry = Home(hash);
    for (; m_table[entry] != 0; entry = After(entry)) {
      if (Tag(m_table[entry] >> 32) == Tag(hash) && SameName(at, RecordAt(entry))) break;
    }
    SetNext(at, m_table[entry] == 0 ? kNone : static_cast<std::uint32_t>(RecordAt(entry)));
    SetPartner(at, kNone);
    m_table[entry] = std::uint64_t{Tag(hash)} << 32 | static_cast<std::uint32_t>(at + 1);
    const std::size_t bit = FilterBit(hash);
    m_filter[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
  m_waiting = m_count;
  m_changed = 0;
  m_unchanged = 0;
}

bool RecordBatch::EntryHasName(std::size_t entry, const unsigned char* name) const noexcept {
  return HasName(RecordAt(entry), name);
}

std::size_t RecordBatch::Find(const unsigned char* name, std::uint64_t hash) const noexcept {
  for (std::size_t entry = Home(hash); m_table[entry] != 0; entry = After(entry)) {
    if (Tag(m_table[entry] >> 32) == Tag(hash) && EntryHasName(entry, name)) return entry;
  }
  return kNoEntry;
}

bool RecordBatch::Pair(std::size_t entry, std::uint32_t place, const unsigned char* previous) noexcept {
  const std::size_t at = RecordAt(entry);
  // The entry keeps its last record once all are paired.
  if (Partner(at) != kNone) return false;
  const bool same = SameAs(at, previous);
  SetPartner(at, place | (same ? 0 : kChanged));
  ++(same ? m_unchanged : m_changed);
  --m_waiting;
  const std::uint32_t next = Next(at);
  if (next != kNone) m_table[entry] = (m_table[entry] & ~std::uint64_t{0xFFFFFFFFu}) | (next + 1);
  return true;
}

void RecordBatch::Clear() noexcept {
  m_used = 0;
  m_count = 0;
  m_tableSize = 0;
  m_waiting = 0;
  m_changed = 0;
  m_unchanged = 0;
}

std::size_t RecordBatch::SizeAt(std::size_t at) const noexcept {
  const unsigned char form = m_records[at + kFormOffset];
  return form == kWhole ? kWholeSize : kLeastSize + form;
}

std::uint32_t RecordBatch::Next(std::size_t at) const noexcept { return Load32(&m_records[at]); }

std::uint32_t RecordBatch::Partner(std::size_t at) const noexcept { return Load32(&m_records[at + 4]); }

void RecordBatch::SetNext(std::size_t at, std::uint32_t next) noexcept { Store32(&m_records[at], next); }

void RecordBatch::SetPartner(std::size_t at, std::uint32_t partner) noexcept {
  Store32(&m_records[at + 4], partner);
}

bool RecordBatch::HasName(std::size_t at, const unsigned char* name) const noexcept {
  const unsigned char* const body = &m_records[at + kBodyOffset];
  const unsigned char form = m_records[at + kFormOffset];
  if (form == kWhole) return std::memcmp(body + kNameFieldOffset, name, kCometNameFieldSize) == 0;
  return std::memcmp(body, name, form) == 0 && IsZero(name + form, kCometNameFieldSize - form);
}

bool RecordBatch::SameName(std::size_t at, std::size_t other) const noexcept {
  const unsigned char form = m_records[at + kFormOffset];
  if (form != kWhole && m_records[other + kFormOffset] != kWhole) {
    return form == m_records[other + kFormOffset] &&
           std::memcmp(&m_records[at + kBodyOffset], &m_records[other + kBodyOffset], form) == 0;
  }
  unsigned char name[kCometNameFieldSize];
  NameOf(at, name);
  return HasName(other, name);
}

void RecordBatch::NameOf(std::size_t at, unsigned char* name) const noexcept {
  const unsigned char* const body = &m_records[at + kBodyOffset];
  const unsigned char form = m_records[at + kFormOffset];
  if (form == kWhole) {
    std::memcpy(name, body + kNameFieldOffset, kCometNameFieldSize);
    return;
  }
  std::memcpy(name, body, form);
  std::memset(name + form, 0, kCometNameFieldSize - form);
}

bool RecordBatch::SameAs(std::size_t at, const unsigned char* previous) const noexcept {
  const unsigned char* const body = &m_records[at + kBodyOffset];
  const unsigned char form = m_records[at + kFormOffset];
  if (form == kWhole) return std::memcmp(body, previous, kCometRecordSize) == 0;
  const unsigned char* const numbers = body + form;
  return std::memcmp(numbers, previous + kNameFieldOffset + kCometNameFieldSize, kNumbersBefore) == 0 &&
         std::memcmp(numbers + kNumbersBefore, previous + kReservedNumber.offset + kReservedNumber.size,
                     kNumbersAfter) == 0 &&
         IsZero(previous + kReservedHead.offset, kReservedHead.size) &&
         IsZero(previous + kReservedNumber.offset, kReservedNumber.size);
}

void RecordBatch::Unpack(std::size_t at, CometRecordBytes& record) const noexcept {
  const unsigned char* const body = &m_records[at + kBodyOffset];
  const unsigned char form = m_records[at + kFormOffset];
  if (form == kWhole) {
    std::memcpy(record.data(), body, kCometRecordSize);
    return;
  }
  record.fill(0);
  std::memcpy(record.data() + kNameFieldOffset, body, form);
  std::memcpy(record.data() + kNameFieldOffset + kCometNameFieldSize, body + form, kNumbersBefore);
  std::memcpy(record.data() + kReservedNumber.offset + kReservedNumber.size, body + form + kNumbersBefore,
              kNumbersAfter);
}

}  // namespace velorin
