/*
 * Checks how the records of a previous file are paired with new ones by name field, and how the
 * differences are counted and worded. A deliberately simple pairing, PlainPairing, gives the
 * expected result, and Compare runs the real RecordComparison on the same records through a file
 * on disk. Both fill a Told, so the two can be compared directly. The order of calls is to open
 * the previous file, Add each new record, Finish, then read the counts. Further tests cover files
 * that can't be opened, a file that shrinks during the comparison, a full conversion, and the
 * French texts.
 */
#include "record_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "conversion_run.h"
#include "destination_path.h"
#include "test_files.h"
#include "update_checks.h"

namespace velorin {
namespace {

using test::ScratchFolder;
using Kind = RecordComparison::Kind;

// Builds a record in its file form. A name longer than the field is cut to the field's size and
// then has no zero byte after it.
CometRecordBytes Record(const std::string& name, double e) {
  CometRecord record;
  std::memcpy(record.name, name.data(), std::min(name.size(), kCometNameFieldSize));
  record.eccentricity = e;
  record.epochJd = kJ2000JulianDay;
  return EncodeCometRecord(record);
}

using Records = std::vector<CometRecordBytes>;

// Records follow one another with nothing before, between or after them, so a file's size is the
// record count times kCometRecordSize.
std::string FileOf(const Records& records) {
  std::string bytes;
  for (const CometRecordBytes& record : records) bytes.append(record.begin(), record.end());
  return bytes;
}

std::string Bytes(const unsigned char* record) {
  return std::string(reinterpret_cast<const char*>(record), kCometRecordSize);
}

// Takes the whole field, zero bytes included. Names that differ only after a zero byte therefore
// stay different keys.
std::string NameField(const CometRecordBytes& record) {
  return std::string(record.begin() + kNameFieldOffset, record.begin() + kNameFieldOffset + kCometNameFieldSize);
}

// What a comparison says, record by record.
struct Told {
  struct Pair {
    Kind kind;
    std::uint64_t index;
    std::uint64_t previousIndex;  // 0 for Added
    std::string previous;         // the previous record's bytes; empty for Added
    std::string record;           // the new record's bytes, as reported
    bool operator==(const Pair& other) const {
      return kind == other.kind && index == other.index && previousIndex == other.previousIndex &&
             previous == other.previous && record == other.record;
    }
  };
  // Pairs stand in the order of the new records and removed ones in the order of the previous
  // file. The tests compare these lists as they are, so the order of reports is checked too.
  std::vector<Pair> pairs;
  std::vector<std::pair<std::uint64_t, std::string>> removed;
  ComparisonCounts counts;
};

// The pairing as its rule says, plainly: a queue of previous records per
// name field.
Told PlainPairing(const Records& previous, const Records& next) {
  std::map<std::string, std::deque<std::size_t>> queues;
  // Indices go in by rising file order, so the front of each queue is the earliest record of that
  // name not yet paired.
  for (std::size_t i = 0; i < previous.size(); ++i) queues[NameField(previous[i])].push_back(i);
  std::vector<bool> taken(previous.size());
  Told told;
  for (std::size_t j = 0; j < next.size(); ++j) {
    // For a name the previous file lacks, operator[] makes an empty queue, which the next test
    // treats like a queue that has been used up.
    std::deque<std::size_t>& queue = queues[NameField(next[j])];
    if (queue.empty()) {
      told.pairs.push_back({Kind::Added, j, 0, "", Bytes(next[j].data())});
      ++told.counts.added;
      continue;
    }
    const std::size_t i = queue.front();
    queue.pop_front();
    taken[i] = true;
    // The whole record is compared byte for byte, so a difference in a reserved byte or in the
    // epoch is enough to make it Changed.
    const bool same = previous[i] == next[j];
    told.pairs.push_back({same ? Kind::Unchanged : Kind::Changed, j, i, Bytes(previous[i].data()), Bytes(next[j].data())});
    ++(same ? told.counts.unchanged : told.counts.changed);
  }
  for (std::size_t i = 0; i < previous.size(); ++i) {
    // What no new record took is removed. With three previous records of a name and one new one,
    // the second and third end up here.
    if (!taken[i]) told.removed.emplace_back(i, Bytes(previous[i].data()));
  }
  told.counts.removed = told.removed.size();
  return told;
}

// Turns the listener's calls into the lists of a Told, which it borrows and which must outlive it.
// The record bytes are copied during each call, so nothing kept here depends on how long the
// reported pointers stay valid.
class Collector final : public RecordComparison::Listener {
 public:
  explicit Collector(Told& told) : m_told(told) {}
  bool Paired(const RecordComparison::Pairing& pairing) override {
    if (pairing.kind == Kind::Added) {
      // An added record has no previous one, so the pointer must be null and can't be passed to
      // Bytes. The index is stored as 0, as PlainPairing does, to keep the two comparable.
      EXPECT_EQ(pairing.previous, nullptr);
      m_told.pairs.push_back({Kind::Added, pairing.index, 0, "", Bytes(pairing.record)});
    } else {
      m_told.pairs.push_back(
          {pairing.kind, pairing.index, pairing.previousIndex, Bytes(pairing.previous), Bytes(pairing.record)});
    }
    return true;
  }
  bool Removed(std::uint64_t index, const unsigned char* record) override {
    m_told.removed.emplace_back(index, Bytes(record));
    return true;
  }

 private:
  Told& m_told;
};

// The previous records from the file at `path`, as --diff reads them;
// `listening`: pairings reported, else only counted, as in a conversion.
Told Compare(const std::string& path, const Records& next, const ComparisonSettings& settings, bool listening) {
  RecordComparison comparison(settings);
  std::string problem;
  // EXPECT rather than ASSERT, since the ASSERT macros return without a value and can't be used in
  // a function that returns one.
  EXPECT_EQ(comparison.OpenPreviousFile(path, problem), RecordFileStatus::Readable) << problem;
  Told told;
  Collector collector(told);
  RecordComparison::Listener* const listener = listening ? &collector : nullptr;
  for (const CometRecordBytes& record : next) EXPECT_TRUE(comparison.Add(record.data(), listener));
  // Must come after the last Add and before the counts are read, with the same listener as the
  // Adds.
  EXPECT_TRUE(comparison.Finish(listener));
  EXPECT_FALSE(comparison.Failed()) << comparison.Problem();
  told.counts = comparison.Counts();
  return told;
}

void ExpectSameCounts(const ComparisonCounts& got, const ComparisonCounts& expected) {
  EXPECT_EQ(got.added, expected.added);
  EXPECT_EQ(got.removed, expected.removed);
  EXPECT_EQ(got.changed, expected.changed);
  EXPECT_EQ(got.unchanged, expected.unchanged);
}

// The first A takes previous record 0 and differs from it (0.15 against 0.1). The next two take 1
// and 2 and are equal to them, though a B and a C come between. The last A finds the queue of
// three used up and is added, even though its bytes equal those of record 2.
TEST(RecordComparison, RecordsOfOneNamePairInFileOrder) {
  const Records previous = {Record("A", 0.1), Record("A", 0.2), Record("A", 0.3), Record("B", 0.4)};
  const Records next = {Record("A", 0.15), Record("B", 0.4), Record("A", 0.2), Record("C", 0.5),
                        Record("A", 0.3), Record("A", 0.3)};
  const ScratchFolder scratch;
  const std::string path = scratch.File("ancien.bin");
  ASSERT_TRUE(test::WriteFileBytes(path, FileOf(previous)));
  const Told told = Compare(path, next, ComparisonSettings(), true);
  const auto pair = [&](Kind kind, std::size_t index, std::size_t previousIndex) {
    return Told::Pair{kind, index, previousIndex, kind == Kind::Added ? "" : Bytes(previous[previousIndex].data()),
                      Bytes(next[index].data())};
  };
  const std::vector<Told::Pair> expected = {
      pair(Kind::Changed, 0, 0),   pair(Kind::Unchanged, 1, 3), pair(Kind::Unchanged, 2, 1),
      pair(Kind::Added, 3, 0),     pair(Kind::Unchanged, 4, 2),
      pair(Kind::Added, 5, 0),  // a fourth "A" finds none
  };
  EXPECT_EQ(told.pairs, expected);
  EXPECT_TRUE(told.removed.empty());
  // The counts are given in the order added, removed, changed, unchanged.
  ExpectSameCounts(told.counts, {2, 0, 1, 3});
}

// Hashes that make names collide: the pairs must not change.
std::uint64_t OneHashForAll(const unsigned char*) noexcept { return 12345; }
// Keeps the low two bits, so the result is 0 to 3. For "Com\xE8te 12", 'C' (0x43) and '1' (0x31)
// give 0x72, hence 2. A name of one repeated letter and an empty name both give 0, so quite
// different names share a hash.
std::uint64_t FourHashes(const unsigned char* name) noexcept { return (name[0] ^ name[7]) & 3u; }

struct SettingsCase {
  const char* label;
  ComparisonSettings settings;
};

// Each entry gives the hash function, then the block size, then the batch size. Sizes as small as
// 1, 3 and 4 make block and batch ends fall in the middle of lists of 40 and 160 records, where a
// pairing could be lost or made twice.
const SettingsCase kSettings[] = {
    {"as the program runs", ComparisonSettings()},
    {"small blocks and batches", {nullptr, 3, 4}},
    {"one record a block and a batch", {nullptr, 1, 1}},
    {"every name colliding", {OneHashForAll, 5, 7}},
    {"every name colliding, large blocks", {OneHashForAll, 4096, 0}},
    {"four hashes", {FourHashes, 4, 3}},
};

// Names that come back several times, some of 40 bytes (no zero byte in
// the field), some empty (all zero), some with a zero byte inside.
std::string PoolName(std::mt19937& random) {
  // The 60 picks yield 58 different name fields, because the first three all give the empty name.
  // A list of 160 records therefore has to repeat some. The text after the 40 letters is cut off
  // by Record, and the length passed for "C/\0" keeps its zero byte.
  const auto pick = static_cast<unsigned>(random() % 60);
  if (pick < 3) return "";
  if (pick < 10) return std::string(40, static_cast<char>('A' + pick)) + "ignoré";
  if (pick < 13) return std::string("C/\0", 3) + std::to_string(pick);
  return "Com\xE8te " + std::to_string(pick);
}

// A record whose reserved bytes are not all zero, as another program may
// write them: offset 0 is in the reserved bytes before the name, 92 in the
// reserved number.
void SetReservedByte(CometRecordBytes& record, std::mt19937& random) {
  // The value runs from 1 to 255, so the byte written is never zero.
  record[random() % 2 == 0 ? 0 : 92] = static_cast<unsigned char>(1 + random() % 255);
}

// A record whose epoch is not J2000, as another program may write it.
void ChangeEpoch(CometRecordBytes& record) {
  // Flipping one bit is sure to alter the epoch, but a second call on the same record brings J2000
  // back.
  record[RecordFieldOfMember(offsetof(CometRecord, epochJd)).offset + 3] ^= 1;
}

// The record as this program writes it: reserved bytes zero, epoch J2000.
void AsWrittenHere(CometRecordBytes& record) {
  // Serves as a model: its reserved fields and epoch are copied over, while the name and the other
  // numbers of the record stay as they were. A record that already had those values comes out the
  // same and must pair as Unchanged.
  const CometRecordBytes written = Record("", 0.0);
  for (const RecordField& field : kRecordFields) {
    if (IsReservedField(field) || field.memberOffset == offsetof(CometRecord, epochJd)) {
      std::memcpy(record.data() + field.offset, written.data() + field.offset, field.size);
    }
  }
}

Records RandomRecords(std::mt19937& random, std::size_t count) {
  Records records;
  for (std::size_t i = 0; i < count; ++i) {
    // The eccentricity is 0, 0.25 or 0.5.
    records.push_back(Record(PoolName(random), static_cast<double>(random() % 3) / 4.0));
    // Bytes in the first and the last number too, which a record held in
    // part could lose.
    records.back()[49] = static_cast<unsigned char>(random());
    records.back()[128] = static_cast<unsigned char>(random());
    if (random() % 8 == 0) SetReservedByte(records.back(), random);
    if (random() % 8 == 0) ChangeEpoch(records.back());
  }
  return records;
}

struct UpdateCase {
  const char* label;
  std::function<Records(const Records& previous, std::mt19937& random)> update;
};

// Each update makes a new list from the previous one and leaves that one untouched. They share one
// generator, so adding, removing or moving an entry changes the random data of those after it.
const UpdateCase kUpdates[] = {
    {"same", [](const Records& p, std::mt19937&) { return p; }},
    {"shuffled",
     [](const Records& p, std::mt19937& random) {
       Records n = p;
       std::shuffle(n.begin(), n.end(), random);
       return n;
     }},
    {"lines removed",
     [](const Records& p, std::mt19937&) {
       Records n;
       for (std::size_t i = 0; i < p.size(); ++i) {
         // Drops records 3, 10, 17 and so on, which is 6 out of 40.
         if (i % 7 != 3) n.push_back(p[i]);
       }
       return n;
     }},
    {"a name doubled",
     [](const Records& p, std::mt19937&) {
       Records n = p;
       // An empty list has no record to double, so the guard is needed before p is indexed. With
       // 40 records, a copy of record 13 goes in at position 20, and its name then has one record
       // more than before.
       if (!n.empty()) n.insert(n.begin() + static_cast<std::ptrdiff_t>(n.size() / 2), p[p.size() / 3]);
       return n;
     }},
    {"reserved bytes changed",
     [](const Records& p, std::mt19937& random) {
       Records n = p;
       for (CometRecordBytes& record : n) {
         if (random() % 4 == 0) SetReservedByte(record, random);
       }
       return n;
     }},
    {"written again here, reversed",
     [](const Records& p, std::mt19937&) {
       Records n(p.rbegin(), p.rend());
       for (CometRecordBytes& record : n) AsWrittenHere(record);
       return n;
     }},
    {"values changed",
     [](const Records& p, std::mt19937& random) {
       Records n = p;
       for (CometRecordBytes& record : n) {
         // Byte 70 lies in the numbers after the name, so the record keeps its partner and the
         // pair becomes Changed.
         if (random() % 5 == 0) record[70] ^= 1;
         if (random() % 9 == 0) ChangeEpoch(record);
       }
       return n;
     }},
    {"shorter", [](const Records& p, std::mt19937&) { return Records(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(p.size() * 2 / 3)); }},
    {"longer",
     [](const Records& p, std::mt19937& random) {
       Records n = p;
       // The + 1 adds at least one record even to an empty list; 40 records get 14 more.
       const Records more = RandomRecords(random, p.size() / 3 + 1);
       n.insert(n.end(), more.begin(), more.end());
       return n;
     }},
    {"two lines swapped",
     [](const Records& p, std::mt19937&) {
       Records n = p;
       // Lists of 0 and 1 records have no positions 4 and 5 and are returned as they are.
       if (n.size() > 5) std::swap(n[4], n[5]);
       return n;
     }},
    {"reversed", [](const Records& p, std::mt19937&) { return Records(p.rbegin(), p.rend()); }},
    {"another file", [](const Records& p, std::mt19937& random) { return RandomRecords(random, p.size()); }},
    {"empty", [](const Records&, std::mt19937&) { return Records(); }},
};

// The comparison against the plain pairing: every update, on every
// setting, with and without a listener.
TEST(RecordComparison, PairsAsThePlainPairingDoes) {
  // The fixed seed makes the generator give the same numbers on each run, so a failure can be
  // repeated.
  std::mt19937 random(20260101);
  const ScratchFolder scratch;
  const std::string path = scratch.File("ancien.bin");
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{40}, std::size_t{160}}) {
    const Records previous = RandomRecords(random, size);
    ASSERT_TRUE(test::WriteFileBytes(path, FileOf(previous)));
    for (const UpdateCase& update : kUpdates) {
      const Records next = update.update(previous, random);
      // Worked out once for each update, then used for all the settings: hash, block size and
      // batch size may change how the work is done but not its result.
      const Told expected = PlainPairing(previous, next);
      for (const SettingsCase& settings : kSettings) {
        SCOPED_TRACE(std::to_string(size) + " records, " + update.label + ", " + settings.label);
        const Told told = Compare(path, next, settings.settings, true);
        // Comparing inside EXPECT_TRUE keeps a failure from printing whole lists of binary
        // records. The trace above tells which case failed.
        EXPECT_TRUE(told.pairs == expected.pairs);
        EXPECT_TRUE(told.removed == expected.removed);
        ExpectSameCounts(told.counts, expected.counts);
        // A second comparison of the same data without a listener, which has to reach the same
        // counts when no pair is reported.
        ExpectSameCounts(Compare(path, next, settings.settings, false).counts, expected.counts);
      }
    }
  }
}

TEST(RecordComparison, OpenFailuresLeaveNothingToPairWith) {
  const ScratchFolder scratch;
  RecordComparison comparison;
  std::string problem;
  EXPECT_EQ(comparison.OpenPreviousFile(scratch.File("absent.bin"), problem), RecordFileStatus::Absent);
  const std::string cut = scratch.File("coupe.bin");
  // Record bytes are set at offset 128 elsewhere in these tests, so 128 bytes are too short for
  // even one record.
  ASSERT_TRUE(test::WriteFileBytes(cut, std::string(128, '\0')));
  EXPECT_EQ(comparison.OpenPreviousFile(cut, problem), RecordFileStatus::NotARecordFile);
  EXPECT_NE(problem.find(cut), std::string::npos);
  EXPECT_EQ(comparison.PreviousCount(), 0u);
  // With no previous file open, Add fails instead of counting the record as new.
  EXPECT_FALSE(comparison.Add(Record("A", 0).data(), nullptr));
}

// A previous file that becomes shorter while the new records come: the
// comparison fails and says so, rather than count from what is left.
TEST(RecordComparison, PreviousFileThatShrinksFailsTheComparison) {
  Records previous;
  for (int i = 0; i < 100; ++i) previous.push_back(Record("C/" + std::to_string(i), 0.5));
  for (const bool inStep : {true, false}) {
    SCOPED_TRACE(inStep ? "in step" : "out of step");
    const ScratchFolder scratch;
    const std::string path = scratch.File("velorin.bin");
    ASSERT_TRUE(test::WriteFileBytes(path, FileOf(previous)));
    // Blocks of 8 and batches of 16 are small beside 100 records, so the file has to be read in
    // several steps.
    RecordComparison comparison({nullptr, 8, 16});
    std::string problem;
    ASSERT_EQ(comparison.OpenPrevious(scratch.Path(), problem), RecordFileStatus::Readable) << problem;
    // Must come after the opening: done before it, this would be an ordinary file of ten records.
    // In step, the first ten records are still there to be read; reversed, the new records begin
    // with names that are already gone.
    ASSERT_TRUE(test::WriteFileBytes(path, FileOf(Records(previous.begin(), previous.begin() + 10))));
    Records next = previous;
    if (!inStep) std::reverse(next.begin(), next.end());
    bool added = true;
    // Add stands on the left of && so that it is still called after an earlier failure. A single
    // false is kept to the end, whichever call reports it.
    for (const CometRecordBytes& record : next) added = comparison.Add(record.data(), nullptr) && added;
    added = comparison.Finish(nullptr) && added;
    EXPECT_FALSE(added);
    EXPECT_TRUE(comparison.Failed());
    EXPECT_EQ(comparison.Problem(), "Erreur de lecture du fichier " + path);
  }
}

// The comparison reads the previous velorin.bin while the conversion writes
// the new one: it lets go of it before the replacement, which Windows
// refuses while another handle holds the file (Wine even when that handle
// allows FILE_SHARE_DELETE).
TEST(UpdateChecks, TheComparisonLetsGoOfThePreviousFileBeforeItIsReplaced) {
  const ScratchFolder scratch;
  const std::string sample = test::ProjectDataFile("Soft01Cmt-sample.txt");
  ASSERT_EQ(ConvertElementFile(sample, scratch.Path()), ConversionResult::Completed);
  const std::string recordFile = DestinationFilePath(scratch.Path());
  const std::string converted = test::ReadFileBytes(recordFile).value_or("");
  ASSERT_EQ(converted.size(), 33 * kCometRecordSize);
  // Cut at a record boundary, so the file stays readable and holds the first 20 of the 33 records.
  ASSERT_TRUE(test::WriteFileBytes(recordFile, converted.substr(0, 20 * kCometRecordSize)));

  RecordComparison comparison;
  std::string problem;
  ASSERT_EQ(comparison.OpenPrevious(scratch.Path(), problem), RecordFileStatus::Readable) << problem;
  // The checks hold a pointer to the comparison, which is why it is declared first and opened
  // before the conversion starts.
  UpdateChecks checks(nullptr, &comparison);
  ConversionReport report;
  EXPECT_EQ(ConvertElementFile(sample, scratch.Path(), &report, nullptr, &checks), ConversionResult::Completed)
      << report.error;
  EXPECT_TRUE(test::ReadFileBytes(recordFile) == converted);
  EXPECT_FALSE(comparison.Failed());
  // The same source gives the same 33 records: 20 match those left in the file, and the other 13
  // are new.
  ExpectSameCounts(comparison.Counts(), {13, 0, 0, 20});
}

// The changes of two records, by their fields.
std::string Changes(const CometRecord& before, const CometRecord& after) {
  return DescribeChanges(EncodeCometRecord(before), EncodeCometRecord(after));
}

TEST(RecordComparison, ChangesNameEachFieldWithBothValues) {
  // Starts from a decoded record, so that encoding it again without a change gives equal bytes and
  // an empty description.
  CometRecord before = DecodeCometRecord(Record("A", 0.5));
  before.perihelionJd = 2450536.5284;
  CometRecord after = before;
  EXPECT_EQ(Changes(before, after), "");
  // Exactly one day later, so the date moves and the time stays. A Julian Day starts at noon, so
  // .5 is midnight, and the remaining 0.0284 day is 2453.76 seconds, shown as 00:40:53.8.
  after.perihelionJd = 2450537.5284;
  // -0.0 equals 0.0 under ==, yet the change has to be listed, with its sign shown.
  after.qOrSemiMajorAxis = -0.0;
  after.col121Value = 4.5;
  // Reserved bytes are named in the text without their values, unlike the other fields.
  after.reservedHead[3] = 1;
  EXPECT_EQ(Changes(before, after),
            "périhélie 1997-03-29 00:40:53.8 -> 1997-03-30 00:40:53.8 ; q ou a 0 -> -0 ; "
            "param. pente 0 -> 4.5 ; octets réservés");
  CometRecord far = before;
  // NaN has no calendar date, so the text falls back to the Julian Day itself, marked JJ.
  far.perihelionJd = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(Changes(before, far), "périhélie 1997-03-29 00:40:53.8 -> JJ nan");
}

TEST(RecordComparison, SummaryInFrench) {
  // French uses the singular for 0 as well as 1, and the plural from 2 on. The two cases together
  // put each of the four counts through both forms.
  EXPECT_EQ(ComparisonSummary({0, 1, 2, 3}),
            "Par rapport au fichier précédent : 0 nouvelle comète, 1 supprimée, 2 modifiées, 3 inchangées.");
  EXPECT_EQ(ComparisonSummary({2, 0, 1, 0}),
            "Par rapport au fichier précédent : 2 nouvelles comètes, 0 supprimée, 1 modifiée, 0 inchangée.");
}

}  // namespace
}  // namespace velorin
