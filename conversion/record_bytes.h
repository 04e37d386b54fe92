#pragma once

// The bytes of a record as kRecordFields places them: its doubles
// little-endian, its other fields as they stand (internal to the conversion
// library: the encoder, the decoder and the record builder).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "lanes.h"
#include "record_fields.h"

namespace velorin {
namespace record_bytes {

// The host program reads the doubles little-endian whatever machine wrote them.
VELORIN_ALWAYS_INLINE void PutDouble(unsigned char* out, double value) noexcept {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(out, &value, sizeof value);  // the same bytes, in one store
#else
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (std::size_t i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>((bits >> (8 * i)) & 0xFFu);
#endif
}

inline double GetDouble(const unsigned char* in) noexcept {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < 8; ++i) bits |= std::uint64_t{in[i]} << (8 * i);
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The member of `record` that `field` describes, as bytes.
inline const unsigned char* MemberBytes(const CometRecord& record, const RecordField& field) noexcept {
  return reinterpret_cast<const unsigned char*>(&record) + field.memberOffset;
}
inline unsigned char* MemberBytes(CometRecord& record, const RecordField& field) noexcept {
  return reinterpret_cast<unsigned char*>(&record) + field.memberOffset;
}

// Where the bytes of a record come from.
enum class Source {
  kRecord,  // every field from the struct
  // The record builder's: the numbers from the struct, the reserved fields
  // zero, and the name left to the builder, which writes it straight from
  // the line.
  kBuilder,
};

// Writes field `Index` of kRecordFields. The field is known when the program
// is built, so each becomes a store or two.
template <std::size_t Index, Source From>
VELORIN_ALWAYS_INLINE void PutField(const CometRecord& record, unsigned char* out) noexcept {
  constexpr RecordField field = kRecordFields[Index];
  if constexpr (From == Source::kBuilder && IsReservedField(field)) {
    std::memset(out + field.offset, 0, field.size);
  } else if constexpr (IsNumberField(field)) {
    PutDouble(out + field.offset, record.*field.number);
  } else if constexpr (From == Source::kRecord) {
    std::memcpy(out + field.offset, MemberBytes(record, field), field.size);
  }
}

template <Source From, std::size_t... Index>
VELORIN_ALWAYS_INLINE void PutFields(const CometRecord& record, unsigned char* out,
                                     std::index_sequence<Index...>) noexcept {
  (PutField<Index, From>(record, out), ...);
}

// Writes the fields of `record` to out[0] to out[128] as `From` says.
template <Source From>
VELORIN_ALWAYS_INLINE void PutRecord(const CometRecord& record, unsigned char* out) noexcept {
  PutFields<From>(record, out, std::make_index_sequence<std::size(kRecordFields)>());
}

}  // namespace record_bytes
}  // namespace velorin
