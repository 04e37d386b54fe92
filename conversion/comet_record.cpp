/*
 * Decodes a record by walking the field table, which gives each member's offset and size, while
 * the two readers at the end take one field straight from the bytes without decoding the rest.
 */
#include "comet_record.h"

#include <cstring>

#include "columns.h"
#include "record_bytes.h"
#include "skymap_columns.h"

namespace velorin {

using record_bytes::GetDouble;
using record_bytes::MemberBytes;

std::string_view CometName(std::string_view line) noexcept {
  return ColumnText(line, kNameColumns.first, kNameColumns.count);
}

CometRecordBytes EncodeCometRecord(const CometRecord& record) noexcept {
  // Zeroed first, so any byte that PutRecord leaves alone is still defined.
  CometRecordBytes bytes{};
  record_bytes::PutRecord<record_bytes::Source::kRecord>(record, bytes.data());
  return bytes;
}

CometRecord DecodeCometRecord(const CometRecordBytes& bytes) noexcept {
  CometRecord record;
  for (const RecordField& field : kRecordFields) {
    if (IsNumberField(field)) {
      record.*field.number = GetDouble(bytes.data() + field.offset);
    } else {
      // Copies the field's full width, zero bytes included; no terminator is added.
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
  // The search is bounded because a name of 40 characters has no zero byte; "Halley" and a zero
  // give length 6.
  const void* end = std::memchr(field, '\0', kCometNameFieldSize);
  const std::size_t length =
      end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : kCometNameFieldSize;
  return std::string_view(field, length);
}

}  // namespace velorin
