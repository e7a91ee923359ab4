#pragma once

#include <QByteArray>
#include <QCollator>
#include <QLocale>
#include <QString>

#include <array>
#include <memory>
#include <vector>

// Orders stock names as the user's locale does, ignoring letter case. Names of printable ASCII (nearly
// all of them) are compared through a table of the locale's own order for those characters, which gives
// the same result many times faster; the table is used only for locales whose order of ASCII text is
// character by character (no contractions such as Czech "ch", no ignored punctuation).
class NameCollation {
 public:
  explicit NameCollation(const QLocale& locale);

  // -1, 0 or 1.
  int Compare(const QString& a, const QString& b) const;

  // Many names with what their comparisons need worked out once, for sorting them: Compare(i, j) gives
  // what Compare gives for names i and j. The names must outlive it.
  class SortKeys {
   public:
    SortKeys(const NameCollation& collation, std::vector<const QString*> names);
    int Compare(size_t a, size_t b) const;
    // The names' positions in their order; names that compare equal keep the order they were given in.
    std::vector<quint32> StableOrder() const;

   private:
    bool AllPlain() const;
    void SortPlainByRanks(std::vector<quint32>& order) const;

    struct Ranks {
      qsizetype offset = 0;
      qsizetype length = -1;  // -1 for a name that is not all printable ASCII
    };
    const NameCollation& collation_;
    std::vector<const QString*> names_;
    std::vector<Ranks> ranks_;
    QByteArray bytes_;  // the table's rank of every character of the plain names, one after the other
  };

 private:
  struct AsciiOrder {
    bool usable = false;
    std::array<quint8, 128> rank{};  // 0 for characters the table does not cover
  };
  static std::shared_ptr<const AsciiOrder> OrderFor(const QLocale& locale, const QCollator& collator);

  QCollator collator_;
  std::shared_ptr<const AsciiOrder> ascii_;
};
