#pragma once

// A quote history as CSV for spreadsheets.

#include "base/Locale.h"
#include "history/HistoryMerge.h"
#include "history/QuoteHistory.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A header row, then one row per entry: the retrieval time in ISO 8601 (local time, to the second), the
// quote's date and time as stored, its price and change with a full stop as decimal separator. Rows end
// with CR LF; the text is Windows-1252, like every file of the program. Throws AppError for a retrieval
// time that is not a number. With a `unit` (the symbol's stored currency), every row ends with a Currency
// column naming the unit its price is quoted in; without one the layout stays the one spreadsheets already
// import.
QByteArray HistoryCsv(const QuoteHistoryLines& history, const Locale& locale,
                      const std::optional<QString>& unit = std::nullopt);

// A symbol's dividends as CSV, beside its history's: a header row "Ex-Date,Amount,Currency", then one row per
// dividend, oldest first: the ex-date (yyyy-MM-dd), the amount per share with a full stop as decimal separator
// and the currency (empty when the source named none). Rows end with CR LF.
QByteArray DividendsCsv(const QList<DividendEvent>& dividends);

// One field as CSV requires: quoted when it holds a comma, a quote or a line break, quotes doubled. A
// field that a spreadsheet would take for a formula (it begins with =, +, -, @ or a control character and
// is not a number) gets a leading apostrophe, so that opening the file never runs a quote service's text.
QString CsvField(const QString& text);
