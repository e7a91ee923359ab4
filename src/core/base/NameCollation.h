#pragma once

#include <QCollator>
#include <QLocale>
#include <QString>

#include <array>
#include <memory>

// Orders stock names as the user's locale does, ignoring letter case. Names of printable ASCII (nearly
// all of them) are compared through a table of the locale's own order for those characters, which gives
// the same result many times faster; the table is used only for locales whose order of ASCII text is
// character by character (no contractions such as Czech "ch", no ignored punctuation).
class NameCollation {
 public:
  explicit NameCollation(const QLocale& locale);

  // -1, 0 or 1.
  int Compare(const QString& a, const QString& b) const;

 private:
  struct AsciiOrder {
    bool usable = false;
    std::array<quint8, 128> rank{};  // 0 for characters the table does not cover
  };
  static std::shared_ptr<const AsciiOrder> OrderFor(const QLocale& locale, const QCollator& collator);

  QCollator collator_;
  std::shared_ptr<const AsciiOrder> ascii_;
};
