// --get-history against the local quote service in Yahoo's chart form with the bank's files: the past rates
// of the pairs the totals need stored with the prices, and the units the history answers name taken as Get
// Quotes takes those of its answers.

#include "CommandProcess.h"
#include "DownloadCommandFolders.h"
#include "QuoteService.h"
#include "QuoteServiceEcb.h"
#include "TestSupport.h"
#include "download/QuoteSourceSettings.h"
#include "history/Currencies.h"
#include "history/ExchangeRates.h"
#include "portfolio/PortfolioFile.h"

#include <QDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using TestSupport::DayNumber;
using TestSupport::ReadBytes;
using TestSupport::TempFolder;
using TestSupport::US;
using TestSupport::WriteBytes;

// A Wednesday in the middle of the session in New York: the service's today.
const QDateTime ServiceNow(QDate(2024, 3, 13), QTime(11, 0), QTimeZone("America/New_York"));
const QDate Today = ServiceNow.date();

class GetHistoryRatesTest : public ::testing::Test, protected DownloadCommandFolders {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.Listen(0));
    WritePortfolio({{"Acme", L("ACME")}, {"SAP", L("SAP.DE")}});
    AddLocalSource("Yahoo Finance chart", L("Local chart"));
    const QString currencyFile = configuration.Path() + L("/Zelmoor Technologies/Zelmoor Stocks Currency.txt");
    QDir().mkpath(QFileInfo(currencyFile).path());
    SaveUserCurrency(L("USD"), currencyFile);
  }

  void Serve(const QHash<QByteArray, QString>& currencies, bool ecb = true, const QSet<QByteArray>& unknown = {}) {
    QuoteServiceOptions options;
    options.Now = [] { return ServiceNow; };
    options.EcbRates = ecb;
    options.Currencies = currencies;
    options.UnknownSymbols = unknown;
    service.SetOptions(options);
  }
  // Whether "Local chart" quotes currency pairs, as the built-in it copies does.
  void LocalChartQuotesPairs(bool quotesPairs) {
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", configuration.Path().toLocal8Bit());
    QuoteSourceSettings settings;
    QuoteSource source = settings.Find(L("Local chart")).value();
    source.QuotesPairs = quotesPairs;
    settings.SaveUserSource(source.Name, source);
    qputenv("XDG_CONFIG_HOME", before);
  }
  Finished GetHistory(const QDate& from) {
    QProcessEnvironment environment = CommandLineEnvironment();
    environment.insert(QStringLiteral("ZELMOOR_RATES_URL"), service.Address());
    return GetHistoryFromLocalChart({L("--from"), from.toString(Qt::ISODate)}, environment);
  }
  int RateRequests() const {
    const auto& requests = service.Requests();
    return int(std::count_if(requests.begin(), requests.end(),
                             [](const ServedRequest& request) { return request.Target.contains("eurofxref"); }));
  }
  std::vector<DayRate> StoredRates(const QString& symbol) const {
    if (!QFileInfo::exists(data.File(symbol + L(".SJS")))) return {};
    const QuoteHistoryStore store(data.Path(), US);
    return RateHistory::FromLines(symbol, store.LoadQuoteHistory(symbol), US, nullptr).Rates();
  }
  // The run said it stored `days` of `pair`, and the pair's history holds a rate for each of them, that of
  // `expectedRate`.
  template <typename RateOfDay>
  void ExpectStoredDays(const Finished& finished, const QString& pair, const std::vector<QDate>& days,
                        RateOfDay expectedRate) const {
    EXPECT_TRUE(finished.out.contains((pair + L(": %1 days stored\n").arg(days.size())).toUtf8()))
        << finished.out.toStdString();
    const std::vector<DayRate> rates = StoredRates(pair);
    ASSERT_EQ(rates.size(), days.size());
    for (size_t i = 0; i < days.size(); ++i) {
      EXPECT_EQ(rates[i].Day, DayNumber(days[i]));
      EXPECT_DOUBLE_EQ(rates[i].Rate, expectedRate(days[i]));
    }
  }
  QByteArray CurrencyFile(const char* symbol) const {
    const QString file = data.File(L(symbol) + L(".SJC"));
    return QFileInfo::exists(file) ? ReadBytes(file) : QByteArray();
  }
};

// The weekdays from `from` to today.
std::vector<QDate> WeekdaysFrom(const QDate& from) {
  std::vector<QDate> days;
  for (QDate day = from; day <= Today; day = day.addDays(1)) {
    if (day.dayOfWeek() <= 5) days.push_back(day);
  }
  return days;
}

// The weekdays from `from` to today, those the bank's 90-day file holds.
std::vector<QDate> BankDaysFrom(const QDate& from) { return WeekdaysFrom(std::max(from, Today.addDays(-89))); }

TEST_F(GetHistoryRatesTest, ThePastRatesTheTotalsNeedAreStoredWithThePrices) {
  // The bank alone: the source of the prices quotes no pairs.
  LocalChartQuotesPairs(false);
  struct Case {
    const char* what;
    QDate from;
    QHash<QByteArray, QString> said;
    bool ecb;
    QStringList pairs;  // stored
    QString err;        // what the standard error holds, %1 and %2 the days not fetched
  };
  const QDate longAgo = Today.addDays(-200);
  const Case cases[] = {
      {"a run within the bank's 90 days", Today.addDays(-30), {{"SAP.DE", L("EUR")}}, true, {L("EURUSD=X")}, {}},
      {"pence and euros",
       Today.addDays(-10),
       {{"SAP.DE", L("EUR")}, {"ACME", L("GBp")}},
       true,
       {L("EURGBP=X"), L("EURUSD=X")},
       {}},
      {"a run longer than the bank's file names the days before it",
       longAgo,
       {{"SAP.DE", L("EUR")}},
       true,
       {L("EURUSD=X")},
       L("The exchange rates from %1 to %2 were not fetched: the European Central Bank's file of past rates holds "
         "its last 90 days.  The totals of those days use the rates stored before.\n")
           .arg(longAgo.toString(Qt::ISODate), Today.addDays(-90).toString(Qt::ISODate))},
      {"every answer in the user's currency asks no rate", Today.addDays(-30), {}, true, {}, {}},
      {"the bank not answering leaves the prices stored",
       Today.addDays(-30),
       {{"SAP.DE", L("EUR")}},
       false,
       {},
       L("The past exchange rates could not be fetched from the European Central Bank (HTTP 404 Not Found).  "
         "The prices are stored; the totals of those days use the rates stored before.\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& file : QDir(data.Path()).entryList(QDir::Files)) QFile::remove(data.File(file));
    Serve(c.said, c.ecb);
    const int before = RateRequests();

    const Finished finished = GetHistory(c.from);
    EXPECT_EQ(finished.status, 0) << finished.err.toStdString();
    EXPECT_EQ(finished.err.toStdString(), c.err.toStdString());
    EXPECT_EQ(RateRequests() - before, c.said.isEmpty() ? 0 : 1);
    EXPECT_TRUE(QFileInfo::exists(data.File(L("SAP.DE.SJS"))));
    const QStringList pairFiles = QDir(data.Path()).entryList({L("*=X.SJS")}, QDir::Files, QDir::Name);
    QStringList pairs;
    for (const QString& file : pairFiles) pairs.append(file.chopped(4));
    EXPECT_EQ(pairs, c.pairs);
    const std::vector<QDate> days = BankDaysFrom(c.from);
    for (const QString& pair : c.pairs) {
      SCOPED_TRACE(pair.toStdString());
      // The bank's five significant digits, kept as sent.
      ExpectStoredDays(finished, pair, days, [&pair](const QDate& day) { return ServiceEcbRate(pair.mid(3, 3), day); });
    }
  }
}

// The source of the prices quotes pairs: the currencies the bank does not quote, the days before its file and
// every day when it fails come as the pairs' past prices, in the same run and commit.
TEST_F(GetHistoryRatesTest, WhatTheBankDoesNotGiveComesAsThePairsPastPrices) {
  struct Case {
    const char* what;
    QDate from;
    QHash<QByteArray, QString> said;
    bool ecb;
    QSet<QByteArray> unknown;  // pairs the source does not know
    QStringList pairs;         // stored, each of every weekday of the run
    QString err;
  };
  const QDate longAgo = Today.addDays(-200);
  const QHash<QByteArray, QString> euros{{"SAP.DE", L("EUR")}};
  const QHash<QByteArray, QString> eurosAndTaiwanDollars{{"SAP.DE", L("EUR")}, {"ACME", L("TWD")}};
  const QString unknownTwd = L("The quote source Local chart does not know the symbol EURTWD=X");
  const Case cases[] = {
      {"the days before the bank's file", longAgo, euros, true, {}, {L("EURUSD=X")}, {}},
      {"the bank not answering", Today.addDays(-30), euros, false, {}, {L("EURUSD=X")}, {}},
      {"a currency the bank does not quote",
       Today.addDays(-10),
       eurosAndTaiwanDollars,
       true,
       {},
       {L("EURTWD=X"), L("EURUSD=X")},
       {}},
      {"neither gives TWD",
       Today.addDays(-10),
       eurosAndTaiwanDollars,
       true,
       {"EURTWD=X"},
       {L("EURUSD=X")},
       L("The past exchange rates of TWD could not be fetched from the European Central Bank (the answer held no rate "
         "of TWD) nor from the quote source Local chart.  The prices are stored; the totals of those days use the "
         "rates stored before.\n") +
           unknownTwd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& file : QDir(data.Path()).entryList(QDir::Files)) QFile::remove(data.File(file));
    Serve(c.said, c.ecb, c.unknown);

    const Finished finished = GetHistory(c.from);
    EXPECT_EQ(finished.status, 0) << finished.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(finished.err).startsWith(c.err)) << finished.err.toStdString();
    EXPECT_EQ(finished.err.isEmpty(), c.err.isEmpty()) << finished.err.toStdString();
    const QStringList pairFiles = QDir(data.Path()).entryList({L("*=X.SJS")}, QDir::Files, QDir::Name);
    QStringList pairs;
    for (const QString& file : pairFiles) pairs.append(file.chopped(4));
    EXPECT_EQ(pairs, c.pairs);
    for (const QString& pair : c.pairs) {
      SCOPED_TRACE(pair.toStdString());
      // Today's session still runs at the service: today's rate is the bank's alone, the pair's bar of today is
      // not stored.
      std::vector<QDate> days = WeekdaysFrom(c.from);
      if (!c.ecb || ServiceEcbRate(pair.mid(3, 3), Today) == 0) days.pop_back();
      // The service's rate of a pair on a day is the bank's of that day, where the bank quotes the currency.
      ExpectStoredDays(finished, pair, days,
                       [&pair](const QDate& day) { return ServicePairRate(pair.toLatin1(), day); });
    }
  }
}

// Where neither the bank's file nor the source's pairs reach back to the run's first day, the days are named with
// the currencies they concern, and what the source said follows.
TEST_F(GetHistoryRatesTest, TheDaysNeitherGaveAreNamedWithTheirCurrency) {
  const QDate longAgo = Today.addDays(-200);
  Serve({{"SAP.DE", L("EUR")}}, true, {"EURUSD=X"});
  const Finished finished = GetHistory(longAgo);
  EXPECT_EQ(finished.status, 0) << finished.err.toStdString();
  const QString err = QString::fromUtf8(finished.err);
  const QString daysNotFetched =
      L("The exchange rates of USD from %1 to %2 were not fetched: neither the European Central Bank's file of past "
        "rates (its last 90 days) nor the quote source Local chart gave them.  The totals of those days use the rates "
        "stored before.\n")
          .arg(longAgo.toString(Qt::ISODate), Today.addDays(-90).toString(Qt::ISODate));
  EXPECT_TRUE(err.startsWith(daysNotFetched)) << err.toStdString();
  EXPECT_TRUE(
      err.mid(daysNotFetched.size()).startsWith(L("The quote source Local chart does not know the symbol EURUSD=X")))
      << err.toStdString();
  EXPECT_EQ(StoredRates(L("EURUSD=X")).size(), BankDaysFrom(longAgo).size());
}

TEST_F(GetHistoryRatesTest, ADayThatHoldsARateKeepsIt) {
  const QDate held = Today.addDays(-7);  // a Wednesday
  WriteBytes(data.File(L("EURUSD=X.SJS")), "1\r\n" + held.toString(L("M/d/yyyy")).toLatin1() + "\t12:00AM\t1.5\t0\r\n");
  WriteBytes(data.File(L("EURUSD=X.SJT")), "1\r\n" + QByteArray::number(DateToValue(held) + 0.5) + "\r\n");
  Serve({{"SAP.DE", L("EUR")}});
  const Finished finished = GetHistory(Today.addDays(-10));
  EXPECT_EQ(finished.status, 0) << finished.err.toStdString();
  const std::vector<DayRate> rates = StoredRates(L("EURUSD=X"));
  ASSERT_EQ(rates.size(), BankDaysFrom(Today.addDays(-10)).size());
  const auto kept =
      std::find_if(rates.begin(), rates.end(), [&held](const DayRate& rate) { return rate.Day == DayNumber(held); });
  ASSERT_NE(kept, rates.end());
  EXPECT_DOUBLE_EQ(kept->Rate, 1.5);
}

TEST_F(GetHistoryRatesTest, TheUnitAHistoryAnswerNamesIsTakenAsGetQuotesTakesIt) {
  struct Case {
    const char* what;
    QByteArray stored;  // SAP.DE's currency file before ("" for none)
    QString said;
    QByteArray after;
    QString err;
  };
  const Case cases[] = {
      {"a stock without a file gets the unit", "", L("EUR"), "EUR\r\n", {}},
      {"another unit than the stored one is told, the stored one kept", "GBp\r\n", L("EUR"), "GBp\r\n",
       L("The quote source gives the prices of SAP.DE in EUR, but its currency is GBp: GBp is kept.  Edit Stock "
         "changes it, and Get Quotes in the window asks.\n")},
      {"an unknown code stores nothing", "", L("XEU"), "",
       L("The quote source gave the prices of SAP.DE in \"XEU\", which is not a known currency code; the stock's "
         "currency is left as it was.\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& file : QDir(data.Path()).entryList(QDir::Files)) QFile::remove(data.File(file));
    if (!c.stored.isEmpty()) WriteBytes(data.File(L("SAP.DE.SJC")), c.stored);
    // No rates are served: their own message is not this test's.
    Serve({{"SAP.DE", c.said}}, false);
    const Finished finished = GetHistory(Today.addDays(-5));
    EXPECT_EQ(finished.status, 0) << finished.err.toStdString();
    EXPECT_EQ(CurrencyFile("SAP.DE"), c.after);
    EXPECT_TRUE(QString::fromUtf8(finished.err).endsWith(c.err)) << finished.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(data.File(L("SAP.DE.SJS"))));
  }
}

}  // namespace
