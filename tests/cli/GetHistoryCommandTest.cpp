// --get-history run as a process without a display against a quote service in the test: the days it
// stores, as traded, its lines and its exit statuses.

#include "CommandProcess.h"
#include "DownloadCommandFolders.h"
#include "QuoteService.h"
#include "TestSupport.h"
#include "download/QuoteSourceSettings.h"
#include "files/TextFile.h"
#include "portfolio/PortfolioFile.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using TestSupport::ReadBytes;
using TestSupport::TempFolder;

QByteArray HttpAnswer(int status, const QByteArray& body) {
  return "HTTP/1.1 " + QByteArray::number(status) +
         " X\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

class GetHistoryCommandTest : public ::testing::Test, protected DownloadCommandFolders {
 protected:
  QList<QByteArray> targets;

  void SetUp() override {
    ASSERT_TRUE(service.Listen(0));
    // The cookie and the crumb first, as Yahoo's pages get them; then a recorded answer for NVDA (the 4:1
    // split of 7/20/2021 inside it), and Yahoo's answer for a symbol it does not know for any other.
    service.SetResponder([this](const ServedRequest& request) {
      if (request.Target == "/") return HttpAnswer(200, "{}");
      if (request.Target == "/v1/test/getcrumb") return HttpAnswer(200, "Cr.umb");
      targets.append(request.Target);
      if (request.Target.contains("/chart/NVDA?"))
        return HttpAnswer(
            200, ReadBytes(QStringLiteral(ZELMOOR_TEST_DATA "/quote-samples/history/yahoo-chart/"
                                                            "NVDA-1d-2021-02-01..2022-01-31-events-split-4for1.json")));
      return HttpAnswer(
          404,
          R"({"chart":{"result":null,"error":{"code":"Not Found","description":"No data found, symbol may be delisted"}}})");
    });
    WritePortfolio({{"Nvidia", L("NVDA")}, {"Gone", L("NOPE")}});
    AddLocalSource("Yahoo Finance chart", L("Local chart"));
  }

  Finished GetHistory(const QStringList& more) { return GetHistoryFromLocalChart(more, CommandLineEnvironment()); }
};

TEST_F(GetHistoryCommandTest, StoresEachDayAsTradedAndNamesTheSymbolWithoutHistory) {
  Finished finished = GetHistory({L("--from"), L("2021-02-01")});
  EXPECT_EQ(finished.status, 1) << finished.err.toStdString();
  // In the portfolio's order (by name).
  EXPECT_EQ(finished.out,
            "NOPE: nothing stored: The quote source Local chart does not know the symbol NOPE; no quote was stored "
            "for it.\nNVDA: 252 days stored\n");
  // The window reaches from the day asked to today, so that the closes are adjusted for the splits the
  // answer names.
  ASSERT_FALSE(targets.isEmpty());
  EXPECT_TRUE(targets.back().startsWith("/v8/finance/chart/NVDA?period1=1612137600&period2="))
      << targets.back().toStdString();
  EXPECT_TRUE(targets.back().endsWith("&interval=1d&events=div%7Csplit&crumb=Cr.umb")) << targets.back().toStdString();

  const QStringList quotes = DecodeAnsiLines(ReadBytes(data.File(L("NVDA.SJS"))));
  ASSERT_EQ(quotes.size(), 253);
  EXPECT_EQ(quotes[0], L("252"));
  // Before the split the price is four times the adjusted close; from its day on, as sent. (The recording
  // is adjusted for a later split too, which its window does not name: those prices stay a tenth.)
  EXPECT_EQ(quotes[1], L("2/1/2021\t4:00pm\t52.948\t0"));
  const auto day = [&quotes](const QString& date) {
    for (const QString& line : quotes) {
      if (line.startsWith(date + QLatin1Char('\t'))) return line;
    }
    return QString();
  };
  EXPECT_EQ(day(L("7/19/2021")), L("7/19/2021\t4:00pm\t75.1192\t2.4752"));
  EXPECT_EQ(day(L("7/20/2021")), L("7/20/2021\t4:00pm\t18.612\t-56.5072"));
  EXPECT_FALSE(QFile::exists(data.File(L("NOPE.SJS"))));

  // Every day is stored already: nothing more, and the file stays as it was.
  const QByteArray before = ReadBytes(data.File(L("NVDA.SJS")));
  finished = GetHistory({});
  EXPECT_EQ(finished.status, 1);
  EXPECT_TRUE(finished.out.endsWith("NVDA: 0 days stored\n")) << finished.out.toStdString();
  EXPECT_EQ(ReadBytes(data.File(L("NVDA.SJS"))), before);
}

TEST_F(GetHistoryCommandTest, RefusesABadDateBeforeAskingAnything) {
  const Finished finished = GetHistory({L("--from"), L("1.2.2021")});
  EXPECT_EQ(finished.status, 2);
  EXPECT_TRUE(finished.err.contains("'1.2.2021' is not a valid date")) << finished.err.toStdString();
  EXPECT_TRUE(targets.isEmpty());
}

}  // namespace
