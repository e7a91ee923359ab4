// The local quote service's past prices in every form a built-in description asks for, read back by that
// description: the same series everywhere (a split, a dividend, a day without trade, a session still running),
// each form as its service sends it.

#include "QuoteServiceHistory.h"
#include "TestSupport.h"
#include "sources/HistoryAnswer.h"
#include "sources/QuoteSource.h"

#include <QTimeZone>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>

namespace {

// A Wednesday in the middle of the session in New York: today's bar is still running.
const QDateTime ServiceNow(QDate(2024, 3, 13), QTime(11, 0), QTimeZone("America/New_York"));

struct Asked {
  PlannedQuoteRequest request;
  ServiceHistoryForm form = ServiceHistoryForm::None;
  std::optional<ServiceHistoryBody> body;
};

Asked Ask(const QuoteSource& source, const char* symbol, const QDate& from, bool known = true) {
  Asked asked;
  asked.request = PlanHistoryDownload(source, L("KEY"), L(symbol), from, ServiceNow.date()).Requests.front();
  const QUrl url(asked.request.Url);
  const QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
  const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
  asked.form = ServiceHistoryFormOf(path, query);
  asked.body =
      ServiceHistoryAnswer(asked.form, ServiceHistorySymbol(asked.form, path, query), known, query, ServiceNow);
  return asked;
}

HistoryAnswerOutcome ReadBack(const QuoteSource& source, const Asked& asked) {
  QuoteHttpAnswer http;
  http.Status = asked.body->Status;
  http.ContentType = asked.body->ContentType;
  http.Body = asked.body->Text;
  HistoryAnswerOutcome outcome = ReadHistoryAnswer(source, asked.request, http);
  // As the download does it, at the service's moment.
  LeaveOutUnclosedBars(outcome, ServiceNow);
  return outcome;
}

// The weekdays from `from` to yesterday but the day without trade.
QList<QDate> TradedDays(const QDate& from) {
  const QDate noTrade = ServiceHistoryEventsFor(ServiceNow.date()).NoTradeDay;
  QList<QDate> days;
  for (QDate day = from; day < ServiceNow.date(); day = day.addDays(1))
    if (day.dayOfWeek() <= 5 && day != noTrade) days.append(day);
  return days;
}

struct FormCase {
  const char* source;
  ServiceHistoryForm form;
  bool eventsSent;    // the split and the dividend come with the closes
  bool tradedPrices;  // closes before the split are sent as traded, not halved
  int mostPastDays;   // 0: the whole window
};

TEST(ServiceHistoryForms, EachBuiltInReadsTheSameSeriesBackInItsServicesForm) {
  const ServiceHistoryEvents events = ServiceHistoryEventsFor(ServiceNow.date());
  const QDate from = ServiceNow.date().addDays(-120);
  ASSERT_LT(from, events.SplitDay);
  const FormCase cases[] = {
      {"Yahoo Finance chart", ServiceHistoryForm::Chart, true, false, 0},
      {"Twelve Data", ServiceHistoryForm::TwelveData, false, false, 0},
      // The free daily series: the last 100 sessions, today's running one among them, as traded.
      {"Alpha Vantage", ServiceHistoryForm::AlphaVantage, false, true, 99},
      {"Stooq", ServiceHistoryForm::Stooq, false, false, 0},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.source);
    const QuoteSource source = QuoteSourceAt(*FindBuiltInQuoteSource(L(c.source)), L("http://127.0.0.1:9"));
    ASSERT_TRUE(source.History);
    const Asked asked = Ask(source, "ACME", from);
    EXPECT_EQ(asked.form, c.form);
    ASSERT_TRUE(asked.body);
    const HistoryAnswerOutcome outcome = ReadBack(source, asked);
    ASSERT_EQ(outcome.Kind, QuoteAnswerKind::Quotes) << outcome.Message.toStdString();

    QList<QDate> expected = TradedDays(c.mostPastDays ? ServiceNow.date().addDays(-200) : from);
    if (c.mostPastDays) expected = expected.mid(expected.size() - c.mostPastDays);
    QList<QDate> days;
    for (const DailyClose& close : outcome.Closes) days.append(close.Day);
    EXPECT_EQ(days, expected);

    const QList<DailyClose> traded = ClosesAsTraded(outcome.Closes, outcome.Splits);
    for (const DailyClose& close : traded) {
      const bool beforeSplit = close.Day < events.SplitDay;
      const double factor = beforeSplit && (c.eventsSent || c.tradedPrices) ? 2 : 1;
      EXPECT_NEAR(close.Close.toDouble(), ServiceHistoryClose("ACME", close.Day) * factor, 1e-9)
          << close.Day.toString(Qt::ISODate).toStdString();
    }
    const QList<StockSplitEvent> splits =
        c.eventsSent ? QList<StockSplitEvent>{{events.SplitDay, 2}} : QList<StockSplitEvent>();
    EXPECT_EQ(outcome.Splits, splits);
    ASSERT_EQ(outcome.Dividends.size(), c.eventsSent ? 1 : 0);
    if (c.eventsSent) {
      EXPECT_EQ(outcome.Dividends.front().Day, events.DividendDay);
    }
  }
}

TEST(ServiceHistoryForms, AnUnknownSymbolIsAnsweredAsEachServiceDoesAndStoresNothing) {
  for (const char* name : {"Yahoo Finance chart", "Twelve Data", "Alpha Vantage", "Stooq"}) {
    SCOPED_TRACE(name);
    const QuoteSource source = QuoteSourceAt(*FindBuiltInQuoteSource(L(name)), L("http://127.0.0.1:9"));
    const Asked asked = Ask(source, "NOPE", ServiceNow.date().addDays(-30), false);
    if (asked.form == ServiceHistoryForm::Chart) continue;  // the service answers it as the quote request does
    ASSERT_TRUE(asked.body);
    const HistoryAnswerOutcome outcome = ReadBack(source, asked);
    EXPECT_NE(outcome.Kind, QuoteAnswerKind::Quotes);
    EXPECT_FALSE(outcome.Message.isEmpty());
    EXPECT_TRUE(outcome.Closes.isEmpty());
  }
}

}  // namespace
