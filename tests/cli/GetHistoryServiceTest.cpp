// --get-history against the local quote service's made-up past prices: every weekday of the window stored
// once, as traded across the service's split, the day without trade and the running session left out, the
// dividend kept beside the history.

#include "CommandProcess.h"
#include "DownloadCommandFolders.h"
#include "QuoteService.h"
#include "QuoteServiceHistory.h"
#include "TestSupport.h"
#include "download/QuoteSourceSettings.h"
#include "files/TextFile.h"
#include "portfolio/PortfolioFile.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using TestSupport::ReadBytes;
using TestSupport::TempFolder;

// A Wednesday in the middle of the session in New York: the service's today, with a bar still running.
const QDateTime ServiceNow(QDate(2024, 3, 13), QTime(11, 0), QTimeZone("America/New_York"));
const QDate FirstDay(2023, 11, 1);

class GetHistoryServiceTest : public ::testing::Test, protected DownloadCommandFolders {
 protected:
  void SetUp() override {
    QuoteServiceOptions options;
    options.Now = [] { return ServiceNow; };
    service.SetOptions(options);
    ASSERT_TRUE(service.Listen(0));
    WritePortfolio({{"Acme", L("ACME")}});
    AddLocalSource("Yahoo Finance chart", L("Local chart"));
  }

  Finished GetHistory() {
    return GetHistoryFromLocalChart({L("--from"), FirstDay.toString(Qt::ISODate)}, CommandLineEnvironment());
  }
};

QString StoredDate(const QDate& day) { return day.toString(QStringLiteral("M/d/yyyy")); }

// The stored line of a day; empty when the day has none.
QString LineOf(const QStringList& lines, const QDate& day) {
  for (const QString& line : lines) {
    if (line.startsWith(StoredDate(day) + QLatin1Char('\t'))) return line;
  }
  return {};
}

TEST_F(GetHistoryServiceTest, StoresEveryTradedWeekdayAsTradedAndKeepsTheDividend) {
  const ServiceHistoryEvents events = ServiceHistoryEventsFor(ServiceNow.date());
  ASSERT_LT(FirstDay, events.SplitDay);

  const Finished finished = GetHistory();
  ASSERT_EQ(finished.status, 0) << finished.err.toStdString();

  // Every weekday from the first day asked to yesterday, but the one without trade; today's session runs.
  QStringList expectedDates;
  for (QDate day = FirstDay; day < ServiceNow.date(); day = day.addDays(1)) {
    if (day.dayOfWeek() <= 5 && day != events.NoTradeDay) expectedDates.append(StoredDate(day));
  }
  EXPECT_EQ(finished.out, QStringLiteral("ACME: %1 days stored, 1 dividend\n").arg(expectedDates.size()));

  const QStringList lines = DecodeAnsiLines(ReadBytes(data.File(L("ACME.SJS"))));
  ASSERT_EQ(lines.size(), expectedDates.size() + 1);
  EXPECT_EQ(lines[0], QString::number(expectedDates.size()));
  QStringList storedDates;
  for (const QString& line : lines.mid(1)) storedDates.append(line.section(QLatin1Char('\t'), 0, 0));
  EXPECT_EQ(storedDates, expectedDates);

  // Closes before the split are sent halved and stored as traded; from the split's own day on, as sent.
  const auto storedPrice = [&lines](const QDate& day) {
    return LineOf(lines, day).section(QLatin1Char('\t'), 2, 2).toDouble();
  };
  const struct {
    QDate day;
    double factor;
  } cases[] = {
      {FirstDay, 2},
      {events.SplitDay.addDays(-1), 2},
      {events.SplitDay, 1},
      {events.NoTradeDay.addDays(1), 1},
      {ServiceNow.date().addDays(-1), 1},
  };
  for (const auto& each : cases) {
    EXPECT_DOUBLE_EQ(storedPrice(each.day), ServiceHistoryClose("ACME", each.day) * each.factor)
        << each.day.toString(Qt::ISODate).toStdString();
    EXPECT_TRUE(LineOf(lines, each.day).contains(QStringLiteral("\t4:00pm\t")))
        << LineOf(lines, each.day).toStdString();
  }

  const QByteArray dividends = ReadBytes(data.File(L("ACME.SJD")));
  EXPECT_TRUE(dividends.startsWith(events.DividendDay.toString(Qt::ISODate).toLatin1() + '\t'))
      << dividends.toStdString();
  EXPECT_EQ(dividends.count('\n'), 1);
}

}  // namespace
