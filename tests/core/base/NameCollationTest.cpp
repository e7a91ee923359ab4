#include "base/NameCollation.h"

#include <QCollator>

#include <algorithm>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// Whatever shortcut the comparison takes, it must order names exactly as the locale's own collation
// (ignoring case) does, also in locales with contractions such as Czech "ch" or Danish "aa", and so must
// the keys worked out once for a sort.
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
    // A short list is sorted by the locale's comparisons, a long one (the names again and again) through
    // the table of its order: both must agree with the locale.
    for (const size_t listLength : {size_t(names.size()), NameCollation::TableFromNames}) {
      std::vector<const QString*> pointers;
      while (pointers.size() < listLength) {
        for (const QString& name : names) pointers.push_back(&name);
      }
      const NameCollation::SortKeys keys(collation, pointers);
      for (qsizetype i = 0; i < names.size(); ++i) {
        for (qsizetype j = 0; j < names.size(); ++j) {
          const QString& a = names[i];
          const QString& b = names[j];
          ASSERT_EQ(collation.Compare(a, b), Sign(reference.compare(a, b)))
              << locale.name().toStdString() << ": " << a.toStdString() << " / " << b.toStdString();
          // The keys a sort works out once compare as the names do.
          ASSERT_EQ(keys.Compare(size_t(i), size_t(j)), Sign(reference.compare(a, b)))
              << "keys of " << pointers.size() << ", " << locale.name().toStdString() << ": " << a.toStdString()
              << " / " << b.toStdString();
        }
      }
    }
  }
}

// English orders plain names through an order it carries rather than one asked of the collation library:
// every text of one or two printable ASCII characters, put in order by it, must be in the library's order
// too, names alike but for letter case included, in each English locale.
TEST(NameCollation, EnglishOrderOfPlainNamesIsTheLibrarysOrder) {
  std::vector<QString> texts;
  for (char16_t first = 0x20; first <= 0x7E; ++first) {
    texts.emplace_back(QChar(first));
    for (char16_t second = 0x20; second <= 0x7E; ++second) texts.push_back(QString(QChar(first)) + QChar(second));
  }
  for (const QLocale::Territory territory :
       {QLocale::UnitedStates, QLocale::UnitedKingdom, QLocale::India, QLocale::Australia, QLocale::SouthAfrica}) {
    const QLocale locale(QLocale::English, territory);
    QCollator reference(locale);
    reference.setCaseSensitivity(Qt::CaseInsensitive);
    const NameCollation collation(locale);
    std::vector<QString> sorted = texts;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const QString& a, const QString& b) { return collation.Compare(a, b) < 0; });
    // Both orders being total, neighbours that agree make the whole orders agree.
    for (size_t i = 1; i < sorted.size(); ++i) {
      ASSERT_EQ(collation.Compare(sorted[i - 1], sorted[i]), Sign(reference.compare(sorted[i - 1], sorted[i])))
          << locale.name().toStdString() << ": \"" << sorted[i - 1].toStdString() << "\" / \""
          << sorted[i].toStdString() << "\"";
    }
  }
}

// A sort of names puts them in the locale's order and keeps names that compare equal (letter case aside,
// or written alike) in the order they were given: names that share long beginnings, that begin one
// another, that are empty, and with one name beyond printable ASCII the same again; a list long enough
// to be sorted through the table and one that is not.
TEST(NameCollation, StableOrderIsTheLocalesOrderKeepingEqualNamesInTheirPlaces) {
  const QLocale locale(QLocale::English, QLocale::UnitedStates);
  QCollator reference(locale);
  reference.setCaseSensitivity(Qt::CaseInsensitive);
  const NameCollation collation(locale);
  const auto expectedOrder = [&reference](const std::vector<const QString*>& names) {
    std::vector<quint32> order(names.size());
    for (quint32 k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](quint32 a, quint32 b) { return reference.compare(*names[a], *names[b]) < 0; });
    return order;
  };
  const QStringList pieces = {"", "a", "B", "ab", "A b", "a-", "Company ", "company", "Co", "9", " "};
  const int longList = int(NameCollation::TableFromNames) + 88;
  for (const auto& [odd, count] :
       {std::pair{QString(), longList}, std::pair{QStringLiteral("Caf\u00E9"), longList}, std::pair{QString(), 100}}) {
    QStringList names;
    for (qsizetype i = 0; i < count; ++i) {
      names.append(pieces[(i * 7) % pieces.size()] + pieces[(i * 3) % pieces.size()] +
                   pieces[(i / 11) % pieces.size()] + (i % 5 == 0 ? QString::number(i % 13) : QString()));
    }
    if (!odd.isEmpty()) names.append(odd);
    std::vector<const QString*> given;
    for (const QString& name : names) given.push_back(&name);
    const std::vector<quint32> expected = expectedOrder(given);

    // In their order and so with the first moved last; names that compare equal among them.
    std::vector<const QString*> inOrder;
    for (const quint32 k : expected) inOrder.push_back(given[k]);
    std::vector<const QString*> firstLast = inOrder;
    std::rotate(firstLast.begin(), firstLast.begin() + 1, firstLast.end());
    for (const auto& list : {given, inOrder, firstLast}) {
      const NameCollation::SortKeys keys(collation, list);
      std::vector<quint32> distinct = expectedOrder(list);
      EXPECT_EQ(keys.StableOrder(), distinct) << odd.toStdString() << " among " << count;
      const auto same = [&](quint32 a, quint32 b) { return reference.compare(*list[a], *list[b]) == 0; };
      distinct.erase(std::unique(distinct.begin(), distinct.end(), same), distinct.end());
      EXPECT_EQ(keys.DistinctOrder(), distinct) << odd.toStdString() << " among " << count;
    }
  }
}

// A portfolio as the program saves it: names all different, in order, as many as make the sort use the
// table. They stay as they are; a name given twice (letter case aside) keeps its first place only.
TEST(NameCollation, DistinctOrderOfASavedListIsTheListAsGiven) {
  const NameCollation collation(QLocale(QLocale::English, QLocale::UnitedStates));
  QStringList names;
  for (int i = 0; i < int(NameCollation::TableFromNames) + 100; ++i)
    names.append(QStringLiteral("%1ompany %2").arg(QLatin1Char(i % 2 ? 'C' : 'c')).arg(i, 4, 10, QLatin1Char('0')));
  std::vector<const QString*> saved;
  for (const QString& name : names) saved.push_back(&name);
  std::vector<quint32> asGiven(saved.size());
  for (quint32 k = 0; k < asGiven.size(); ++k) asGiven[k] = k;
  EXPECT_EQ(NameCollation::SortKeys(collation, saved).DistinctOrder(), asGiven);

  const QString again = names[300].toUpper();
  saved.insert(saved.begin() + 301, &again);
  for (quint32 k = 301; k < asGiven.size(); ++k) ++asGiven[k];
  EXPECT_EQ(NameCollation::SortKeys(collation, saved).DistinctOrder(), asGiven);
}

}  // namespace
