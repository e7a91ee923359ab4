#pragma once

// Asking a quote source for a symbol's past daily closes, and reading its answer: the closes, oldest first,
// one per day, with the splits and dividends the answer reports, or what the answer means when it holds
// none (refusals are recognised by the source's own rules, as for quotes). Pure functions: no network, no
// files.

#include "history/HistoryMerge.h"
#include "sources/QuoteSourceAnswer.h"
#include "sources/QuoteSourcePlan.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <QTimeZone>

// The names of the sources among `sources` that give past prices.
QStringList SourcesWithHistories(const QList<QuoteSource>& sources);

// The requests for one symbol's closes from `from` to `to` (both days included): the source's first
// requests, then the history request. Throws AppError when the source gives no past prices (naming those
// that do among the built-in ones) or needs a key it has not got.
QuoteDownloadPlan PlanHistoryDownload(const QuoteSource& source, const QString& key, const QString& symbol, QDate from,
                                      QDate to, const QString& ownSymbol = {});

struct HistoryAnswerOutcome {
  // Quotes when the answer held past prices; otherwise what it means, and Message says so.
  QuoteAnswerKind Kind = QuoteAnswerKind::Quotes;
  QString Message;
  QList<DailyClose> Closes;  // oldest first, one per day
  QList<StockSplitEvent> Splits;
  QList<DividendEvent> Dividends;
  QTime CloseTime{16, 0};
  bool SplitAdjusted = false;
  bool RunningBarLeftOut = false;  // the last bar was a session still running
  QTimeZone Zone;                  // the exchange's
  QString Currency;                // the unit the answer names for the prices, as sent; empty when none
};

HistoryAnswerOutcome ReadHistoryAnswer(const QuoteSource& source, const PlannedQuoteRequest& request,
                                       const QuoteHttpAnswer& http);

// Most services send no time of the last trade, only the day of every bar: a bar of the exchange's today before
// its close time is a session still running, whose price is no close yet. Such bars (and any of later days) are
// left out, as of the moment `now`.
void LeaveOutUnclosedBars(HistoryAnswerOutcome& outcome, const QDateTime& now);
