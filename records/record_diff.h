#pragma once

// What changed between two velorin.bin files: the records of the new one
// come one at a time (from a file, or from a conversion as it writes them)
// and are paired with those of the previous one, which is read again as
// needed rather than held.
//
// Pairing: a new record goes with the first previous record of the same name
// field (all 40 bytes) that no earlier new record has taken, so that several
// records of one name pair in file order. A paired record is unchanged when
// all its 129 bytes are equal, changed otherwise; a new record without a
// partner is new, a previous record left without one was removed.
//
// Memory: while the new records keep the previous file's order (the usual
// update), each is paired with the previous record at its place, read a
// block at a time beside them: about half a megabyte, whatever the size.
// From the first record out of step on, the new records are held in a
// batch (record_batch.h: 10 MiB and 15.75 bytes per previous record), and
// each batch is paired in one pass over the previous records not yet taken
// (one bit each tells which), in the previous file's order; every match is
// confirmed on the bytes of both records. A replacement thus stays within
// 16 MiB plus 16 bytes per previous record. A previous file of more than
// kMaxPreviousRecords records is not compared at all. A previous file that
// is a pipe (--diff) cannot be read again: its records are read whole first
// and held, 129 bytes each.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comet_record.h"
#include "name_text.h"
#include "record_batch.h"
#include "record_file.h"
#include "record_view.h"

namespace velorin {

struct ComparisonCounts {
  std::uint64_t added = 0;
  std::uint64_t removed = 0;
  std::uint64_t changed = 0;
  std::uint64_t unchanged = 0;
};

// How the comparison works in the small: the tests set these to reach every
// path with a few records.
struct ComparisonSettings {
  // The hash of a name field (40 bytes), all 64 bits of which count; null:
  // the comparison's own. A poorer one makes names collide, which must
  // change nothing but the time taken.
  std::uint64_t (*nameHash)(const unsigned char* name) noexcept = nullptr;
  // Previous records read at a time.
  std::size_t blockRecords = 4096;
  // New records held in a batch once out of step; 0: as many as the memory
  // bound allows.
  std::size_t batchRecords = 0;
};

class RecordComparison {
 public:
  enum class Kind { Added, Changed, Unchanged };

  struct Pairing {
    Kind kind;
    std::uint64_t index;            // the new record's number (from 0)
    const unsigned char* record;    // its 129 bytes
    std::uint64_t previousIndex;    // when paired: the previous record's number (from 0)
    const unsigned char* previous;  // when paired: its 129 bytes; null for Added
  };

  // Receives the comparison record by record, in order: the pairing of each
  // new record, then each previous record that was removed. Either returns
  // false to stop the comparison (an output failed). The bytes are valid
  // during the call. The calls may throw std::bad_alloc.
  class Listener {
   public:
    virtual bool Paired(const Pairing& pairing) = 0;
    virtual bool Removed(std::uint64_t index, const unsigned char* record) = 0;

   protected:
    ~Listener() = default;
  };

  // Above this, a previous file is not compared: a real database has a few
  // thousand records; this many fill a gigabyte.
  static constexpr std::uint64_t kMaxPreviousRecords = std::uint64_t{1} << 23;

  explicit RecordComparison(ComparisonSettings settings = ComparisonSettings()) noexcept;
  ~RecordComparison();
  RecordComparison(const RecordComparison&) = delete;
  RecordComparison& operator=(const RecordComparison&) = delete;

  // Takes the velorin.bin that a conversion into `destinationFolder` will
  // replace as the previous file (RecordFileReader's InDestinationFolder:
  // no wait, no link, a regular file only), and keeps it open until Finish.
  // A status other than Readable leaves no previous records (everything
  // will be new); `problem` then holds the French message naming the file
  // (for Absent too), or says that it has too many records to be compared
  // (then ReadFailed). Never throws.
  RecordFileStatus OpenPrevious(const std::string& destinationFolder, std::string& problem) noexcept;

  // The same for the file at `path` as the user names it (--diff): a pipe is
  // read whole now, and memory running short for it is a problem too.
  RecordFileStatus OpenPreviousFile(const std::string& path, std::string& problem) noexcept;

  std::uint64_t PreviousCount() const noexcept { return m_previousCount; }

  // Pairs the next new record (its 129 bytes). With a listener (the same one
  // on every call, or none on any), the pairings are reported as they are
  // known: at once while in step, a batch at a time out of step. False when
  // the listener stopped it or the comparison has failed. Never throws.
  bool Add(const unsigned char* record, Listener* listener) noexcept;

  // The pairings not yet reported, as Add does (used when the new file ends
  // early: no record is reported as removed). Never throws.
  bool Flush(Listener* listener) noexcept;

  // After the last new record: reports the pairings not yet reported, then
  // the removed previous records in their order, completes the counts and
  // lets go of the previous file. Never throws.
  bool Finish(Listener* listener) noexcept;

  // Whether the previous file could not be read to the end of the
  // comparison (a read failed, it changed, memory ran short); Problem()
  // then says so in French, naming the file. The counts mean nothing then.
  bool Failed() const noexcept { return m_failed; }
  const std::string& Problem() const noexcept { return m_problem; }

  // The counts so far; complete after Finish.
  ComparisonCounts Counts() const noexcept { return m_counts; }

 private:
  // Where the previous records are read, and the state of the pairing.
  RecordFileStatus AfterOpening(std::string& problem) noexcept;
  bool HoldPipe(RecordFileReader& reader, std::string& problem) noexcept;
  // Records `first` to `first + count - 1` of the previous file (count at
  // most blockRecords): in the held records, or read into the block.
  const CometRecordBytes* PreviousRecords(std::uint64_t first, std::size_t count) noexcept;
  // The previous record `index`, read with a block of those after it when
  // it is not at hand.
  const unsigned char* PreviousRecord(std::uint64_t index) noexcept;
  bool Fail(const std::string& problem) noexcept;
  // Runs `step` (Add, Flush, Finish) on a comparison that is open, neither
  // failed nor finished; memory running short on the way fails it.
  template <typename Step>
  bool Guarded(Step&& step) noexcept;
  std::uint64_t HashOfName(const unsigned char* record) const noexcept;
  // hashes[i] = HashOfName(records[which[i]]), for i below count.
  void HashNames(const CometRecordBytes* records, const std::uint64_t* which, std::size_t count,
                 std::uint64_t* hashes) const noexcept;

  bool AddInStep(const unsigned char* record, Listener* listener);
  bool Report(Kind kind, std::uint64_t index, const unsigned char* record, std::uint64_t previousIndex,
              const unsigned char* previous, Listener* listener);
  bool ReportRemovedInStep(Listener* listener);
  bool ReportRemovedOutOfStep(Listener* listener);

  // Out of step from new record `m_added` on.
  bool LeaveStep();
  bool AddOutOfStep(const unsigned char* record, Listener* listener);
  bool PairBatch(Listener* listener);
  // Each block of the previous file from m_outOfStepFirst on that has
  // records not yet taken, read from its first to its last such, to
  // `visit` (first, last + 1, records), until `done` says so; false when a
  // read fails or `visit` returns false.
  template <typename Done, typename Visit>
  bool ForEachBlockNotTaken(Done&& done, Visit&& visit);
  bool PairInOnePass();
  void PairBlock(std::uint64_t first, std::uint64_t last, const CometRecordBytes* records);
  // The numbers in the block (from 0) of the previous records first to
  // first + count - 1 not yet taken, in order, into list; how many.
  std::size_t ListNotTaken(std::uint64_t first, std::size_t count, std::uint64_t* list) const noexcept;
  bool ReportBatch(Listener* listener);
  // Previous records not yet taken, one bit each from m_outOfStepFirst on.
  std::size_t BitOf(std::uint64_t place) const noexcept;
  bool IsTaken(std::uint64_t place) const noexcept;
  void MarkTaken(std::uint64_t place) noexcept;
  // Word `word` of the map, its bits outside bits begin to end - 1 cleared:
  // a bit set for each record not yet taken.
  std::uint64_t NotTakenBits(std::size_t word, std::size_t begin, std::size_t end) const noexcept;
  // Of the previous records first to last - 1, the first and the last not
  // yet taken; false when all are.
  bool RangeNotTaken(std::uint64_t first, std::uint64_t last, std::uint64_t& lowest,
                     std::uint64_t& highest) const noexcept;

  ComparisonSettings m_settings;
  std::string m_path;  // the previous file, in messages
  std::optional<RecordFileReader> m_file;
  std::vector<CometRecordBytes> m_held;  // a pipe's records
  bool m_holds = false;
  std::uint64_t m_previousCount = 0;
  bool m_open = false;
  bool m_failed = false;
  std::string m_problem;

  // Previous records at hand: m_blockFirst to m_blockFirst + m_blockCount -
  // 1, at m_blockData (in m_block, or in the held records).
  std::unique_ptr<CometRecordBytes[]> m_block;
  const CometRecordBytes* m_blockData = nullptr;
  std::uint64_t m_blockFirst = 0;
  std::size_t m_blockCount = 0;

  std::uint64_t m_added = 0;  // new records so far
  bool m_inStep = true;
  bool m_finished = false;
  // Out of step: the previous records from m_outOfStepFirst on, one bit
  // each, set once taken; the hashes of a block's names, and the records of
  // the block that may pair.
  std::uint64_t m_outOfStepFirst = 0;
  std::unique_ptr<std::uint64_t[]> m_taken;
  std::unique_ptr<std::uint64_t[]> m_blockHashes;
  std::unique_ptr<std::uint64_t[]> m_blockCandidates;
  std::optional<RecordBatch> m_batch;
  std::uint64_t m_batchFirst = 0;  // the new record number of the batch's first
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
// its order; K, I and J number the records from 0. A false from the view
// with comparison.Failed() is the previous file's problem, not the output's.
class DiffView final : public RecordView, private RecordComparison::Listener {
 public:
  DiffView(RecordComparison& comparison, NameForm form) noexcept : m_comparison(comparison), m_form(form) {}

  bool Begin(TextOutput&) override { return true; }
  bool Record(std::uint64_t index, const CometRecordBytes& record, TextOutput& output) override;
  bool End(TextOutput& output) override;
  bool Cut(TextOutput& output) override;

  // Whether a line has been shown, or is due at the end.
  bool FoundDifferences() const noexcept { return m_different; }

 private:
  bool Paired(const RecordComparison::Pairing& pairing) override;
  bool Removed(std::uint64_t index, const unsigned char* record) override;
  bool WriteLine();

  RecordComparison& m_comparison;
  NameForm m_form;
  TextOutput* m_output = nullptr;
  bool m_different = false;
  std::string m_line;
};

}  // namespace velorin
