#pragma once

// Looking through bytes eight at a time, for the short fields of the program's files, where a library call
// per field costs more than the search itself.

#include <QtEndian>
#include <QtGlobal>

#include <bit>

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

// Whether no byte is one of 0x80..0x9F, where Windows-1252 and Latin-1 differ: such a byte is the one whose
// top three bits are 100, so it turns to zero when they are kept and flipped.
inline bool IsLatin1(const char* at, const char* end) {
  constexpr quint64 TopThreeBits = 0xE0E0E0E0E0E0E0E0;
  for (; end - at >= 8; at += 8) {
    if (ZeroBytes((WordAt(at) & TopThreeBits) ^ TopBitOfEveryByte) != 0) return false;
  }
  for (; at < end; ++at) {
    if ((static_cast<unsigned char>(*at) & 0xE0) == 0x80) return false;
  }
  return true;
}

}  // namespace ByteScan
