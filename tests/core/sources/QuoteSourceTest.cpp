// Quote source descriptions: the built-in ones load, every description survives its JSON file, and a
// description that cannot work is refused with a message naming what is wrong.

#include "TestSupport.h"
#include "base/AppError.h"
#include "sources/QuoteSource.h"
#include "sources/SourceMessages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Renders a description as its JSON text so a failure message shows what was wrongly accepted.
std::string Describe(const QuoteSource& source) { return QuoteSourceToJson(source).toStdString(); }

TEST(BuiltInQuoteSources, AreTheSixServicesWithYahooChartAsTheDefault) {
  QStringList names;
  // The names are compared as a list, so the order of the built-in sources is checked too.
  for (const QuoteSource& source : BuiltInQuoteSources()) names.append(source.Name);
  EXPECT_EQ(names, (QStringList{L("Yahoo Finance chart"), L("Alpha Vantage"), L("Finnhub"), L("Twelve Data"),
                                L("Stooq"), L("Classic CSV quotes")}));
  EXPECT_EQ(DefaultQuoteSourceName(), L("Yahoo Finance chart"));
  // The default source needs no key.
  EXPECT_FALSE(FindBuiltInQuoteSource(L("Yahoo Finance chart"))->KeyRequired);
  // An unknown name gives a null pointer rather than an error.
  EXPECT_EQ(FindBuiltInQuoteSource(L("Nobody")), nullptr);
}

// A range of days, so that the splits and dividends of the last days come with the quote; the open and the
// previous close are then the last bar's and the one before it (QuoteEventsTest.cpp).
TEST(BuiltInQuoteSources, YahooChartAsksForTheLastDaysWithTheirEvents) {
  const QuoteSource& yahoo = *FindBuiltInQuoteSource(L("Yahoo Finance chart"));
  // The escaped "%7C" sits between div and split, asking for both kinds of event.
  EXPECT_TRUE(yahoo.Url.contains(L("range=5d&interval=1d&events=div%7Csplit"))) << yahoo.Url.toStdString();
  // The negative indices in these pointers pick bars from the end: -1 the last bar's open, and -2
  // the close before it.
  EXPECT_EQ(yahoo.Fields.Open, QStringList{L("/indicators/quote/0/open/-1")});
  // Only the second candidate for the previous close is checked here.
  EXPECT_EQ(yahoo.Fields.PreviousClose.value(1), L("/indicators/quote/0/close/-2"));
}

TEST(ClassicQuoteSource, KeepsTheHistoricalRequestAtTheConfiguredAddress) {
  // The trailing slash of the address is dropped, so the expected URL has a single slash before
  // "d/".
  const QuoteSource classic = ClassicQuoteSourceAt(L("http://127.0.0.1:8765/"));
  EXPECT_EQ(classic.Url, L("http://127.0.0.1:8765/d/quotes.csv?s={symbols}&f=sl1d1t1c1ohgv&e=.csv"));
  EXPECT_EQ(classic.HttpVersion, QuoteHttpVersion::Http10);
  EXPECT_EQ(classic.UserAgent, L("Mozilla/3.0 (compatible)"));
  EXPECT_EQ(classic.Headers, QStringList{L("Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*")});
  EXPECT_EQ(classic.Format, QuoteAnswerFormat::ClassicCsv);
  // An empty address falls back to the historical host with port 80.
  EXPECT_EQ(ClassicQuoteSourceAt({}).Url,
            L("http://download.finance.yahoo.com:80/d/quotes.csv?s={symbols}&f=sl1d1t1c1ohgv&e=.csv"));
  // An address that is neither http nor https is refused with AppError.
  EXPECT_THROW(ClassicQuoteSourceAt(L("ftp://127.0.0.1")), AppError);
}

TEST(QuoteSourceAt, MovesTheQuoteAndFirstRequestsToAnotherAddress) {
  QuoteSource source = *FindBuiltInQuoteSource(L("Alpha Vantage"));
  // A first request on the source's own host is added to show it moves along with the quote URL.
  source.FirstRequests.append({L("https://www.alphavantage.co?cookie=1"), {}, std::nullopt, {}});
  const QuoteSource local = QuoteSourceAt(source, L("http://127.0.0.1:5000"));
  EXPECT_EQ(local.Url, L("http://127.0.0.1:5000/query?function=GLOBAL_QUOTE&symbol={symbol}&apikey={key}"));
  EXPECT_EQ(local.FirstRequests.front().Url, L("http://127.0.0.1:5000?cookie=1"));
}

// A description that uses every part of the format.
QuoteSource EveryPartUsed() {
  // Fills every field, nested fields, refusal rules and three kinds of first request included, so
  // a field lost in export or import changes the equality below.
  QuoteSource s;
  s.Name = L("Every part");
  s.Url = L("https://quotes.example/v2/{crumb}/q?tickers={symbols}&token={key}");
  s.SymbolsPerRequest = 25;
  s.SymbolSeparator = L(",");
  s.SymbolCase = QuoteSymbolCase::Upper;
  s.SymbolSuffix = L(".X");
  s.KeyRequired = true;
  s.KeyHelpUrl = L("https://quotes.example/key");
  s.RequestsPerMinute = 30;
  s.RequestsPerDay = 1000;
  s.HttpVersion = QuoteHttpVersion::Http11;
  s.UserAgent = L("Agent/1.0");
  s.Headers = {L("Accept: application/json"), L("X-Token: {key}")};
  // One first request names no variable, one reads its value at a JSON pointer, one through a
  // pattern with one group.
  s.FirstRequests = {{L("https://quotes.example/cookie"), {}, std::nullopt, {}},
                     {L("https://quotes.example/crumb?k={key}"), L("crumb"), L("/crumb"), {}},
                     {L("https://quotes.example/page"), L("token2"), std::nullopt, L("token=([a-z]+)")}};
  s.Format = QuoteAnswerFormat::Json;
  s.Records = L("/data/quotes");
  s.Fields.Symbol = {L("/ticker")};
  s.Fields.Price = {L("/last"), L("/close")};
  s.Fields.Change = {L("/chg")};
  s.Fields.PreviousClose = {L("/prev")};
  s.Fields.Open = {L("/o")};
  s.Fields.High = {L("/h")};
  s.Fields.Low = {L("/l")};
  s.Fields.Volume = {L("/v")};
  s.Fields.Date = {L("/when")};
  s.Fields.DateFormats = {L("yyyy-MM-dd HH:mm:ss"), L("yyyy-MM-dd")};
  s.Fields.Time = {L("/at")};
  s.Fields.TimeFormats = {L("HH:mm")};
  s.Fields.UnixTime = {L("/ts")};
  s.Fields.TimeZoneName = {L("/tz")};
  s.Fields.UtcOffset = {L("/offset")};
  s.TimeZone = L("Europe/Berlin");
  s.UnknownSymbol = {true, true, {L("N/D"), L("-")}};
  // Three refusal rules, each looking at the answer differently: a value at a pointer under given
  // statuses, a text in the body, and a substring of the whole answer.
  QuoteRefusalRule code;
  code.Statuses = {200, 400};
  code.At = L("/status");
  code.Equals = L("error");
  code.Means = QuoteRefusalMeaning::FromCode;
  code.CodeAt = L("/code");
  code.MessageAt = L("/message");
  QuoteRefusalRule text;
  text.BodyText = L("Too Many Requests");
  text.Means = QuoteRefusalMeaning::LimitReached;
  QuoteRefusalRule whole;
  whole.At = QString();  // the whole answer
  whole.Contains = L("denied");
  whole.Means = QuoteRefusalMeaning::KeyRefused;
  s.Refusals = {code, text, whole};
  s.BrowserWhenRefused = true;
  s.QuotesPairs = true;
  return s;
}

// Each description must come back equal after import, and exporting the import must give the same
// bytes, so export is deterministic.
TEST(QuoteSourceFile, EveryDescriptionSurvivesExportAndImport) {
  QList<QuoteSource> sources = BuiltInQuoteSources();
  sources.append(EveryPartUsed());
  // Covers the built-in list plus EveryPartUsed, so fields no built-in source uses are tested too.
  for (const QuoteSource& source : sources) {
    const QByteArray exported = QuoteSourceToJson(source);
    const QuoteSource imported = QuoteSourceFromJson(exported, L("shared.json"));
    EXPECT_EQ(imported, source) << exported.toStdString();
    EXPECT_EQ(QuoteSourceToJson(imported), exported);
  }
}

// A valid description, as a JSON object a test can spoil.
QJsonObject ValidObject() {
  // Starts from Alpha Vantage's exported description, which requires a key and asks for one
  // {symbol} per request, as several spoilt cases below rely on.
  return QJsonDocument::fromJson(QuoteSourceToJson(*FindBuiltInQuoteSource(L("Alpha Vantage")))).object();
}

// Sets the value at a dotted path such as "answer.fields.price", recursing one name at a time; an
// undefined value removes the last name instead.
QJsonObject With(QJsonObject object, const QString& path, const QJsonValue& value) {
  const qsizetype dot = path.indexOf(QLatin1Char('.'));
  if (dot < 0) {
    if (value.isUndefined())
      object.remove(path);
    else
      object.insert(path, value);
    return object;
  }
  const QString head = path.left(dot);
  // toObject gives an empty object when the head is missing or not an object, so a missing level
  // is created rather than failing.
  object.insert(head, With(object.value(head).toObject(), path.mid(dot + 1), value));
  return object;
}

// A case: its label for failure output, a function producing the file bytes, and the expected
// problem text.
struct BadDescription {
  const char* what;
  std::function<QByteArray()> file;
  const char* problem;
};

QByteArray Json(const QJsonObject& object) { return QJsonDocument(object).toJson(); }

TEST(QuoteSourceFile, ADescriptionThatCannotWorkIsRefusedNamingWhatIsWrong) {
  // An undefined value tells With to remove the field, for the "missing" cases.
  const QJsonValue none = QJsonValue(QJsonValue::Undefined);
  // Each case spoils one thing in an otherwise valid file; the expected text is only the problem
  // part, which the check wraps with the file name.
  const BadDescription cases[] = {
      {"not JSON", [] { return QByteArray("{\"version\": 1,"); },
       "it is not JSON (unterminated object at line 1, column 15)"},
      {"not JSON, three lines", [] { return QByteArray("{\n  \"version\": 1,\n  \"name\" \"x\"\n}"); },
       "it is not JSON (missing name separator at line 3, column 11)"},
      {"a list", [] { return QByteArray("[]"); }, "it is not a JSON object"},
      {"a name of a page", [] { return Json(With(ValidObject(), L("name"), QString(81, QLatin1Char('x')))); },
       "\"name\" is longer than 80 characters"},
      {"no version", [&] { return Json(With(ValidObject(), L("version"), none)); }, "\"version\" is missing"},
      {"newer version", [] { return Json(With(ValidObject(), L("version"), 2)); },
       "it is of version 2, and this program reads versions up to 1"},
      {"misspelt field", [] { return Json(With(ValidObject(), L("urll"), L("x"))); },
       "\"urll\" is not a field this program knows"},
      {"misspelt nested field", [] { return Json(With(ValidObject(), L("answer.fields.prize"), L("/p"))); },
       "\"answer.fields.prize\" is not a field this program knows"},
      {"no name", [&] { return Json(With(ValidObject(), L("name"), none)); }, "\"name\" is missing"},
      {"name not a text", [] { return Json(With(ValidObject(), L("name"), 7)); }, "\"name\" must be a text"},
      {"unknown format", [] { return Json(With(ValidObject(), L("answer.format"), L("xml"))); },
       "\"answer.format\" must be one of \"classic-csv\", \"csv-header\", \"json\", not \"xml\""},
      {"not http", [] { return Json(With(ValidObject(), L("url"), L("ftp://x/{symbol}?k={key}"))); },
       "\"url\" must be an http:// or https:// address"},
      {"no symbol placeholder", [] { return Json(With(ValidObject(), L("url"), L("https://x/q?k={key}"))); },
       "\"url\" must hold either {symbol} or {symbols}"},
      {"several symbols, no separator",
       [] {
         // Switches to {symbols} with five per request but leaves out any separator.
         return Json(
             With(With(ValidObject(), L("url"), L("https://x/q?s={symbols}&k={key}")), L("symbolsPerRequest"), 5));
       },
       "\"symbolSeparator\" is missing; {symbols} needs it"},
      {"one symbol, several per request", [] { return Json(With(ValidObject(), L("symbolsPerRequest"), 3)); },
       "\"url\" holds {symbol}, so \"symbolsPerRequest\" must be 1"},
      {"key required, nowhere sent", [] { return Json(With(ValidObject(), L("url"), L("https://x/q?s={symbol}"))); },
       "the key is required but neither \"url\" nor a header holds {key}"},
      {"variable nobody gives",
       [] { return Json(With(ValidObject(), L("url"), L("https://x/q?s={symbol}&k={key}&c={crumb}"))); },
       "{crumb} is not a variable this description gives"},
      {"header on two lines",
       [] { return Json(With(ValidObject(), L("request.headers"), QJsonArray{L("A: b\r\nC: d")})); },
       "the request header \"A: b\r\nC: d\" must be \"Name: value\" on one line"},
      {"negative count", [] { return Json(With(ValidObject(), L("limits.perDay"), -1)); },
       "\"limits.perDay\" must be a whole number from 0 to 100000000"},
      {"no price", [&] { return Json(With(ValidObject(), L("answer.fields.price"), none)); },
       "\"answer.fields.price\" is missing"},
      {"place not a pointer", [] { return Json(With(ValidObject(), L("answer.fields.price"), L("05. price"))); },
       "\"answer.fields.price\" must be a JSON Pointer such as \"/price\""},
      {"date without format", [&] { return Json(With(ValidObject(), L("answer.fields.dateFormats"), none)); },
       "\"answer.fields.dateFormats\" is missing"},
      {"unknown time zone", [] { return Json(With(ValidObject(), L("answer.timeZone"), L("Mars/Olympus_Mons"))); },
       "\"answer.timeZone\" \"Mars/Olympus_Mons\" is not a time zone this computer knows"},
      {"refusal without meaning",
       [] {
         // A rule with a place to look but no meaning.
         return Json(With(ValidObject(), L("answer.refusals"), QJsonArray{QJsonObject{{L("at"), L("/e")}}}));
       },
       "\"answer.refusals[0].means\" is missing"},
      {"refusal that looks at nothing",
       [] {
         // A rule with a meaning but nothing to look at.
         return Json(With(ValidObject(), L("answer.refusals"), QJsonArray{QJsonObject{{L("means"), L("limit")}}}));
       },
       "\"answer.refusals[0]\" needs \"at\", \"bodyText\" or \"statuses\""},
      {"code without its place",
       [] {
         // "means": "code" requires codeAt to say where the code sits.
         return Json(With(ValidObject(), L("answer.refusals"),
                          QJsonArray{QJsonObject{{L("at"), L("/status")}, {L("means"), L("code")}}}));
       },
       "\"answer.refusals[0].codeAt\" is missing; \"means\": \"code\" needs it"},
      {"first request pattern without group",
       [] {
         return Json(
             With(ValidObject(), L("firstRequests"),
                  QJsonArray{QJsonObject{
                      {L("url"), L("https://x/c")}, {L("variable"), L("crumb")}, {L("valuePattern"), L("crumb")}}}));
       },
       "\"firstRequests[0].valuePattern\" must be a regular expression with one group in parentheses"},
      {"first request naming a symbol",
       [] {
         return Json(
             With(ValidObject(), L("firstRequests"), QJsonArray{QJsonObject{{L("url"), L("https://x/c/{symbol}")}}}));
       },
       "\"firstRequests[0].url\" holds {symbol}, which is not known at that point"},
      {"unknown transport", [] { return Json(With(ValidObject(), L("transport"), L("carrier-pigeon"))); },
       "\"transport\" must be one of \"plain\", \"browser\", not \"carrier-pigeon\""},
      {"browser fallback not a flag", [] { return Json(With(ValidObject(), L("browserWhenRefused"), L("yes"))); },
       "\"browserWhenRefused\" must be true or false"},
      {"browser fallback of a browser source",
       [] { return Json(With(With(ValidObject(), L("transport"), L("browser")), L("browserWhenRefused"), true)); },
       "\"browserWhenRefused\" needs the plain transport: with \"transport\": \"browser\" every request goes "
       "through the browser already"},
  };
  // Every case must throw AppError; acceptance fails the test and prints the accepted description.
  for (const BadDescription& c : cases) {
    try {
      const QuoteSource source = QuoteSourceFromJson(c.file(), L("shared.json"));
      ADD_FAILURE() << c.what << ": accepted " << Describe(source);
    } catch (const AppError& error) {
      // The message names the file, so the same file name is passed in both places.
      EXPECT_EQ(error.Message(), Messages::QuoteSourceDescriptionUnusable(L("shared.json"), L(c.problem)))
          << c.what << ": " << error.Message().toStdString();
    }
  }
}

TEST(QuoteSourceFile, AVariableGivenByAFirstRequestMayBeUsed) {
  // {crumb}, refused above when nothing gives it, becomes valid once a first request names it as
  // its variable.
  QJsonObject object = With(ValidObject(), L("url"), L("https://x/q?s={symbol}&k={key}&c={crumb}"));
  object = With(object, L("firstRequests"),
                QJsonArray{QJsonObject{{L("url"), L("https://x/getcrumb?k={key}")}, {L("variable"), L("crumb")}}});
  const QuoteSource source = QuoteSourceFromJson(Json(object));
  ASSERT_EQ(source.FirstRequests.size(), 1);
  EXPECT_EQ(source.FirstRequests.front().Variable, L("crumb"));
}

}  // namespace
