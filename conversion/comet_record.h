#pragma once

// The record of velorin.bin: the 129 bytes that one line of the element file
// becomes, and the one list of its fields (kRecordFields) from which the
// encoder, the decoder and every view of a record file (the table, the CSV,
// the comparison) take the place, the size and the heading of each field.

#include <array>
#include <cstddef>
#include <string_view>

namespace velorin {

constexpr std::size_t kCometRecordSize = 129;
constexpr std::size_t kCometNameFieldSize = 40;
constexpr double kJ2000JulianDay = 2451545.0;

// The fields of a record as a program holds them. The members keep the
// names they have in the design, after the source columns of the five
// numbers at the end; what those numbers are is said by their headings in
// kRecordFields. The layout in memory is not the file's: kRecordFields
// places each member in the 129 bytes.
struct CometRecord {
  unsigned char reservedHead[9] = {};
  char name[kCometNameFieldSize] = {};  // zero-filled; no terminator at 40 chars
  double col97Value = 0.0;
  double qOrSemiMajorAxis = 0.0;  // q, or q / (1 - e) when e < 1
  double eccentricity = 0.0;
  double col106Value = 0.0;
  double col88Value = 0.0;
  double reservedDouble = 0.0;
  double perihelionJd = 0.0;
  double epochJd = 0.0;
  double col115Value = 0.0;
  double col121Value = 0.0;
};

using CometRecordBytes = std::array<unsigned char, kCometRecordSize>;

// What a field holds, which also says how its bytes are written: the
// numbers as little-endian IEEE-754 doubles, the rest as they stand.
enum class FieldContent {
  ReservedBytes,   // always zero bytes
  ReservedNumber,  // a double that is always 0.0 (all eight bytes zero)
  Name,            // the name text, zero-filled
  Number,          // a double
  JulianDay,       // a double that is a Julian Day, shown with its calendar date
};

// What a view calls a column: in the table of --dump and in the CSV of
// --dump --csv. Null where the view does not show it.
struct FieldHeadings {
  const char* table;
  const char* csv;
};

struct RecordField {
  const char* member;        // the member of CometRecord
  std::size_t memberOffset;  // offsetof(CometRecord, member)
  std::size_t size;          // sizeof the member, and of the field
  std::size_t offset;        // where the field's bytes start in the record
  FieldContent content;
  FieldHeadings value;       // the column of the field's value
  FieldHeadings date;        // a JulianDay's calendar date, the column after it
  const char* diffLabel;     // what --diff calls a change of it; null: not compared
};

#define VELORIN_RECORD_MEMBER(member) #member, offsetof(CometRecord, member), sizeof(CometRecord::member)

// Every field of the record, once, in the order in which the views show
// them (the file's order is that of the offsets). The headings of the five
// numbers that the record names after their source columns (88-95, 97-104,
// 106-113, 115-119, 121-125) say what those columns hold, as an outside
// reader of the one-line layout of the same comets shows: the argument of
// perihelion, the longitude of the ascending node and the inclination (in
// degrees), the absolute magnitude and the slope parameter. The program
// itself gives them no other meaning: it carries the numbers over.
inline constexpr RecordField kRecordFields[] = {
    {VELORIN_RECORD_MEMBER(name), 9, FieldContent::Name, {"nom", "nom"}, {}, nullptr},
    {VELORIN_RECORD_MEMBER(perihelionJd), 97, FieldContent::JulianDay, {"jour julien", "jj_perihelie"},
     {"date et heure", "date_perihelie"}, "périhélie"},
    {VELORIN_RECORD_MEMBER(qOrSemiMajorAxis), 57, FieldContent::Number, {"q ou a", "q_ou_a"}, {}, "q ou a"},
    {VELORIN_RECORD_MEMBER(eccentricity), 65, FieldContent::Number, {"e", "e"}, {}, "e"},
    {VELORIN_RECORD_MEMBER(col88Value), 81, FieldContent::Number, {"arg. périhélie", "arg_perihelie"}, {},
     "arg. périhélie"},
    {VELORIN_RECORD_MEMBER(col97Value), 49, FieldContent::Number, {"long. nœud", "long_noeud"}, {},
     "long. nœud"},
    {VELORIN_RECORD_MEMBER(col106Value), 73, FieldContent::Number, {"inclinaison", "inclinaison"}, {},
     "inclinaison"},
    {VELORIN_RECORD_MEMBER(col115Value), 113, FieldContent::Number, {"magn. absolue", "magnitude_absolue"}, {},
     "magn. absolue"},
    {VELORIN_RECORD_MEMBER(col121Value), 121, FieldContent::Number, {"param. pente", "parametre_pente"}, {},
     "param. pente"},
    {VELORIN_RECORD_MEMBER(epochJd), 105, FieldContent::Number, {}, {}, "époque"},
    {VELORIN_RECORD_MEMBER(reservedHead), 0, FieldContent::ReservedBytes, {}, {}, "octets réservés"},
    {VELORIN_RECORD_MEMBER(reservedDouble), 89, FieldContent::ReservedNumber, {}, {}, "octets réservés"},
};

#undef VELORIN_RECORD_MEMBER

constexpr bool IsNumberField(const RecordField& field) noexcept {
  return field.content == FieldContent::Number || field.content == FieldContent::JulianDay ||
         field.content == FieldContent::ReservedNumber;
}

// The field of the member at `memberOffset` (offsetof(CometRecord, ...)).
constexpr const RecordField& RecordFieldOfMember(std::size_t memberOffset) noexcept {
  for (const RecordField& field : kRecordFields) {
    if (field.memberOffset == memberOffset) return field;
  }
  return kRecordFields[0];  // never reached for a member: every one is listed
}

inline constexpr std::size_t kNameFieldOffset = RecordFieldOfMember(offsetof(CometRecord, name)).offset;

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
