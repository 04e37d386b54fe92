#pragma once

// What changed between two velorin.bin files: the records of the previous
// file are held in memory and indexed by their name field; the records of
// the new one come one at a time (from a file, or from a conversion as it
// writes them) and are paired with them.
//
// Pairing: a new record goes with the first previous record of the same name
// field (all 40 bytes) that no earlier new record has taken, so that several
// records of one name pair in file order. A paired record is unchanged when
// all its 129 bytes are equal, changed otherwise; a new record without a
// partner is new, a previous record left without one was removed.
//
// Memory: the previous file's records (129 bytes each) and 16 to 32 bytes of
// index per record; nothing grows with the new file. The records of a
// previous file that is a pipe, whose number is known only at its end, go
// into memory that grows as they come. A new file that keeps
// the previous one's order pairs without a look-up.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "comet_record.h"
#include "name_text.h"
#include "record_file.h"
#include "record_view.h"

namespace velorin {

struct ComparisonCounts {
  std::uint64_t added = 0;
  std::uint64_t removed = 0;
  std::uint64_t changed = 0;
  std::uint64_t unchanged = 0;
};

class RecordComparison {
 public:
  enum class Kind { Added, Changed, Unchanged };

  struct Pairing {
    Kind kind;
    std::uint64_t previousIndex;            // when paired: the previous record's number (from 0)
    const unsigned char* previous;          // when paired: its 129 bytes; null for Added
  };

  // Reads every record of the file at `path` as the previous records. A
  // status other than Readable leaves no previous records (everything will
  // be new); `problem` then holds the French message naming the file (for
  // Absent too), or says that memory ran short or that the file has too
  // many records to be compared (then ReadFailed). Never throws.
  RecordFileStatus LoadPrevious(const std::string& path, std::string& problem) noexcept;

  std::uint64_t PreviousCount() const noexcept { return m_previous.size(); }

  // Pairs the next record of the new file (its 129 bytes). Never fails or
  // allocates.
  Pairing Add(const unsigned char* record) noexcept;

  // The previous records that no new record has taken, in file order:
  // calls `removed(index, bytes)` for each.
  template <class OnRemoved>
  void ForEachRemoved(OnRemoved&& removed) const {
    for (std::size_t i = 0; i < m_previous.size(); ++i) {
      if (m_next[i] != kPaired) removed(static_cast<std::uint64_t>(i), m_previous[i].data());
    }
  }

  // The counts so far; `removed` counts the previous records not yet taken.
  ComparisonCounts Counts() const noexcept;

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  static constexpr std::uint32_t kPaired = 0xFFFFFFFEu;
  static constexpr std::uint64_t kMaxRecords = 0xFFFFFFF0u;

  void Clear() noexcept;
  // Reads the records of `reader` into m_previous; false when a read fails
  // or, with `tooMany` set, when there are more than kMaxRecords. May throw
  // std::bad_alloc.
  bool ReadPrevious(RecordFileReader& reader, bool& tooMany);
  // Indexes m_previous by name; may throw std::bad_alloc.
  void BuildIndex();
  // The slot of the name's group in m_slots: holding its number, or kNone
  // where the name has no group.
  std::uint32_t& SlotFor(const unsigned char* name) noexcept;
  // The group of the name of `record`, or kNone.
  std::uint32_t GroupOf(const unsigned char* record) noexcept;

  // The records of one name field form a group: m_groupHead holds the first
  // of them that no new record has taken, m_next the one after each (in
  // file order), m_groupBearer one that bears the name.
  std::vector<CometRecordBytes> m_previous;
  std::vector<std::uint32_t> m_next;  // kNone at a group's end; kPaired once taken
  std::vector<std::uint32_t> m_groupOf;
  std::vector<std::uint32_t> m_groupHead;
  std::vector<std::uint32_t> m_groupBearer;
  std::vector<std::uint32_t> m_slots;  // open addressing by name, a power of two long
  std::uint64_t m_added = 0;           // new records so far
  ComparisonCounts m_counts;
};

// "a -> b ; c -> d": the fields of `after` that differ from `before`, in the
// order of kRecordFields, each with its label (diffLabel) and old and new
// value: the perihelion as a calendar date (with the Julian Days too when
// both dates read the same), the other numbers in their shortest exact form;
// the reserved bytes by their label alone, once. Empty when the records are
// equal.
std::string DescribeChanges(const CometRecordBytes& before, const CometRecordBytes& after);

// Summary for the end of a conversion: "Par rapport au fichier précédent :
// 2 nouvelles comètes, 1 supprimée, 3 modifiées, 27 inchangées."
std::string ComparisonSummary(const ComparisonCounts& counts);

// The new file's records paired with the previous ones of `comparison` as a
// view, one line per difference (names in `form`): "nouvelle : « NAME » (n°
// K)" for a record only in the new file, "modifiée : « NAME » (n° I -> J) :
// CHANGES" for a changed one (see DescribeChanges), and at the end
// "supprimée : « NAME » (n° K)" for each one only in the previous file, in
// its order; K, I and J number the records from 0. Memory grows with the
// previous file's records only.
class DiffView final : public RecordView {
 public:
  DiffView(RecordComparison& comparison, NameForm form) noexcept : m_comparison(comparison), m_form(form) {}

  bool Begin(TextOutput&) override { return true; }
  bool Record(std::uint64_t index, const CometRecordBytes& record, TextOutput& output) override;
  bool End(TextOutput& output) override;

  // Whether a line has been shown, or is due at the end.
  bool FoundDifferences() const noexcept { return m_different; }

 private:
  bool WriteLine(TextOutput& output);

  RecordComparison& m_comparison;
  NameForm m_form;
  bool m_different = false;
  std::string m_line;
};

}  // namespace velorin
