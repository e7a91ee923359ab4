#pragma once

#include <QLocale>
#include <QString>

// The user's conventions for numbers, dates and money. Taken once from the system at start-up;
// tests build their own so that nothing depends on the machine the tests run on.
struct Locale {
  QChar DecimalSeparator = QLatin1Char('.');
  QChar ThousandSeparator = QLatin1Char(',');            // only money texts use it
  QString ShortDateFormat = QStringLiteral("M/d/yyyy");  // always with a four-digit year
  QString LongTimeFormat = QStringLiteral("h:mm:ss AP");
  QString CurrencySymbol = QStringLiteral("$");
  bool CurrencySymbolFirst = true;
  QLocale Collation = QLocale(QLocale::English, QLocale::UnitedStates);  // orders stock names

  static Locale UnitedStates();
  // A locale with a comma as decimal separator (German conventions), for tests and as an example.
  static Locale Germany();
  static Locale FromQLocale(const QLocale& locale);
  static Locale FromSystem();
};
