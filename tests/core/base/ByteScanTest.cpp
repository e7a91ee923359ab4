#include "base/ByteScan.h"

#include <QByteArray>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Bytes next to TAB (0x09) fill the buffer, so that a near miss is not taken for a find, nor a neighbour
// marked by the borrow from the byte found.
QByteArray Filler(qsizetype length) {
  static const char near[] = {'\x08', '\x0A', '\x0B', '\x01', 'x'};
  QByteArray bytes;
  for (qsizetype i = 0; i < length; ++i) bytes += near[i % 5];
  return bytes;
}

// A TAB at every place of an eight-byte word and in the bytes after the last whole word, in buffers of
// every length up to three words, with a second one after it; and none, where the end is the answer.
TEST(ByteScan, FindsTheFirstWantedByteWhereverItLies) {
  for (qsizetype length = 0; length <= 24; ++length) {
    for (qsizetype at = 0; at <= length; ++at) {
      QByteArray bytes = Filler(length);
      if (at < length) bytes[at] = '\t';
      const qsizetype later = at + 1 + at % 3;
      if (later < length) bytes[later] = '\t';
      const char* begin = bytes.constData();
      EXPECT_EQ(ByteScan::FindByte(begin, begin + length, '\t') - begin, at) << "length " << length << " at " << at;
    }
  }
}

// Every unit from 0 to 0x17F and the highest ones, at every place of a four-unit word and in the units
// after the last whole word, among printable neighbours: the space and the tilde at the ends of the range.
TEST(ByteScan, TellsPrintableAsciiFromEverythingElse) {
  std::vector<char16_t> units;
  for (char16_t c = 0; c < 0x180; ++c) units.push_back(c);
  for (const char16_t c : {char16_t(0x7F7F), char16_t(0xFF20), char16_t(0xFFFF)}) units.push_back(c);
  for (qsizetype length = 1; length <= 9; ++length) {
    for (qsizetype at = 0; at < length; ++at) {
      for (const char16_t unit : units) {
        std::u16string text(size_t(length), at % 2 ? u' ' : u'~');
        text[size_t(at)] = unit;
        const bool printable = unit >= 0x20 && unit <= 0x7E;
        ASSERT_EQ(ByteScan::IsPrintableAscii(text.data(), text.data() + length), printable)
            << "unit " << int(unit) << " at " << at << " of " << length;
      }
    }
  }
}

}  // namespace
