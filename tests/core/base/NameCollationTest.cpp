#include "base/NameCollation.h"

#include <QCollator>

#include <gtest/gtest.h>

namespace {

int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// Whatever shortcut the comparison takes, it must order names exactly as the locale's own collation
// (ignoring case) does, also in locales with contractions such as Czech "ch" or Danish "aa".
TEST(NameCollation, OrdersAsTheLocaleDoes) {
  const QStringList names = {
      "Acme",
      "ACME",
      "acme widgets",
      "Acme-Widgets",
      "Acme Widgets",
      "Acme.Widgets",
      "Ace",
      "acme2",
      "Acme10",
      "3M",
      "_Underscore",
      "Bolt Co",
      "bolt co",
      "Chemie",
      "Cyan",
      "Hotel",
      "Ichor",
      "Aalborg",
      "Zebra",
      "Zulu",
      "Caf\u00E9",
      "Cafe",
      "\u00C4pfel",
      "Apfel",
      "Stra\u00DFe",
      "Strasse",
      "",
      " ",
      "a b",
      "ab",
      "a-b",
      "O'Neil",
  };
  for (const QLocale& locale :
       {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
        QLocale(QLocale::Czech, QLocale::CzechRepublic), QLocale(QLocale::Danish, QLocale::Denmark)}) {
    QCollator reference(locale);
    reference.setCaseSensitivity(Qt::CaseInsensitive);
    const NameCollation collation(locale);
    for (const QString& a : names) {
      for (const QString& b : names) {
        ASSERT_EQ(collation.Compare(a, b), Sign(reference.compare(a, b)))
            << locale.name().toStdString() << ": " << a.toStdString() << " / " << b.toStdString();
      }
    }
  }
}

}  // namespace
