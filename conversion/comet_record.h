#pragma once

// The record of velorin.bin: the 129 bytes that one line of the element file
// becomes (its fields: record_fields.h), and its reading back.

#include <string_view>

#include "record_fields.h"

namespace velorin {

// The comet name of a line: columns 0-46, trimmed. The same text fills the
// record's name field and the wizard's name preview.
std::string_view CometName(std::string_view line) noexcept;

// The record's 129 bytes as they are written to velorin.bin.
CometRecordBytes EncodeCometRecord(const CometRecord& record) noexcept;

// The inverse of EncodeCometRecord, for reading a velorin.bin back.
CometRecord DecodeCometRecord(const CometRecordBytes& bytes) noexcept;

// The double of a number field (IsNumberField) in a record's 129 bytes.
double RecordNumber(const unsigned char* record, const RecordField& field) noexcept;

// The name that the name field of a record's 129 bytes holds: its bytes up to
// the first zero byte, all 40 when the name fills the field. Views `record`.
std::string_view RecordNameText(const unsigned char* record) noexcept;

}  // namespace velorin
