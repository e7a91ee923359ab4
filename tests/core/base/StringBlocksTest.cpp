#include "base/StringBlocks.h"

#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace {

QString Made(StringBlocks& blocks, const QString& text) {
  return blocks.Make(text.size(), [&text](char16_t* out) {
    for (qsizetype i = 0; i < text.size(); ++i) out[i] = text[i].unicode();
  });
}

// Lengths that fill a block exactly, that leave one character, that need a block of their own, and
// empty strings, each read back whole, ending in '\0', after the blocks that made them are gone.
TEST(StringBlocks, StringsHoldWhatWasWrittenAndOutliveTheirMaker) {
  std::vector<QString> expected;
  for (const qsizetype length : {qsizetype(0), qsizetype(3), StringBlocks::BlockSize - 5, qsizetype(1),
                                 StringBlocks::BlockSize, qsizetype(0), StringBlocks::BlockSize * 3, qsizetype(7)}) {
    QString text;
    for (qsizetype i = 0; i < length; ++i) text += QChar(char16_t(u'a' + (i + length) % 26));
    expected.push_back(text);
  }
  std::vector<QString> made;
  {
    StringBlocks blocks;
    for (const QString& text : expected) made.push_back(Made(blocks, text));
  }
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(made[k], expected[k]) << k;
    EXPECT_FALSE(made[k].isNull()) << k;
    EXPECT_EQ(made[k].utf16()[made[k].size()], 0) << k;
  }
}

// A string changed while others share its block gets a block of its own, of about its own size; the
// others keep their text. The last string left in a block may change in place.
TEST(StringBlocks, ChangingAStringLeavesTheOthersAsTheyWere) {
  StringBlocks blocks;
  std::vector<QString> names;
  for (int i = 0; i < 40; ++i) names.push_back(Made(blocks, QStringLiteral("Company %1").arg(i)));

  QString changed = names[20];
  changed += QStringLiteral(" Holdings");
  changed[0] = u'X';
  EXPECT_EQ(changed, QStringLiteral("Xompany 20 Holdings"));
  EXPECT_LE(changed.capacity(), StringBlocks::BlockSize + changed.size());
  names[5].replace(0, 7, QStringLiteral("Firm"));
  names.erase(names.begin() + 30);
  for (int i = 0; i < 39; ++i) {
    const int number = i < 30 ? i : i + 1;
    EXPECT_EQ(names[size_t(i)], (number == 5 ? QStringLiteral("Firm %1") : QStringLiteral("Company %1")).arg(number));
  }

  QString last;
  {
    StringBlocks others;
    last = Made(others, QStringLiteral("alone"));
  }
  last.append(QStringLiteral(" and longer"));
  EXPECT_EQ(last, QStringLiteral("alone and longer"));
}

}  // namespace
