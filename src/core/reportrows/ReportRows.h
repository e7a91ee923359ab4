#pragma once

// What the reports and the single stock window show, computed without any window: the rows of the stock
// list, of the latest and past quotes reports with their worth, profit or loss and totals, and the grid
// rows and date range of a single stock's history.

#include "base/DateTime.h"
#include "base/Locale.h"
#include "base/Numbers.h"
#include "history/Currencies.h"
#include "history/ExchangeRates.h"
#include "history/QuoteHistory.h"
#include "portfolio/Portfolio.h"

#include <QString>
#include <QStringList>

#include <vector>

// ---- Stock list report ----

struct StockListRow {
  QString Name;
  QString Symbol;
  QString Shares;
  QString PricePerShare;
  QString Cost;
};

StockListRow StockListRowOf(const TStock& stock, const Locale& locale);
// One row per stock, in portfolio order.
std::vector<StockListRow> StockListRows(const PortfolioStockList& stocks, const Locale& locale);

// ---- Latest and past quotes reports ----

// The line of a stock without a quote to show: "NO DATA" and a zero in the other three fields.
QString NoDataLine();
// The name and the line of the last row: "TOTALS", and a blank in each field.
QString TotalsName();
QString TotalsLine();

// The first and the last line of a text file, split as ReadAnsiLines splits it, read from the file's two
// ends so that a long file costs no more than a short one.
struct FirstAndLastLine {
  int LineCount = 0;  // 0, 1, or 2 for "two or more"
  QString First;
  QString Last;
};
FirstAndLastLine ReadFirstAndLastLine(const QString& path);
// The same, reading `chunk` bytes at a time.
FirstAndLastLine ReadFirstAndLastLine(const QString& path, qint64 chunk);

// The newest quote of a symbol: the last line of its quote file when the header announces entries, the
// no-data line otherwise. Reads only the header and the last line; the retrieval times are not needed.
QString LatestQuoteLine(const QuoteHistoryStore& store, const QString& symbol);
// The quote retrieved last on `day`, found by searching the retrieval times from the end; the no-data
// line when the history is empty or holds no quote of that day.
QString PastQuoteLine(const QuoteHistoryLines& history, qint32 day, const Locale& locale);

// Shares and price paid of a stock.
struct Holding {
  qint32 Shares = 0;
  Currency Paid = 0;
};

// The money of a stock row: the unit its prices are in and the rate that turns its currency into the
// user's. Without a rate the row is shown in its own currency and left out of the totals; without a
// unit (its currency file is damaged) the same.
struct RowMoney {
  std::optional<CurrencyUnit> Unit;
  std::optional<AppliedRate> Rate;
};

// The rows a quotes report is opened with: one name and one quote line per stock, then the totals row.
struct QuoteReportRows {
  QStringList Names;
  QStringList Lines;
  // Each stock's holding when the rows were taken, for a stock that is no longer in the portfolio when
  // the report is printed.
  std::vector<Holding> Holdings;
};

// The currencies of a quotes report's rows.
struct QuoteReportMoney {
  // One per stock row, or none at all when every stock is quoted in the user's currency: the report
  // then prints exactly as a report of one currency always has.
  std::vector<RowMoney> Rows;
  QString UserCurrency;
  // The lines printed under the totals: the rates used, the rows left out of the totals and why.
  QStringList Notes;
};

QuoteReportRows BuildLatestQuotesRows(const PortfolioStockList& stocks, const QuoteHistoryStore& store);
QuoteReportRows BuildPastQuotesRows(const PortfolioStockList& stocks, const QuoteHistoryStore& store, qint32 day);

// Each stock row's unit and the rate of `day` (or the latest before it) into `totalsCurrency`, and the
// notes under the totals; nothing when every stock is in that currency. A stock without a stored unit is
// in `unstoredCurrency` (the user's currency; `totalsCurrency` when empty). Throws AppError for an
// unknown code.
QuoteReportMoney CurrenciesOfRows(const QuoteReportRows& rows, const PortfolioStockList& stocks,
                                  const QuoteHistoryStore& store, const QString& totalsCurrency, qint32 day,
                                  const QString& unstoredCurrency = {});
// "1 EUR = 1.0832 USD", with the rate's day where it is older than `day`.
QString RateUsedText(const QString& from, const QString& to, const AppliedRate& rate, qint32 day, const Locale& locale);

// The stock list of a portfolio of several currencies (`money` from CurrenciesOfRows over the stocks'
// names and a totals row): each row's price per share in the stock's unit and its cost in its currency
// proper, each with its code where it is not the user's; then the TOTALS row, its cost in the user's
// currency at each row's rate, without the rows that have none. With `money` empty, StockListRows.
std::vector<StockListRow> StockListRows(const PortfolioStockList& stocks, const Locale& locale,
                                        const QuoteReportMoney& money);
// The names CurrenciesOfRows takes for the stock list: each stock's, then the totals row.
QuoteReportRows StockListNames(const PortfolioStockList& stocks);

// " GBp" after the prices of a symbol whose unit is not `userCurrency`, nothing after one that is, and
// " ?" when its currency file cannot be read: its figures are never passed for the user's currency. A
// symbol without a stored unit is in `unstoredCurrency` (`userCurrency` when empty).
QString PriceUnitSuffix(const QuoteHistoryStore& store, const QString& symbol, const QString& userCurrency,
                        const QString& unstoredCurrency = {});

// Sums of the rows printed so far in one run of a quotes report.
struct QuoteReportTotals {
  Currency Worth = 0;
  qint64 Shares = 0;
  Currency PlusMinus = 0;
};

// What one row of a quotes report prints.
struct QuoteReportRow {
  QString Date;
  QString LastTrade;
  QString Price;
  QString Change;
  QString Shares;
  QString Bought;
  QString Worth;
  QString PlusMinus;
  bool TopLine = false;  // a line along the row's top: the first row and the totals row
  bool Bold = false;     // the figures of the totals row
};

// Row `index` of a quotes report as it prints now: a stock row values the stock's current holding (found
// by name, so rows never pair with another stock after the portfolio changed; the holding taken with the
// rows when the stock is gone) at the row's price and adds to `totals`; the last row prints `totals`.
// A price that is not a number is valued as 0, like a stock without data.
QuoteReportRow QuoteReportRowAt(int index, const QuoteReportRows& rows, const PortfolioStockList& stocks,
                                QuoteReportTotals& totals, const Locale& locale);
// The same for a report of several currencies: a stock row's price and price paid in the stock's unit,
// its worth and +/- in its currency, each with its code where it is not the user's; the totals in the
// user's currency at each row's rate, without the rows that have none.
QuoteReportRow QuoteReportRowAt(int index, const QuoteReportRows& rows, const QuoteReportMoney& money,
                                const PortfolioStockList& stocks, QuoteReportTotals& totals, const Locale& locale);

// ---- Single stock history ----

struct SingleStockGridRow {
  QString Retrieved;
  QString LastTrade;
  QString SharePrice;
  QString Change;
};

// The entries the grid shows: the header's number, but never more than the quote file holds.
int SingleStockEntryCount(const QuoteHistoryLines& history);
// Entry `entry` (1-based) of a history as the grid shows it; a field without a line stays empty.
SingleStockGridRow SingleStockGridRowAt(const QuoteHistoryLines& history, int entry, const Locale& locale);

// The rows of a single stock report: the retrieval time texts and the quote lines of the entries retrieved
// from `from` to `to`, both ends included, oldest first. Entries are paired by index; a line without a
// partner is left out.
struct SingleReportRows {
  QStringList Times;
  QStringList Lines;
};
SingleReportRows QuotesRetrievedBetween(const QuoteHistoryLines& history, DateTimeValue from, DateTimeValue to,
                                        const Locale& locale);
// "3/6/2001-3/7/2001"
QString DateRangeText(DateTimeValue from, DateTimeValue to, const Locale& locale);
// The hidden times of day of the From and To pickers.
QTime RangeStartTime();
QTime RangeEndTime();
// The last moment of a day, to the millisecond: the end of a range of whole days (the command line's
// single=SYMBOL,FROM,TO), which also takes a quote retrieved at 23:59:30.
QTime WholeDayEndTime();
