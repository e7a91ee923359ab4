#pragma once

#include <QByteArray>
#include <QCollator>
#include <QLocale>
#include <QString>

#include <array>
#include <memory>
#include <vector>

// Orders stock names as the user's locale does, ignoring letter case. Names of printable ASCII (nearly all
// of them) are compared through a table of the locale's own order for those characters, which gives the
// same result many times faster; the table is used only for locales whose order of ASCII text is character
// by character (no contractions such as Czech "ch", no ignored punctuation). English locales have theirs
// built in (the order of the Unicode collation's root, which English keeps), so ordering plain names in
// English never opens the collation library, which costs memory from the start. For other locales the table
// costs thousands of the locale's comparisons, so it is made once per locale and program, and only when a
// list long enough to repay it is sorted: a start with a portfolio of a hundred stocks never makes it.
class NameCollation {
  struct AsciiOrder {
    bool usable = false;
    std::array<quint8, 128> rank{};  // 0 for characters the table does not cover
  };

 public:
  explicit NameCollation(const QLocale& locale);

  // -1, 0 or 1.
  int Compare(const QString& a, const QString& b) const;

  // Lists of at least this many names are sorted through a table that is not built in.
  static constexpr size_t TableFromNames = 512;

  // Many names with what their comparisons need worked out once, for sorting them: Compare(i, j) gives
  // what Compare gives for names i and j. The names must outlive it.
  class SortKeys {
   public:
    SortKeys(const NameCollation& collation, std::vector<const QString*> names);
    int Compare(size_t a, size_t b) const;
    // The names' positions in their order; names that compare equal keep the order they were given in.
    std::vector<quint32> StableOrder() const;
    // The same with only the first of names that compare equal.
    std::vector<quint32> DistinctOrder() const;

   private:
    // Whether every name orders after the one before it.
    bool IsStrictlyAscending() const;
    bool AllPlain() const;
    // The table's rank of every character of the plain names, one name after the other.
    QByteArray RankBytes() const;
    void SortPlainByRanks(std::vector<quint32>& order, const QByteArray& rankBytes) const;

    struct Ranks {
      qsizetype offset = 0;
      qsizetype length = -1;  // -1 for a name that is not all printable ASCII
    };
    const NameCollation& collation_;
    std::shared_ptr<const AsciiOrder> ascii_;  // the built-in table, else none for a short list
    std::vector<const QString*> names_;
    std::vector<Ranks> ranks_;  // where each plain name's ranks are in RankBytes()
  };

 private:
  // The locale's table, made on the first call for it.
  static std::shared_ptr<const AsciiOrder> OrderFor(const QCollator& collator);
  // English's table, or none for a locale of another language.
  static std::shared_ptr<const AsciiOrder> BuiltInOrderFor(const QLocale& locale);

  QCollator collator_;
  std::shared_ptr<const AsciiOrder> builtIn_;
};
