// Answers of the quote sources: recorded real answers become the classic lines the import stores, and
// refusals of every kind are recognised and named, never stored.

#include "TestSupport.h"
#include "history/QuoteCsv.h"
#include "sources/QuoteSourceAnswer.h"
#include "sources/SourceMessages.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <optional>

namespace {

const QuoteSource& Source(const char* name) {
  const QuoteSource* source = FindBuiltInQuoteSource(L(name));
  EXPECT_NE(source, nullptr) << name;
  return *source;
}

QByteArray Sample(const char* path) {
  return TestSupport::ReadBytes(QStringLiteral(ZELMOOR_TEST_DATA "/quote-samples/") + L(path));
}

QString ServiceTextOf(const QByteArray& json, const char* key) {
  return QJsonDocument::fromJson(json).object().value(L(key)).toString();
}

PlannedQuoteRequest RequestFor(const QuoteSource& source, const QStringList& symbols,
                               const QHash<QString, QString>& own = {}) {
  const QuoteDownloadPlan plan = PlanQuoteDownload(source, L("SECRETKEY42"), symbols, own);
  EXPECT_EQ(plan.Requests.size(), 1);
  return plan.Requests.front();
}

QuoteAnswerOutcome Read(const QuoteSource& source, const QStringList& symbols, const QByteArray& body, int status = 200,
                        const QByteArray& contentType = "application/json") {
  return ReadQuoteAnswer(source, RequestFor(source, symbols), {status, {}, contentType, body});
}

struct RecordedQuote {
  const char* source;
  const char* portfolioSymbol;
  const char* sample;
  QStringList lines;
};

TEST(RecordedAnswers, BecomeTheClassicLinesOfThePortfoliosSymbols) {
  const RecordedQuote cases[] = {
      // The portfolio's symbol goes in the line, not the service's; the time is the exchange's
      // (13:51:33 UTC is 9:51am in New York); the change is computed from the previous close without float
      // noise; JSON numbers keep their shortest exact form.
      {"Yahoo Finance chart",
       "aapl",
       "yahoo-chart/AAPL-chart-1d.body.json",
       {L("\"aapl\",220.003,\"3/24/2025\",\"9:51am\",52.703,164.97999572753906,221.021,218.58,5800260")}},
      // Prices arrive as text and are written as sent; the answer has a date but no time.
      {"Alpha Vantage",
       "IWDA.AS",
       "alphavantage/global-quote-IWDA.AS.json",
       {L("\"IWDA.AS\",51.7600,\"8/30/2019\",\"N/A\",0.3250,51.5100,51.9200,51.5100,93222")}},
  };
  for (const RecordedQuote& c : cases) {
    const QuoteAnswerOutcome outcome = Read(Source(c.source), {L(c.portfolioSymbol)}, Sample(c.sample));
    EXPECT_EQ(outcome.Kind, QuoteAnswerKind::Quotes) << c.sample << ": " << outcome.Message.toStdString();
    EXPECT_EQ(outcome.Lines, c.lines) << c.sample;
    EXPECT_TRUE(outcome.Problems.isEmpty()) << c.sample;
    for (const QString& line : outcome.Lines) {
      const auto quote = ParseQuoteAnswerLine(line);
      ASSERT_TRUE(quote) << line.toStdString();
      EXPECT_EQ(quote->Symbol, L(c.portfolioSymbol));
    }
  }
}

TEST(RecordedAnswers, TheClassicAnswerGoesToTheImportLineForLine) {
  const QByteArray body = Sample("yahoo-csv/quotes-sl1d1hgpv-2011.csv");
  const QuoteAnswerOutcome outcome =
      Read(ClassicQuoteSourceAt(L("http://127.0.0.1:1")), {L("DAI.DE"), L("ADS.DE")}, body, 200, "text/csv");
  EXPECT_EQ(outcome.Kind, QuoteAnswerKind::Quotes);
  QStringList lines;
  SplitDownloadedLines(lines, body);
  EXPECT_EQ(outcome.Lines, lines);
}

// The classic service answered a symbol it did not know with a line without a price: refused as the other
// sources refuse it, while the lines with a price go to the import as they came.
TEST(QuoteAnswers, TheClassicAnswerRefusesALineWithoutAPrice) {
  const QByteArray body =
      "\"ZAF\",12.38,\"3/7/2001\",\"4:01pm\",-1/8,1,1,1,1\r\n"
      "\"glx\",0.00,\"N/A\",\"N/A\",N/A,N/A,N/A,N/A,N/A\r\n"
      "\"BML\",N/A,\"N/A\",\"N/A\",N/A,N/A,N/A,N/A,N/A\r\n"
      "\"OTHER\",N/A,\"N/A\",\"N/A\",N/A,N/A,N/A,N/A,N/A\r\n";
  const QuoteSource source = ClassicQuoteSourceAt(L("http://127.0.0.1:1"));
  const QuoteAnswerOutcome outcome = Read(source, {L("ZAF"), L("GLX"), L("BML")}, body, 200, "text/csv");
  EXPECT_EQ(outcome.Kind, QuoteAnswerKind::Quotes);
  EXPECT_EQ(outcome.Lines, QStringList{L("\"ZAF\",12.38,\"3/7/2001\",\"4:01pm\",-1/8,1,1,1,1")});
  EXPECT_EQ(
      outcome.Problems,
      (QList<QuoteSymbolProblem>{
          {L("GLX"), QuoteAnswerKind::UnknownSymbol, Messages::QuoteSourceUnknownSymbol(source.Name, L("GLX"))},
          {L("BML"), QuoteAnswerKind::UnknownSymbol, Messages::QuoteSourceUnknownSymbol(source.Name, L("BML"))}}));
}

struct RecordedRefusal {
  const char* source;
  const char* sample;
  int status;
  QuoteAnswerKind kind;
  QString message;
};

TEST(RecordedAnswers, RefusalsAreNamedAndNothingIsStored) {
  const QByteArray alphaLimit = Sample("alphavantage/rate-limit-information-2025.json");
  const QByteArray alphaNote = Sample("alphavantage/rate-limit-note-2018.json");
  const QByteArray alphaError = Sample("alphavantage/error-invalid-api-call-TIME_SERIES_DAILY.json");
  const QByteArray twelveLimit = Sample("twelvedata/rate-limit-429.json");
  const RecordedRefusal cases[] = {
      {"Alpha Vantage", "alphavantage/rate-limit-information-2025.json", 200, QuoteAnswerKind::LimitReached,
       Messages::QuoteSourceLimitReached(L("Alpha Vantage"), ServiceTextOf(alphaLimit, "Information"))},
      {"Alpha Vantage", "alphavantage/rate-limit-note-2018.json", 200, QuoteAnswerKind::LimitReached,
       Messages::QuoteSourceLimitReached(L("Alpha Vantage"), ServiceTextOf(alphaNote, "Note"))},
      {"Alpha Vantage", "alphavantage/error-invalid-api-call-TIME_SERIES_DAILY.json", 200, QuoteAnswerKind::Refused,
       Messages::QuoteSourceRefused(L("Alpha Vantage"), ServiceTextOf(alphaError, "Error Message"))},
      {"Finnhub", "finnhub/error-invalid-api-key-401.json", 401, QuoteAnswerKind::KeyRefused,
       Messages::QuoteSourceKeyRefused(L("Finnhub"), L("Invalid API key."))},
      {"Twelve Data", "twelvedata/rate-limit-429.json", 200, QuoteAnswerKind::LimitReached,
       Messages::QuoteSourceLimitReached(L("Twelve Data"), ServiceTextOf(twelveLimit, "message"))},
      {"Twelve Data", "twelvedata/rate-limit-429.json", 429, QuoteAnswerKind::LimitReached,
       Messages::QuoteSourceLimitReached(L("Twelve Data"), ServiceTextOf(twelveLimit, "message"))},
  };
  for (const RecordedRefusal& c : cases) {
    const QuoteAnswerOutcome outcome = Read(Source(c.source), {L("IBM")}, Sample(c.sample), c.status);
    EXPECT_EQ(outcome.Kind, c.kind) << c.sample;
    EXPECT_EQ(outcome.Message, c.message) << c.sample;
    EXPECT_TRUE(outcome.StopsDownload() == (c.kind != QuoteAnswerKind::Refused)) << c.sample;
    EXPECT_TRUE(outcome.Lines.isEmpty()) << c.sample;
  }
}

TEST(RecordedAnswers, AnUnknownSymbolIsNamedWhenTheServiceAnswers200) {
  const std::pair<const char*, const char*> cases[] = {
      {"Alpha Vantage", "alphavantage/unknown-symbol.json"},
      {"Finnhub", "finnhub/quote-all-zero-DJI-2020.json"},
  };
  for (const auto& [source, sample] : cases) {
    const QuoteAnswerOutcome outcome = Read(Source(source), {L("^DJI")}, Sample(sample));
    EXPECT_EQ(outcome.Kind, QuoteAnswerKind::Quotes) << sample;
    EXPECT_TRUE(outcome.Lines.isEmpty()) << sample;
    EXPECT_EQ(outcome.Problems, (QList<QuoteSymbolProblem>{{L("^DJI"), QuoteAnswerKind::UnknownSymbol,
                                                            Messages::QuoteSourceUnknownSymbol(L(source), L("^DJI"))}}))
        << sample;
  }
}

struct FailureCase {
  const char* what;
  QuoteHttpAnswer answer;
  QuoteAnswerKind kind;
};

// The failures every source shares: they depend on the status and the body, not on the service.
TEST(QuoteAnswers, FailuresOfEverySourceAreRecognised) {
  const FailureCase cases[] = {
      {"server error",
       {503, "Service Unavailable", "text/plain", "503 Service Unavailable\r\n"},
       QuoteAnswerKind::ServerError},
      {"bot check with 200",
       {200, "OK", "text/html; charset=utf-8",
        "\n<!DOCTYPE html><html><head><title>Just a moment...</title></head><body>verify</body></html>"},
       QuoteAnswerKind::WebPage},
      {"login page without content type",
       {200, "OK", {}, "<html><body>Sign in</body></html>"},
       QuoteAnswerKind::WebPage},
      {"address gone", {404, "Not Found", "text/html", "<html>Not here</html>"}, QuoteAnswerKind::NotFound},
      {"plain 429", {429, "Too Many Requests", "text/plain", "Too Many Requests"}, QuoteAnswerKind::LimitReached},
  };
  for (const QuoteSource& source : BuiltInQuoteSources()) {
    for (const FailureCase& c : cases) {
      const QuoteAnswerOutcome outcome = ReadQuoteAnswer(source, RequestFor(source, {L("IBM")}), c.answer);
      EXPECT_EQ(outcome.Kind, c.kind) << source.Name.toStdString() << ": " << c.what;
      EXPECT_TRUE(outcome.Lines.isEmpty()) << source.Name.toStdString() << ": " << c.what;
      EXPECT_FALSE(outcome.Message.isEmpty());
      // A server error may be one symbol's; the others meet every further request of the download.
      EXPECT_EQ(outcome.StopsDownload(), c.kind != QuoteAnswerKind::ServerError) << c.what;
    }
  }
  const QuoteSource& yahoo = Source("Yahoo Finance chart");
  const auto page = ReadQuoteAnswer(yahoo, RequestFor(yahoo, {L("IBM")}), cases[1].answer);
  EXPECT_EQ(page.Message, Messages::QuoteSourceWebPage(yahoo.Name, L("Just a moment...")));
  const auto server = ReadQuoteAnswer(yahoo, RequestFor(yahoo, {L("IBM")}), cases[0].answer);
  EXPECT_EQ(server.Message, Messages::QuoteSourceServerError(yahoo.Name, 503, L("Service Unavailable")));
}

TEST(QuoteAnswers, GarbageWhereQuotesWereExpectedIsAClearError) {
  const std::tuple<const char*, QByteArray, QString> cases[] = {
      {"Yahoo Finance chart", "{\"chart\": {\"result\": [", L("it is not JSON: unterminated array at byte 22")},
      {"Yahoo Finance chart", "", L("it is empty")},
      {"Yahoo Finance chart", "{\"quotes\": []}", L("it holds no \"/chart/result\"")},
      {"Yahoo Finance chart", "{\"chart\": {\"result\": \"none\"}}",
       L("\"/chart/result\" is neither an object nor a list")},
      {"Stooq", "Symbol;Date;Close\r\nAAPL.US;2025-03-24;220.73\r\n", L("it has no column \"Close\"")},
      {"Stooq", "Symbol,Date,Time,Close\r\n\"AAPL.US,2025-03-24\r\n",
       L("line 2 is not a row of comma-separated fields")},
  };
  for (const auto& [name, body, problem] : cases) {
    const QuoteAnswerOutcome outcome = Read(Source(name), {L("AAPL")}, body);
    EXPECT_EQ(outcome.Kind, QuoteAnswerKind::Unreadable) << name << ": " << body.toStdString();
    EXPECT_EQ(outcome.Message.toStdString(), Messages::QuoteSourceUnreadableAnswer(L(name), problem).toStdString());
  }
}

TEST(QuoteAnswers, KeysAndStatusesOfKeyedAndKeylessSources) {
  const QuoteHttpAnswer forbidden{403, "Forbidden", "application/json", "{\"detail\": \"bad key SECRETKEY42\"}"};
  const QuoteSource& twelve = Source("Twelve Data");
  const auto keyed = ReadQuoteAnswer(twelve, RequestFor(twelve, {L("IBM")}), forbidden);
  EXPECT_EQ(keyed.Kind, QuoteAnswerKind::KeyRefused);
  EXPECT_EQ(keyed.Message, Messages::QuoteSourceKeyRefused(L("Twelve Data"), {}));

  const QuoteSource& yahoo = Source("Yahoo Finance chart");
  const auto keyless = ReadQuoteAnswer(yahoo, RequestFor(yahoo, {L("IBM")}), forbidden);
  EXPECT_EQ(keyless.Kind, QuoteAnswerKind::Refused);
  EXPECT_EQ(keyless.Message, Messages::QuoteSourceRefused(L("Yahoo Finance chart"),
                                                          Messages::QuoteSourceStatusRefused(403, L("Forbidden"))));

  // A service that repeats the key in its refusal does not get it into the message box.
  const QuoteSource& finnhub = Source("Finnhub");
  const auto echoed = ReadQuoteAnswer(finnhub, RequestFor(finnhub, {L("IBM")}),
                                      {401, {}, "application/json", "{\"error\":\"Invalid API key SECRETKEY42.\"}"});
  EXPECT_EQ(echoed.Message, Messages::QuoteSourceKeyRefused(L("Finnhub"), L("Invalid API key (key).")));
  const QByteArray longText = "{\"error\":\"Invalid API key " + QByteArray(280, 'x') + " SECRETKEY42 and more\"}";
  const auto cut = ReadQuoteAnswer(finnhub, RequestFor(finnhub, {L("IBM")}), {401, {}, "application/json", longText});
  EXPECT_EQ(cut.Kind, QuoteAnswerKind::KeyRefused);
  EXPECT_FALSE(cut.Message.contains(L("SECRET"))) << "not even the part of the key before the cut";
  EXPECT_LT(cut.Message.size(), 500);
}

TEST(QuoteAnswers, TheEnvelopesOfYahooAndTwelveDataSayWhatWentWrong) {
  const QuoteSource& yahoo = Source("Yahoo Finance chart");
  const QByteArray notFound =
      R"({"chart":{"result":null,"error":{"code":"Not Found","description":"No data found, symbol may be delisted"}}})";
  const auto unknown = Read(yahoo, {L("ZZZZ")}, notFound, 404);
  EXPECT_EQ(unknown.Kind, QuoteAnswerKind::Quotes);
  EXPECT_EQ(unknown.Problems.size(), 1);
  EXPECT_EQ(unknown.Problems.value(0).Message, Messages::QuoteSourceUnknownSymbol(yahoo.Name, L("ZZZZ")));

  const QByteArray crumb =
      R"({"finance":{"result":null,"error":{"code":"Unauthorized","description":"Invalid Crumb"}}})";
  const auto refused = Read(yahoo, {L("AAPL")}, crumb, 401);
  EXPECT_EQ(refused.Kind, QuoteAnswerKind::Refused);
  EXPECT_EQ(refused.Message, Messages::QuoteSourceRefused(yahoo.Name, L("Invalid Crumb")));

  const QuoteSource& twelve = Source("Twelve Data");
  const std::pair<int, QuoteAnswerKind> codes[] = {
      {401, QuoteAnswerKind::KeyRefused}, {429, QuoteAnswerKind::LimitReached}, {403, QuoteAnswerKind::Refused}};
  for (const auto& [code, kind] : codes) {
    const QByteArray body = QStringLiteral(R"({"code":%1,"message":"no","status":"error"})").arg(code).toUtf8();
    EXPECT_EQ(Read(twelve, {L("IBM")}, body).Kind, kind) << code;
  }
  const auto missing = Read(twelve, {L("IBM")}, R"({"code":404,"message":"symbol not found","status":"error"})");
  EXPECT_EQ(missing.Problems.value(0).Kind, QuoteAnswerKind::UnknownSymbol);
}

TEST(QuoteAnswers, AProblemNamesTheSymbolAskedForBesideThePortfolios) {
  const QuoteSource source = QuoteSourceFromJson(R"({
    "version": 1, "name": "Suffixed", "url": "https://quotes.example/api?tickers={symbols}",
    "symbolsPerRequest": 10, "symbolSeparator": ",", "symbolSuffix": ".DE",
    "answer": {"format": "json", "records": "/data", "fields": {"symbol": "/ticker", "price": "/last"}}
  })");
  // GLX has an own symbol for this source; ZAF gets the source's suffix; SAP.DE is asked as it is.
  const PlannedQuoteRequest request = RequestFor(source, {L("GLX"), L("ZAF"), L("SAP.DE")}, {{L("GLX"), L("NOPE")}});
  const QuoteAnswerOutcome outcome = ReadQuoteAnswer(source, request, {200, {}, "application/json", R"({"data": []})"});
  EXPECT_EQ(outcome.Problems, (QList<QuoteSymbolProblem>{
                                  {L("GLX"), QuoteAnswerKind::UnknownSymbol,
                                   Messages::QuoteSourceUnknownSymbol(source.Name, L("NOPE, the own symbol of GLX"))},
                                  {L("ZAF"), QuoteAnswerKind::UnknownSymbol,
                                   Messages::QuoteSourceUnknownSymbol(source.Name, L("ZAF.DE, asked for ZAF"))},
                                  {L("SAP.DE"), QuoteAnswerKind::UnknownSymbol,
                                   Messages::QuoteSourceUnknownSymbol(source.Name, L("SAP.DE"))}}));
}

// Sources a user writes: the same rules serve them as the built-in ones.
TEST(UserDefinedSources, AJsonSourceWithSeveralSymbolsPerRequest) {
  const QuoteSource source = QuoteSourceFromJson(R"({
    "version": 1, "name": "My JSON quotes",
    "url": "https://quotes.example/api?tickers={symbols}", "symbolsPerRequest": 10, "symbolSeparator": ",",
    "answer": {"format": "json", "records": "/data",
      "fields": {"symbol": "/ticker", "price": "/last", "previousClose": "/prev", "unixTime": "/ts",
                 "timeZoneName": "/tz", "utcOffset": "/offset", "volume": "/vol"}}
  })");
  // Out of order; a zone the computer does not know falls back to the offset; a record whose price is not
  // a number and a symbol without a record are named.
  const QByteArray answer = R"({"data": [
    {"ticker": "BRK-B", "last": "412.50", "prev": "410", "ts": 1742824293, "tz": "No/Such_Zone", "offset": -18000},
    {"ticker": "msft", "last": 171.7, "prev": 167.3, "ts": 1742824293, "tz": "Europe/Berlin", "vol": 1.5e7},
    {"ticker": "SAP", "last": "1,234.5", "ts": 0}
  ]})";
  const PlannedQuoteRequest request =
      RequestFor(source, {L("MSFT"), L("BRK.B"), L("SAP"), L("NOPE")}, {{L("BRK.B"), L("BRK-B")}});
  EXPECT_EQ(request.Url, L("https://quotes.example/api?tickers=MSFT,BRK-B,SAP,NOPE"));
  const QuoteAnswerOutcome outcome = ReadQuoteAnswer(source, request, {200, {}, "application/json", answer});
  EXPECT_EQ(outcome.Lines, (QStringList{L("\"MSFT\",171.7,\"3/24/2025\",\"2:51pm\",4.4,N/A,N/A,N/A,15000000"),
                                        L("\"BRK.B\",412.50,\"3/24/2025\",\"8:51am\",2.50,N/A,N/A,N/A,N/A")}));
  EXPECT_EQ(
      outcome.Problems,
      (QList<QuoteSymbolProblem>{
          {L("SAP"), QuoteAnswerKind::NoUsablePrice, Messages::QuoteSourceNoUsablePrice(source.Name, L("SAP"))},
          {L("NOPE"), QuoteAnswerKind::UnknownSymbol, Messages::QuoteSourceUnknownSymbol(source.Name, L("NOPE"))}}));
}

TEST(UserDefinedSources, ACsvSourceWithAHeaderRow) {
  const QuoteSource source = QuoteSourceFromJson(R"({
    "version": 1, "name": "My CSV quotes",
    "url": "http://quotes.example/q.csv?s={symbols}", "symbolsPerRequest": 0, "symbolSeparator": ";",
    "answer": {"format": "csv-header",
      "fields": {"symbol": "Ticker", "price": "Last", "change": "Chg", "date": "Day", "dateFormats": ["dd.MM.yyyy"],
                 "time": "At", "timeFormats": ["HH:mm"]},
      "unknownSymbol": {"priceTexts": ["-"]}}
  })");
  const QByteArray answer =
      "\xEF\xBB\xBFticker , LAST,Chg,Day,At\r\n"
      "SAP.DE,\"181.20\",-1.05,24.03.2025,17:35\r\n"
      "\r\n"
      "ABC,-,,24.03.2025,17:35\r\n"
      "BAD,12.5,0.5,2025-03-24,17:35\r\n";
  const QuoteAnswerOutcome outcome = Read(source, {L("SAP.DE"), L("ABC"), L("BAD")}, answer, 200, "text/csv");
  EXPECT_EQ(outcome.Lines, QStringList{L("\"SAP.DE\",181.20,\"3/24/2025\",\"5:35pm\",-1.05,N/A,N/A,N/A,N/A")});
  EXPECT_EQ(outcome.Problems,
            (QList<QuoteSymbolProblem>{
                {L("ABC"), QuoteAnswerKind::UnknownSymbol, Messages::QuoteSourceUnknownSymbol(source.Name, L("ABC"))},
                {L("BAD"), QuoteAnswerKind::Unreadable,
                 Messages::QuoteSourceUnreadableAnswer(
                     source.Name, L("BAD: the date \"2025-03-24\" is not in the form dd.MM.yyyy"))}}));
}

TEST(QuoteAnswers, TheLastTradeIsWrittenInTheZoneTheAnswerOrTheDescriptionGives) {
  // 2025-03-09 07:30 UTC: New York had just moved to summer time (3:30am EDT); Berlin had not (8:30am CET).
  const QByteArray record = R"({"c": 10, "t": 1741505400})";
  QuoteSource source = Source("Finnhub");
  const std::pair<const char*, const char*> zones[] = {
      {"America/New_York", "\"X\",10,\"3/9/2025\",\"3:30am\",N/A,N/A,N/A,N/A,N/A"},
      {"Europe/Berlin", "\"X\",10,\"3/9/2025\",\"8:30am\",N/A,N/A,N/A,N/A,N/A"},
      {"", "\"X\",10,\"3/9/2025\",\"7:30am\",N/A,N/A,N/A,N/A,N/A"},  // no zone at all: UTC
  };
  for (const auto& [zone, line] : zones) {
    source.TimeZone = L(zone);
    EXPECT_EQ(Read(source, {L("X")}, record).Lines, QStringList{L(line)}) << zone;
  }
  EXPECT_EQ(ClassicTimeText(QTime(0, 5)), L("12:05am"));
  EXPECT_EQ(ClassicTimeText(QTime(12, 0)), L("12:00pm"));
  EXPECT_EQ(ClassicTimeText(QTime(23, 59, 59)), L("11:59pm"));
}

TEST(DecimalDifference, IsExactWithTheDecimalsOfItsInputs) {
  const std::tuple<const char*, const char*, std::optional<const char*>> cases[] = {
      {"171.7", "167.3", "4.4"},
      {"220.003", "167.3", "52.703"},
      {"51.7600", "51.4350", "0.3250"},
      {"0.1", "0.3", "-0.2"},
      {"5", "5.00", "0.00"},
      {"-3.5", "-1.25", "-2.25"},
      {".5", "0", "0.5"},
      {"+2", "3", "-1"},
      {"100", "99.999", "0.001"},
      {"1e5", "1", std::nullopt},
      {"N/A", "1", std::nullopt},
      {"", "1", std::nullopt},
      {"1234567890123456789", "0", std::nullopt},
  };
  for (const auto& [a, b, difference] : cases) {
    const auto result = DecimalDifference(L(a), L(b));
    EXPECT_EQ(result, difference ? std::optional<QString>(L(*difference)) : std::nullopt) << a << " - " << b;
  }
}

TEST(ShortestNumberText, IsTheShortestExactFormWithoutExponent) {
  const std::pair<double, const char*> cases[] = {
      {220.003, "220.003"}, {5800260, "5800260"}, {1e-7, "0.0000001"}, {-0.0, "0"}, {0.1 + 0.2, "0.30000000000000004"},
      {-14400, "-14400"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(ShortestNumberText(value), L(text)) << text;
}

}  // namespace

namespace {

struct ServiceTodayCase {
  const char* source;
  int status;
  QByteArray contentType;
  QByteArray body;
  QuoteAnswerKind kind;
};

// What the services answer today: every year's limit text of Alpha Vantage is its limit, also one that names
// the key; Finnhub's 403 for a listing outside its free plan and Stooq's browser check have their own words.
TEST(QuoteAnswers, TheServicesAnswersOfTodayAreRecognised) {
  const ServiceTodayCase cases[] = {
      {"Alpha Vantage", 200, "application/json",
       R"({"Information": "We have detected your API key as DEMO and our standard API rate limit is 25 requests per day."})",
       QuoteAnswerKind::LimitReached},
      {"Alpha Vantage", 200, "application/json",
       R"({"Information": "Thank you for using Alpha Vantage! Our standard API call frequency is 5 calls per minute and 500 calls per day."})",
       QuoteAnswerKind::LimitReached},
      {"Alpha Vantage", 200, "application/json",
       R"({"Information": "The **demo** API key is for demo purposes only. Please claim your free API key."})",
       QuoteAnswerKind::KeyRefused},
      {"Finnhub", 403, "application/json", R"({"error": "You don't have access to this resource."})",
       QuoteAnswerKind::Refused},
      {"Stooq", 200, "text/html",
       "<!DOCTYPE html><html><head><title>stooq.com</title></head><body>checking your browser</body></html>",
       QuoteAnswerKind::WebPage},
      {"Stooq", 200, "text/plain", "Invalid or missing apikey.", QuoteAnswerKind::KeyRefused},
  };
  for (const ServiceTodayCase& c : cases) {
    const QuoteAnswerOutcome outcome = Read(Source(c.source), {L("IBM")}, c.body, c.status, c.contentType);
    EXPECT_EQ(outcome.Kind, c.kind) << c.source << ": " << c.body.toStdString();
    EXPECT_TRUE(outcome.StopsDownload() == (c.kind != QuoteAnswerKind::Refused)) << c.body.toStdString();
  }
  const QuoteAnswerOutcome page = Read(Source("Stooq"), {L("IBM")}, cases[4].body, 200, "text/html");
  EXPECT_TRUE(page.Message.startsWith(L("Stooq now answers only web browsers"))) << page.Message.toStdString();
  const QuoteAnswerOutcome listing = Read(Source("Finnhub"), {L("SAP.DE")}, cases[3].body, 403);
  EXPECT_TRUE(listing.Message.startsWith(L("Finnhub's free plan covers US listings only")))
      << listing.Message.toStdString();
}

// Stooq writes every time in Warsaw's: a New York close at 4:00pm comes as 22:00 (21:00 in the weeks when only
// America has moved its clocks), and is stored as New York's time.
TEST(QuoteAnswers, StooqsWarsawTimesAreStoredInNewYorksTime) {
  const std::pair<const char*, const char*> cases[] = {
      {"zaf.us,2026-12-11,22:00:07,30.6,31.2,30.55,31.05,5200", "\"ZAF\",31.05,\"12/11/2026\",\"4:00pm\""},
      {"zaf.us,2026-03-10,21:00:00,30.6,31.2,30.55,31.05,5200", "\"ZAF\",31.05,\"3/10/2026\",\"4:00pm\""},
      {"zaf.us,2026-07-01,05:30:00,30.6,31.2,30.55,31.05,5200", "\"ZAF\",31.05,\"6/30/2026\",\"11:30pm\""},
  };
  for (const auto& [row, line] : cases) {
    const QByteArray body = "Symbol,Date,Time,Open,High,Low,Close,Volume\r\n" + QByteArray(row) + "\r\n";
    const QuoteAnswerOutcome outcome = Read(Source("Stooq"), {L("ZAF")}, body, 200, "text/csv");
    ASSERT_EQ(outcome.Lines.size(), 1) << row;
    EXPECT_TRUE(outcome.Lines.front().startsWith(L(line))) << outcome.Lines.front().toStdString();
  }
}

}  // namespace
