// The requests of a download and their timing: what is asked of each source, and how the requests are
// spaced to its limits with at most four open at once, on a clock the test moves.

#include "TestSupport.h"
#include "base/AppError.h"
#include "portfolio/Portfolio.h"
#include "sources/QuoteDownload.h"
#include "sources/QuoteSourcePlan.h"
#include "sources/SourceMessages.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Looks up a built-in description by name and hands back a reference, so a test that alters it, as
// WithCrumb and the comma case do, first copies it into its own QuoteSource.
const QuoteSource& Source(const char* name) { return *FindBuiltInQuoteSource(L(name)); }

using TestSupport::StockList;

// The path and query of the classic source's one request for these stocks.
QString ClassicTarget(const PortfolioStockList& stocks) {
  // The address has no trailing slash, so cutting its length off the planned URL leaves a target
  // that begins with "/d/quotes.csv".
  const QString address = L("http://127.0.0.1:8765");
  const QuoteDownloadPlan plan = PlanQuoteDownload(ClassicQuoteSourceAt(address), {}, stocks.Symbols());
  // An empty string stands for any plan other than exactly one request, so a plan split in several
  // fails the comparison instead of indexing past its end.
  return plan.Requests.size() == 1 ? plan.Requests.front().Url.mid(address.size()) : QString();
}

// The symbols part of that request.
QString ClassicSymbols(const PortfolioStockList& stocks) {
  const QString target = ClassicTarget(stocks);
  // The symbols start three characters after "?s=" and end where "&f=" begins; for
  // "/d/quotes.csv?s=ABC&f=..." from is 13 + 3 = 16, "&f=" sits at 19, and the 3 characters
  // between give "ABC".
  const qsizetype from = target.indexOf(L("?s=")) + 3;
  return target.mid(from, target.indexOf(L("&f=")) - from);
}

// Keeps the plan's order, so one comparison checks both which requests there are and their
// sequence.
QStringList Urls(const QuoteDownloadPlan& plan) {
  QStringList urls;
  for (const PlannedQuoteRequest& request : plan.Requests) urls.append(request.Url);
  return urls;
}

// The held stocks mix a repeated symbol, query characters, a space and a non-ASCII sign, all
// checked at once in one expected URL.
TEST(QuoteDownloadPlan, TheClassicSourceAsksAsTheProgramAlwaysDid) {
  PortfolioStockList stocks;
  const std::pair<const char*, const char*> held[] = {
      {"Zeta", "ZAF"},  {"Beta", "BML"},  {"Amp", "A&B"},     {"Plus", "B+C"},
      {"Blank", "X Y"}, {"Again", "ZAF"}, {"Odd", "A?B=C^D"}, {"Euro", "\u20AC1"},
  };
  for (const auto& [name, symbol] : held) stocks.Add(std::make_shared<TStock>(TStock{L(name), L(symbol), 0, 0}));
  const QuoteDownloadPlan plan =
      PlanQuoteDownload(ClassicQuoteSourceAt(L("http://127.0.0.1:8765")), {}, stocks.Symbols());
  ASSERT_EQ(plan.Requests.size(), 1);
  const PlannedQuoteRequest& request = plan.Requests.front();
  // Sorted by stock name (Again, Amp, Beta, Blank, Euro, Odd, Plus, Zeta) the symbols become ZAF,
  // A%26B, BML, X%20Y, %801, A?B=C^D, B%2BC, ZAF: '&', space, '+' and the euro sign are escaped,
  // while '?', '=' and '^' go out as typed.
  EXPECT_EQ(request.Url, L("http://127.0.0.1:8765/d/quotes.csv?s=ZAF+A%26B+BML+X%20Y+%801+A?B=C^D+B%2BC+ZAF"
                           "&f=sl1d1t1c1ohgv&e=.csv"));
  EXPECT_EQ(request.HttpVersion, QuoteHttpVersion::Http10);
  EXPECT_EQ(request.UserAgent, L("Mozilla/3.0 (compatible)"));
  EXPECT_EQ(request.Headers, QStringList{L("Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*")});
  // The classic source needs no first requests, so its plan holds none.
  EXPECT_TRUE(plan.FirstRequests.isEmpty());
}

TEST(QuoteDownloadPlan, TheClassicSourceAsksForTheSymbolsInStockNameOrderJoinedWithPlus) {
  // Stock names set the order, not symbols: "Alpha Foods" sorts before "Beta Mills", so ZAF is
  // sent before BML.
  EXPECT_EQ(ClassicTarget(StockList({{"Beta Mills", L("BML")}, {"Alpha Foods", L("ZAF")}})),
            L("/d/quotes.csv?s=ZAF+BML&f=sl1d1t1c1ohgv&e=.csv"));
  EXPECT_EQ(ClassicTarget(StockList({{"Only", L("ABC")}})), L("/d/quotes.csv?s=ABC&f=sl1d1t1c1ohgv&e=.csv"));
  // As stored: no change of case, duplicates sent twice.
  EXPECT_EQ(ClassicSymbols(StockList({{"A", L("acmw")}, {"B", L("GLX")}, {"C", L("acmw")}})), L("acmw+GLX+acmw"));
}

TEST(QuoteDownloadPlan, OnlyCharactersThatWouldBreakTheClassicRequestAreEscaped) {
  // Each pair is a stored symbol and the text expected in the query: space, '&', '+', '%' and '#'
  // are percent-escaped, '^', '.' and '-' pass unchanged, and the non-ASCII cases come out as one
  // escaped byte each.
  const std::pair<QString, const char*> cases[] = {
      {L("^GSPC"), "^GSPC"},
      {L("BRK.B"), "BRK.B"},
      {L("BRK-B"), "BRK-B"},
      {L("BRK B"), "BRK%20B"},
      {L("A&B"), "A%26B"},
      {L("X+Y"), "X%2BY"},
      {L("50%"), "50%25"},
      {L("A#1"), "A%231"},
      {QStringLiteral("CAF\u00C9"), "CAF%C9"},
      {QStringLiteral("\u20AC"), "%80"},
  };
  for (const auto& [symbol, sent] : cases) {
    // Streaming the symbol names the failing case in the test output.
    EXPECT_EQ(ClassicSymbols(StockList({{"Stock", symbol}})), QString::fromLatin1(sent)) << symbol.toStdString();
  }
}

TEST(QuoteDownloadPlan, OneRequestPerSymbolWithTheKeyEncodedAndEachSymbolAskedOnce) {
  // The key has surrounding spaces plus '&' and '/'; IBM appears three times, once in lower case;
  // the mapping sends BRK.B to the service as BRK-B.
  const QuoteDownloadPlan plan = PlanQuoteDownload(
      Source("Alpha Vantage"), L(" K&Y/1 "), {L("IBM"), L("ibm"), L("BRK.B"), L("IBM")}, {{L("BRK.B"), L("BRK-B")}});
  // Only two requests: "ibm" and the second "IBM" fold into the first, and the key is trimmed and
  // escaped to K%26Y%2F1.
  EXPECT_EQ(Urls(plan),
            (QStringList{L("https://www.alphavantage.co/query?function=GLOBAL_QUOTE&symbol=IBM&apikey=K%26Y%2F1"),
                         L("https://www.alphavantage.co/query?function=GLOBAL_QUOTE&symbol=BRK-B&apikey=K%26Y%2F1")}));
  // A planned symbol pairs the text sent with the stored symbols its answer serves, so BRK-B's
  // quote is filed under BRK.B.
  EXPECT_EQ(plan.Requests[0].Symbols, (QList<PlannedSymbol>{{L("IBM"), {L("IBM")}}}))
      << "the same symbol in another case is the same history";
  EXPECT_EQ(plan.Requests[1].Symbols, (QList<PlannedSymbol>{{L("BRK-B"), {L("BRK.B")}}}));
  // Secrets hold the key trimmed but unescaped, as typed after trimming.
  EXPECT_EQ(plan.Requests[0].Secrets, QStringList{L("K&Y/1")});
}

TEST(QuoteDownloadPlan, SeveralSymbolsPerRequestInTheFormTheServiceWants) {
  QStringList symbols{L("AAPL"), L("spy.US"), L("CDR")};
  // 3 + 42 = 45 symbols; at 20 per request Stooq needs 20, 20 and 5, which the next assertions
  // check.
  for (int i = 0; i < 42; ++i) symbols.append(QStringLiteral("S%1").arg(i));
  // The mapped CDR goes out as "cdr" with no suffix, while the others are lower-cased and get
  // ".us" unless they already end in it, as "spy.US" becoming "spy.us" shows.
  const QuoteDownloadPlan plan = PlanQuoteDownload(Source("Stooq"), L("K"), symbols, {{L("CDR"), L("cdr")}});
  ASSERT_EQ(plan.Requests.size(), 3);
  EXPECT_EQ(plan.Requests[0].Symbols.size(), 20);
  EXPECT_EQ(plan.Requests[2].Symbols.size(), 5);
  EXPECT_TRUE(plan.Requests[0].Url.startsWith(L("https://stooq.com/q/l/?s=aapl.us+spy.us+cdr+s0.us+s1.us+")))
      << plan.Requests[0].Url.toStdString();
  // The last request ends with the forty-second added symbol, s41, followed by the fixed query
  // tail and the key.
  EXPECT_TRUE(plan.Requests[2].Url.endsWith(L("+s41.us&f=sd2t2ohlcv&h&e=csv&apikey=K")))
      << plan.Requests[2].Url.toStdString();
}

TEST(QuoteDownloadPlan, SymbolsThatWouldChangeTheUrlAreEncoded) {
  // In a path placeholder '/', '?' and '#' are escaped because each would end the path segment,
  // while '^' stays as typed.
  const QuoteDownloadPlan path = PlanQuoteDownload(Source("Yahoo Finance chart"), {}, {L("^GSPC"), L("A/B?C#D")});
  EXPECT_EQ(Urls(path), (QStringList{L("https://query2.finance.yahoo.com/v8/finance/chart/"
                                       "^GSPC?range=5d&interval=1d&events=div%7Csplit&crumb={crumb}"),
                                     L("https://query2.finance.yahoo.com/v8/finance/chart/"
                                       "A%2FB%3FC%23D?range=5d&interval=1d&events=div%7Csplit&crumb={crumb}")}));
  // A copy with a comma separator shows a comma inside a symbol escaped to %2C while the commas
  // between symbols stay plain.
  QuoteSource comma = Source("Stooq");
  comma.SymbolSeparator = L(",");
  EXPECT_EQ(PlanQuoteDownload(comma, L("K"), {L("A,B"), L("C")}).Requests.front().Url,
            L("https://stooq.com/q/l/?s=a%2Cb.us,c.us&f=sd2t2ohlcv&h&e=csv&apikey=K"));
}

TEST(QuoteDownloadPlan, AKeyIsAskedForBeforeAnyRequestAndNoStocksMeanNoRequest) {
  try {
    // A key of only spaces counts as missing, so planning throws instead of returning requests.
    PlanQuoteDownload(Source("Finnhub"), L("  "), {L("IBM")});
    ADD_FAILURE() << "planned without a key";
  } catch (const AppError& error) {
    // The message names the source and the page where a key can be obtained.
    EXPECT_EQ(error.Message(), Messages::QuoteSourceKeyMissing(L("Finnhub"), L("https://finnhub.io/register")));
  }
  // With a key but no symbols the plan is simply empty, with no first requests either.
  const QuoteDownloadPlan none = PlanQuoteDownload(Source("Finnhub"), L("k"), QStringList{});
  EXPECT_TRUE(none.Requests.isEmpty());
  EXPECT_TRUE(none.FirstRequests.isEmpty());
}

// Builds a source that needs two first requests, one only for its cookie and one whose answer
// fills {crumb} in both the URL and an added header; the altered copy goes through
// CheckQuoteSource before use.
QuoteSource WithCrumb() {
  QuoteSource source = Source("Yahoo Finance chart");
  source.Url = L("https://query1.finance.yahoo.com/v8/finance/chart/{symbol}?range=1d&interval=1d&crumb={crumb}");
  source.Renew = {};
  source.Headers.append(L("X-Crumb: {crumb}"));
  // The first entry names no variable, so its answer only matters for the cookie; the second fills
  // "crumb".
  source.FirstRequests = {{L("https://fc.example/cookie"), {}, std::nullopt, {}},
                          {L("https://query1.example/getcrumb"), L("crumb"), std::nullopt, {}}};
  CheckQuoteSource(source);
  return source;
}

TEST(FirstRequests, FillTheirVariableIntoEveryQuoteRequest) {
  const QuoteSource source = WithCrumb();
  QuoteDownloadPlan plan = PlanQuoteDownload(source, {}, {L("AAPL"), L("MSFT")});
  ASSERT_EQ(plan.FirstRequests.size(), 2);
  EXPECT_EQ(plan.FirstRequests[1].Url, L("https://query1.example/getcrumb"));

  // Index 0 gives no variable, so even a 404 HTML page yields an empty value rather than an error.
  const FirstRequestResult cookie = ReadFirstRequestAnswer(source, 0, 404, "text/html", "<html>gone</html>");
  EXPECT_EQ(cookie.Value, QString()) << "asked for its cookie only, whatever it answers";
  // The trailing newline of the answer is trimmed from the value.
  const FirstRequestResult crumb = ReadFirstRequestAnswer(source, 1, 200, "text/plain", "ab/c.D9\n");
  ASSERT_EQ(crumb.Value, L("ab/c.D9"));
  // The same value is escaped in the URL ('/' as %2F) but put into the header exactly as received.
  for (PlannedQuoteRequest& request : plan.Requests) FillQuoteRequestVariable(request, L("crumb"), *crumb.Value);
  EXPECT_EQ(plan.Requests[1].Url,
            L("https://query1.finance.yahoo.com/v8/finance/chart/MSFT?range=1d&interval=1d&crumb=ab%2Fc.D9"));
  EXPECT_EQ(plan.Requests[1].Headers.back(), L("X-Crumb: ab/c.D9"));
}

TEST(FirstRequests, AnAnswerWithoutAUsableValueIsRefused) {
  QuoteSource source = WithCrumb();
  // Each case is a status, a body and the detail the failure message must carry.
  const std::tuple<int, QByteArray, QString> failures[] = {
      {200, "Too Many Requests", L("the answer holds no usable value")},  // what a blocked crumb request gives
      {200, "", L("the answer holds no usable value")},
      {429, "x", L("HTTP status 429")},
      {200, "<!doctype html><p>consent</p>", L("a web page came in its place")},
  };
  for (const auto& [status, body, detail] : failures) {
    const FirstRequestResult result = ReadFirstRequestAnswer(source, 1, status, "text/plain", body);
    EXPECT_FALSE(result.Value) << body.toStdString();
    EXPECT_EQ(result.Error, Messages::QuoteSourceFirstRequestFailed(source.Name, L("crumb"), detail));
  }
  // With ValueAt set, the value is read from a JSON answer at that pointer.
  source.FirstRequests[1].ValueAt = L("/auth/crumb");
  EXPECT_EQ(ReadFirstRequestAnswer(source, 1, 200, "application/json", R"({"auth": {"crumb": "Zx9"}})").Value,
            L("Zx9"));
  source.FirstRequests[1].ValueAt.reset();
  // With a pattern instead, the first group is taken, but only from an answer that is not an HTML
  // page: the same match inside text/html yields nothing.
  source.FirstRequests[1].ValuePattern = L("\"crumb\":\"([^\"]+)\"");
  EXPECT_EQ(ReadFirstRequestAnswer(source, 1, 200, "text/html", "<script>{\"crumb\":\"Q7\"}</script>").Value,
            std::nullopt)
      << "a page is never mistaken for the answer";
  EXPECT_EQ(ReadFirstRequestAnswer(source, 1, 200, "text/javascript", "var x={\"crumb\":\"Q7\"};").Value, L("Q7"));

  // A 401 or 429 calls for renewing the first requests only if they were not yet renewed in this
  // download; a 404, or a source without first requests such as the classic one, never does.
  EXPECT_TRUE(ShouldRenewFirstRequests(source, 401, {}, false));
  EXPECT_TRUE(ShouldRenewFirstRequests(source, 429, {}, false));
  EXPECT_FALSE(ShouldRenewFirstRequests(source, 401, {}, true)) << "once per download";
  EXPECT_FALSE(ShouldRenewFirstRequests(source, 404, {}, false));
  EXPECT_FALSE(ShouldRenewFirstRequests(Source("Classic CSV quotes"), 401, {}, false));
}

TEST(DailyLimit, TheOptionsDialogLearnsWhetherAnIntervalWouldExceedIt) {
  // Each case is a source, minutes between automatic downloads, the number of stocks, and whether
  // a day of such downloads passes the daily limit; 0 minutes means none.
  const std::tuple<const char*, int, int, bool> cases[] = {
      {"Alpha Vantage", 120, 2, false},  // 12 downloads x 2 requests = 24 of 25
      {"Alpha Vantage", 120, 3, true},   // 36
      {"Alpha Vantage", 0, 30, false},   // no automatic download
      {"Twelve Data", 5, 3, true},       // 288 x 3 = 864 of 800
      {"Twelve Data", 60, 33, false},    // 24 x 33 = 792
      {"Twelve Data", 7, 4, true},       // 206 downloads on some days: 824
      {"Yahoo Finance chart", 5, 500, false},
      {"Stooq", 5, 500, false},
  };
  for (const auto& [name, interval, stocks, exceeds] : cases)
    EXPECT_EQ(AutomaticDownloadExceedsDailyLimit(Source(name), interval, stocks), exceeds)
        << name << " every " << interval << " minutes, " << stocks << " stocks";
  // 41 symbols at Stooq's 20 per request need three requests, the classic source sends all 41 in
  // one, and Finnhub needs one per symbol.
  EXPECT_EQ(QuoteRequestsPerDownload(Source("Stooq"), 41), 3);
  EXPECT_EQ(QuoteRequestsPerDownload(Source("Classic CSV quotes"), 41), 1);
  EXPECT_EQ(QuoteRequestsPerDownload(Source("Finnhub"), 41), 41);
}

// Runs a download of `count` requests that each take `durationMs`, moving the clock only as far as the
// scheduler asks; returns the start times.
std::vector<qint64> RunDownload(QuoteRequestScheduler& scheduler, QDateTime& now, int count, qint64 durationMs,
                                int& mostOpen) {
  // Start times are measured from the clock at entry, so a later run on the same clock reports its
  // own offsets.
  const QDateTime start = now;
  std::vector<qint64> starts;
  // Keyed by the time each open request ends, so the earliest end is always at begin().
  std::multimap<QDateTime, int> ends;
  mostOpen = 0;
  while (int(starts.size()) < count) {
    switch (scheduler.Next()) {
      case QuoteRequestScheduler::State::StartNow:
        // Started is reported before Open is read, so mostOpen includes the request just started.
        scheduler.Started();
        starts.push_back(start.msecsTo(now));
        ends.emplace(now.addMSecs(durationMs), 0);
        mostOpen = std::max(mostOpen, scheduler.Open());
        break;
      case QuoteRequestScheduler::State::Wait: {
        // During a wait, a request that ends before the wait is over is finished first at its own
        // end time, and Next is asked again, since that end may change what the scheduler answers.
        const QDateTime ready = now.addMSecs(scheduler.WaitMs());
        if (!ends.empty() && ends.begin()->first <= ready) {
          // The max keeps the clock from running backwards when that request ended before the
          // current time.
          now = std::max(now, ends.begin()->first);
          ends.erase(ends.begin());
          scheduler.Finished();
        } else {
          now = ready;
        }
        break;
      }
      case QuoteRequestScheduler::State::AllOpen:
        // Every slot is taken, so the clock jumps to the earliest end and that request is finished
        // to free one.
        now = std::max(now, ends.begin()->first);
        ends.erase(ends.begin());
        scheduler.Finished();
        break;
      case QuoteRequestScheduler::State::DailyLimitReached:
        // At the daily limit the run stops early with the starts so far, fewer than count.
        return starts;
    }
  }
  return starts;
}

TEST(QuoteRequestScheduler, HundredSymbolsAtSixtyAMinuteAreSpacedAndNeverMoreThanFourOpen) {
  QDateTime now(QDate(2025, 3, 24), QTime(9, 30), QTimeZone::utc());
  // The clock lambda captures now by reference, so each time RunDownload moves now the scheduler
  // sees the new time.
  QuoteRequestScheduler scheduler(60, 0, 0, [&now] { return now; });
  for (const qint64 durationMs : {300, 10000}) {
    int mostOpen = 0;
    const std::vector<qint64> starts = RunDownload(scheduler, now, 100, durationMs, mostOpen);
    ASSERT_EQ(starts.size(), 100u);
    EXPECT_LE(mostOpen, QuoteRequestScheduler::MaxOpen) << durationMs;
    // At 60 a minute consecutive starts are at least one second apart, and any 61 starts span at
    // least a full minute.
    for (size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i] - starts[i - 1], 1000) << i;
    for (size_t i = 0; i + 60 < starts.size(); ++i) EXPECT_GE(starts[i + 60] - starts[i], 60000) << i;
    if (durationMs == 300) {
      EXPECT_EQ(mostOpen, 1);
      // Fast answers never overlap, so 100 starts one second apart run from 0 to 99000 ms.
      EXPECT_EQ(starts.back(), 99000) << "no slower than the limit asks";
    } else {
      // A 10-second answer outlasts the spacing, so four are open when the fifth is due and it
      // waits for the first to end.
      EXPECT_EQ(mostOpen, QuoteRequestScheduler::MaxOpen) << "slow answers: the fifth waits for the first";
    }
    // An hour later the first run's starts lie outside any minute the second run counts.
    now = now.addSecs(3600);
  }
}

TEST(QuoteRequestScheduler, TheDailyLimitCountsTheRequestsMadeEarlierToday) {
  QDateTime now(QDate(2025, 3, 24), QTime(9, 30), QTimeZone::utc());
  QuoteRequestScheduler scheduler(Source("Alpha Vantage"), 22, [&now] { return now; });
  int mostOpen = 0;
  const std::vector<qint64> starts = RunDownload(scheduler, now, 10, 500, mostOpen);
  // 22 made earlier today leave 3 of the 25; 5 a minute spaces them 60000 / 5 = 12000 ms apart,
  // though 10 were asked for.
  EXPECT_EQ(starts, (std::vector<qint64>{0, 12000, 24000})) << "5 a minute, 25 a day";
  EXPECT_EQ(scheduler.Next(), QuoteRequestScheduler::State::DailyLimitReached);
  EXPECT_EQ(scheduler.MadeToday(), 25);

  // With zeros no spacing applies, only the cap on open requests: four start at 0 and the next two
  // at 100 ms, when the first ones end.
  QuoteRequestScheduler unlimited(0, 0, 0, [&now] { return now; });
  const std::vector<qint64> burst = RunDownload(unlimited, now, 6, 100, mostOpen);
  EXPECT_EQ(burst, (std::vector<qint64>{0, 0, 0, 0, 100, 100}));
}

}  // namespace
