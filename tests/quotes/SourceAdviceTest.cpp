// The window after a Get Quotes that got nothing from any source of the order: why, the sources that answer
// with a free key, their sign-up pages, and a key tested there that puts its source in the order.

#include "Dialogs.h"
#include "DownloadWait.h"
#include "MainUnit.h"
#include "MainWindowStart.h"
#include "QuoteService.h"
#include "QuoteWindowMessages.h"
#include "SourceAdvice.h"
#include "TestSupport.h"
#include "base/BaseMessages.h"
#include "base/Clock.h"
#include "download/DownloadMessages.h"
#include "download/QuoteDownloadReport.h"
#include "download/QuoteKeys.h"
#include "download/QuoteSourceSettings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

using TestSupport::Click;
using TestSupport::ReadBytes;
using TestSupport::TempFolder;

class SourceAdviceTest : public TestSupport::UiFixture {
 protected:
  TempFolder data;
  TempFolder app;
  TempFolder configuration;
  const QByteArray configurationBefore = qgetenv("XDG_CONFIG_HOME");
  QuoteService refusing;  // refuses every request
  QuoteService keyed;     // answers as Twelve Data does, to one key alone
  QList<QUrl> pagesOpened;
  std::unique_ptr<TfrmMainMenu> w;

  void SetUp() override {
    UiFixture::SetUp();
    ASSERT_TRUE(refusing.Listen(0));
    ASSERT_TRUE(keyed.Listen(0));
    qputenv("ZELMOOR_DATA_DIR", data.Path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", configuration.Path().toLocal8Bit());
    qunsetenv("ZELMOOR_QUOTE_URL");
    QuoteKeys::UseDesktopStore(false);
    Quotes::SetWebPageOpener([this](const QUrl& url) { pagesOpened.append(url); });
    Clock::SetNowForTesting([] { return QDateTime(QDate(2001, 3, 7), QTime(16, 20)); });

    QuoteServiceOptions refusal;
    refusal.Status = 403;
    refusing.SetOptions(refusal);
    QuoteServiceOptions twelve;
    twelve.Protocol = QuoteProtocol::TwelveData;
    twelve.Key = "TD-KEY-1";
    twelve.MovePrices = false;
    twelve.Now = [] { return QDateTime(QDate(2001, 3, 7), QTime(16, 1, 30), QTimeZone("America/New_York")); };
    keyed.SetOptions(twelve);
    keyed.SetQuote("ZAF", {30.60, 31.05, 31.20, 30.55, 5200});

    QuoteSource refuser = ClassicQuoteSourceAt(refusing.Address());
    refuser.Name = L("Refusing here");
    QuoteSource twelveHere = QuoteSourceAt(*FindBuiltInQuoteSource(L("Twelve Data")), keyed.Address());
    twelveHere.Name = L("Twelve Data here");
    QuoteSourceSettings settings;
    settings.SaveUserSource({}, refuser);
    settings.SaveUserSource({}, twelveHere);
    settings.SetSourceOrder({refuser.Name});

    w = TestSupport::StartMainWindow(app.Path());
    w->Globals().PortfolioSaved = true;
    TestSupport::AddStockTo(*w, "Alpha Foods", "ZAF");
  }
  void TearDown() override {
    w.reset();
    Quotes::SetWebPageOpener({});
    Clock::SetNowForTesting({});
    qputenv("XDG_CONFIG_HOME", configurationBefore);
    UiFixture::TearDown();
  }

  // Get Quotes, with the advice window, if one opens, handed to `handle`.
  void GetQuotes(const std::function<void(TfrmSourceAdvice&)>& handle) {
    UiTest::QueueModal([&handle](QDialog& dialog) {
      handle(static_cast<TfrmSourceAdvice&>(dialog));
      Click(&dialog, L("btnClose"));
    });
    w->GetQuotes1Click();
    TestSupport::WaitForDownloadEnd(*w);
  }

  static TfrmSourceAdvice::Offer& OfferOf(TfrmSourceAdvice& advice, const char* source) {
    for (TfrmSourceAdvice::Offer& offer : advice.offers) {
      if (offer.Source == L(source)) return offer;
    }
    ADD_FAILURE() << "no offer of " << source;
    return advice.offers.front();
  }

  static void TestKey(TfrmSourceAdvice& advice, TfrmSourceAdvice::Offer& offer, const char* key) {
    offer.Key->setText(L(key));
    offer.Test->click();
    EXPECT_TRUE(QTest::qWaitFor([&advice] { return !advice.Testing(); }, TestSupport::DownloadWaitMs));
  }
};

TEST_F(SourceAdviceTest, NothingFromTheOrderOffersKeyedSourcesAndATestedKeyJoinsTheOrder) {
  bool shown = false;
  GetQuotes([&](TfrmSourceAdvice& advice) {
    shown = true;
    // Why, in the download's own words, and the same advice the command line prints.
    EXPECT_EQ(advice.lblWhy->text(), L("Get Quotes asked Refusing here and got no quote:\nForbidden."));
    EXPECT_EQ(advice.lblAdvice->text(), NoSourceAnsweredAdvice());
    EXPECT_TRUE(
        advice.lblAdvice->text().contains(L("Twelve Data (800 requests a day, key at https://twelvedata.com/apikey)")));
    QStringList offered;
    for (const TfrmSourceAdvice::Offer& offer : advice.offers) offered << offer.Source;
    EXPECT_EQ(offered, (QStringList{L("Alpha Vantage"), L("Finnhub"), L("Twelve Data"), L("Twelve Data here")}));
    EXPECT_EQ(advice.edtSymbol->text(), L("ZAF"));

    OfferOf(advice, "Finnhub").SignUp->click();
    EXPECT_EQ(pagesOpened, QList<QUrl>{QUrl(L("https://finnhub.io/register"))});

    TfrmSourceAdvice::Offer& here = OfferOf(advice, "Twelve Data here");
    here.Test->click();  // no key typed: nothing is asked
    EXPECT_EQ(keyed.Requests().size(), 0);

    // A key the service refuses: its reason, and the order stays as it was.
    TestKey(advice, here, "WRONG-KEY");
    EXPECT_EQ(keyed.Requests().size(), 1);
    EXPECT_FALSE(here.Result->text().isEmpty());
    EXPECT_FALSE(here.Result->text().startsWith(L("It works"))) << here.Result->text().toStdString();
    EXPECT_EQ(QuoteSourceSettings().SourceOrder(), QStringList{L("Refusing here")});

    TestKey(advice, here, " TD-KEY-1 ");
    EXPECT_TRUE(here.Result->text().startsWith(L("It works: "))) << here.Result->text().toStdString();
    EXPECT_TRUE(here.Result->text().endsWith(L("Twelve Data here is now in the order of sources.")));
    EXPECT_TRUE(here.Key->text().isEmpty());
  });
  EXPECT_TRUE(shown);
  // The advice took the error box's place.
  EXPECT_TRUE(UiTest::Texts(UiTest::Kind::Error).empty());
  EXPECT_EQ(UiTest::Texts(UiTest::Kind::Message),
            std::vector<QString>{Messages::SourceAdviceKeyNeeded(L("Twelve Data here"))});
  const QuoteSourceSettings settings;
  EXPECT_EQ(settings.SourceOrder(), (QStringList{L("Refusing here"), L("Twelve Data here")}));
  EXPECT_EQ(settings.FileKey(L("Twelve Data here")), L("TD-KEY-1"));

  // The next Get Quotes gets its quote from the source that joined, with no advice.
  w->GetQuotes1Click();
  TestSupport::WaitForDownloadEnd(*w);
  EXPECT_TRUE(ReadBytes(data.File(L("ZAF.SJS"))).contains("31.05")) << ReadBytes(data.File(L("ZAF.SJS"))).toStdString();
  EXPECT_TRUE(UiTest::Texts(UiTest::Kind::Modal).size() == 1);
}

// A key the service refuses is not kept: the key stored before the test (or none) stays, also while the test
// waits for its answer and when the window is closed then.
TEST_F(SourceAdviceTest, AFailedTestLeavesTheKeyStoredBefore) {
  struct Case {
    const char* before;  // null: no key stored
    bool closedDuringTest;
  };
  const Case cases[] = {{nullptr, false}, {"TD-OLD-KEY", false}, {nullptr, true}, {"TD-OLD-KEY", true}};
  const QString source = L("Twelve Data here");
  for (const Case& c : cases) {
    const std::string what = std::string(c.before ? c.before : "no key") + (c.closedDuringTest ? ", closed" : "");
    if (c.before)
      QuoteSourceSettings().SetFileKey(source, L(c.before));
    else
      QuoteSourceSettings().RemoveFileKey(source);
    keyed.SetHold(c.closedDuringTest);
    const qsizetype asked = keyed.Requests().size();
    GetQuotes([&](TfrmSourceAdvice& advice) {
      TfrmSourceAdvice::Offer& here = OfferOf(advice, "Twelve Data here");
      if (c.closedDuringTest) {
        here.Key->setText(L("WRONG-KEY"));
        here.Test->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return keyed.HeldCount() == 1; }, TestSupport::DownloadWaitMs)) << what;
        // The source is asked with the typed key, which is not kept while it is being tried: a program that
        // ends now keeps the key stored before.
        EXPECT_EQ(QuoteSourceSettings().FileKey(source), c.before ? std::optional<QString>(L(c.before)) : std::nullopt)
            << what;
        return;
      }
      TestKey(advice, here, "WRONG-KEY");
      EXPECT_FALSE(here.Result->text().startsWith(L("It works"))) << what;
    });
    keyed.SetHold(false);
    keyed.ReleaseHeld();
    EXPECT_EQ(keyed.Requests().size(), asked + 1) << what;
    EXPECT_EQ(QuoteSourceSettings().FileKey(source), c.before ? std::optional<QString>(L(c.before)) : std::nullopt)
        << what;
    EXPECT_EQ(QuoteSourceSettings().SourceOrder(), QStringList{L("Refusing here")}) << what;
  }
}

// Where the advice cannot help, the error box says why as before.
TEST_F(SourceAdviceTest, TheDemoAddressGetsTheErrorBoxNotTheAdvice) {
  qputenv("ZELMOOR_QUOTE_URL", refusing.Address().toLatin1());
  w->GetQuotes1Click();
  TestSupport::WaitForDownloadEnd(*w);
  qunsetenv("ZELMOOR_QUOTE_URL");
  EXPECT_TRUE(UiTest::Texts(UiTest::Kind::Modal).empty());
  ASSERT_EQ(UiTest::Texts(UiTest::Kind::Error).size(), 1u);
}

}  // namespace
