/*
 * Builds the rows of the stock list, latest-quotes, past-quotes and single-stock reports from the
 * portfolio and the quote history files. Quote reports are made in two passes.
 * BuildLatestQuotesRows or BuildPastQuotesRows collects one name, one quote line and one holding
 * per stock, followed by a totals row. QuoteReportRowAt then formats one row at a time and adds
 * each stock row's figures into a caller-held QuoteReportTotals, which the totals row displays.
 * When CurrenciesOfRows finds stocks outside the user's currency, its QuoteReportMoney gives each
 * row a unit and a rate, and those rows are converted into the totals with arithmetic that stops
 * at the ends of the range. ReadFirstAndLastLine reads only the two ends of a history file for the
 * latest quote.
 */
#include "reportrows/ReportRows.h"

#include "base/AppError.h"
#include "files/FileMessages.h"
#include "files/FilePlatform.h"
#include "files/TextFile.h"
#include "reportrows/ReportRowMessages.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace {

// ---- Money arithmetic that stops at the ends of the range instead of overflowing ----

Currency Saturated(bool negative) {
  return negative ? std::numeric_limits<Currency>::min() : std::numeric_limits<Currency>::max();
}

Currency SaturatingMultiply(qint64 a, Currency b) {
  Currency result = 0;
  // The builtin stores the wrapped product and returns true on overflow. An overflowing product is
  // never zero, so its true sign is negative exactly when the signs differ. For example, -2 times
  // the maximum gives the minimum.
  if (__builtin_mul_overflow(a, b, &result)) return Saturated((a < 0) != (b < 0));
  return result;
}

Currency SaturatingAdd(Currency a, Currency b) {
  Currency result = 0;
  // A sum can only overflow in the direction of b's sign, so the maximum plus 1 stays at the
  // maximum.
  if (__builtin_add_overflow(a, b, &result)) return Saturated(b < 0);
  return result;
}

Currency SaturatingSubtract(Currency a, Currency b) {
  Currency result = 0;
  // Subtracting a positive b can only overflow downward, so the result stops at the minimum.
  if (__builtin_sub_overflow(a, b, &result)) return Saturated(b > 0);
  return result;
}

// An amount in a minor unit as an amount of its currency, rounded to the nearest 1/10000.
Currency InCurrencyProper(Currency amount, int unitsPerCurrency) {
  if (unitsPerCurrency == 1) return amount;
  // llround rounds halves away from zero. For example, 1234550 (123.4550 GBp) divided by 100 gives
  // 12345.5, which becomes 12346 (1.2346 of the currency).
  return Currency(std::llround(static_cast<long double>(amount) / unitsPerCurrency));
}

// An amount of one currency in another at `factor`, stopping at the ends of the range.
Currency Converted(Currency amount, double factor) {
  const long double value = std::round(static_cast<long double>(amount) * factor);
  // The range is checked while the value is still a long double, because converting an
  // out-of-range floating value to an integer is undefined. A value at or past either end maps to
  // that end.
  if (value >= static_cast<long double>(std::numeric_limits<Currency>::max())) return Saturated(false);
  if (value <= static_cast<long double>(std::numeric_limits<Currency>::min())) return Saturated(true);
  return Currency(value);
}

// " GBp" after a figure whose unit is not the user's currency, nothing after one that is.
QString CodeSuffix(const QString& code, const QString& userCurrency) {
  // For example, "GBp" for a user whose currency is "GBP" gives " GBp", while "GBP" gives an empty
  // string.
  return code == userCurrency ? QString() : QLatin1Char(' ') + code;
}

// ---- Quote lines ----

// A symbol that cannot name a file can have no history.
bool CanHaveHistory(const QString& symbol) {
  try {
    // Any AppError from the check counts as "no history"; the message itself is dropped.
    CheckSymbolCanNameFile(symbol);
    return true;
  } catch (const AppError&) {
    return false;
  }
}

// The holding a stock row values: the stock's current one when the portfolio still has a stock of that
// name, the one taken with the rows otherwise.
Holding HoldingOfRow(int index, const QuoteReportRows& rows, const PortfolioStockList& stocks) {
  const int current = stocks.IndexOf(rows.Names.at(index));
  if (current >= 0) {
    const TStock& stock = *stocks.Stock(current);
    return {stock.SharesOwned, stock.BoughtPrice};
  }
  // Rows built by StockListNames carry no holdings, so a removed stock there gets a default
  // Holding.
  if (size_t(index) < rows.Holdings.size()) return rows.Holdings[size_t(index)];
  return {};
}

void AddTotalsRow(QuoteReportRows& rows) {
  // QuoteReportRowAt treats the last name as the totals row, so the totals row must be appended
  // after every stock row.
  rows.Names.append(TotalsName());
  rows.Lines.append(TotalsLine());
}

// ---- First and last line of a file ----

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

FirstAndLastLine FromLines(const QStringList& lines) {
  FirstAndLastLine result;
  // The count stops at 2 because callers only need to tell apart zero lines, one line, and more
  // than one.
  result.LineCount = int(std::min<qsizetype>(lines.size(), 2));
  if (!lines.isEmpty()) {
    result.First = lines.front();
    result.Last = lines.back();
  }
  return result;
}

QByteArray ReadAt(FilePlatform::File& file, const QString& path, qint64 offset, qint64 length) {
  auto bytes = file.ReadAt(offset, length);
  if (!bytes) throw AppError(Messages::CannotOpenFile(path, FilePlatform::ErrorText(file.Error())));
  // A short read is reported as an I/O error, so every caller can rely on getting exactly `length`
  // bytes.
  if (bytes->size() != length) throw AppError(Messages::CannotOpenFile(path, FilePlatform::ErrorText(EIO)));
  return std::move(*bytes);
}

// Index of the first line end in `bytes` from `from` on, or -1.
qsizetype FirstLineEndFrom(const QByteArray& bytes, qsizetype from) {
  for (qsizetype i = from; i < bytes.size(); ++i) {
    if (IsLineEnd(bytes[i])) return i;
  }
  return -1;
}

// Index of the last line end in `bytes` before `end`, or -1.
qsizetype LastLineEndBefore(const QByteArray& bytes, qsizetype end) {
  for (qsizetype i = end - 1; i >= 0; --i) {
    if (IsLineEnd(bytes[i])) return i;
  }
  return -1;
}

// The length of the line end after the last line: a line end there makes no empty line.
qsizetype TrailingLineEndLength(const QByteArray& bytes) {
  // For example, "a\r\n" ends in 2 line-end bytes, "a\n" or "a\r" in 1, and "a" in 0.
  if (bytes.endsWith("\r\n")) return 2;
  return !bytes.isEmpty() && IsLineEnd(bytes.back()) ? 1 : 0;
}

}  // namespace

// ---- Stock list report ----

StockListRow StockListRowOf(const TStock& stock, const Locale& locale) {
  const QChar separator = locale.DecimalSeparator;
  // The cost is worked out in double: 100 shares at 12345 gives 100 * 1.2345 = 123.45.
  const double cost = double(stock.SharesOwned) * (double(stock.BoughtPrice) / double(CurrencyScale));
  return {stock.Name, stock.Symbol, QString::number(stock.SharesOwned),
          CurrencyToFixed2Text(stock.BoughtPrice, separator), FloatToFixed2Text(cost, separator)};
}

std::vector<StockListRow> StockListRows(const PortfolioStockList& stocks, const Locale& locale) {
  std::vector<StockListRow> rows;
  rows.reserve(size_t(stocks.Count()));
  for (int i = 0; i < stocks.Count(); ++i) {
    rows.push_back(StockListRowOf(*stocks.Stock(i), locale));
    // The row takes the list's name for index i instead of the stock's own Name field.
    rows.back().Name = stocks.Name(i);
  }
  return rows;
}

std::vector<StockListRow> StockListRows(const PortfolioStockList& stocks, const Locale& locale,
                                        const QuoteReportMoney& money) {
  std::vector<StockListRow> rows = StockListRows(stocks, locale);
  // Without currency data the plain rows come back unchanged, with no unit suffixes and no totals
  // row.
  if (money.Rows.empty()) return rows;
  const QChar separator = locale.DecimalSeparator;
  double totalCost = 0;
  qint64 totalShares = 0;
  for (size_t i = 0; i < rows.size() && i < money.Rows.size(); ++i) {
    const TStock& stock = *stocks.Stock(int(i));
    const RowMoney& row = money.Rows[i];
    // A row whose unit is unknown is divided by 1 and marked " ?" after both its price and its
    // cost.
    const int perCurrency = row.Unit ? row.Unit->UnitsPerCurrency : 1;
    const QString unitSuffix = row.Unit ? CodeSuffix(row.Unit->Code, money.UserCurrency) : QStringLiteral(" ?");
    const QString currencySuffix = row.Unit ? CodeSuffix(row.Unit->Currency, money.UserCurrency) : unitSuffix;
    // For example, 100 shares at 1234500 (123.45 GBp) cost 12345 GBp, which divided by 100 units
    // per pound is 123.45.
    const double cost =
        double(stock.SharesOwned) * (double(stock.BoughtPrice) / double(CurrencyScale)) / double(perCurrency);
    rows[i].PricePerShare += unitSuffix;
    rows[i].Cost = FloatToFixed2Text(cost, separator) + currencySuffix;
    totalShares += stock.SharesOwned;
    // Shares are counted for every row, but the cost is counted only for rows that have both a
    // unit and a rate.
    if (row.Unit && row.Rate) totalCost += cost * row.Rate->Factor;
  }
  rows.push_back({TotalsName(), QString(), QString::number(totalShares), QString(),
                  FloatToFixed2Text(totalCost, separator) + QLatin1Char(' ') + money.UserCurrency});
  return rows;
}

QuoteReportRows StockListNames(const PortfolioStockList& stocks) {
  QuoteReportRows rows;
  // Only names are collected; QuoteReportRowAt reads the missing quote lines as empty strings
  // through value().
  for (int i = 0; i < stocks.Count(); ++i) rows.Names.append(stocks.Name(i));
  AddTotalsRow(rows);
  return rows;
}

QString PriceUnitSuffix(const QuoteHistoryStore& store, const QString& symbol, const QString& userCurrency,
                        const QString& unstoredCurrency) {
  // An empty unstoredCurrency falls back to the user's currency for symbols whose currency is not
  // stored.
  const QString unstored = unstoredCurrency.isEmpty() ? userCurrency : unstoredCurrency;
  if (!CanHaveHistory(symbol)) return CodeSuffix(unstored, userCurrency);
  try {
    return CodeSuffix(StockCurrencyOr(store, symbol, unstored).Code, userCurrency);
  } catch (const AppError&) {
    // When the stored currency cannot be read, the label becomes " ?" and the report is still
    // shown.
    return QStringLiteral(" ?");
  }
}

// ---- Latest and past quotes reports ----

QString NoDataLine() { return QStringLiteral("NO DATA\t0\t0\t0"); }
QString TotalsName() { return QStringLiteral("TOTALS"); }
// Four one-blank fields separated by tabs, so the totals row splits into blank quote fields.
QString TotalsLine() { return QStringLiteral(" \t \t \t "); }

FirstAndLastLine ReadFirstAndLastLine(const QString& path, qint64 chunk) {
  // Opening never waits on a pipe; anything but an ordinary file is refused.
  FilePlatform::File file = FilePlatform::File::OpenForReading(path);
  if (!file.IsOpen()) throw AppError(Messages::CannotOpenFile(path, FilePlatform::ErrorText(file.Error())));
  if (!file.IsOrdinaryFile()) throw AppError(Messages::NotAnOrdinaryFile(path));
  const qint64 size = file.Size();
  if (size < 0) throw AppError(Messages::CannotOpenFile(path, FilePlatform::ErrorText(file.Error())));
  // A file of at most two chunks (8192 bytes at the default of 4096) is read and split in one go.
  if (size <= 2 * chunk) return FromLines(SplitLines(Ansi::Decode(ReadAt(file, path, 0, size))));

  // The head, read on until it holds the first line end (or the whole file).
  QByteArray head;
  qsizetype firstEnd = -1;
  while (firstEnd < 0 && head.size() < size) {
    const qsizetype searched = head.size();
    head += ReadAt(file, path, searched, std::min<qint64>(chunk, size - searched));
    // Each search starts where the newest chunk begins, because the bytes before it already held
    // no line end.
    firstEnd = FirstLineEndFrom(head, searched);
  }
  // The tail, which `tailStart` places in the file.
  qint64 tailStart = size - std::max<qint64>(chunk, 2);
  QByteArray tail = ReadAt(file, path, tailStart, size - tailStart);
  // lastEnd is the file offset where the last line's text ends, with any trailing line end left
  // out.
  const qint64 lastEnd = size - TrailingLineEndLength(tail);

  FirstAndLastLine result;
  // If no line end comes before lastEnd, the file holds one line. For example, with chunk 1 the
  // file "abc\r\n" gives firstEnd 3 and lastEnd 3, so both First and Last are "abc".
  if (firstEnd < 0 || firstEnd >= lastEnd) {
    result.LineCount = 1;
    result.First = Ansi::Decode(head.left(lastEnd));
    result.Last = result.First;
    return result;
  }
  // Two lines or more: a line end lies before the last line; read back until the tail holds it.
  qsizetype lineEnd = LastLineEndBefore(tail, lastEnd - tailStart);
  while (lineEnd < 0 && tailStart > 0) {
    // Reading goes back one chunk at a time. Because firstEnd < lastEnd, a line end exists before
    // lastEnd, so the loop stops at the latest when the file's start is reached.
    const qint64 start = std::max<qint64>(0, tailStart - chunk);
    tail.prepend(ReadAt(file, path, start, tailStart - start));
    lineEnd = LastLineEndBefore(tail, lastEnd - start);
    tailStart = start;
  }
  result.LineCount = 2;
  result.First = Ansi::Decode(head.left(firstEnd));
  // lineEnd is the last line-end byte (the '\n' of a "\r\n"), so the last line starts right after
  // it and runs to lastEnd.
  result.Last = Ansi::Decode(tail.mid(lineEnd + 1, lastEnd - tailStart - lineEnd - 1));
  return result;
}

FirstAndLastLine ReadFirstAndLastLine(const QString& path) { return ReadFirstAndLastLine(path, 4096); }

QString LatestQuoteLine(const QuoteHistoryStore& store, const QString& symbol) {
  if (!CanHaveHistory(symbol)) return NoDataLine();
  // Pending writes are finished first, so the file read from disk matches what the store holds.
  store.FinishPendingCommit();
  // The file is found as the symbol plus ".SJS", with letter case ignored.
  const QString path = ResolvePathIgnoringCase(store.DataDirectory(), symbol + QStringLiteral(".SJS"));
  if (!QFileInfo::exists(path)) return NoDataLine();
  const FirstAndLastLine ends = ReadFirstAndLastLine(path);
  // The first line is the header; a count of 0 or less means the file has no quotes.
  if (HistoryHeader({ends.First}) <= 0) return NoDataLine();
  // A header that announces entries the file does not hold: there is no quote to show.
  if (ends.LineCount < 2) return NoDataLine();
  return ends.Last;
}

QString PastQuoteLine(const QuoteHistoryLines& history, qint32 day, const Locale& locale) {
  // QuoteLines[0] is the header, so the search below stops at index 1.
  if (HistoryHeader(history.QuoteLines) <= 0) return NoDataLine();
  // Searching goes backward from the newest entry, so the last quote retrieved on that day wins.
  for (qsizetype k = history.RetrievalTimes.size() - 1; k >= 1; --k) {
    if (DayOfRetrievalTime(history.RetrievalTimes[k], locale) != day) continue;
    // A retrieval time that has no quote line to go with it counts as no data.
    return k < history.QuoteLines.size() ? history.QuoteLines[k] : NoDataLine();
  }
  return NoDataLine();
}

QuoteReportRows BuildLatestQuotesRows(const PortfolioStockList& stocks, const QuoteHistoryStore& store) {
  QuoteReportRows rows;
  for (int i = 0; i < stocks.Count(); ++i) {
    const TStock& stock = *stocks.Stock(i);
    rows.Names.append(stocks.Name(i));
    rows.Lines.append(LatestQuoteLine(store, stock.Symbol));
    // The holding is taken now so that a row can still be valued after its stock is removed or
    // renamed.
    rows.Holdings.push_back({stock.SharesOwned, stock.BoughtPrice});
  }
  AddTotalsRow(rows);
  return rows;
}

QuoteReportRows BuildPastQuotesRows(const PortfolioStockList& stocks, const QuoteHistoryStore& store, qint32 day) {
  QuoteReportRows rows;
  for (int i = 0; i < stocks.Count(); ++i) {
    const TStock& stock = *stocks.Stock(i);
    rows.Names.append(stocks.Name(i));
    rows.Lines.append(CanHaveHistory(stock.Symbol)
                          ? PastQuoteLine(store.LoadQuoteHistory(stock.Symbol), day, store.UserLocale())
                          : NoDataLine());
    rows.Holdings.push_back({stock.SharesOwned, stock.BoughtPrice});
  }
  AddTotalsRow(rows);
  return rows;
}

namespace {

// A stock row of a report of several currencies: the price and the price paid in the stock's unit, the
// worth and the profit or loss in its currency, each named where it is not the user's; the totals get
// them at the row's rate, or nothing when the row has none.
void MoneyRow(QuoteReportRow& row, const Holding& holding, const QuoteFields& fields, const QuoteReportRows& rows,
              const QuoteReportMoney& currencies, int index, QuoteReportTotals& totals, const Locale& locale) {
  const QChar separator = locale.DecimalSeparator;
  // Rows beyond the currency data get an empty RowMoney, which shows " ?" and is left out of the
  // totals.
  const RowMoney money = size_t(index) < currencies.Rows.size() ? currencies.Rows[size_t(index)] : RowMoney{};
  const int perCurrency = money.Unit ? money.Unit->UnitsPerCurrency : 1;
  const QString unitSuffix = money.Unit ? CodeSuffix(money.Unit->Code, currencies.UserCurrency) : QStringLiteral(" ?");
  const QString currencySuffix = money.Unit ? CodeSuffix(money.Unit->Currency, currencies.UserCurrency) : unitSuffix;
  // A price that cannot be parsed counts as 0, so the worth is 0 and the loss equals the cost.
  const Currency price = ParseQuoteAmount(fields.Price, locale).value_or(0);
  // For example, 100 shares at 1234500 (in GBp) give 123450000, which divided by 100 is 1234500
  // (123.45 GBP).
  const Currency cost = InCurrencyProper(SaturatingMultiply(holding.Shares, holding.Paid), perCurrency);
  const Currency worth = InCurrencyProper(SaturatingMultiply(holding.Shares, price), perCurrency);
  const Currency plusMinus = SaturatingSubtract(worth, cost);
  // "NO DATA" rows keep their bare "0" price without a unit.
  if (rows.Lines.value(index) != NoDataLine()) row.Price += unitSuffix;
  row.Shares = QString::number(holding.Shares);
  row.Bought = CurrencyToShortestText(holding.Paid, separator) + unitSuffix;
  row.Worth = CurrencyToFixed2After8SignificantText(worth, separator) + currencySuffix;
  row.PlusMinus = CurrencyToFixed2After8SignificantText(plusMinus, separator) + currencySuffix;
  totals.Shares += holding.Shares;
  // A row with no unit or no rate adds its shares to the totals, but not its amounts.
  if (!money.Unit || !money.Rate) return;
  totals.Worth = SaturatingAdd(totals.Worth, Converted(worth, money.Rate->Factor));
  totals.PlusMinus = SaturatingAdd(totals.PlusMinus, Converted(plusMinus, money.Rate->Factor));
}

QString RateFactorText(double factor, QChar separator) {
  // 'g' with 6 significant digits turns 1.2345678 into "1.23457" and can use an exponent for very
  // small factors.
  QString text = QString::number(factor, 'g', 6);
  text.replace(QLatin1Char('.'), separator);
  return text;
}

}  // namespace

QString RateUsedText(const QString& from, const QString& to, const AppliedRate& rate, qint32 day,
                     const Locale& locale) {
  const QString used = Messages::RateUsed(from, RateFactorText(rate.Factor, locale.DecimalSeparator), to);
  // A rate from the report's day or later is shown plainly; an older rate is given together with
  // its date.
  if (rate.Day >= day) return used;
  return Messages::RateOfEarlierDay(used, ShortDateText(DateTimeValue(rate.Day), locale));
}

QuoteReportMoney CurrenciesOfRows(const QuoteReportRows& rows, const PortfolioStockList& stocks,
                                  const QuoteHistoryStore& store, const QString& totalsCurrency, qint32 day,
                                  const QString& unstoredCurrency) {
  const CurrencyUnit user = CheckedCurrencyUnit(totalsCurrency);
  const CurrencyUnit unstored = unstoredCurrency.isEmpty() ? user : CheckedCurrencyUnit(unstoredCurrency);
  // rows.Names ends with the totals row, hence the - 1. Taking the minimum with Count() keeps the
  // loop inside the portfolio if it has shrunk since the rows were built.
  const int count = std::min<int>(stocks.Count(), int(rows.Names.size()) - 1);
  std::vector<RowMoney> money(size_t(std::max(count, 0)));
  QStringList problems;
  bool allInUserCurrency = true;
  for (int i = 0; i < count; ++i) {
    const QString& symbol = stocks.Stock(i)->Symbol;
    try {
      money[size_t(i)].Unit = CanHaveHistory(symbol) ? StockCurrencyOr(store, symbol, unstored.Code) : unstored;
    } catch (const AppError& error) {
      // A currency that cannot be read leaves the row's Unit empty, so the row is listed as
      // unknown, and the error becomes a note instead of stopping the report.
      problems.append(error.Message());
    }
    // A row without a unit makes this false, so unknown currencies always lead to notes.
    allInUserCurrency = allInUserCurrency && money[size_t(i)].Unit && money[size_t(i)].Unit->Code == user.Code;
  }
  // If every row is in the user's currency (or there are no rows), the result is empty, and
  // QuoteReportRowAt uses the plain path without suffixes.
  if (allInUserCurrency) return {};

  ExchangeRates rates(store);
  // std::map orders the notes by currency code. Because emplace keeps the first entry, each
  // currency gets one note.
  std::map<QString, AppliedRate> used;     // by currency
  std::map<QString, QStringList> leftOut;  // names by currency without a rate
  QStringList unknown;
  for (int i = 0; i < count; ++i) {
    RowMoney& row = money[size_t(i)];
    if (!row.Unit) {
      unknown.append(rows.Names.at(i));
      continue;
    }
    row.Rate = rates.RateOf(row.Unit->Currency, user.Code, day);
    if (!row.Rate) {
      leftOut[row.Unit->Currency].append(rows.Names.at(i));
    } else if (row.Unit->Currency != user.Code) {
      used.emplace(row.Unit->Currency, *row.Rate);
    }
  }
  const Locale& locale = store.UserLocale();
  QStringList notes;
  if (!used.empty()) notes.append(Messages::TotalsInCurrency(user.Code));
  for (const auto& [currency, rate] : used) notes.append(RateUsedText(currency, user.Code, rate, day, locale));
  for (const auto& [currency, names] : leftOut) notes.append(Messages::LeftOutNoRate(currency, user.Code, names));
  if (!unknown.isEmpty()) notes.append(Messages::LeftOutNoCurrency(unknown));
  // The notes run in this order: heading, rates used, names left out, unknown currencies, then
  // problems reading currencies and rates.
  notes.append(problems);
  notes.append(rates.Problems());
  return {std::move(money), user.Code, notes};
}

QuoteReportRow QuoteReportRowAt(int index, const QuoteReportRows& rows, const PortfolioStockList& stocks,
                                QuoteReportTotals& totals, const Locale& locale) {
  // An empty QuoteReportMoney selects the single-currency path, with no unit suffixes.
  return QuoteReportRowAt(index, rows, QuoteReportMoney(), stocks, totals, locale);
}

QuoteReportRow QuoteReportRowAt(int index, const QuoteReportRows& rows, const QuoteReportMoney& money,
                                const PortfolioStockList& stocks, QuoteReportTotals& totals, const Locale& locale) {
  QuoteReportRow row;
  const int last = int(rows.Names.size()) - 1;
  // The last index is the totals row. An index outside the rows returns an empty row and leaves
  // totals unchanged.
  if (index < 0 || index > last) return row;
  const QChar separator = locale.DecimalSeparator;
  const QuoteFields fields = SplitQuoteLine(rows.Lines.value(index));
  row.Date = fields.Date;
  row.LastTrade = fields.Time;
  row.Price = fields.Price;
  row.Change = fields.Change;
  // The first row and the totals row get a line above them.
  row.TopLine = index == 0 || index == last;

  if (index < last && !money.Rows.empty()) {
    MoneyRow(row, HoldingOfRow(index, rows, stocks), fields, rows, money, index, totals, locale);
    return row;
  }
  if (index < last) {
    const Holding holding = HoldingOfRow(index, rows, stocks);
    const Currency price = ParseQuoteAmount(fields.Price, locale).value_or(0);
    const Currency cost = SaturatingMultiply(holding.Shares, holding.Paid);
    const Currency worth = SaturatingMultiply(holding.Shares, price);
    const Currency plusMinus = SaturatingSubtract(worth, cost);
    row.Shares = QString::number(holding.Shares);
    row.Bought = CurrencyToShortestText(holding.Paid, separator);
    row.Worth = CurrencyToFixed2After8SignificantText(worth, separator);
    row.PlusMinus = CurrencyToFixed2After8SignificantText(plusMinus, separator);
    totals.Worth = SaturatingAdd(totals.Worth, worth);
    totals.Shares += holding.Shares;
    totals.PlusMinus = SaturatingAdd(totals.PlusMinus, plusMinus);
    return row;
  }
  // The totals row shows what the earlier calls added to this same totals object.
  row.Shares = QString::number(totals.Shares);
  // Only the sums are passed through RoundToEvenCents before display; stock rows are shown as
  // computed.
  row.Worth = CurrencyToFixed2After8SignificantText(RoundToEvenCents(totals.Worth), separator);
  row.PlusMinus = CurrencyToFixed2After8SignificantText(RoundToEvenCents(totals.PlusMinus), separator);
  if (!money.Rows.empty()) {
    row.Worth += QLatin1Char(' ') + money.UserCurrency;
    row.PlusMinus += QLatin1Char(' ') + money.UserCurrency;
  }
  row.Bold = true;
  return row;
}

// ---- Single stock history ----

int SingleStockEntryCount(const QuoteHistoryLines& history) {
  const qint32 header = HistoryHeader(history.QuoteLines);
  // The header may announce more entries than the file holds. For example, a header of 10 with 6
  // lines (header included) gives 5 entries, and a negative header gives 0.
  return int(std::clamp<qsizetype>(header, 0, history.QuoteLines.size() - 1));
}

SingleStockGridRow SingleStockGridRowAt(const QuoteHistoryLines& history, int entry, const Locale& locale) {
  SingleStockGridRow row;
  // Entry 0 is the header. Any field whose line is missing is left empty.
  if (entry < 1) return row;
  if (entry < history.RetrievalTimes.size()) {
    row.Retrieved = DateTimeText(ParseRetrievalTime(history.RetrievalTimes[entry], locale), locale);
  }
  if (entry < history.QuoteLines.size()) {
    const QuoteFields fields = SplitQuoteLine(history.QuoteLines[entry]);
    row.LastTrade = fields.Time;
    row.SharePrice = fields.Price;
    row.Change = fields.Change;
  }
  return row;
}

namespace {
// Date-times compared to the millisecond, as they are shown: a retrieval time stored with 15 digits still
// equals the picker's 23:59:00.
qint64 Milliseconds(DateTimeValue value) { return std::llround(value * 86400000.0); }
}  // namespace

SingleReportRows QuotesRetrievedBetween(const QuoteHistoryLines& history, DateTimeValue from, DateTimeValue to,
                                        const Locale& locale) {
  SingleReportRows rows;
  const qint64 first = Milliseconds(from);
  const qint64 last = Milliseconds(to);
  const qsizetype paired = std::min(history.QuoteLines.size(), history.RetrievalTimes.size());
  // Only indices present in both lists are read, so a trailing entry without its partner is
  // skipped.
  for (qsizetype i = 1; i < paired; ++i) {
    const DateTimeValue retrieved = ParseRetrievalTime(history.RetrievalTimes[i], locale);
    const qint64 moment = Milliseconds(retrieved);
    // Both ends are inclusive, compared in whole milliseconds.
    if (moment < first || moment > last) continue;
    rows.Times.append(DateTimeText(retrieved, locale));
    rows.Lines.append(history.QuoteLines[i]);
  }
  return rows;
}

QString DateRangeText(DateTimeValue from, DateTimeValue to, const Locale& locale) {
  // For example, two dates come out as "01/02/2024-01/03/2024" in a day/month/year locale.
  return ShortDateText(from, locale) + QLatin1Char('-') + ShortDateText(to, locale);
}

QTime RangeStartTime() { return QTime(0, 0, 0); }
// A time compared to the minute, which matches stored times through Milliseconds.
QTime RangeEndTime() { return QTime(23, 59, 0); }
// The last millisecond of the day, so a range to this time includes everything retrieved that day.
QTime WholeDayEndTime() { return QTime(23, 59, 59, 999); }
