#include "comet_record.h"

#include <cstring>

#include "columns.h"
#include "record_bytes.h"

namespace velorin {

namespace {

using record_bytes::GetDouble;
using record_bytes::MemberBytes;

constexpr std::size_t kNameWidth = 47;

// The list covers the record's 129 bytes, each byte once, and every member
// of CometRecord once (whose sizes also add up to 129).
constexpr bool FieldsCoverTheRecordOnce() noexcept {
  std::size_t total = 0;
  for (const RecordField& field : kRecordFields) {
    if (field.offset + field.size > kCometRecordSize) return false;
    if (IsNumberField(field) && field.size != sizeof(double)) return false;
    for (const RecordField& other : kRecordFields) {
      if (&other == &field) continue;
      const bool overlap = field.offset < other.offset + other.size && other.offset < field.offset + field.size;
      if (overlap || other.memberOffset == field.memberOffset) return false;
    }
    total += field.size;
  }
  return total == kCometRecordSize;
}
static_assert(FieldsCoverTheRecordOnce(), "kRecordFields places every member of the record, and nothing twice");
static_assert(kNameFieldOffset == 9 && RecordFieldOfMember(offsetof(CometRecord, name)).size == kCometNameFieldSize,
              "the name field");

}  // namespace

std::string_view CometName(std::string_view line) noexcept { return ColumnText(line, 0, kNameWidth); }

CometRecordBytes EncodeCometRecord(const CometRecord& record) noexcept {
  CometRecordBytes bytes{};
  record_bytes::PutRecord<true>(record, bytes.data());
  return bytes;
}

CometRecord DecodeCometRecord(const CometRecordBytes& bytes) noexcept {
  CometRecord record;
  for (const RecordField& field : kRecordFields) {
    if (IsNumberField(field)) {
      const double value = GetDouble(bytes.data() + field.offset);
      std::memcpy(MemberBytes(record, field), &value, sizeof value);
    } else {
      std::memcpy(MemberBytes(record, field), bytes.data() + field.offset, field.size);
    }
  }
  return record;
}

double RecordNumber(const unsigned char* record, const RecordField& field) noexcept {
  return GetDouble(record + field.offset);
}

std::string_view RecordNameText(const unsigned char* record) noexcept {
  const char* field = reinterpret_cast<const char*>(record + kNameFieldOffset);
  const void* end = std::memchr(field, '\0', kCometNameFieldSize);
  const std::size_t length =
      end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : kCometNameFieldSize;
  return std::string_view(field, length);
}

}  // namespace velorin
