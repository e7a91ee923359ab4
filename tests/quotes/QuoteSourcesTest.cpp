// The Quote Sources window: sources typed in it and used by Get Quotes, exported and imported, the built-in
// ones kept as they are, the active source, keys, the stocks' own symbols and "Test".

#include "Dialogs.h"
#include "DownloadWait.h"
#include "MainUnit.h"
#include "MainWindowStart.h"
#include "QuoteService.h"
#include "QuoteServiceHistory.h"
#include "QuoteSourceEdit.h"
#include "QuoteSourceHistoryPage.h"
#include "QuoteSourceTrial.h"
#include "QuoteSources.h"
#include "QuoteWindowMessages.h"
#include "TestSupport.h"
#include "base/AppError.h"
#include "base/BaseMessages.h"
#include "base/Clock.h"
#include "download/DownloadMessages.h"
#include "download/HttpClient.h"
#include "download/QuoteKeys.h"
#include "download/QuoteSourceSettings.h"
#include "files/FileMessages.h"
#include "files/TextFile.h"
#include "history/HistoryMerge.h"
#include "sources/HistoryAnswer.h"
#include "sources/SourceMessages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimeZone>

#include <QUrl>

#include <cmath>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using TestSupport::Click;
using TestSupport::ReadBytes;
using TestSupport::TempFolder;

// Texts shown, one a line, readable in a failure.
std::string Shown(const std::vector<QString>& texts) {
  // Joins the texts with newlines, so a failed comparison prints them readably.
  return QStringList(texts.begin(), texts.end()).join('\n').toStdString();
}

// Runs the main window against a local quote service on a free port, with data, application and
// configuration folders of its own. Settings objects built without a file name land in the
// temporary configuration through XDG_CONFIG_HOME. The clock is fixed, and the stocks ZAF and BML
// are added before each test.
class QuoteSourcesTest : public TestSupport::UiFixture {
 protected:
  TempFolder data;
  TempFolder app;
  TempFolder configuration;
  // Kept so TearDown can restore the variable for the tests that follow.
  const QByteArray configurationBefore = qgetenv("XDG_CONFIG_HOME");
  QuoteService service;
  std::unique_ptr<TfrmMainMenu> w;

  void SetUp() override {
    UiFixture::SetUp();
    // Port 0 lets the system pick a free port; Address() then gives the URL to point sources at.
    ASSERT_TRUE(service.Listen(0));
    qputenv("ZELMOOR_DATA_DIR", data.Path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", configuration.Path().toLocal8Bit());
    // An address left in this variable would override the active source, as
    // TheActiveSourceAndTheKey shows.
    qunsetenv("ZELMOOR_QUOTE_URL");
    // Keys go to the settings file, where the tests read them back.
    QuoteKeys::UseDesktopStore(false);
    w = TestSupport::StartMainWindow(app.Path());
    w->Globals().PortfolioSaved = true;
    // This is the window's clock; the service has its own, which Serve sets.
    Clock::SetNowForTesting([] { return QDateTime(QDate(2001, 3, 7), QTime(16, 20)); });
    AddStock("Alpha Foods", "ZAF");
    AddStock("Beta Mills", "BML");
  }
  void TearDown() override {
    w.reset();
    // Drops any proxy a test saved, so it cannot carry the requests of later tests.
    SetHttpProxy({});
    Clock::SetNowForTesting({});
    qputenv("XDG_CONFIG_HOME", configurationBefore);
    UiFixture::TearDown();
  }

  void AddStock(const char* name, const char* symbol) { TestSupport::AddStockTo(*w, name, symbol); }

  // "Test", and the wait for its answer.
  static void TestWith(TfrmQuoteSources& window) {
    TestSupport::Click(&window, QStringLiteral("btnTest"));
    // EXPECT rather than ASSERT, so a timeout is reported and the test still goes on to show what
    // was read.
    EXPECT_TRUE(QTest::qWaitFor([&window] { return !window.Testing(); }, TestSupport::DownloadWaitMs));
  }

  // The service answers in a protocol, with the quotes standing still at a moment in New York.
  void Serve(QuoteProtocol protocol) {
    // The same standing quotes as in the protocol tests: open, last, high, low and volume.
    QuoteServiceOptions options;
    options.Protocol = protocol;
    options.MovePrices = false;
    options.Now = [] { return QDateTime(QDate(2001, 3, 7), QTime(16, 1, 30), QTimeZone("America/New_York")); };
    service.SetOptions(options);
    service.SetQuote("ZAF", {30.60, 31.05, 31.20, 30.55, 5200});
    service.SetQuote("BML", {12.5, 12.38, 12.5, 12.25, 104300});
  }

  // Opens the window from the Quotes menu and hands it to `handle`.
  void InWindow(const std::function<void(TfrmQuoteSources&)>& handle) {
    // The handler is queued before the action is triggered, because triggering opens the window
    // modally. After `handle` runs, the handler closes the window with btnClose.
    UiTest::QueueModal([&handle](QDialog& dialog) {
      auto& window = static_cast<TfrmQuoteSources&>(dialog);
      handle(window);
      Click(&window, L("btnClose"));
    });
    w->findChild<QAction*>(L("QuoteSources1"))->trigger();
  }
  // Presses a button that opens the editor, and hands the editor to `fill`, which presses OK or Cancel.
  static void InEditor(TfrmQuoteSources& window, const char* button,
                       const std::function<void(TfrmQuoteSourceEdit&)>& fill) {
    // The click opens the editor modally, and nothing closes it after `fill`, so `fill` must press
    // OK or Cancel itself.
    UiTest::QueueModal([&fill](QDialog& dialog) { fill(static_cast<TfrmQuoteSourceEdit&>(dialog)); });
    Click(&window, L(button));
  }
  static void SetField(TfrmQuoteSourceEdit& editor, const char* field, const QString& where) {
    // A field's row in the grid is its index in FieldNames; an unknown field fails the test
    // instead of writing to row -1.
    const int row = int(TfrmQuoteSourceEdit::FieldNames().indexOf(L(field)));
    ASSERT_GE(row, 0) << field;
    // Column 0 takes the place in the answer where the field is found.
    editor.grdFields->item(row, 0)->setText(where);
  }

  // A history file of the data folder, read as raw bytes.
  QByteArray History(const char* name) const { return ReadBytes(data.File(L(name))); }
  std::vector<QString> Errors() const { return UiTest::Texts(UiTest::Kind::Error); }
};

// A source typed in the editor: its name, the protocol the service answers in, how its form is
// filled, and the line expected for ZAF.
struct TypedSource {
  const char* name;
  QuoteProtocol protocol;
  std::function<void(TfrmQuoteSourceEdit&, const QString& address)> type;
  QByteArray zaf;  // the line stored for ZAF
};

TEST_F(QuoteSourcesTest, SourcesTypedInTheWindowServeGetQuotes) {
  // The expected ZAF lines differ in the change: the JSON source maps one and stores 0.45, while
  // the CSV source maps none and stores 0.
  const TypedSource sources[] = {
      {"My CSV quotes", QuoteProtocol::Stooq,
       [](TfrmQuoteSourceEdit& e, const QString& address) {
         // Up to 20 symbols go into one request, joined by '+', lower-cased and given a suffix.
         e.edtUrl->setText(address + L("/q/l/?s={symbols}&f=sd2t2ohlcv&h&e=csv"));
         e.spnSymbolsPerRequest->setValue(20);
         e.edtSymbolSeparator->setText(L("+"));
         e.cbxSymbolCase->setCurrentIndex(int(QuoteSymbolCase::Lower));
         e.edtSymbolSuffix->setText(L(".us"));
         // The answer page; each combo index is the value of its enum.
         e.tabPages->setCurrentIndex(1);
         e.cbxFormat->setCurrentIndex(int(QuoteAnswerFormat::CsvWithHeader));
         // Each SetField names the column of the CSV header row that holds the field.
         SetField(e, "Symbol", L("Symbol"));
         SetField(e, "Last price", L("Close"));
         SetField(e, "Open", L("Open"));
         SetField(e, "Last trade date", L("Date"));
         SetField(e, "Date formats", L("yyyy-MM-dd"));
         SetField(e, "Last trade time", L("Time"));
         SetField(e, "Time formats", L("HH:mm:ss"));
         // N/D in an answer is read as an unknown price.
         e.edtUnknownPriceTexts->setText(L("N/D"));
       },
       // The service writes Warsaw's time, and this description does not say so: 4:01pm in New York is
       // stored as 10:01pm (the built-in Stooq names both zones).
       "3/7/2001\t10:01pm\t31.05\t0"},
      {"My JSON quotes", QuoteProtocol::Finnhub,
       [](TfrmQuoteSourceEdit& e, const QString& address) {
         e.edtUrl->setText(address + L("/api/v1/quote?symbol={symbol}&token=none"));
         e.spnPerMinute->setValue(600);
         e.tabPages->setCurrentIndex(1);
         e.cbxFormat->setCurrentIndex(int(QuoteAnswerFormat::Json));
         e.edtRecords->clear();
         SetField(e, "Last price", L("/c"));
         SetField(e, "Change", L("/change | /d"));
         SetField(e, "Previous close", L("/pc"));
         SetField(e, "Last trade (Unix seconds)", L("/t"));
         e.edtTimeZone->setText(L("America/New_York"));
         e.chkUnknownZeroPrice->setChecked(true);
       },
       "3/7/2001\t4:01pm\t31.05\t0.45"},
  };
  for (const TypedSource& typed : sources) {
    // The data folder is emptied so that each source starts without history files.
    QDir(data.Path()).removeRecursively();
    QDir().mkpath(data.Path());
    Serve(typed.protocol);
    InWindow([&](TfrmQuoteSources& window) {
      InEditor(window, "btnAdd", [&](TfrmQuoteSourceEdit& editor) {
        // Ctrl+A selects the default name, so the typed name replaces it.
        QTest::keyClick(editor.edtName, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor.edtName, L(typed.name));
        // The form gets the running service's address, so the source's requests reach it.
        typed.type(editor, service.Address());
        Click(&editor, L("btnOK"));
        EXPECT_EQ(editor.result(), QDialog::Accepted) << typed.name;
      });
      EXPECT_EQ(window.SelectedName(), L(typed.name));
      // Use makes the new source the one Get Quotes asks.
      Click(&window, L("btnUse"));
      EXPECT_EQ(window.lblActive->text(), L("Get Quotes uses: %1").arg(L(typed.name)));
    });
    // The choice must be in the settings file, not only in the window.
    EXPECT_EQ(QuoteSourceSettings().ActiveSourceName(), L(typed.name));

    // Get Quotes runs the whole download and import, and the wait ends with it.
    w->GetQuotes1Click();
    TestSupport::WaitForDownloadEnd(*w);

    // Neither source may cause an error box.
    EXPECT_TRUE(Errors().empty()) << typed.name;
    EXPECT_EQ(History("ZAF.SJS"), "1\r\n" + typed.zaf + "\r\n") << typed.name;
    EXPECT_EQ(History("BML.SJT"), "1\r\n36957.6805555556\r\n") << typed.name;

    // Its export, imported on a fresh configuration, is the same description.
    const QString file = app.File(L(typed.name) + L(".json"));
    // Export writes the selected source, which is the one just added.
    InWindow([&](TfrmQuoteSources& window) {
      UiTest::QueueSaveFileName(file);
      Click(&window, L("btnExport"));
    });
    TempFolder fresh;
    // A fresh configuration folder, so the import cannot find the source already there.
    qputenv("XDG_CONFIG_HOME", fresh.Path().toLocal8Bit());
    InWindow([&](TfrmQuoteSources& window) {
      UiTest::QueueOpenFileName(file);
      Click(&window, L("btnImport"));
    });
    const auto imported = QuoteSourceSettings().Find(L(typed.name));
    // The original configuration comes back before the assertion, so a failed assertion does not
    // leave the test in the fresh folder.
    qputenv("XDG_CONFIG_HOME", configuration.Path().toLocal8Bit());
    ASSERT_TRUE(imported.has_value()) << typed.name;
    // The imported description must equal the one kept in the original settings.
    EXPECT_EQ(*imported, QuoteSourceSettings().Find(L(typed.name))) << typed.name;
  }
}

TEST_F(QuoteSourcesTest, AnImportedSourceKeepsItsFirstRequestsAndAsksForAFreeName) {
  // A source with two first requests, so the export must carry them.
  QuoteSource source = QuoteSourceAt(*FindBuiltInQuoteSource(L("Yahoo Finance chart")), service.Address());
  source.Name = L("Mine");
  source.FirstRequests = {{service.Address() + L("/cookie"), {}, std::nullopt, {}},
                          {service.Address() + L("/getcrumb"), L("crumb"), std::nullopt, {}}};
  QuoteSourceSettings().SaveUserSource({}, source);
  const QString file = app.File(L("mine.json"));
  InWindow([&](TfrmQuoteSources& window) {
    window.SelectSource(L("Mine"));
    UiTest::QueueSaveFileName(file);
    Click(&window, L("btnExport"));
  });
  // The exported file reads back to the same description, first requests included.
  EXPECT_EQ(QuoteSourceFromJson(ReadBytes(file)), source);

  TempFolder fresh;
  qputenv("XDG_CONFIG_HOME", fresh.Path().toLocal8Bit());
  InWindow([&](TfrmQuoteSources& window) {
    UiTest::QueueOpenFileName(file);
    Click(&window, L("btnImport"));
    EXPECT_EQ(window.SelectedName(), L("Mine"));
    // The same file again: its name is taken, and the user gives another.
    UiTest::QueueOpenFileName(file);
    UiTest::QueueInput(L("Mine again"));
    Click(&window, L("btnImport"));
  });
  // Exactly one input box appears, because the first import found the name free.
  EXPECT_EQ(UiTest::Texts(UiTest::Kind::Input), std::vector<QString>{Messages::QuoteSourcesCaption()});
  const QuoteSourceSettings settings;
  // The second import differs from the first only in the name given.
  EXPECT_EQ(settings.Find(L("Mine")), source);
  QuoteSource again = source;
  again.Name = L("Mine again");
  EXPECT_EQ(settings.Find(L("Mine again")), again);
}

TEST_F(QuoteSourcesTest, ADescriptionFileThatIsAPipeIsRefusedAtOnce) {
  TempFolder files;
  const QString pipe = files.File(L("shared.json"));
  // mkfifo makes a named pipe, and reading one waits for a writer, so the import has to refuse the
  // file by its type.
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
  InWindow([&](TfrmQuoteSources& window) {
    UiTest::QueueOpenFileName(pipe);
    Click(&window, L("btnImport"));
  });
  // The refusal is one error box naming the file, and nothing is imported.
  EXPECT_EQ(UiTest::Texts(UiTest::Kind::Error),
            std::vector<QString>{Messages::ErrorReportText(Messages::NotAnOrdinaryFile(pipe))});
  EXPECT_TRUE(QuoteSourceSettings().UserSources().isEmpty());
}

TEST_F(QuoteSourcesTest, BuiltInSourcesAreCopiedNotChanged) {
  InWindow([&](TfrmQuoteSources& window) {
    window.SelectSource(L("Stooq"));
    // A built-in source can be copied but not edited or deleted.
    EXPECT_FALSE(window.btnEdit->isEnabled());
    EXPECT_FALSE(window.btnDelete->isEnabled());
    EXPECT_TRUE(window.btnCopy->isEnabled());
    InEditor(window, "btnCopy", [](TfrmQuoteSourceEdit& editor) {
      // The copy is named after the original with " (copy)" appended.
      EXPECT_EQ(editor.edtName->text(), L("Stooq (copy)"));
      // The description file's text and the form are one description: what the text changes, the form shows.
      editor.tabPages->setCurrentIndex(3);
      // A truncated JSON text; switching pages must fail and keep the JSON page in front.
      editor.txtJson->setPlainText(L("{ \"version\": 1, \"name\": "));
      editor.tabPages->setCurrentIndex(0);
      EXPECT_EQ(editor.tabPages->currentIndex(), 3) << "a text that cannot be read keeps its page";
      QString json = QString::fromUtf8(QuoteSourceToJson(*FindBuiltInQuoteSource(L("Stooq"))));
      // The built-in's JSON with the new name and a per-minute limit of 30 spliced in; switching
      // pages loads it into the form.
      json.replace(L("\"name\": \"Stooq\""), L("\"name\": \"Stooq (copy)\", \"limits\": {\"perMinute\": 30}"));
      editor.txtJson->setPlainText(json);
      editor.tabPages->setCurrentIndex(0);
      EXPECT_EQ(editor.spnPerMinute->value(), 30);
      Click(&editor, L("btnOK"));
    });
    EXPECT_EQ(window.SelectedName(), L("Stooq (copy)"));
    EXPECT_TRUE(window.btnEdit->isEnabled());
  });
  // Exactly one message box is shown during the editing above.
  EXPECT_EQ(UiTest::Texts(UiTest::Kind::Message).size(), 1u);
  QuoteSource expected = *FindBuiltInQuoteSource(L("Stooq"));
  expected.Name = L("Stooq (copy)");
  expected.RequestsPerMinute = 30;
  // The saved copy is the built-in with only its name and limit changed.
  EXPECT_EQ(QuoteSourceSettings().Find(L("Stooq (copy)")), expected)
      << QuoteSourceToJson(QuoteSourceSettings().Find(L("Stooq (copy)")).value_or(QuoteSource())).toStdString();

  // Deleting the active copy: the default source is used again.
  QuoteSourceSettings().SetActiveSourceName(L("Stooq (copy)"));
  InWindow([&](TfrmQuoteSources& window) {
    window.SelectSource(L("Stooq (copy)"));
    // Delete asks first, and the queued answer is yes.
    UiTest::QueueConfirm(true);
    Click(&window, L("btnDelete"));
    EXPECT_TRUE(window.lstSources->findItems(L("Stooq (copy)"), Qt::MatchExactly).isEmpty());
  });
  EXPECT_EQ(UiTest::Texts(UiTest::Kind::Confirm),
            std::vector<QString>{Messages::AskDeleteQuoteSource(L("Stooq (copy)"))});
  // Deleting the active source makes Get Quotes use the default source again.
  EXPECT_EQ(QuoteSourceSettings().ActiveSourceName(), DefaultQuoteSourceName());
  EXPECT_EQ(DefaultQuoteSourceName(), L("Yahoo Finance chart"));
}

TEST_F(QuoteSourcesTest, TheEditorKeepsADescriptionThatCannotWorkOrTakesAnothersName) {
  InWindow([&](TfrmQuoteSources& window) {
    InEditor(window, "btnAdd", [](TfrmQuoteSourceEdit& editor) {
      // A URL without {symbol} or {symbols} is refused, and the editor stays open.
      editor.edtUrl->setText(L("https://example.com/quote"));
      Click(&editor, L("btnOK"));
      EXPECT_NE(editor.result(), QDialog::Accepted);
      editor.edtUrl->setText(L("https://example.com/quote?s={symbol}"));
      // A valid URL, but the name of a built-in source, is refused too.
      editor.edtName->setText(L("Finnhub"));
      Click(&editor, L("btnOK"));
      EXPECT_NE(editor.result(), QDialog::Accepted);
      UiTest::QueueConfirm(true);  // the edits are thrown away
      Click(&editor, L("btnCancel"));
    });
  });
  // Each refusal showed its own message, in the order of the attempts.
  EXPECT_EQ(Shown(UiTest::Texts(UiTest::Kind::Message)),
            Shown({L("The quote source description \"New quote source\" is not usable: \"url\" must hold either "
                     "{symbol} or {symbols}"),
                   Messages::QuoteSourceNameTaken(L("Finnhub"))}));
  // Nothing refused may have been saved.
  EXPECT_TRUE(QuoteSourceSettings().UserSources().isEmpty());
}

TEST_F(QuoteSourcesTest, TheActiveSourceAndTheKey) {
  InWindow([&](TfrmQuoteSources& window) {
    EXPECT_EQ(window.lblActive->text(), L("Get Quotes uses: Yahoo Finance chart"));
    EXPECT_TRUE(window.lblEnvironment->isHidden());
    window.SelectSource(L("Yahoo Finance chart"));
    // The active source cannot be made active again, and the key field is disabled for it.
    EXPECT_FALSE(window.btnUse->isEnabled());
    EXPECT_FALSE(window.edtKey->isEnabled());

    window.SelectSource(L("Twelve Data"));
    EXPECT_EQ(window.lblKeyPlace->text(), Messages::QuoteKeyNone());
    // Blanks around the key are trimmed, and the field is cleared once the key is saved.
    window.edtKey->setText(L(" SECRETKEY42 "));
    Click(&window, L("btnSaveKey"));
    EXPECT_TRUE(window.edtKey->text().isEmpty());
    EXPECT_EQ(window.lblKeyPlace->text(), Messages::QuoteKeyInSettingsFile(QuoteSourceSettings::DefaultFile()));
    Click(&window, L("btnUse"));
    EXPECT_EQ(window.lblActive->text(), L("Get Quotes uses: Twelve Data"));
    // The active source is drawn bold in the list.
    EXPECT_TRUE(window.lstSources->currentItem()->font().bold());
  });
  const QuoteSourceSettings settings;
  EXPECT_EQ(settings.ActiveSourceName(), L("Twelve Data"));
  EXPECT_EQ(settings.FileKey(L("Twelve Data")), L("SECRETKEY42"));

  // With the variable set to the service's address, Get Quotes goes there, and the window states
  // this instead of naming the active source.
  qputenv("ZELMOOR_QUOTE_URL", service.Address().toLatin1());
  InWindow([&](TfrmQuoteSources& window) {
    // One statement of where Get Quotes goes, and no button that says otherwise.
    EXPECT_FALSE(window.lblEnvironment->isHidden());
    EXPECT_EQ(window.lblEnvironment->text(), Messages::QuoteSourceEnvironmentOverride(service.Address()));
    EXPECT_TRUE(window.lblActive->isHidden());
    // The classic source is selected as the one the override uses.
    EXPECT_EQ(window.SelectedName(), ClassicQuoteSourceName());
    EXPECT_TRUE(window.lstSources->currentItem()->font().bold());
    EXPECT_TRUE(window.txtSummary->toPlainText().contains(L("URL: %1").arg(service.Address())))
        << window.txtSummary->toPlainText().toStdString();
    EXPECT_TRUE(window.txtSummary->toPlainText().contains(Messages::ClassicQuoteServiceClosed()));
    window.SelectSource(L("Yahoo Finance chart"));
    EXPECT_FALSE(window.btnUse->isEnabled());
    // Calling the handler directly, past the disabled button, must not change the active source
    // either.
    window.btnUseClick();
    EXPECT_EQ(QuoteSourceSettings().ActiveSourceName(), L("Twelve Data"));
    // Test asks the classic service where Get Quotes would ask it.
    window.SelectSource(ClassicQuoteSourceName());
    window.edtTestSymbol->setText(L("ZAF"));
    TestWith(window);
    // Exactly one request reached the service, so Test went to the overriding address.
    ASSERT_EQ(service.Requests().size(), 1);
    EXPECT_TRUE(window.txtParsedLine->toPlainText().startsWith(L("\"ZAF\",")))
        << window.txtParsedLine->toPlainText().toStdString();
  });
  // Unset again, so later steps and tests see no override.
  qunsetenv("ZELMOOR_QUOTE_URL");
}

// The list: the order ticked at its top; Up and Down move a source of the order; a source that needs a key
// it lacks is greyed with the reason and stays out of the order until it has one.
TEST_F(QuoteSourcesTest, TheOrderIsTickedAndMovedAndAKeylessSourceWaitsForItsKey) {
  // The order starts with two sources, neither of which needs a key.
  QuoteSourceSettings().SetSourceOrder({L("Yahoo Finance chart"), L("Classic CSV quotes")});
  // Renders each row as "[x] " or "[ ] " plus its text, joined by '|', so the whole list compares
  // as one string.
  const auto names = [](const TfrmQuoteSources& window) {
    QStringList shown;
    for (int row = 0; row < window.lstSources->count(); ++row) {
      const QListWidgetItem& item = *window.lstSources->item(row);
      shown << (item.checkState() == Qt::Checked ? L("[x] ") : L("[ ] ")) + item.text();
    }
    return shown.join('|').toStdString();
  };
  const auto tick = [](TfrmQuoteSources& window, const QString& name, Qt::CheckState state) {
    window.SelectSource(name);
    window.lstSources->currentItem()->setCheckState(state);
    QApplication::processEvents();  // the list is filled anew after the change
  };
  InWindow([&](TfrmQuoteSources& window) {
    // A source that lacks its key shows the reason on a second line of its text and stays
    // unticked.
    EXPECT_EQ(names(window),
              "[x] Yahoo Finance chart|[x] Classic CSV quotes|"
              "[ ] Alpha Vantage\nneeds a key: sign up at https://www.alphavantage.co/support/#api-key|"
              "[ ] Finnhub\nneeds a key: sign up at https://finnhub.io/register|"
              "[ ] Twelve Data\nneeds a key: sign up at https://twelvedata.com/apikey|"
              "[ ] Stooq\nneeds a key: sign up at https://stooq.com/db/h/");
    // Row 4 lacks its key and is drawn in the disabled text colour; row 0 is drawn in the active
    // one.
    EXPECT_EQ(window.lstSources->item(4)->foreground().color(),
              window.lstSources->palette().color(QPalette::Disabled, QPalette::Text));
    EXPECT_EQ(window.lstSources->item(0)->foreground().color(),
              window.lstSources->palette().color(QPalette::Active, QPalette::Text));
    window.SelectSource(L("Yahoo Finance chart"));
    // The first row cannot move up.
    EXPECT_FALSE(window.btnUp->isEnabled());
    EXPECT_TRUE(window.btnDown->isEnabled());

    // Neither a tick nor "Use" puts a keyless source in the order.
    tick(window, L("Twelve Data"), Qt::Checked);
    // The tick on the keyless source is undone and Use is disabled; the one message names the
    // missing key.
    EXPECT_FALSE(window.btnUse->isEnabled());
    EXPECT_FALSE(window.btnUp->isEnabled());
    // Called directly for a source without its key, the Use handler throws AppError.
    EXPECT_THROW(window.btnUseClick(), AppError);
    EXPECT_EQ(window.lstSources->currentItem()->checkState(), Qt::Unchecked);
    EXPECT_EQ(QuoteSourceSettings().SourceOrder(), (QStringList{L("Yahoo Finance chart"), L("Classic CSV quotes")}));

    // With its key it joins the order's end, and moves up to its top.
    window.edtKey->setText(L("TD-KEY-1"));
    // Saving the key keeps the selection and drops the second line of the item's text.
    Click(&window, L("btnSaveKey"));
    EXPECT_EQ(window.lstSources->currentItem()->text(), L("Twelve Data"));
    // Ticked now, it joins the end of the order, so Down is disabled.
    tick(window, L("Twelve Data"), Qt::Checked);
    EXPECT_EQ(QuoteSourceSettings().SourceOrder(),
              (QStringList{L("Yahoo Finance chart"), L("Classic CSV quotes"), L("Twelve Data")}));
    EXPECT_EQ(window.SelectedName(), L("Twelve Data"));
    EXPECT_FALSE(window.btnDown->isEnabled());
    // Two steps up bring it to the top, which makes it the active source.
    Click(&window, L("btnUp"));
    Click(&window, L("btnUp"));
    EXPECT_FALSE(window.btnUp->isEnabled());
    EXPECT_EQ(window.lblActive->text(), L("Get Quotes uses: Twelve Data"));
    EXPECT_TRUE(window.lstSources->item(0)->font().bold());
    Click(&window, L("btnDown"));
    // OrderShown gives the ticked names in the order the list shows them.
    EXPECT_EQ(window.OrderShown(), (QStringList{L("Yahoo Finance chart"), L("Twelve Data"), L("Classic CSV quotes")}));

    // Unticked, a source leaves the order; the last one stays, since Get Quotes needs one.
    tick(window, L("Yahoo Finance chart"), Qt::Unchecked);
    tick(window, L("Classic CSV quotes"), Qt::Unchecked);
    EXPECT_EQ(QuoteSourceSettings().SourceOrder(), QStringList{L("Twelve Data")});
    // Unticking the last ticked source is refused with a message, and it stays in the order.
    tick(window, L("Twelve Data"), Qt::Unchecked);
    EXPECT_EQ(window.OrderShown(), QStringList{L("Twelve Data")});
  });
  EXPECT_EQ(QuoteSourceSettings().SourceOrder(), QStringList{L("Twelve Data")});
  // Two messages: the missing key, and the order needing at least one source.
  EXPECT_EQ(Shown(UiTest::Texts(UiTest::Kind::Message)),
            Shown({Messages::QuoteSourceNotUsableWithoutKey(
                       L("Twelve Data"), Messages::QuoteSourceNeedsKey(L("https://twelvedata.com/apikey"))),
                   Messages::QuoteSourceOrderNeedsOne()}));
}

TEST_F(QuoteSourcesTest, AStocksOwnSymbolIsAskedForAndTestShowsTheRawAnswerBesideTheLine) {
  // The service answers in the Yahoo chart protocol, and the user source points the built-in
  // description at it.
  Serve(QuoteProtocol::YahooChart);
  QuoteSource source = QuoteSourceAt(*FindBuiltInQuoteSource(L("Yahoo Finance chart")), service.Address());
  source.Name = L("Yahoo here");
  QuoteSourceSettings().SaveUserSource({}, source);
  // A quote for ZAF.DE, which is what the service gets when ZAF is asked by its own symbol.
  service.SetQuote("ZAF.DE", {30.60, 31.05, 31.20, 30.55, 5200});
  InWindow([&](TfrmQuoteSources& window) {
    window.SelectSource(L("Yahoo here"));
    QTableWidget* grid = window.grdSymbols;
    // One row for each stock of the portfolio.
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, TfrmQuoteSources::PortfolioSymbolColumn)->text(), L("ZAF"));
    // Checked where typed: blanks at the ends go, a blank inside or a character no service uses is refused.
    grid->item(0, TfrmQuoteSources::OwnSymbolColumn)->setText(L("ZAF DE"));
    // Both typed values are refused with their own messages, and the cell is left empty.
    grid->item(0, TfrmQuoteSources::OwnSymbolColumn)->setText(L("ZAF/DE"));
    EXPECT_EQ(
        Shown(UiTest::Texts(UiTest::Kind::Message)),
        Shown({L("The own symbol \"ZAF DE\" cannot hold a blank."),
               L("The own symbol \"ZAF/DE\" cannot hold \"/\": symbols hold only letters, digits and . - ^ = _ &.")}));
    EXPECT_EQ(grid->item(0, TfrmQuoteSources::OwnSymbolColumn)->text(), QString());
    // Blanks at the ends are trimmed, and the asked-as column then shows the own symbol.
    grid->item(0, TfrmQuoteSources::OwnSymbolColumn)->setText(L(" ZAF.DE  "));
    EXPECT_EQ(grid->item(0, TfrmQuoteSources::AskedAsColumn)->text(), L("ZAF.DE"));
    // The symbol to test with starts as the portfolio symbol ZAF.
    EXPECT_EQ(window.edtTestSymbol->text(), L("ZAF"));

    // The symbol to test with is checked as a stock's is, before anything is asked.
    UiTest::Reset();
    // The request count before the refused symbols, to prove that they asked nothing.
    const qsizetype asked = service.Requests().size();
    for (const char* typed : {"ZAF DE", "ZAF/DE"}) {
      window.edtTestSymbol->setText(L(typed));
      Click(&window, L("btnTest"));
    }
    EXPECT_EQ(Shown(UiTest::Texts(UiTest::Kind::Message)),
              Shown({L("The symbol \"ZAF DE\" to test with cannot hold a blank."),
                     L("The symbol \"ZAF/DE\" to test with cannot hold \"/\": symbols hold only letters, digits and "
                       ". - ^ = _ &.")}));
    EXPECT_EQ(service.Requests().size(), asked);
    // Test stays enabled after a refusal.
    EXPECT_TRUE(window.btnTest->isEnabled());
    window.edtTestSymbol->setText(L("ZAF"));

    TestWith(window);
    // The raw answer starts with the planned request, its {crumb} still unfilled, then the HTTP
    // status and Content-Type; ZAF is asked as ZAF.DE.
    EXPECT_TRUE(window.txtRawAnswer->toPlainText().startsWith(
        L("GET %1/v8/finance/chart/ZAF.DE?range=5d&interval=1d&events=div%7Csplit&crumb={crumb}\n\nHTTP 200 "
          "OK\nContent-Type: "
          "application/json")
            .arg(service.Address())))
        << window.txtRawAnswer->toPlainText().toStdString();
    EXPECT_TRUE(window.txtRawAnswer->toPlainText().contains(L("\"regularMarketPrice\":31.05")));
    // The parsed line names the portfolio's symbol, not the one asked.
    EXPECT_EQ(window.txtParsedLine->toPlainText(),
              L("\"ZAF\",31.05,\"3/7/2001\",\"4:01pm\",0.45,30.6,31.2,30.55,5200"));

    window.edtTestSymbol->setText(L("NOPE"));
    // With NOPE unknown, the answer is 404 and the parsed line becomes the unknown-symbol message.
    QuoteServiceOptions options;
    options.Protocol = QuoteProtocol::YahooChart;
    options.UnknownSymbols = {"NOPE"};
    service.SetOptions(options);
    TestWith(window);
    EXPECT_TRUE(window.txtRawAnswer->toPlainText().contains(L("HTTP 404 Not Found")));
    EXPECT_EQ(window.txtParsedLine->toPlainText(), Messages::QuoteSourceUnknownSymbol(L("Yahoo here"), L("NOPE")));
  });
  // The own symbol is kept trimmed in the settings.
  EXPECT_EQ(QuoteSourceSettings().OwnSymbols(L("Yahoo here")), (QHash<QString, QString>{{L("ZAF"), L("ZAF.DE")}}));
  // The cookie and the crumb first, then the quote with the crumb.
  ASSERT_EQ(service.Requests().size(), 6);
  // Two Tests each send cookie, crumb and quote, 3 + 3 = 6 requests, so the first quote is at
  // index 2 and carries the service's crumb, percent-encoded.
  EXPECT_EQ(service.Requests()[2].Target, "/v8/finance/chart/ZAF.DE?range=5d&interval=1d&events=div%7Csplit&crumb=" +
                                              QUrl::toPercentEncoding(QString::fromLatin1(service.Crumb())));
}

// A proxy typed in the window carries every request, its user and password kept as a key is; a proxy that
// asks for a login (407) is answered with it. The service here is far away: only the proxy can reach it.
TEST_F(QuoteSourcesTest, AProxyTypedInTheWindowCarriesTheRequestsWithItsLogin) {
  // The expected Proxy-Authorization value: Basic, followed by user and password joined with a
  // colon, in base64.
  const QByteArray login = "Basic " + QByteArray("ana:s3cret:x").toBase64();
  // The service now plays the proxy. Any request without exactly that login gets a 407 challenge;
  // otherwise it answers one classic quote line.
  service.SetResponder([&login](const ServedRequest& request) -> QByteArray {
    if (request.Header("Proxy-Authorization") != login)
      return "HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"office\"\r\n\r\n";
    return "HTTP/1.0 200 OK\r\nContent-Type: text/csv\r\n\r\n"
           "\"ZAF\",31.05,\"3/7/2001\",\"4:01pm\",+0.45,30.60,31.20,30.55,5200\r\n";
  });
  // A source whose host only the proxy reaches; it is made the whole order, so Get Quotes uses it.
  QuoteSource far = ClassicQuoteSourceAt(L("http://quotes.example"));
  far.Name = L("Far away");
  QuoteSourceSettings().SaveUserSource({}, far);
  QuoteSourceSettings().SetSourceOrder({far.Name});
  // The proxy address as host:port, without a scheme.
  const QString proxy = L("127.0.0.1:%1").arg(service.Port());

  struct Case {
    const char* user;
    const char* password;
    const char* shown;  // the start of the quote line read, or of the raw answer's status
  };
  // Each case saves the proxy with a login and runs Test; only the right login gets past the 407.
  const Case cases[] = {
      {"", "", "HTTP 407"},
      {"ana", "wrong", "HTTP 407"},
      {"ana", "s3cret:x", "\"ZAF\",31.05"},  // a colon in the password goes through whole
  };
  for (const Case& c : cases) {
    InWindow([&](TfrmQuoteSources& window) {
      window.edtProxy->setText(proxy);
      window.edtProxyUser->setText(L(c.user));
      window.edtProxyPassword->setText(L(c.password));
      Click(&window, L("btnSaveProxy"));
      // The password field is emptied once saved, as the key field is.
      EXPECT_TRUE(window.edtProxyPassword->text().isEmpty());
      window.SelectSource(far.Name);
      window.edtTestSymbol->setText(L("ZAF"));
      TestWith(window);
      // The quote line when one was read; otherwise the raw answer after the request's blank line,
      // which starts with the HTTP status.
      const QString shown = window.txtParsedLine->toPlainText().startsWith(L("\"ZAF\""))
                                ? window.txtParsedLine->toPlainText()
                                : window.txtRawAnswer->toPlainText().section(L("\n\n"), 1);
      EXPECT_TRUE(shown.startsWith(L(c.shown))) << c.user << "/" << c.password << ": " << shown.toStdString();
    });
    ASSERT_FALSE(service.Requests().isEmpty());
    // A proxy is asked for the whole address.
    EXPECT_EQ(service.Requests().back().Target.left(22), "http://quotes.example/");
  }
  // The last saved address and login stay, the login kept in the settings file under the
  // ProxyLogin key.
  EXPECT_EQ(QuoteSourceSettings().ProxyAddress(), proxy);
  EXPECT_EQ(QuoteSourceSettings().FileKey(QuoteKeys::ProxyLogin), L("ana:s3cret:x"));

  // Get Quotes goes the same way; the window shows the proxy it finds, never its password.
  w->GetQuotes1Click();
  TestSupport::WaitForDownloadEnd(*w);
  EXPECT_TRUE(Errors().empty()) << Shown(Errors());
  EXPECT_TRUE(History("ZAF.SJS").contains("31.05"));
  InWindow([&](TfrmQuoteSources& window) {
    EXPECT_EQ(window.edtProxy->text(), proxy);
    EXPECT_EQ(window.edtProxyUser->text(), L("ana"));
    EXPECT_TRUE(window.edtProxyPassword->text().isEmpty());
    EXPECT_EQ(window.lblProxy->text(), Messages::ProxyInUse(proxy, true));
    // An address emptied: no proxy of the user's, and no login kept for it.
    window.edtProxy->clear();
    Click(&window, L("btnSaveProxy"));
    EXPECT_EQ(window.lblProxy->text(), Messages::ProxyNone());
  });
  EXPECT_TRUE(QuoteSourceSettings().ProxyAddress().isEmpty());
  // Clearing the address removes the stored login as well.
  EXPECT_FALSE(QuoteSourceSettings().FileKey(QuoteKeys::ProxyLogin).has_value());

  // What is not a proxy's address is refused with the form it should have.
  for (const char* typed : {"proxy.example.com", "proxy example:8080", "http://proxy.example.com:80/path"}) {
    // A host without a port, a blank inside, and a URL with a path are each refused with an error
    // of their own.
    InWindow([&](TfrmQuoteSources& window) {
      window.edtProxy->setText(L(typed));
      Click(&window, L("btnSaveProxy"));
    });
  }
  EXPECT_EQ(Shown(Errors()), Shown({Messages::ProxyAddressUnusable(L("proxy.example.com")),
                                    Messages::ProxyAddressUnusable(L("proxy example:8080")),
                                    Messages::ProxyAddressUnusable(L("http://proxy.example.com:80/path"))}));
  // Nothing of the refused addresses is kept.
  EXPECT_TRUE(QuoteSourceSettings().ProxyAddress().isEmpty());
  // A source may not take the name under which the proxy login is kept.
  EXPECT_THROW(QuoteSourceSettings().SaveUserSource({},
                                                    [] {
                                                      QuoteSource taken =
                                                          ClassicQuoteSourceAt(L("http://quotes.example"));
                                                      taken.Name = QuoteKeys::ProxyLogin;
                                                      return taken;
                                                    }()),
               AppError);
}

// The window says which sources give past prices, and what their free plans hold back.
TEST_F(QuoteSourcesTest, TheSummarySaysWhichSourcesGivePastPrices) {
  // Each source and a line its summary must hold.
  const struct {
    const char* source;
    const char* line;
  } cases[] = {
      {"Yahoo Finance chart", "Gives past prices."},
      {"Alpha Vantage",
       "Gives past prices, up to 100 days a request.  The free plan gives the last 100 trading days "
       "only."},
      {"Twelve Data", "Gives past prices, up to 5000 days a request."},
      {"Finnhub", "Gives no past prices."},
      {"Classic CSV quotes", "Gives no past prices."},
  };
  InWindow([&](TfrmQuoteSources& window) {
    for (const auto& c : cases) {
      window.SelectSource(L(c.source));
      EXPECT_TRUE(window.txtSummary->toPlainText().split('\n').contains(L(c.line)))
          << c.source << ":\n"
          << window.txtSummary->toPlainText().toStdString();
    }
  });
}

// The window and its editor open within the screen, whatever they would like, and scroll instead.
TEST_F(QuoteSourcesTest, TheWindowsFitTheScreenAndLongNamesAreCut) {
  QuoteSource longName = QuoteSourceAt(*FindBuiltInQuoteSource(L("Yahoo Finance chart")), service.Address());
  // A name of the greatest allowed length.
  longName.Name = QString(MaxQuoteSourceNameLength, QLatin1Char('N'));
  QuoteSourceSettings().SaveUserSource({}, longName);
  // Empty when the window lies inside the screen's available area; otherwise its size and
  // position, for the failure message.
  const auto fits = [](const QWidget& window) {
    const QRect area = window.screen()->availableGeometry();
    return area.contains(QRect(window.pos(), window.size())) ? std::string()
                                                             : QStringLiteral("%1x%2 at %3,%4 on %5x%6")
                                                                   .arg(window.width())
                                                                   .arg(window.height())
                                                                   .arg(window.x())
                                                                   .arg(window.y())
                                                                   .arg(area.width())
                                                                   .arg(area.height())
                                                                   .toStdString();
  };
  InWindow([&](TfrmQuoteSources& window) {
    EXPECT_EQ(fits(window), std::string());
    window.SelectSource(longName.Name);
    // The label shows the first 60 characters and an ellipsis, and its tooltip shows the whole
    // name.
    EXPECT_EQ(window.lblSource->text(), QString(60, QLatin1Char('N')) + L("..."));
    EXPECT_EQ(window.lblSource->toolTip(), longName.Name);
    // A long name must not widen the window to 2000 pixels or more.
    EXPECT_LT(window.sizeHint().width(), 2000);
    InEditor(window, "btnAdd", [&](TfrmQuoteSourceEdit& editor) {
      EXPECT_EQ(fits(editor), std::string());
      // The editor's name field cannot take a longer name.
      EXPECT_EQ(editor.edtName->maxLength(), MaxQuoteSourceNameLength);
      Click(&editor, L("btnCancel"));
    });
  });
}

TEST_F(QuoteSourcesTest, KeysAndTopics) {
  InWindow([&](TfrmQuoteSources& window) {
    EXPECT_EQ(Ui::HelpTopicOf(&window), L("QuoteSources"));
    // Tab leaves the table of own symbols; its arrow keys move inside it.
    window.show();
    window.activateWindow();
    window.grdSymbols->setFocus();
    window.grdSymbols->setCurrentCell(0, TfrmQuoteSources::OwnSymbolColumn);
    // Arrow keys move within the grid, so Down goes from row 0 to row 1.
    QTest::keyClick(window.grdSymbols, Qt::Key_Down);
    EXPECT_EQ(window.grdSymbols->currentRow(), 1);
    // Tab moves the focus out of the grid instead of to its next cell.
    QTest::keyClick(window.grdSymbols, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), window.grdSymbols);

    // Escape in the editor asks before edits are thrown away; without edits it closes at once.
    InEditor(window, "btnAdd", [](TfrmQuoteSourceEdit& editor) {
      EXPECT_EQ(Ui::HelpTopicOf(&editor), L("QuoteSources"));
      editor.edtUrl->setText(L("https://example.com/q?s={symbol}&x=1"));
      // -1 is no dialog result, so if it is still there afterwards, the editor did not close.
      editor.setResult(-1);
      UiTest::QueueConfirm(false);
      QTest::keyClick(&editor, Qt::Key_Escape);
      EXPECT_EQ(editor.result(), -1);  // "No": the editor stays
      UiTest::QueueConfirm(true);
      QTest::keyClick(&editor, Qt::Key_Escape);
      EXPECT_EQ(editor.result(), QDialog::Rejected);
    });
    // Without edits, Escape closes the editor without asking, so only the two confirmations above
    // are recorded.
    InEditor(window, "btnAdd", [](TfrmQuoteSourceEdit& editor) {
      editor.setResult(-1);
      QTest::keyClick(&editor, Qt::Key_Escape);
      EXPECT_EQ(editor.result(), QDialog::Rejected);
    });
  });
  EXPECT_EQ(Shown(UiTest::Texts(UiTest::Kind::Confirm)),
            Shown({Messages::AskDiscardQuoteSourceEdits(L("New quote source")),
                   Messages::AskDiscardQuoteSourceEdits(L("New quote source"))}));
}

TEST_F(QuoteSourcesTest, TheEditorSaysWhereTheJsonIsWrongOnItsPage) {
  InWindow([&](TfrmQuoteSources& window) {
    InEditor(window, "btnAdd", [](TfrmQuoteSourceEdit& editor) {
      QWidget* jsonPage = editor.txtJson->parentWidget();
      editor.tabPages->setCurrentWidget(jsonPage);
      editor.txtJson->setPlainText(L("{\n  \"version\": 1,\n  \"name\" \"x\"\n}"));
      editor.tabPages->setCurrentIndex(0);
      // The message is shown with the JSON page in front, where the error is.
      EXPECT_EQ(editor.tabPages->currentWidget(), jsonPage);
      UiTest::QueueConfirm(true);
      Click(&editor, L("btnCancel"));
    });
  });
  // The message gives the parser's reason with its line and column.
  EXPECT_EQ(Shown(UiTest::Texts(UiTest::Kind::Message)),
            Shown({L("The quote source description is not usable: it is not JSON (missing name separator at line 3, "
                     "column 11)")}));
}

TEST_F(QuoteSourcesTest, ExportSaysWhereItWroteAndAnImportWithoutANameAsksForOne) {
  const QString file = app.File(L("stooq.json"));
  QJsonObject description = QJsonDocument::fromJson(QuoteSourceToJson(*FindBuiltInQuoteSource(L("Stooq")))).object();
  InWindow([&](TfrmQuoteSources& window) {
    window.SelectSource(L("Stooq"));
    UiTest::QueueSaveFileName(file);
    Click(&window, L("btnExport"));
    // The exported file is rewritten without its name, so the import must ask for one.
    description.remove(L("name"));
    WriteFilesAtomically({{file, QJsonDocument(description).toJson()}});
    UiTest::QueueOpenFileName(file);
    // The typed name is trimmed before use.
    UiTest::QueueInput(L("  Stooq at home "));
    Click(&window, L("btnImport"));
    EXPECT_EQ(window.SelectedName(), L("Stooq at home"));
    // Cancelled, nothing is imported.
    UiTest::QueueOpenFileName(file);
    // A cancelled input box imports nothing, so only one user source remains.
    UiTest::QueueInput(std::nullopt);
    Click(&window, L("btnImport"));
  });
  // Export reports the file with native separators.
  EXPECT_EQ(Shown(UiTest::Texts(UiTest::Kind::Message)),
            Shown({Messages::QuoteSourceExported(L("Stooq"), QDir::toNativeSeparators(file))}));
  EXPECT_EQ(UiTest::Texts(UiTest::Kind::Input),
            (std::vector<QString>{Messages::QuoteSourceImportCaption(), Messages::QuoteSourceImportCaption()}));
  EXPECT_EQ(QuoteSourceSettings().UserSources().size(), 1);
}

// ---- Past prices: the editor's page and Test ----

// Every field of a built-in's history block goes through the form and back into the copy's file unchanged.
TEST_F(QuoteSourcesTest, ACopyOfABuiltInKeepsItsHistoryRequestWhole) {
  int withHistory = 0;
  // Only built-ins with a history request are copied, and at least four are expected.
  for (const QuoteSource& builtIn : BuiltInQuoteSources()) {
    if (!builtIn.History) continue;
    ++withHistory;
    SCOPED_TRACE(builtIn.Name.toStdString());
    InWindow([&](TfrmQuoteSources& window) {
      window.SelectSource(builtIn.Name);
      InEditor(window, "btnCopy", [&](TfrmQuoteSourceEdit& editor) {
        // The copy's editor shows the built-in's history URL and shape.
        EXPECT_EQ(editor.pagHistory->edtHistoryUrl->text(), builtIn.History->Url);
        EXPECT_EQ(editor.pagHistory->cbxShape->currentIndex(), int(builtIn.History->Shape));
        Click(&editor, L("btnOK"));
        EXPECT_EQ(editor.result(), QDialog::Accepted);
      });
    });
    QuoteSource expected = builtIn;
    expected.Name = builtIn.Name + L(" (copy)");
    const auto saved = QuoteSourceSettings().Find(expected.Name);
    ASSERT_TRUE(saved.has_value());
    // History is compared first, so a difference there is reported together with the JSON.
    EXPECT_EQ(saved->History, expected.History) << QuoteSourceToJson(*saved).toStdString();
    EXPECT_EQ(*saved, expected);
  }
  EXPECT_GE(withHistory, 4);
  EXPECT_TRUE(Errors().empty()) << Shown(Errors());
}

// A Saturday noon in New York: every zone of the world has the same day, and Friday's session is closed.
const QDateTime HistoryTestNow(QDate(2001, 3, 10), QTime(12, 0), QTimeZone("America/New_York"));

// The history request of Yahoo's chart form, as a user types it.
void TypeChartHistory(QuoteSourceHistoryPage& page, const QString& address) {
  // A history URL with {from}, {to} and {crumb} to fill; the other fields are JSON Pointers into
  // the chart answer.
  page.edtHistoryUrl->setText(address +
                              L("/v8/finance/chart/{symbol}?period1={from}&period2={to}&interval=1d&crumb={crumb}"));
  page.cbxShape->setCurrentIndex(int(HistoryAnswerShape::ParallelArrays));
  page.edtHistoryRecords->setText(L("/chart/result/0"));
  page.edtDay->setText(L("/timestamp"));
  page.edtClose->setText(L("/indicators/quote/0/close"));
  page.edtTimeZoneAt->setText(L("/chart/result/0/meta/exchangeTimezoneName"));
  page.edtCloseTimeAt->setText(L("/chart/result/0/meta/currentTradingPeriod/regular/end"));
  page.edtRunningTimeAt->setText(L("/chart/result/0/meta/regularMarketTime"));
  page.edtSplits->setText(L("/chart/result/0/events/splits"));
  page.edtDividends->setText(L("/chart/result/0/events/dividends"));
  page.chkSplitAdjusted->setChecked(true);
  page.edtNote->setText(L("Typed by hand."));
}

// The user's source Mine lacks a history request, and the window and the service both stand at
// HistoryTestNow.
class QuoteSourceHistoryTest : public QuoteSourcesTest {
 protected:
  void SetUp() override {
    QuoteSourcesTest::SetUp();
    // Set again after the base SetUp, which fixed another moment.
    Clock::SetNowForTesting([] { return HistoryTestNow; });
    QuoteServiceOptions options;
    options.Protocol = QuoteProtocol::YahooChart;
    options.MovePrices = false;
    options.Now = [] { return HistoryTestNow; };
    // NOPE is unknown to the service.
    options.UnknownSymbols = {"NOPE"};
    service.SetOptions(options);
    service.SetQuote("ZAF", {30.60, 31.05, 31.20, 30.55, 5200});
    // The user's source: Yahoo's chart quotes, without past prices until they are typed.
    QuoteSource mine = QuoteSourceAt(*FindBuiltInQuoteSource(L("Yahoo Finance chart")), service.Address());
    mine.Name = L("Mine");
    // History is removed, so each test types or adds its own.
    mine.History.reset();
    QuoteSourceSettings().SaveUserSource({}, mine);
  }

  // Test of the selected source's past prices; what was read from the answer.
  static QString TestPastPrices(TfrmQuoteSources& window, const QString& symbol) {
    window.edtTestSymbol->setText(symbol);
    // The test kind chooses past prices instead of a quote.
    window.cbxTestKind->setCurrentIndex(TfrmQuoteSources::TestPastPrices);
    TestWith(window);
    return window.txtParsedLine->toPlainText();
  }
};

TEST_F(QuoteSourceHistoryTest, AHistoryRequestTypedInTheEditorIsSavedReopenedAndTested) {
  InWindow([&](TfrmQuoteSources& window) {
    window.SelectSource(L("Mine"));
    InEditor(window, "btnEdit", [&](TfrmQuoteSourceEdit& editor) {
      EXPECT_EQ(editor.pagHistory->edtHistoryUrl->text(), QString());
      // Page 2 is the history page.
      editor.tabPages->setCurrentIndex(2);
      TypeChartHistory(*editor.pagHistory, service.Address());
      Click(&editor, L("btnOK"));
      EXPECT_EQ(editor.result(), QDialog::Accepted);
    });
  });
  HistoryRequest typed;
  typed.Url = service.Address() + L("/v8/finance/chart/{symbol}?period1={from}&period2={to}&interval=1d&crumb={crumb}");
  typed.Note = L("Typed by hand.");
  typed.Records = L("/chart/result/0");
  typed.Day = L("/timestamp");
  typed.Close = L("/indicators/quote/0/close");
  typed.TimeZoneAt = L("/chart/result/0/meta/exchangeTimezoneName");
  typed.CloseTimeAt = L("/chart/result/0/meta/currentTradingPeriod/regular/end");
  typed.RunningTimeAt = L("/chart/result/0/meta/regularMarketTime");
  typed.Splits = L("/chart/result/0/events/splits");
  typed.Dividends = L("/chart/result/0/events/dividends");
  typed.SplitAdjusted = true;
  const auto saved = QuoteSourceSettings().Find(L("Mine"));
  ASSERT_TRUE(saved.has_value());
  // The saved history request must equal the one typed, field by field.
  EXPECT_EQ(saved->History, typed) << QuoteSourceToJson(*saved).toStdString();

  QString parsed;
  InWindow([&](TfrmQuoteSources& window) {
    window.SelectSource(L("Mine"));
    // Reopened: the form shows what was saved, and closing it asks nothing (nothing was changed).
    InEditor(window, "btnEdit", [&](TfrmQuoteSourceEdit& editor) {
      // Reopened, the page gives back the same request.
      EXPECT_EQ(editor.pagHistory->Request(), typed);
      Click(&editor, L("btnCancel"));
      EXPECT_EQ(editor.result(), QDialog::Rejected);
    });
    parsed = TestPastPrices(window, L("ZAF"));
    EXPECT_TRUE(window.txtRawAnswer->toPlainText().contains(L("/v8/finance/chart/ZAF?period1=")))
        << window.txtRawAnswer->toPlainText().toStdString();
  });
  // No confirmation was asked, because cancelling an unchanged editor closes it at once.
  EXPECT_TRUE(UiTest::Texts(UiTest::Kind::Confirm).empty());

  // The weekdays of the last 30 days up to Friday, as a history without entries would store them.
  const QDate first(2001, 2, 8);
  const QDate last(2001, 3, 9);
  // ServiceHistoryClose gives the close the service serves for a symbol and day.
  const auto price = [](const QDate& day) { return QString::number(ServiceHistoryClose("ZAF", day)); };
  const double change = ServiceHistoryClose("ZAF", last) - ServiceHistoryClose("ZAF", last.addDays(-1));
  // 22 weekday entries. The first entry's change is 0 because nothing comes before it, and the
  // last one's change is the last close minus the close before it, rounded to cents.
  const QString expected =
      QStringList{
          Messages::TrialHistoryEntries(22),
          Messages::TrialHistoryFirst(Messages::TrialHistoryEntry(L("2/8/2001"), L("4:00pm"), price(first), L("0"))),
          Messages::TrialHistoryLast(Messages::TrialHistoryEntry(L("3/9/2001"), L("4:00pm"), price(last),
                                                                 QString::number(std::round(change * 100) / 100))),
          Messages::TrialHistoryNoEvents()}
          .join(QLatin1Char('\n'));
  EXPECT_EQ(parsed, expected);
}

// The entries shown are those the history run would store: closes adjusted by the source are multiplied back by
// the later splits (not by one on their own day), and every split and dividend is named.
TEST(HistoryTrialLines, ShowTheFirstAndLastEntryAsStoredAndTheEvents) {
  DailyHistory history;
  // Three closes, with a split of 2 on the second day and one of 0.1 on the third, and closes the
  // source has already adjusted.
  history.Closes = {{QDate(2024, 6, 7), L("30")}, {QDate(2024, 6, 10), L("31.5")}, {QDate(2024, 6, 11), L("32")}};
  history.Splits = {{QDate(2024, 6, 10), 2}, {QDate(2024, 6, 11), 0.1}};
  history.Dividends = {{QDate(2024, 6, 7), L("0.24"), L("USD")}};
  history.CloseTime = QTime(17, 30);
  history.SplitAdjusted = true;
  // The first close, 30, times the later splits 2 and 0.1 gives 6, and the last close, 32, has no
  // later split. The second day's 31.5 times 0.1 is 3.15, so the last change is 32 - 3.15 = 28.85.
  // The splits read as 2:1 and 1:10, and 17:30 reads as 5:30pm.
  EXPECT_EQ(
      HistoryTrialLines(history),
      (QStringList{
          Messages::TrialHistoryEntries(3),
          Messages::TrialHistoryFirst(Messages::TrialHistoryEntry(L("6/7/2024"), L("5:30pm"), L("6"), L("0"))),
          Messages::TrialHistoryLast(Messages::TrialHistoryEntry(L("6/11/2024"), L("5:30pm"), L("32"), L("28.85"))),
          Messages::TrialHistorySplit(L("2024-06-10"), L("2:1")),
          Messages::TrialHistorySplit(L("2024-06-11"), L("1:10")),
          Messages::TrialHistoryDividend(L("2024-06-07"), L("0.24"), L("USD"))}));
  history.Closes.clear();
  history.Splits.clear();
  history.Dividends.clear();
  // With no entries, the count is 0 and the no-events line stands in for the events.
  EXPECT_EQ(HistoryTrialLines(history),
            (QStringList{Messages::TrialHistoryEntries(0), Messages::TrialHistoryNoEvents()}));
}

TEST_F(QuoteSourceHistoryTest, ATestThatGetsNoPastPricesShowsTheRunsReason) {
  QuoteSource withHistory = *QuoteSourceSettings().Find(L("Mine"));
  withHistory.Name = L("Mine with history");
  // A second source, with the built-in chart history pointed at the service.
  withHistory.History = QuoteSourceAt(*FindBuiltInQuoteSource(L("Yahoo Finance chart")), service.Address()).History;
  QuoteSourceSettings().SaveUserSource({}, withHistory);
  InWindow([&](TfrmQuoteSources& window) {
    window.SelectSource(L("Mine"));
    // A source without a history request reports which sources offer one.
    EXPECT_EQ(TestPastPrices(window, L("ZAF")), Messages::ErrorReportText(Messages::HistoryNotOffered(
                                                    L("Mine"), SourcesWithHistories(BuiltInQuoteSources()))));
    window.SelectSource(L("Mine with history"));
    const QString unknown = TestPastPrices(window, L("NOPE"));
    EXPECT_TRUE(unknown.contains(L("NOPE"))) << unknown.toStdString();
    // The unknown symbol gives the run's reason, not an empty history.
    EXPECT_FALSE(unknown.contains(Messages::TrialHistoryEntries(0))) << unknown.toStdString();
    EXPECT_FALSE(window.txtRawAnswer->toPlainText().isEmpty());
    // The quote test is still there.
    window.cbxTestKind->setCurrentIndex(TfrmQuoteSources::TestQuote);
    window.edtTestSymbol->setText(L("ZAF"));
    TestWith(window);
    EXPECT_TRUE(window.txtParsedLine->toPlainText().contains(L("ZAF")))
        << window.txtParsedLine->toPlainText().toStdString();
  });
}

// One spoiled field of a typed history request, and the message that OK must then give.
struct BadHistoryCase {
  const char* what;
  std::function<void(QuoteSourceHistoryPage&)> spoil;
  QString message;
};

TEST_F(QuoteSourceHistoryTest, AHistoryRequestThatCannotWorkKeepsTheEditorOpenOnItsPage) {
  // Wraps a description problem of Mine as the text of an error box.
  const auto unusable = [](const char* problem) {
    return Messages::ErrorReportText(Messages::QuoteSourceDescriptionUnusable(L("Mine"), L(problem)));
  };
  const BadHistoryCase cases[] = {
      {"a URL without {symbol}",
       [](QuoteSourceHistoryPage& p) { p.edtHistoryUrl->setText(L("https://example.com/chart?from={from}")); },
       unusable("\"history.url\" must hold {symbol}")},
      {"a place that is not a JSON Pointer",
       [](QuoteSourceHistoryPage& p) { p.edtClose->setText(L("indicators/quote/0/close")); },
       unusable("\"indicators/quote/0/close\" is not a JSON Pointer (it must start with \"/\")")},
      {"no close", [](QuoteSourceHistoryPage& p) { p.edtClose->clear(); }, unusable("\"history.close\" is missing")},
      {"a close time that is no time", [](QuoteSourceHistoryPage& p) { p.edtCloseTime->setText(L("4pm")); },
       unusable("\"history.closeTime\" must be a time as HH:mm, not \"4pm\"")},
      {"dates chosen for {from} and {to} without their format",
       [](QuoteSourceHistoryPage& p) { p.cbxWindowDates->setCurrentIndex(QuoteSourceHistoryPage::Dates); },
       Messages::HistoryWindowFormatMissing()},
      {"days keyed by date without their format",
       [](QuoteSourceHistoryPage& p) { p.cbxShape->setCurrentIndex(int(HistoryAnswerShape::KeyedByDate)); },
       unusable("\"history.dayFormats\" is missing: the member names of the records are dates")},
      {"only a note: a URL is needed",
       [](QuoteSourceHistoryPage& p) {
         // Show(nullopt) clears the page before only a note is typed.
         p.Show(std::nullopt);
         p.edtNote->setText(L("soon"));
       },
       unusable("\"history.url\" must be an http:// or https:// address")},
  };
  for (const BadHistoryCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The recorded texts are cleared for each case, so each compares only its own message.
    UiTest::Reset();
    InWindow([&](TfrmQuoteSources& window) {
      window.SelectSource(L("Mine"));
      InEditor(window, "btnEdit", [&](TfrmQuoteSourceEdit& editor) {
        TypeChartHistory(*editor.pagHistory, service.Address());
        c.spoil(*editor.pagHistory);
        // Another page is in front when OK is pressed, and the editor must bring the history page,
        // index 2, back to the front.
        editor.tabPages->setCurrentIndex(0);
        Click(&editor, L("btnOK"));
        EXPECT_NE(editor.result(), QDialog::Accepted);
        EXPECT_EQ(editor.tabPages->currentIndex(), 2);
        // Cancel after edits asks first, and yes closes the editor.
        UiTest::QueueConfirm(true);
        Click(&editor, L("btnCancel"));
      });
    });
    EXPECT_EQ(Shown(UiTest::Texts(UiTest::Kind::Message)), Shown({c.message}));
    // Mine still has no history request after each refusal.
    EXPECT_FALSE(QuoteSourceSettings().Find(L("Mine"))->History.has_value());
  }

  // A shape the reader does not know, typed in the description file, keeps its page.
  UiTest::Reset();
  InWindow([&](TfrmQuoteSources& window) {
    window.SelectSource(L("Mine"));
    InEditor(window, "btnEdit", [&](TfrmQuoteSourceEdit& editor) {
      TypeChartHistory(*editor.pagHistory, service.Address());
      editor.tabPages->setCurrentIndex(3);
      // The shape name in the JSON text is replaced by one the reader does not know.
      editor.txtJson->setPlainText(editor.txtJson->toPlainText().replace(L("\"parallel-arrays\""), L("\"columns\"")));
      Click(&editor, L("btnOK"));
      EXPECT_NE(editor.result(), QDialog::Accepted);
      // The error keeps the JSON page, index 3, where the text was typed.
      EXPECT_EQ(editor.tabPages->currentIndex(), 3);
      UiTest::QueueConfirm(true);
      Click(&editor, L("btnCancel"));
    });
  });
  EXPECT_EQ(Shown(UiTest::Texts(UiTest::Kind::Message)),
            Shown({Messages::ErrorReportText(Messages::QuoteSourceDescriptionUnusable(
                {}, L("\"history.shape\" must be one of parallel-arrays, object-array, keyed-by-date, csv-header, "
                      "not \"columns\"")))}));
}

}  // namespace
