#include "base/ByteScan.h"

#include <QByteArray>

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

TEST(ByteScan, TellsLatin1FromWindows1252) {
  for (qsizetype length = 1; length <= 17; ++length) {
    for (qsizetype at = 0; at < length; ++at) {
      for (const char high : {'\x80', '\x9F'}) {
        QByteArray bytes(length, '\xA0');
        bytes[at] = high;
        EXPECT_FALSE(ByteScan::IsLatin1(bytes.constData(), bytes.constData() + length)) << length << " " << at;
      }
    }
    const QByteArray latin1(length, '\xE9');
    EXPECT_TRUE(ByteScan::IsLatin1(latin1.constData(), latin1.constData() + length));
  }
}

}  // namespace
