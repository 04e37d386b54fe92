#pragma once

// The new records that a comparison holds once they no longer keep the
// previous file's order, packed, with a table that finds by name the first
// of them not yet paired. A batch is filled, arranged, paired in one pass
// over the previous records (in their order), read out in its own order,
// then cleared for the next one.
//
// A record as this program writes them (reserved bytes zero, epoch J2000)
// is held in 70 bytes and the length of its name: its name up to its last
// byte that is not zero, and its numbers but the epoch; any other record
// whole (135 bytes). Each begins with a link, the place of the next record
// of the same name until it is paired and its partner's place after, so
// that one pairing finds all it needs in two or three lines of memory.
//
// The table is open (linear probing), two thirds full at most: an entry
// holds a name's key (the low 32 bits of its hash, which tell most names
// apart without reading them; where the search begins comes from it too)
// and the first record of that name not yet paired. In front of it, a
// filter of two bits per key in one word, small enough to stay in the
// processor's cache, tells most names that the batch does not hold (all
// but about one in thirty).
//
// One block of memory holds the records, then the table and the filter.
// How it is shared out depends on the size of the records: each batch is
// planned from the records of the one before (the first for names of 20
// bytes), so that its records and its table run out together.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "comet_record.h"

namespace velorin {

class RecordBatch {
 public:
  // In a partner: none yet; the previous record differs.
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  static constexpr std::uint32_t kChanged = 0x80000000u;
  // What FirstOfKey finds when no entry has the key.
  static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

  // Memory for a batch of `bytes` in all (taken as 256 at least, 2 GiB at
  // most), or of `recordLimit` records whatever their form when that is
  // not 0; false when there is none. Untouched until used. Never throws.
  bool Allocate(std::size_t bytes, std::size_t recordLimit) noexcept;

  // Filling: Add records (each with its name field's hash) while not Full,
  // then Arrange, which makes the table; every record is then unpaired.
  bool Full() const noexcept { return m_count == m_countLimit || m_used + kWholeSize > m_capacity; }
  void Add(const unsigned char* record, std::uint64_t nameHash) noexcept;
  std::size_t Count() const noexcept { return m_count; }
  void Arrange() noexcept;

  // Looking up a name of hash `hash`, once arranged. False from MayHold:
  // no record of the batch has a name of that hash. The addresses that a
  // lookup will read, for asking for them early.
  bool MayHold(std::uint64_t hash) const noexcept {
    const std::uint64_t mask = FilterMask(Key(hash));
    return (m_filter[FilterWord(Key(hash))] & mask) == mask;
  }
  const void* FilterAddress(std::uint64_t hash) const noexcept { return &m_filter[FilterWord(Key(hash))]; }
  const void* HomeAddress(std::uint64_t hash) const noexcept { return &m_table[Home(hash)]; }
  // The first entry that has the key of `hash`, or kNoEntry; its records
  // may have another name (of the same key).
  std::size_t FirstOfKey(std::uint64_t hash) const noexcept {
    for (std::size_t entry = Home(hash); m_table[entry] != 0; entry = After(entry)) {
      if (m_table[entry] >> 32 == Key(hash)) return entry;
    }
    return kNoEntry;
  }
  // Asks for the memory of the first record of `entry` not yet paired.
  void PrefetchRecordOf(std::size_t entry) const noexcept {
    const unsigned char* const at = m_records + RecordAt(entry);
    __builtin_prefetch(at);
    __builtin_prefetch(at + 64);
    __builtin_prefetch(at + kWholeSize - 1);
  }
  // Whether the records of `entry` have the name field `name` (40 bytes).
  bool EntryHasName(std::size_t entry, const unsigned char* name) const noexcept;
  // The entry of the name field `name` of hash `hash`, or kNoEntry.
  std::size_t Find(const unsigned char* name, std::uint64_t hash) const noexcept;

  // Pairs the first record of `entry` not yet paired with the previous
  // record `place` (below 2^31), whose bytes are `previous` (of the entry's
  // name); false when every record of that name is paired already.
  bool Pair(std::size_t entry, std::uint32_t place, const unsigned char* previous) noexcept;

  // Records not yet paired; paired ones, by kind.
  std::size_t Waiting() const noexcept { return m_waiting; }
  std::uint64_t Changed() const noexcept { return m_changed; }
  std::uint64_t Unchanged() const noexcept { return m_unchanged; }

  // Each record in the order added: its bytes and its partner (the
  // previous record's place, with kChanged when it differs; or kNone).
  // Stops at the first call that returns false, and says so. The calls
  // may throw what `visit` throws.
  template <typename Visit>
  bool ForEach(Visit&& visit) const {
    CometRecordBytes record;
    for (std::size_t at = 0; at < m_used; at += SizeAt(at)) {
      Unpack(at, record);
      if (!visit(record, Partner(at))) return false;
    }
    return true;
  }

  // Lets go of the records, keeping the memory, and plans the next batch
  // from their sizes.
  void Clear() noexcept;

 private:
  // A record: its link (4 bytes), its form (1), then its packed bytes or
  // the whole record, then its size (1). The form is the length of the
  // packed name, or kWholeForm; with kPairedBit once paired, and
  // kChangedBit too when the previous record differs. Until the batch is
  // arranged, the link holds the name's key.
  static constexpr std::size_t kFormOffset = 4;
  static constexpr std::size_t kBodyOffset = 5;
  static constexpr std::size_t kWholeSize = kBodyOffset + kCometRecordSize + 1;
  static constexpr unsigned char kWholeForm = 0x3F;
  static constexpr unsigned char kPairedBit = 0x40;
  static constexpr unsigned char kChangedBit = 0x80;

  static std::uint32_t Key(std::uint64_t hash) noexcept { return static_cast<std::uint32_t>(hash); }
  // Where the search for a key begins: the key scaled to the table.
  std::size_t Home(std::uint32_t key) const noexcept {
    return static_cast<std::size_t>((std::uint64_t{key} * m_tableSize) >> 32);
  }
  std::size_t Home(std::uint64_t hash) const noexcept { return Home(Key(hash)); }
  std::size_t After(std::size_t entry) const noexcept { return entry + 1 == m_tableSize ? 0 : entry + 1; }
  // The filter's word for a key: the key's bits mixed (by Fibonacci
  // hashing), so that keys of the same home fall apart, and scaled to the
  // filter. Its two bits come from the key's low twelve bits.
  std::size_t FilterWord(std::uint32_t key) const noexcept {
    return static_cast<std::size_t>((std::uint64_t{static_cast<std::uint32_t>(key * 0x9E3779B1u)} * m_filterWords) >> 32);
  }
  static std::uint64_t FilterMask(std::uint32_t key) noexcept {
    return std::uint64_t{1} << (key % 64) | std::uint64_t{1} << (key / 64 % 64);
  }
  // The record that the table entry `entry` (not empty) points at.
  std::size_t RecordAt(std::size_t entry) const noexcept {
    return static_cast<std::uint32_t>(m_table[entry]) - 1;
  }

  // Shares out the memory for records of `recordBytes` each, on average.
  void Plan(std::size_t recordBytes) noexcept;

  unsigned char Form(std::size_t at) const noexcept { return m_records[at + kFormOffset]; }
  std::size_t SizeAt(std::size_t at) const noexcept;
  std::uint32_t Link(std::size_t at) const noexcept;
  std::uint32_t Partner(std::size_t at) const noexcept;
  void SetLink(std::size_t at, std::uint32_t link) noexcept;
  bool HasName(std::size_t at, const unsigned char* name) const noexcept;
  void NameOf(std::size_t at, unsigned char* name) const noexcept;
  bool SameName(std::size_t at, std::size_t other) const noexcept;
  // Whether the record at `at` and `previous`, of the same name, are equal.
  bool SameAs(std::size_t at, const unsigned char* previous) const noexcept;
  void Unpack(std::size_t at, CometRecordBytes& record) const noexcept;

  std::unique_ptr<std::uint64_t[]> m_memory;
  std::size_t m_bytes = 0;
  std::size_t m_recordLimit = 0;
  // Planned: the records at the start, the table and the filter for
  // m_countLimit records at the end.
  unsigned char* m_records = nullptr;
  std::size_t m_capacity = 0;  // bytes for the records
  std::size_t m_countLimit = 0;
  std::uint64_t* m_table = nullptr;
  std::uint64_t* m_filter = nullptr;
  std::size_t m_used = 0;
  std::size_t m_count = 0;
  std::size_t m_tableSize = 0;  // entries in use, for the records held
  std::size_t m_filterWords = 0;  // words in use, for the records held
  std::size_t m_waiting = 0;
  std::uint64_t m_changed = 0;
  std::uint64_t m_unchanged = 0;
};

}  // namespace velorin
