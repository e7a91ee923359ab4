#include "base/Locale.h"

#include <QRegularExpression>

namespace {

// Short date formats with a two-digit year become four-digit ones: 1/2/03 is not a date anyone keeps.
QString WithFourDigitYear(QString format) {
  static const QRegularExpression yearField(QStringLiteral("y+"));
  format.replace(yearField, QStringLiteral("yyyy"));
  return format;
}

// Time formats may carry a time zone field ("t"); the program shows local times only.
QString WithoutTimeZone(QString format) {
  static const QRegularExpression zoneField(QStringLiteral("\\s*t+\\s*"));
  format.replace(zoneField, QString());
  return format.trimmed();
}

}  // namespace

Locale Locale::UnitedStates() { return Locale{}; }

Locale Locale::Germany() {
  Locale locale;
  locale.DecimalSeparator = QLatin1Char(',');
  locale.ThousandSeparator = QLatin1Char('.');
  locale.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
  locale.LongTimeFormat = QStringLiteral("HH:mm:ss");
  locale.CurrencySymbol = QStringLiteral("\u20AC");
  locale.CurrencySymbolFirst = false;
  locale.Collation = QLocale(QLocale::German, QLocale::Germany);
  return locale;
}

Locale Locale::FromQLocale(const QLocale& qlocale) {
  // The C locale has no conventions worth keeping; American ones are the program's own defaults.
  if (qlocale.language() == QLocale::C) return UnitedStates();
  Locale locale;
  locale.DecimalSeparator = qlocale.decimalPoint().isEmpty() ? QLatin1Char('.') : qlocale.decimalPoint().front();
  locale.ThousandSeparator = qlocale.groupSeparator().isEmpty() ? QLatin1Char(',') : qlocale.groupSeparator().front();
  locale.ShortDateFormat = WithFourDigitYear(qlocale.dateFormat(QLocale::ShortFormat));
  locale.LongTimeFormat = WithoutTimeZone(qlocale.timeFormat(QLocale::LongFormat));
  locale.CurrencySymbol = qlocale.currencySymbol(QLocale::CurrencySymbol);
  const QString sample = qlocale.toCurrencyString(1.0);
  locale.CurrencySymbolFirst = sample.startsWith(locale.CurrencySymbol);
  locale.Collation = qlocale;
  return locale;
}

Locale Locale::FromSystem() { return FromQLocale(QLocale::system()); }
