#include "record_batch.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace velorin {

namespace {

// The record's layout as the packing knows it: the reserved bytes (zero in
// every record this program writes), the name, and the numbers around the
// reserved number and the epoch (J2000 in every record this program
// writes).
constexpr const RecordField& kReservedHead = RecordFieldOfMember(offsetof(CometRecord, reservedHead));
constexpr const RecordField& kReservedNumber = RecordFieldOfMember(offsetof(CometRecord, reservedDouble));
constexpr const RecordField& kEpoch = RecordFieldOfMember(offsetof(CometRecord, epochJd));
constexpr std::size_t kNameEnd = kNameFieldOffset + kCometNameFieldSize;
constexpr std::size_t kReservedNumberEnd = kReservedNumber.offset + kReservedNumber.size;
constexpr std::size_t kEpochEnd = kEpoch.offset + kEpoch.size;
static_assert(kReservedHead.offset == 0 && kReservedHead.size == kNameFieldOffset &&
                  kNameEnd < kReservedNumber.offset && kReservedNumberEnd < kEpoch.offset && kEpochEnd < kCometRecordSize,
              "a packed record is its name, then the numbers on either side of the reserved number and the epoch");

// The numbers that a packed record keeps, each run as (offset, size) in the
// record.
struct Run {
  std::size_t offset;
  std::size_t size;
};
constexpr Run kKeptNumbers[] = {
    {kNameEnd, kReservedNumber.offset - kNameEnd},
    {kReservedNumberEnd, kEpoch.offset - kReservedNumberEnd},
    {kEpochEnd, kCometRecordSize - kEpochEnd},
};
constexpr std::size_t kKeptSize = kKeptNumbers[0].size + kKeptNumbers[1].size + kKeptNumbers[2].size;

// The size of a packed record with an empty name, in the batch (from its
// link to its own size).
constexpr std::size_t kLeastSize = 5 + kKeptSize + 1;

// Per record, besides its own bytes: a table entry and a half, and ten
// bits of the filter.
constexpr std::size_t kTableBytesPerRecord = 12;
constexpr std::size_t kFilterBitsPerRecord = 10;

// A batch of this much holds a record at least.
constexpr std::size_t kLeastBytes = 256;

// The first batch is planned for names of this length.
constexpr std::size_t kFirstNameLength = 20;

bool IsZero(const unsigned char* bytes, std::size_t size) noexcept {
  static constexpr unsigned char kZeros[kCometRecordSize] = {};
  return std::memcmp(bytes, kZeros, size) == 0;
}

// The epoch's bytes in a record as this program writes it.
const unsigned char* J2000Bytes() noexcept {
  static const CometRecordBytes record = [] {
    CometRecord fields;
    fields.epochJd = kJ2000JulianDay;
    return EncodeCometRecord(fields);
  }();
  return record.data() + kEpoch.offset;
}

// Whether the record is as this program writes them, and so is held packed.
bool IsPackable(const unsigned char* record) noexcept {
  return IsZero(record + kReservedHead.offset, kReservedHead.size) &&
         IsZero(record + kReservedNumber.offset, kReservedNumber.size) &&
         std::memcmp(record + kEpoch.offset, J2000Bytes(), kEpoch.size) == 0;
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

std::size_t FilterWordsFor(std::size_t records) noexcept { return (kFilterBitsPerRecord * records + 63) / 64 + 1; }

}  // namespace

bool RecordBatch::Allocate(std::size_t bytes, std::size_t recordLimit) noexcept {
  static_assert(kWholeSize < 256 && kWholeForm > kCometNameFieldSize && (kWholeForm & (kPairedBit | kChangedBit)) == 0,
                "a record's size fits in its last byte; the form tells a name's length, whole records and pairing apart");
  // A record's place in the batch is of 32 bits, in the table and in the
  // links.
  constexpr std::size_t kMostBytes = std::size_t{0x7FFFFFFF};
  m_recordLimit = recordLimit == 0 ? 0 : std::min(recordLimit, kMostBytes / kWholeSize);
  if (m_recordLimit != 0) {
    bytes = m_recordLimit * kWholeSize + 8 * (TableSizeFor(m_recordLimit) + FilterWordsFor(m_recordLimit));
  }
  m_bytes = (std::min(std::max(bytes, kLeastBytes), kMostBytes) + 7) / 8 * 8;
  m_memory.reset(new (std::nothrow) std::uint64_t[m_bytes / 8]);
  if (!m_memory) return false;
  Plan(kLeastSize + kFirstNameLength);
  Clear();
  return true;
}

void RecordBatch::Plan(std::size_t recordBytes) noexcept {
  std::size_t count = m_recordLimit;
  if (count == 0) {
    // As many records as fit with their table entries and filter bits,
    // and the few words that those round up to.
    const std::size_t bitsPerRecord =
        8 * (std::max(recordBytes, kLeastSize) + kTableBytesPerRecord) + kFilterBitsPerRecord;
    constexpr std::size_t kRoundedUp = 8 * 3;
    count = m_bytes > kRoundedUp ? 8 * (m_bytes - kRoundedUp) / bitsPerRecord : 0;
    count = std::max<std::size_t>(count, 1);
  }
  m_countLimit = count;
  std::uint64_t* const end = m_memory.get() + m_bytes / 8;
  m_filter = end - FilterWordsFor(count);
  m_table = m_filter - TableSizeFor(count);
  m_records = reinterpret_cast<unsigned char*>(m_memory.get());
  m_capacity = 8 * static_cast<std::size_t>(m_table - m_memory.get());
}

void RecordBatch::Add(const unsigned char* record, std::uint64_t nameHash) noexcept {
  unsigned char* const at = m_records + m_used;
  Store32(at, Key(nameHash));
  const unsigned char* const name = record + kNameFieldOffset;
  std::size_t size = kWholeSize;
  if (IsPackable(record)) {
    const std::size_t nameLength = NameLength(name);
    at[kFormOffset] = static_cast<unsigned char>(nameLength);
    unsigned char* body = at + kBodyOffset;
    std::memcpy(body, name, nameLength);
    body += nameLength;
    for (const Run& run : kKeptNumbers) {
      std::memcpy(body, record + run.offset, run.size);
      body += run.size;
    }
    size = kLeastSize + nameLength;
  } else {
    at[kFormOffset] = kWholeForm;
    std::memcpy(at + kBodyOffset, record, kCometRecordSize);
  }
  at[size - 1] = static_cast<unsigned char>(size);
  m_used += size;
  ++m_count;
}

void RecordBatch::Arrange() noexcept {
  m_tableSize = TableSizeFor(m_count);
  std::fill(m_table, m_table + m_tableSize, std::uint64_t{0});
  m_filterWords = FilterWordsFor(m_count);
  std::fill(m_filter, m_filter + m_filterWords, std::uint64_t{0});
  // The records from the last to the first, each put in front of those of
  // its name: the chains come out in the order added. The entries of the
  // records some way ahead are asked for early, so that the waits for
  // memory overlap.
  constexpr std::size_t kAhead = 48;
  std::size_t ahead = m_used;
  const auto askAhead = [&] {
    ahead -= m_records[ahead - 1];
    const std::uint32_t key = Link(ahead);
    __builtin_prefetch(&m_table[Home(key)], 1);
    __builtin_prefetch(&m_filter[FilterWord(key)], 1);
  };
  for (std::size_t i = 0; i < kAhead && ahead > 0; ++i) askAhead();
  for (std::size_t end = m_used; end > 0;) {
    const std::size_t at = end - m_records[end - 1];
    end = at;
    if (ahead > 0) askAhead();
    const std::uint32_t key = Link(at);
    std::size_t entry = Home(key);
    for (; m_table[entry] != 0; entry = After(entry)) {
      if (m_table[entry] >> 32 == key && SameName(at, RecordAt(entry))) break;
    }
    SetLink(at, m_table[entry] == 0 ? kNone : static_cast<std::uint32_t>(RecordAt(entry)));
    m_table[entry] = std::uint64_t{key} << 32 | static_cast<std::uint32_t>(at + 1);
    m_filter[FilterWord(key)] |= FilterMask(key);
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
    if (m_table[entry] >> 32 == Key(hash) && EntryHasName(entry, name)) return entry;
  }
  return kNoEntry;
}

bool RecordBatch::Pair(std::size_t entry, std::uint32_t place, const unsigned char* previous) noexcept {
  const std::size_t at = RecordAt(entry);
  // The entry keeps its last record once all are paired.
  if ((Form(at) & kPairedBit) != 0) return false;
  const bool same = SameAs(at, previous);
  const std::uint32_t next = Link(at);
  SetLink(at, place);
  m_records[at + kFormOffset] |= static_cast<unsigned char>(kPairedBit | (same ? 0 : kChangedBit));
  ++(same ? m_unchanged : m_changed);
  --m_waiting;
  if (next != kNone) m_table[entry] = (m_table[entry] & ~std::uint64_t{0xFFFFFFFFu}) | (next + 1);
  return true;
}

void RecordBatch::Clear() noexcept {
  if (m_count != 0 && m_recordLimit == 0) Plan(m_used / m_count);
  m_used = 0;
  m_count = 0;
  m_tableSize = 0;
  m_waiting = 0;
  m_changed = 0;
  m_unchanged = 0;
}

std::size_t RecordBatch::SizeAt(std::size_t at) const noexcept {
  const unsigned char form = Form(at) & kWholeForm;
  return form == kWholeForm ? kWholeSize : kLeastSize + form;
}

std::uint32_t RecordBatch::Link(std::size_t at) const noexcept { return Load32(&m_records[at]); }

std::uint32_t RecordBatch::Partner(std::size_t at) const noexcept {
  const unsigned char form = Form(at);
  if ((form & kPairedBit) == 0) return kNone;
  return Link(at) | ((form & kChangedBit) != 0 ? kChanged : 0);
}

void RecordBatch::SetLink(std::size_t at, std::uint32_t link) noexcept { Store32(&m_records[at], link); }

bool RecordBatch::HasName(std::size_t at, const unsigned char* name) const noexcept {
  const unsigned char* const body = &m_records[at + kBodyOffset];
  const unsigned char form = Form(at) & kWholeForm;
  if (form == kWholeForm) return std::memcmp(body + kNameFieldOffset, name, kCometNameFieldSize) == 0;
  return std::memcmp(body, name, form) == 0 && IsZero(name + form, kCometNameFieldSize - form);
}

bool RecordBatch::SameName(std::size_t at, std::size_t other) const noexcept {
  const unsigned char form = Form(at) & kWholeForm;
  const unsigned char otherForm = Form(other) & kWholeForm;
  if (form != kWholeForm && otherForm != kWholeForm) {
    return form == otherForm && std::memcmp(&m_records[at + kBodyOffset], &m_records[other + kBodyOffset], form) == 0;
  }
  unsigned char name[kCometNameFieldSize];
  NameOf(at, name);
  return HasName(other, name);
}

void RecordBatch::NameOf(std::size_t at, unsigned char* name) const noexcept {
  const unsigned char* const body = &m_records[at + kBodyOffset];
  const unsigned char form = Form(at) & kWholeForm;
  if (form == kWholeForm) {
    std::memcpy(name, body + kNameFieldOffset, kCometNameFieldSize);
    return;
  }
  std::memcpy(name, body, form);
  std::memset(name + form, 0, kCometNameFieldSize - form);
}

bool RecordBatch::SameAs(std::size_t at, const unsigned char* previous) const noexcept {
  const unsigned char* body = &m_records[at + kBodyOffset];
  const unsigned char form = Form(at) & kWholeForm;
  if (form == kWholeForm) return std::memcmp(body, previous, kCometRecordSize) == 0;
  body += form;
  for (const Run& run : kKeptNumbers) {
    if (std::memcmp(body, previous + run.offset, run.size) != 0) return false;
    body += run.size;
  }
  return IsPackable(previous);
}

void RecordBatch::Unpack(std::size_t at, CometRecordBytes& record) const noexcept {
  const unsigned char* body = &m_records[at + kBodyOffset];
  const unsigned char form = Form(at) & kWholeForm;
  if (form == kWholeForm) {
    std::memcpy(record.data(), body, kCometRecordSize);
    return;
  }
  record.fill(0);
  std::memcpy(record.data() + kNameFieldOffset, body, form);
  body += form;
  for (const Run& run : kKeptNumbers) {
    std::memcpy(record.data() + run.offset, body, run.size);
    body += run.size;
  }
  std::memcpy(record.data() + kEpoch.offset, J2000Bytes(), kEpoch.size);
}

}  // namespace velorin
