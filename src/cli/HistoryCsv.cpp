#include "HistoryCsv.h"

#include "base/AppError.h"
#include "base/DateTime.h"
#include "files/TextFile.h"

#include <QStringList>

#include <algorithm>

namespace {

// A price or change as spreadsheets read it: the decimal separator of a manual entry (the locale's, or the
// other one of an entry made under another locale) becomes a full stop; a text that is not a number stays
// as it is. A number holds one separator at most, so both may be replaced.
QString CsvNumber(const QString& text, const Locale& locale) {
  if (!ParseQuoteNumber(text, locale)) return text;
  QString number = text;
  number.replace(locale.DecimalSeparator, QLatin1Char('.'));
  number.replace(OtherDecimalSeparator(locale.DecimalSeparator), QLatin1Char('.'));
  return number;
}

QString IsoDateTime(DateTimeValue value) {
  return DateOf(value).toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') +
         TimeOf(value).toString(QStringLiteral("HH:mm:ss"));
}

bool LooksLikeFormula(const QString& text) {
  if (text.isEmpty()) return false;
  const QChar first = text.front();
  if (first.unicode() < 0x20) return true;
  if (first != QLatin1Char('=') && first != QLatin1Char('+') && first != QLatin1Char('-') &&
      first != QLatin1Char('@')) {
    return false;
  }
  bool number = false;
  text.toDouble(&number);
  return !number;
}

void AppendRow(QString& csv, const QStringList& fields) {
  for (qsizetype i = 0; i < fields.size(); ++i) {
    if (i > 0) csv += QLatin1Char(',');
    csv += CsvField(fields[i]);
  }
  csv += QStringLiteral("\r\n");
}

}  // namespace

QString CsvField(const QString& text) {
  QString field = LooksLikeFormula(text) ? QLatin1Char('\'') + text : text;
  static const QString special = QStringLiteral(",\"\r\n");
  bool quote = false;
  for (const QChar c : field) quote = quote || special.contains(c);
  if (!quote) return field;
  field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + field + QLatin1Char('"');
}

QByteArray HistoryCsv(const QuoteHistoryLines& history, const Locale& locale, const std::optional<QString>& unit) {
  QString csv;
  QStringList header = {QStringLiteral("Retrieved"), QStringLiteral("Date"), QStringLiteral("Time"),
                        QStringLiteral("Price"), QStringLiteral("Change")};
  if (unit) header.append(QStringLiteral("Currency"));
  AppendRow(csv, header);
  const qsizetype entries = std::min(history.QuoteLines.size(), history.RetrievalTimes.size());
  for (qsizetype i = 1; i < entries; ++i) {
    const QuoteFields fields = SplitQuoteLine(history.QuoteLines[i]);
    QStringList row = {IsoDateTime(ParseRetrievalTime(history.RetrievalTimes[i], locale)), fields.Date, fields.Time,
                       CsvNumber(fields.Price, locale), CsvNumber(fields.Change, locale)};
    if (unit) row.append(*unit);
    AppendRow(csv, row);
  }
  QByteArray bytes;
  // Every stored text came from a Windows-1252 file, so it always fits.
  if (!Ansi::AppendEncoded(bytes, csv)) throw AppError(QStringLiteral("The history holds text that CSV cannot take"));
  return bytes;
}

QByteArray DividendsCsv(const QList<DividendEvent>& dividends) {
  QString csv;
  AppendRow(csv, {QStringLiteral("Ex-Date"), QStringLiteral("Amount"), QStringLiteral("Currency")});
  for (const DividendEvent& dividend : dividends)
    AppendRow(csv, {dividend.Day.toString(Qt::ISODate), dividend.Amount, dividend.Currency});
  QByteArray bytes;
  // The dividends file is read as Windows-1252: every text in it fits.
  if (!Ansi::AppendEncoded(bytes, csv)) throw AppError(QStringLiteral("The dividends hold text that CSV cannot take"));
  return bytes;
}
