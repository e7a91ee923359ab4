// The program-wide settings of the quote sources, in a file of a temporary folder.

#include "DownloadWait.h"
#include "TestSupport.h"
#include "base/Clock.h"
#include "download/DownloadMessages.h"
#include "download/QuoteDownloadReport.h"
#include "download/QuoteKeys.h"
#include "download/QuoteSourceSettings.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

using TestSupport::TempFolder;

// A user source made from a built-in description, so only the name differs from that built-in.
QuoteSource Mine(const char* name) {
  QuoteSource source = *FindBuiltInQuoteSource(L("Twelve Data"));
  source.Name = L(name);
  return source;
}

class QuoteSourceSettingsTest : public ::testing::Test {
 protected:
  TempFolder folder;
  // The settings file lies in a subfolder of the temporary folder; the last test blocks that
  // subfolder.
  QString file = folder.File(L("Zelmoor Technologies/Zelmoor Stocks.conf"));

  // Keys are kept in the settings file instead of a desktop store, so the tests can find them
  // there.
  void SetUp() override { QuoteKeys::UseDesktopStore(false); }
};

// The order of sources: the active source is its first; a renamed source keeps its place, a removed one
// leaves it, and the next one becomes active.
TEST_F(QuoteSourceSettingsTest, TheOrderOfSourcesFollowsRenamesAndRemovals) {
  // A new file starts with the default source as the whole order.
  QuoteSourceSettings settings(file);
  EXPECT_EQ(settings.SourceOrder(), QStringList{L("Yahoo Finance chart")});
  settings.SaveUserSource({}, Mine("Mine"));
  // A repeated name is dropped and keeps its first place.
  settings.SetSourceOrder({L("Mine"), L("Stooq"), L("Mine"), L("Finnhub")});
  EXPECT_EQ(settings.SourceOrder(), (QStringList{L("Mine"), L("Stooq"), L("Finnhub")}));
  EXPECT_EQ(settings.ActiveSourceName(), L("Mine"));

  // Renaming through SaveUserSource with the old name keeps the place. A second object on the same
  // file sees the new name, so the change is already written.
  settings.SaveUserSource(L("Mine"), Mine("Renamed"));
  EXPECT_EQ(QuoteSourceSettings(file).SourceOrder(), (QStringList{L("Renamed"), L("Stooq"), L("Finnhub")}));
  // Chosen for Get Quotes: a source of the order comes to its front, another takes the first's place.
  settings.SetActiveSourceName(L("Finnhub"));
  EXPECT_EQ(settings.SourceOrder(), (QStringList{L("Finnhub"), L("Renamed"), L("Stooq")}));
  settings.SetActiveSourceName(L("Twelve Data"));
  EXPECT_EQ(settings.SourceOrder(), (QStringList{L("Twelve Data"), L("Renamed"), L("Stooq")}));
  // Removing the first source of the order makes the next one, Stooq, active.
  settings.SetSourceOrder({L("Renamed"), L("Stooq")});
  settings.RemoveUserSource(L("Renamed"));
  EXPECT_EQ(settings.SourceOrder(), QStringList{L("Stooq")});
  EXPECT_EQ(settings.ActiveSourceName(), L("Stooq"));

  // The comma-separated argument is trimmed name by name, and empty names are dropped.
  EXPECT_EQ(SourceNamesOfArgument(L(" Stooq, ,Finnhub,")), (QStringList{L("Stooq"), L("Finnhub")}));
  // Repeated names are dropped here too, keeping the order of first appearance.
  const QList<QuoteSource> sources = DownloadSources(settings, {L("Finnhub"), L("Stooq"), L("Finnhub")});
  ASSERT_EQ(sources.size(), 2);
  EXPECT_EQ(sources[0].Name, L("Finnhub"));
  EXPECT_EQ(sources[1].Name, L("Stooq"));
}

TEST_F(QuoteSourceSettingsTest, WhatIsKeptOfASourceGoesWithItsNameAndLeavesWithIt) {
  const QDate today(2001, 3, 7);
  {
    // The inner scope ends this object before the file is read again below.
    QuoteSourceSettings settings(file);
    EXPECT_EQ(settings.ActiveSourceName(), L("Yahoo Finance chart"));
    settings.SaveUserSource({}, Mine("Mine"));
    settings.SetActiveSourceName(L("Mine"));
    settings.SetOwnSymbol(L("Mine"), L("ZAF"), L(" ZAF.DE "));
    settings.SetOwnSymbol(L("Stooq"), L("ZAF"), L("zaf.de"));
    // Counts of requests add up per source and day: 3 + 2 = 5, and the next day starts at 0.
    settings.AddRequestsMade(L("Mine"), today, 3);
    settings.AddRequestsMade(L("Mine"), today, 2);
    // The key is trimmed before it is kept.
    EXPECT_EQ(TestSupport::WriteKey(settings, L("Mine"), L(" K3Y-1234 ")), KeyPlace::SettingsFile);
  }
  // Read again, and renamed: the choice, the symbols, the count and the key follow the new name.
  QuoteSourceSettings settings(file);
  EXPECT_EQ(settings.UserSources(), QList<QuoteSource>{Mine("Mine")});
  EXPECT_EQ(settings.RequestsMadeOn(L("Mine"), today), 5);
  EXPECT_EQ(settings.RequestsMadeOn(L("Mine"), today.addDays(1)), 0);
  // The rename must carry the active choice, the own symbols, the count and the key over to the
  // new name.
  settings.SaveUserSource(L("Mine"), Mine("Renamed"));
  EXPECT_EQ(settings.ActiveSourceName(), L("Renamed"));
  EXPECT_EQ(settings.ActiveSource(), Mine("Renamed"));
  EXPECT_EQ(settings.OwnSymbols(L("Renamed")), (QHash<QString, QString>{{L("ZAF"), L("ZAF.DE")}}));
  EXPECT_EQ(settings.RequestsMadeOn(L("Renamed"), today), 5);
  EXPECT_EQ(TestSupport::ReadKey(settings, L("Renamed")), L("K3Y-1234"));
  EXPECT_EQ(TestSupport::KeyPlaceOf(settings, L("Renamed")), KeyPlace::SettingsFile);

  // Removed: nothing of it stays, and Get Quotes uses the default again. Another source keeps its own.
  settings.RemoveUserSource(L("Renamed"));
  EXPECT_TRUE(settings.UserSources().isEmpty());
  EXPECT_EQ(settings.ActiveSourceName(), DefaultQuoteSourceName());
  EXPECT_TRUE(settings.OwnSymbols(L("Renamed")).isEmpty());
  EXPECT_EQ(TestSupport::KeyPlaceOf(settings, L("Renamed")), KeyPlace::None);
  EXPECT_EQ(settings.OwnSymbols(L("Stooq")), (QHash<QString, QString>{{L("ZAF"), L("zaf.de")}}));
  // The key must be gone from the bytes of the file, not only from what the API returns.
  EXPECT_FALSE(TestSupport::ReadBytes(file).contains("K3Y-1234"));
}

TEST_F(QuoteSourceSettingsTest, RefusesWhatWouldClashOrCannotWork) {
  QuoteSourceSettings settings(file);
  settings.SaveUserSource({}, Mine("Mine"));
  // Each attempt must throw AppError with exactly the message paired with it.
  const std::pair<std::function<void()>, QString> refused[] = {
      {[&] { settings.SaveUserSource({}, Mine("Mine")); }, Messages::QuoteSourceNameTaken(L("Mine"))},
      {[&] { settings.SaveUserSource({}, Mine("Stooq")); }, Messages::QuoteSourceNameTaken(L("Stooq"))},
      {[&] { settings.SaveUserSource(L("Stooq"), Mine("Other")); }, Messages::BuiltInQuoteSourceUnchangeable()},
      {[&] { settings.RemoveUserSource(L("Finnhub")); }, Messages::BuiltInQuoteSourceUnchangeable()},
      {[&] {
         QuoteSource broken = Mine("Broken");
         broken.Url = L("https://example.com/");
         settings.SaveUserSource({}, broken);
       },
       L("The quote source description \"Broken\" is not usable: \"url\" must hold either {symbol} or {symbols}")},
  };
  for (const auto& [attempt, message] : refused) {
    try {
      attempt();
      // Reached only when the attempt did not throw.
      ADD_FAILURE() << "no error for " << message.toStdString();
    } catch (const AppError& error) {
      EXPECT_EQ(error.Message(), message);
    }
  }
  // No refused attempt may leave a trace in the list of user sources.
  EXPECT_EQ(settings.UserSources(), QList<QuoteSource>{Mine("Mine")});
  EXPECT_EQ(DownloadSource(settings, L("Mine")), Mine("Mine"));
  // An unknown name throws instead of falling back to another source.
  EXPECT_THROW(DownloadSource(settings, L("Nope")), AppError);
}

TEST_F(QuoteSourceSettingsTest, TheFileIsTheOwnersAloneAndKeepsADescriptionItCannotRead) {
  {
    QuoteSourceSettings settings(file);
    settings.SaveUserSource({}, Mine("Mine"));
  }
  const QFile::Permissions others =
      QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
  // The file must carry no permission bits for group or others.
  EXPECT_EQ(QFile::permissions(file) & others, QFile::Permissions());
  // A description of a later version of the program: not listed, and kept when the list is written again.
  const QString later = L("{\"version\": 99, \"name\": \"Later\"}");
  {
    QSettings raw(file, QSettings::IniFormat);
    // An array of size 2 in which only index 1 is written: index 0 stays the source saved above,
    // and index 1 holds a description of a later version.
    raw.beginWriteArray(L("QuoteSources/User"), 2);
    raw.setArrayIndex(1);
    raw.setValue(L("Description"), later);
    raw.endArray();
  }
  QuoteSourceSettings settings(file);
  EXPECT_EQ(settings.UserSources(), QList<QuoteSource>{Mine("Mine")});
  settings.SaveUserSource({}, Mine("Another"));
  QSettings raw(file, QSettings::IniFormat);
  // Saving another source keeps the unreadable entry at its index, so the array now has three
  // entries.
  EXPECT_EQ(raw.beginReadArray(L("QuoteSources/User")), 3);
  raw.setArrayIndex(1);
  EXPECT_EQ(raw.value(L("Description")).toString(), later);
  raw.endArray();
}

TEST_F(QuoteSourceSettingsTest, SettingsThatCannotBeWrittenCostTheDaysCountNotTheDownload) {
  // A file where the settings' folder should be: nothing can be written there.
  TestSupport::WriteBytes(folder.File(L("Zelmoor Technologies")), "not a folder");
  QuoteSourceSettings settings(file);
  QuoteDownloadSetup setup;
  setup.Source = Mine("Mine");
  QuoteDownloadResult result;
  result.Lines = {L("\"ZAF\",1,\"3/7/2001\",\"4:00pm\",0,1,1,1,1")};
  result.RequestsMade = 1;
  // The count cannot be written, which adds a message to the result but leaves its lines, so the
  // download still counts as having received quotes.
  RecordQuoteRequests(settings, setup, result);
  EXPECT_EQ(result.Messages, QStringList{Messages::QuoteSettingsNotWritten(file)});
  EXPECT_FALSE(result.NothingReceived());
}

}  // namespace
