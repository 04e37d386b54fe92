#pragma once

// The previous records of a comparison by the hash of their name field, in 8
// bytes each and 2 more of directory at most: what the comparison holds of a
// previous file once the new records no longer keep its order. It holds no
// name, so a hash tells only where to look: the comparison confirms every
// match on the records' bytes, and a hash that two names share (a
// "collision") costs time, never a wrong pair.
//
// Each entry is a record's place in the previous file and the hash of its
// name; the entries of one hash form a group, in file order. A group is
// taken from its start on: its first entry counts how many are taken,
// so that the next one is found at once however many records share a name.
// A group in which two names were found to share the hash is marked
// collided: each entry then tells alone whether it is taken, and the
// comparison looks at them one by one.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace velorin {

class NameIndex {
 public:
  // The bits of a name's hash that the index keeps.
  static constexpr unsigned kHashBits = 39;
  static constexpr std::uint64_t kHashMask = (std::uint64_t{1} << kHashBits) - 1;
  // The most records an index can hold (their places must fit beside the
  // hash).
  static constexpr std::uint64_t kMaxRecords = std::uint64_t{1} << 23;
  // No group, no entry.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // Building, in this order: Allocate for `count` records, Count the hashes
  // of all, Arrange, Place every record with its hash and its place in the
  // previous file, then Sort (each record counted and placed once, a run of
  // them at a time, in any order).

  // Memory for `count` records (at most kMaxRecords); false when there is
  // none. Never throws.
  bool Allocate(std::uint64_t count) noexcept;
  void Count(const std::uint64_t* hashes, std::size_t count) noexcept;
  void Arrange() noexcept;
  // Records `firstPlace` to `firstPlace + count - 1`, of hashes[0] to
  // hashes[count - 1].
  void Place(const std::uint64_t* hashes, std::uint64_t firstPlace, std::size_t count) noexcept;
  void Sort() noexcept;

  // The memory the index holds, in bytes.
  std::size_t MemoryBytes() const noexcept;

  // The first entry of the group of `hash`, or kNone.
  std::size_t FindGroup(std::uint64_t hash) const noexcept;
  // Hints that FindGroup(hash) comes soon: first the directory's line of
  // `hash`, a little later (once that line has come) its entries. Lookups
  // of many hashes overlap their waits for memory so.
  void PrefetchDirectory(std::uint64_t hash) const noexcept;
  void PrefetchEntries(std::uint64_t hash) const noexcept;

  // A group that is not collided: takes its first entry not yet taken and
  // sets `entry` to it and `place` to its record's place; false when every
  // entry of the group is taken.
  bool TakeNext(std::size_t group, std::size_t& entry, std::uint64_t& place) noexcept;
  // Gives back an entry that TakeNext took, with its record's place: the
  // group is marked collided next, and its entries tell alone.
  void GiveBack(std::size_t entry, std::uint64_t place) noexcept;

  bool IsCollided(std::size_t group) const noexcept;
  // Marks a group collided, once the entries taken by mistake are given back.
  // Throws nothing but std::bad_alloc.
  void MarkCollided(std::size_t group);

  // The entries of a collided group: group to GroupEnd(group) - 1; whether
  // each is taken, the place of one that is not, and its taking.
  std::size_t GroupEnd(std::size_t group) const noexcept;
  bool IsTaken(std::size_t entry) const noexcept;
  std::uint64_t PlaceOf(std::size_t entry) const noexcept;
  void Take(std::size_t entry) noexcept;

  // Once no more record is to be taken: the places of the entries not
  // taken, in file order; the index serves nothing else afterwards.
  std::size_t SortPlacesNotTaken() noexcept;
  std::uint64_t PlaceNotTaken(std::size_t i) const noexcept { return m_entries[i]; }

 private:
  static constexpr unsigned kValueBits = 24;
  static constexpr std::uint64_t kTaken = std::uint64_t{1} << kValueBits;
  static constexpr std::uint64_t kValueMask = kTaken - 1;

  static std::uint64_t HashOf(std::uint64_t entry) noexcept { return entry >> (kValueBits + 1); }
  std::size_t Bucket(std::uint64_t hash) const noexcept {
    return static_cast<std::size_t>(hash >> (kHashBits - m_directoryBits));
  }

  // Entries: hash, then "taken", then the value (a record's place; in the
  // taken first entry of a group that is not collided, the count taken).
  std::unique_ptr<std::uint64_t[]> m_entries;
  std::size_t m_count = 0;
  // m_directory[b]: the first entry whose hash begins with the bits b.
  std::unique_ptr<std::uint32_t[]> m_directory;
  unsigned m_directoryBits = 0;
  std::vector<std::size_t> m_collided;  // first entries of collided groups, sorted
};

}  // namespace velorin
