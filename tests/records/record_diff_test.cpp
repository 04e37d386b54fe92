#include "record_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "test_files.h"

namespace velorin {
namespace {

using test::ScratchFolder;

CometRecordBytes Record(const std::string& name, double e) {
  CometRecord record;
  std::memcpy(record.name, name.data(), std::min(name.size(), kCometNameFieldSize));
  record.eccentricity = e;
  record.epochJd = kJ2000JulianDay;
  return EncodeCometRecord(record);
}

std::string FileOf(const std::vector<CometRecordBytes>& records) {
  std::string bytes;
  for (const CometRecordBytes& record : records) bytes.append(record.begin(), record.end());
  return bytes;
}

// Loads `previous` from a file, as the converter does.
void Load(RecordComparison& comparison, const ScratchFolder& scratch,
          const std::vector<CometRecordBytes>& previous) {
  const std::string path = scratch.File("ancien.bin");
  ASSERT_TRUE(test::WriteFileBytes(path, FileOf(previous)));
  std::string problem;
  ASSERT_EQ(comparison.LoadPrevious(path, problem), RecordFileStatus::Readable) << problem;
  EXPECT_EQ(comparison.PreviousCount(), previous.size());
}

TEST(RecordComparison, RecordsOfOneNamePairInFileOrder) {
  const ScratchFolder scratch;
  RecordComparison comparison;
  Load(comparison, scratch, {Record("A", 0.1), Record("A", 0.2), Record("A", 0.3), Record("B", 0.4)});
  struct Step {
    CometRecordBytes record;
    RecordComparison::Kind kind;
    std::uint64_t previousIndex;
  };
  const Step steps[] = {
      {Record("A", 0.15), RecordComparison::Kind::Changed, 0},
      {Record("B", 0.4), RecordComparison::Kind::Unchanged, 3},
      {Record("A", 0.2), RecordComparison::Kind::Unchanged, 1},
      {Record("C", 0.5), RecordComparison::Kind::Added, 0},
  };
  for (const Step& step : steps) {
    const RecordComparison::Pairing pairing = comparison.Add(step.record.data());
    EXPECT_EQ(pairing.kind, step.kind);
    if (step.kind != RecordComparison::Kind::Added) {
      EXPECT_EQ(pairing.previousIndex, step.previousIndex);
      ASSERT_NE(pairing.previous, nullptr);
    } else {
      EXPECT_EQ(pairing.previous, nullptr);
    }
  }
  std::vector<std::uint64_t> removed;
  comparison.ForEachRemoved([&](std::uint64_t index, const unsigned char*) { removed.push_back(index); });
  EXPECT_EQ(removed, std::vector<std::uint64_t>{2});
  const ComparisonCounts counts = comparison.Counts();
  EXPECT_EQ(counts.added, 1u);
  EXPECT_EQ(counts.removed, 1u);
  EXPECT_EQ(counts.changed, 1u);
  EXPECT_EQ(counts.unchanged, 2u);
  // A fourth "A" finds none left.
  EXPECT_EQ(comparison.Add(Record("A", 0.3).data()).kind, RecordComparison::Kind::Unchanged);
  EXPECT_EQ(comparison.Add(Record("A", 0.3).data()).kind, RecordComparison::Kind::Added);
}

// Many names, some of them shared by several records, in another order:
// the counts are those of a plain reckoning with a map of queues.
TEST(RecordComparison, CountsOfALargeShuffledUpdate) {
  std::mt19937 random(7);
  std::vector<CometRecordBytes> previous;
  for (int i = 0; i < 20000; ++i) {
    previous.push_back(Record("Com\xE8te " + std::to_string(random() % 15000), static_cast<double>(random() % 4) / 4.0));
  }
  std::vector<CometRecordBytes> updated(previous.begin() + 1000, previous.end());
  for (int i = 0; i < 3000; ++i) {
    updated.push_back(Record("Com\xE8te " + std::to_string(random() % 20000), static_cast<double>(random() % 4) / 4.0));
  }
  std::shuffle(updated.begin(), updated.end(), random);

  std::map<std::string, std::vector<std::string>> queues;  // name field -> records, in order
  for (const CometRecordBytes& record : previous) {
    queues[std::string(record.begin() + 9, record.begin() + 49)].emplace_back(record.begin(), record.end());
  }
  std::map<std::string, std::size_t> taken;
  ComparisonCounts expected;
  for (const CometRecordBytes& record : updated) {
    const std::string name(record.begin() + 9, record.begin() + 49);
    std::size_t& next = taken[name];
    if (next < queues[name].size()) {
      const bool same = queues[name][next] == std::string(record.begin(), record.end());
      ++(same ? expected.unchanged : expected.changed);
      ++next;
    } else {
      ++expected.added;
    }
  }
  expected.removed = previous.size() - expected.changed - expected.unchanged;

  const ScratchFolder scratch;
  RecordComparison comparison;
  Load(comparison, scratch, previous);
  for (const CometRecordBytes& record : updated) comparison.Add(record.data());
  const ComparisonCounts counts = comparison.Counts();
  EXPECT_EQ(counts.added, expected.added);
  EXPECT_EQ(counts.removed, expected.removed);
  EXPECT_EQ(counts.changed, expected.changed);
  EXPECT_EQ(counts.unchanged, expected.unchanged);
  EXPECT_GT(expected.changed, 0u);
  EXPECT_GT(expected.added, 0u);
}

TEST(RecordComparison, LoadFailuresLeaveNothingToPairWith) {
  const ScratchFolder scratch;
  RecordComparison comparison;
  std::string problem;
  EXPECT_EQ(comparison.LoadPrevious(scratch.File("absent.bin"), problem), RecordFileStatus::Absent);
  const std::string cut = scratch.File("coupe.bin");
  ASSERT_TRUE(test::WriteFileBytes(cut, std::string(128, '\0')));
  EXPECT_EQ(comparison.LoadPrevious(cut, problem), RecordFileStatus::NotARecordFile);
  EXPECT_NE(problem.find(cut), std::string::npos);
  EXPECT_EQ(comparison.PreviousCount(), 0u);
  EXPECT_EQ(comparison.Add(Record("A", 0).data()).kind, RecordComparison::Kind::Added);
}

// The changes of two records, by their fields.
std::string Changes(const CometRecord& before, const CometRecord& after) {
  return DescribeChanges(EncodeCometRecord(before), EncodeCometRecord(after));
}

TEST(RecordComparison, ChangesNameEachFieldWithBothValues) {
  CometRecord before = DecodeCometRecord(Record("A", 0.5));
  before.perihelionJd = 2450536.5284;
  CometRecord after = before;
  EXPECT_EQ(Changes(before, after), "");
  after.perihelionJd = 2450537.5284;
  after.qOrSemiMajorAxis = -0.0;
  after.col121Value = 4.5;
  after.reservedHead[3] = 1;
  EXPECT_EQ(Changes(before, after),
            "périhélie 1997-03-29 00:40:53.8 -> 1997-03-30 00:40:53.8 ; q ou a 0 -> -0 ; "
            "param. pente 0 -> 4.5 ; octets réservés");
  CometRecord far = before;
  far.perihelionJd = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(Changes(before, far), "périhélie 1997-03-29 00:40:53.8 -> JJ nan");
}

TEST(RecordComparison, SummaryInFrench) {
  EXPECT_EQ(ComparisonSummary({0, 1, 2, 3}),
            "Par rapport au fichier précédent : 0 nouvelle comète, 1 supprimée, 2 modifiées, 3 inchangées.");
  EXPECT_EQ(ComparisonSummary({2, 0, 1, 0}),
            "Par rapport au fichier précédent : 2 nouvelles comètes, 0 supprimée, 1 modifiée, 0 inchangée.");
}

}  // namespace
}  // namespace velorin
