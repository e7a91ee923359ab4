#pragma once

// Looking through bytes eight at a time (or UTF-16 units four at a time), for the short fields of the
// program's files, where a library call per field costs more than the search itself.

#include <QtEndian>
#include <QtGlobal>

#include <bit>
#include <cstring>

namespace ByteScan {

inline constexpr quint64 EveryByte = 0x0101010101010101;
inline constexpr quint64 TopBitOfEveryByte = 0x8080808080808080;

// The top bit of the first zero byte of `word` (the lowest in memory) is the lowest bit set, if any. Bits
// above it may be set where no zero byte is, by the borrow.
inline quint64 ZeroBytes(quint64 word) { return (word - EveryByte) & ~word & TopBitOfEveryByte; }

inline quint64 WordAt(const char* at) { return qFromLittleEndian<quint64>(at); }

// The bytes of `word` equal to `byte`, marked as ZeroBytes marks them.
inline quint64 BytesEqual(quint64 word, char byte) {
  return ZeroBytes(word ^ (EveryByte * static_cast<unsigned char>(byte)));
}

// The first `wanted` from `at` on, or `end`.
inline const char* FindByte(const char* at, const char* end, char wanted) {
  for (; end - at >= 8; at += 8) {
    if (const quint64 found = BytesEqual(WordAt(at), wanted)) return at + std::countr_zero(found) / 8;
  }
  while (at < end && *at != wanted) ++at;
  return at;
}

// Whether every UTF-16 unit from `at` to `end` is printable ASCII, a space to a tilde, looked at four at a
// time: in each 16-bit lane a unit is outside when a bit above its low seven is set, when adding 0x60 to its
// low seven bits does not reach 0x80 (below the space) or when adding 1 does (the DEL character).
inline bool IsPrintableAscii(const char16_t* at, const char16_t* end) {
  constexpr quint64 Lanes = 0x0001000100010001;
  for (; end - at >= 4; at += 4) {
    quint64 word;
    std::memcpy(&word, at, sizeof word);
    const quint64 low = word & (0x7F * Lanes);
    const quint64 outside =
        (word & (0xFF80 * Lanes)) | (~(low + 0x60 * Lanes) & (0x80 * Lanes)) | ((low + Lanes) & (0x80 * Lanes));
    if (outside != 0) return false;
  }
  for (; at < end; ++at) {
    if (*at < 0x20 || *at > 0x7E) return false;
  }
  return true;
}

}  // namespace ByteScan
