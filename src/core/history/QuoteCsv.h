#pragma once

// The quote service's answer: single-byte text, one CSV line per requested symbol with the fields
// symbol, last trade price, date, time, change, open, high, low, volume. Text fields come in double
// quotes, numbers bare; prices may be written as fractions ("12 3/8", "-1/8").

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Appends the lines of an answer body to `lines`. A line ends at CR LF, at a lone CR or at LF; text after
// the last break is a line of its own when it is not empty.
void SplitDownloadedLines(QStringList& lines, const QByteArray& body);

// Takes the first field off the front of `line` into `field`. A field in double quotes runs to the next
// double quote and loses both quotes; any other field runs to the first comma. Either way the comma after
// the field goes too. Doubled quotes are not undone and blanks are kept. Returns false, and changes
// nothing, when the field is not followed by a comma or its closing quote is missing.
bool NextCsvField(QString& line, QString& field);

// The decimal form of a price or change as the service writes it: a decimal number (kept as sent, blanks
// around it included, without a leading "+": " 12.5" stays " 12.5", "+0.45 " becomes "0.45 "), a fraction
// ("3/8" -> ".38", "-1/8" -> "-.13") or a whole number and a fraction ("12 3/8" -> "12.38"). Fractions
// come out with two decimals, a half going away from zero. Throws AppError when the value is not such a
// number (empty, "N/A", a zero denominator, a blank inside a decimal number).
QString FractionToDecimal(const QString& value);

// The symbol of an answer line in which the service says that it does not know the symbol: its price is
// no number ("N/A"), or it is 0 with "N/A" for the day of the last trade, as the classic service answered
// a symbol it did not know. std::nullopt for a line that carries a price, and for a line too short to say.
std::optional<QString> UnknownSymbolOfAnswerLine(const QString& line);

// One usable line of an answer: the symbol as the service wrote it, and the quote line to store
// (date TAB time TAB price TAB change).
struct DownloadedQuote {
  QString Symbol;
  QString QuoteLine;
};

// The quote of one answer line. A price or change that is not a number, or not one that every reader of
// the history takes (IsUsableDownloadedNumber), is stored as "0".
// std::nullopt for a line that cannot give a quote: one of its first five fields is not followed by a
// comma (a short or empty line, a quote without its closing quote), or its date or time holds a control
// character, which would break the stored line apart.
std::optional<DownloadedQuote> ParseQuoteAnswerLine(const QString& line);

// True when two symbols are equal, ignoring the case of the letters a to z only.
bool SameSymbol(const QString& a, const QString& b);
// True when `symbols` holds `symbol` by that rule.
bool HoldsSymbol(const QStringList& symbols, const QString& symbol);
