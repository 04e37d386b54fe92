#pragma once

// The fields of velorin.bin's record, listed once (kRecordFields): member,
// place in the 129 bytes, size, what it holds and the headings of the
// table, the CSV and --diff. The encoder, the decoder, the record builder
// and every view of a record file take each field from this list.

#include <array>
#include <cstddef>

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
  const char* member;           // the member of CometRecord
  std::size_t memberOffset;     // offsetof(CometRecord, member)
  std::size_t size;             // sizeof the member, and of the field
  double CometRecord::*number;  // the member, for a double; null for the others
  std::size_t offset;           // where the field's bytes start in the record
  FieldContent content;
  FieldHeadings value;          // the column of the field's value
  FieldHeadings date;           // a JulianDay's calendar date, the column after it
  const char* diffLabel;        // what --diff calls a change of it; null: not compared
};

#define VELORIN_RECORD_BYTES(member) #member, offsetof(CometRecord, member), sizeof(CometRecord::member), nullptr
#define VELORIN_RECORD_NUMBER(member) \
  #member, offsetof(CometRecord, member), sizeof(CometRecord::member), &CometRecord::member

// Every field of the record, once, in the order in which the views show
// them (the file's order is that of the offsets). The headings of the five
// numbers that the record names after their source columns (88-95, 97-104,
// 106-113, 115-119, 121-125) say what those columns hold, as an outside
// reader of the one-line layout of the same comets shows: the argument of
// perihelion, the longitude of the ascending node and the inclination (in
// degrees), the absolute magnitude and the slope parameter. The program
// itself gives them no other meaning: it carries the numbers over.
inline constexpr RecordField kRecordFields[] = {
    {VELORIN_RECORD_BYTES(name), 9, FieldContent::Name, {"nom", "nom"}, {}, nullptr},
    {VELORIN_RECORD_NUMBER(perihelionJd), 97, FieldContent::JulianDay, {"jour julien", "jj_perihelie"},
     {"date et heure", "date_perihelie"}, "périhélie"},
    {VELORIN_RECORD_NUMBER(qOrSemiMajorAxis), 57, FieldContent::Number, {"q ou a", "q_ou_a"}, {}, "q ou a"},
    {VELORIN_RECORD_NUMBER(eccentricity), 65, FieldContent::Number, {"e", "e"}, {}, "e"},
    {VELORIN_RECORD_NUMBER(col88Value), 81, FieldContent::Number, {"arg. périhélie", "arg_perihelie"}, {},
     "arg. périhélie"},
    {VELORIN_RECORD_NUMBER(col97Value), 49, FieldContent::Number, {"long. nœud", "long_noeud"}, {},
     "long. nœud"},
    {VELORIN_RECORD_NUMBER(col106Value), 73, FieldContent::Number, {"inclinaison", "inclinaison"}, {},
     "inclinaison"},
    {VELORIN_RECORD_NUMBER(col115Value), 113, FieldContent::Number, {"magn. absolue", "magnitude_absolue"}, {},
     "magn. absolue"},
    {VELORIN_RECORD_NUMBER(col121Value), 121, FieldContent::Number, {"param. pente", "parametre_pente"}, {},
     "param. pente"},
    {VELORIN_RECORD_NUMBER(epochJd), 105, FieldContent::Number, {}, {}, "époque"},
    {VELORIN_RECORD_BYTES(reservedHead), 0, FieldContent::ReservedBytes, {}, {}, "octets réservés"},
    {VELORIN_RECORD_NUMBER(reservedDouble), 89, FieldContent::ReservedNumber, {}, {}, "octets réservés"},
};

#undef VELORIN_RECORD_BYTES
#undef VELORIN_RECORD_NUMBER

constexpr bool IsNumberField(const RecordField& field) noexcept { return field.number != nullptr; }

constexpr bool IsReservedField(const RecordField& field) noexcept {
  return field.content == FieldContent::ReservedBytes || field.content == FieldContent::ReservedNumber;
}

// The field of the member at `memberOffset` (offsetof(CometRecord, ...)).
constexpr const RecordField& RecordFieldOfMember(std::size_t memberOffset) noexcept {
  for (const RecordField& field : kRecordFields) {
    if (field.memberOffset == memberOffset) return field;
  }
  return kRecordFields[0];  // never reached for a member: every one is listed
}

inline constexpr std::size_t kNameFieldOffset = RecordFieldOfMember(offsetof(CometRecord, name)).offset;

// The list covers the record's 129 bytes, each byte once, and every member
// of CometRecord once (whose sizes also add up to 129).
constexpr bool FieldsCoverTheRecordOnce() noexcept {
  std::size_t total = 0;
  for (const RecordField& field : kRecordFields) {
    if (field.offset + field.size > kCometRecordSize) return false;
    const bool holdsNumber = field.content == FieldContent::Number || field.content == FieldContent::JulianDay ||
                             field.content == FieldContent::ReservedNumber;
    if (holdsNumber != IsNumberField(field) || (holdsNumber && field.size != sizeof(double))) return false;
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

}  // namespace velorin
