#include "base/ByteBuffer.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

// Pieces of every length from none to past the room first made, so that the buffer grows in the middle of
// a piece, at its end and not at all; what comes out is what QByteArray::append makes of the same pieces.
TEST(ByteBuffer, HoldsEveryPieceInOrderWhereverItHadToGrow) {
  for (const qsizetype reserved : {0, 1, 7, 64}) {
    ByteBuffer buffer;
    buffer.Reserve(reserved);
    QByteArray expected;
    for (int length = 0; length <= 40; ++length) {
      const QByteArray piece(length, char('a' + length % 26));
      buffer.Append(piece);
      expected.append(piece);
      ASSERT_EQ(buffer.View(), expected) << "reserved " << reserved << " length " << length;
    }
    EXPECT_EQ(buffer.Take(), expected) << "reserved " << reserved;
    EXPECT_EQ(buffer.Size(), 0);
  }
}

// Taking the bytes leaves an empty buffer that can be filled again, and a buffer moved away keeps what was
// written; neither writes into bytes handed out before.
TEST(ByteBuffer, TakenOrMovedBytesStayAsTheyWere) {
  ByteBuffer buffer;
  buffer.Append("first\r\n");
  const QByteArray taken = buffer.Take();
  buffer.Append("second\r\n");
  EXPECT_EQ(taken, "first\r\n");
  EXPECT_EQ(buffer.View(), "second\r\n");

  ByteBuffer moved = std::move(buffer);
  moved.Append("third\r\n");
  EXPECT_EQ(moved.View(), "second\r\nthird\r\n");
  EXPECT_EQ(taken, "first\r\n");
}

}  // namespace
