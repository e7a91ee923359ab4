/*
 * Tests the currency field of the Add Stock and Edit Stock dialogs, and the price-unit note in
 * Bought More, by triggering the real menu actions on the fixture's main window. For each case
 * they check three things: the text the field opened with, the per-symbol currency file left in
 * the data folder, and the note's wording. The fixture points XDG_CONFIG_HOME at a throw-away
 * folder before saving USD as the user's currency. Each dialog handler is queued with OnDialog
 * before Trigger, because the dialog runs modally inside the trigger and the queued handler
 * answers it there.
 */
#include "AddStock.h"
#include "BoughtMore.h"
#include "StockMessages.h"
#include "StockWindowFixture.h"
#include "history/Currencies.h"
#include "history/HistoryMessages.h"

#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

using TestSupport::Click;
using UiTest::Kind;

// The currency field of Add Stock and Edit Stock, with the user's currency set to USD whatever the
// machine's locale says.
class StockCurrencyTest : public StockWindowTest {
 protected:
  // Throw-away configuration folder, plus the variable's previous value, which TearDown puts back
  // so later tests see the folder main set up.
  TestSupport::TempFolder configuration;
  QByteArray configurationBefore;

  void SetUp() override {
    StockWindowTest::SetUp();
    configurationBefore = qgetenv("XDG_CONFIG_HOME");
    // Set before SaveUserCurrency so the saved USD choice lands in this test's own folder.
    qputenv("XDG_CONFIG_HOME", configuration.Path().toLocal8Bit());
    SaveUserCurrency(QStringLiteral("USD"));
  }
  void TearDown() override {
    qputenv("XDG_CONFIG_HOME", configurationBefore);
    StockWindowTest::TearDown();
  }

  // The path lives under the fixture's data folder, which ZELMOOR_DATA_DIR points the program at.
  QString CurrencyFile(const QString& symbol) { return CurrencyFilePath(data.Path(), symbol); }
  // The file's bytes, or "absent".
  QByteArray Stored(const QString& symbol) {
    QFile file(CurrencyFile(symbol));
    // "absent" keeps a missing file apart from an empty one, whose bytes would be "".
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("absent");
  }
  void Store(const QString& symbol, const QByteArray& bytes) {
    QFile file(CurrencyFile(symbol));
    // ASSERT inside a void helper only returns from the helper, so the calling test goes on after
    // a failed open.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  // Runs the dialog (Add Stock, or Edit Stock on the selected stock), types `currency` and presses OK;
  // returns whether the dialog closed. `seen` gets the field as the dialog opened with it.
  bool Run(const char* action, const QString& currency, QString* seen = nullptr, QString* unitNote = nullptr) {
    bool accepted = false;
    // Queued first: Trigger below opens the modal dialog, and this handler runs while it is up.
    OnDialog<TfrmAddStock>([&](TfrmAddStock& d) {
      if (seen) *seen = d.edtCurrency->text();
      // Edit Stock opens with the selected stock's name filled in, so only Add Stock needs a name
      // and symbol typed.
      if (d.edtStockName->text().isEmpty()) {
        Type(&d, "edtStockName", QStringLiteral("Acme"));
        Type(&d, "edtStockSymbol", QStringLiteral("ACME"));
      }
      Type(&d, "edtCurrency", currency);
      // Read after typing, so the note reflects the typed unit: typing "gbx" gives the GBX note.
      if (unitNote) *unitNote = d.lblPriceUnit->text();
      Click(&d, QStringLiteral("btnOK"));
      accepted = d.result() == QDialog::Accepted;
      // A refused OK leaves the dialog open, so Cancel ends the modal loop; otherwise Trigger
      // would never return.
      if (!accepted) Click(&d, QStringLiteral("btnCancel"));
    });
    Trigger(action);
    return accepted;
  }
};

// The user's currency, in any case or with spaces, writes no file. Other codes are stored
// upper-cased with CRLF, except that GBp and ZAc keep their case. The note adds the 100-to-1 ratio
// for minor units.
TEST_F(StockCurrencyTest, AddStoresAUnitOnlyWhereItIsNotTheUsersCurrency) {
  const struct {
    const char* typed;
    const char* stored;  // the file's bytes afterwards
    const char* note;    // what the dialog says of the bought price
  } cases[] = {
      {"USD", "absent", "The bought price is in USD, the unit the stock is quoted in."},
      {" usd ", "absent", "The bought price is in USD, the unit the stock is quoted in."},
      {"EUR", "EUR\r\n", "The bought price is in EUR, the unit the stock is quoted in."},
      {"gbp", "GBP\r\n", "The bought price is in GBP, the unit the stock is quoted in."},
      {"GBp", "GBp\r\n", "The bought price is in GBp, the unit the stock is quoted in (100 GBp = 1 GBP)."},
      {"gbx", "GBX\r\n", "The bought price is in GBX, the unit the stock is quoted in (100 GBX = 1 GBP)."},
      {"ZAc", "ZAc\r\n", "The bought price is in ZAc, the unit the stock is quoted in (100 ZAc = 1 ZAR)."},
      {"ILA", "ILA\r\n", "The bought price is in ILA, the unit the stock is quoted in (100 ILA = 1 ILS)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Clears recorded messages so Shown only sees this case's.
    UiTest::Reset();
    QString seen;
    QString note;
    ASSERT_TRUE(Run("AddStock1", QString::fromLatin1(c.typed), &seen, &note));
    EXPECT_EQ(seen, QStringLiteral("USD"));  // a new stock starts in the user's currency
    EXPECT_EQ(note, QString::fromLatin1(c.note));
    EXPECT_EQ(Stored(QStringLiteral("ACME")), QByteArray(c.stored));
    EXPECT_TRUE(Shown(Kind::Message).empty());
    // Removes the file and the stock so the next case adds ACME afresh.
    QFile::remove(CurrencyFile(QStringLiteral("ACME")));
    Stocks().RemoveAt(Stocks().IndexOf(QStringLiteral("Acme")));
  }
}

TEST_F(StockCurrencyTest, AnUnknownCodeKeepsTheDialogOpenAndStoresNothing) {
  // The empty text is one of the unknown codes.
  for (const char* typed : {"", "XYZ", "GBPP", "pence"}) {
    SCOPED_TRACE(typed);
    UiTest::Reset();
    EXPECT_FALSE(Run("AddStock1", QString::fromLatin1(typed)));
    EXPECT_EQ(Shown(Kind::Message), std::vector<QString>{Messages::UnknownCurrencyCode(QString::fromLatin1(typed))});
    EXPECT_EQ(Stocks().Count(), 0);
    EXPECT_EQ(Stored(QStringLiteral("ACME")), QByteArray("absent"));
    // The portfolio still counts as saved, since nothing was added.
    EXPECT_TRUE(Globals().PortfolioSaved);
  }
}

TEST_F(StockCurrencyTest, EditShowsTheStoredUnitAndRewritesTheFileOnlyForAChange) {
  const struct {
    const char* before;  // the file's bytes before, or "absent"
    const char* shown;
    const char* typed;
    const char* after;
  } cases[] = {
      {"absent", "USD", "USD", "absent"},  // a one-currency Data folder stays as it was
      {"GBp\r\n", "GBp", "GBp", "GBp\r\n"},
      {"GBp\n", "GBp", "GBp", "GBp\n"},  // the same unit: the file is not touched
      {"GBp\r\n", "GBp", "GBX", "GBX\r\n"},
      {"EUR\r\n", "EUR", "USD", "USD\r\n"},  // the stored unit said otherwise, so the choice is kept
      {"absent", "USD", "JPY", "JPY\r\n"},
      {"XYZ\r\n", "", "EUR", "EUR\r\n"},  // a damaged file: the user chooses, never a guess
  };
  // Added once, with the currency file rebuilt before each case.
  AddStock(QStringLiteral("Acme"), QStringLiteral("ACME"), 125000, 40);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " -> " + c.typed);
    UiTest::Reset();
    // Reset before Select and Run so the dialog reads this case's file.
    QFile::remove(CurrencyFile(QStringLiteral("ACME")));
    if (QByteArray(c.before) != "absent") Store(QStringLiteral("ACME"), c.before);
    Select(QStringLiteral("Acme"));
    QString shown;
    ASSERT_TRUE(Run("StockInformation1", QString::fromLatin1(c.typed), &shown));
    EXPECT_EQ(shown, QString::fromLatin1(c.shown));
    EXPECT_EQ(Stored(QStringLiteral("ACME")), QByteArray(c.after));
    // Changing the unit leaves the stored bought price (125000) unconverted.
    EXPECT_EQ(Stock(QStringLiteral("Acme"))->BoughtPrice, 125000);
  }
}

// Renaming the symbol writes the typed unit under the new symbol and leaves the old symbol's file
// as it was.
TEST_F(StockCurrencyTest, ANewSymbolGetsTheUnitTypedWithIt) {
  AddStock(QStringLiteral("Acme"), QStringLiteral("ACME"));
  Store(QStringLiteral("ACME"), "EUR\r\n");
  Select(QStringLiteral("Acme"));
  OnDialog<TfrmAddStock>([&](TfrmAddStock& d) {
    Type(&d, "edtStockSymbol", QStringLiteral("ACME.L"));
    Type(&d, "edtCurrency", QStringLiteral("GBp"));
    Click(&d, QStringLiteral("btnOK"));
    EXPECT_EQ(d.result(), QDialog::Accepted);
  });
  Trigger("StockInformation1");
  EXPECT_EQ(Stored(QStringLiteral("ACME.L")), QByteArray("GBp\r\n"));
  EXPECT_EQ(Stored(QStringLiteral("ACME")), QByteArray("EUR\r\n"));
  EXPECT_EQ(Stock(QStringLiteral("Acme"))->Symbol, QStringLiteral("ACME.L"));
}

// The note appears only when the stored unit differs from USD. With no file, or a USD one, the
// label is never created, so both the member and a child by that name are null.
TEST_F(StockCurrencyTest, BoughtMoreSaysTheUnitOfThePriceWhereItIsNotTheUsersCurrency) {
  const struct {
    const char* symbol;
    const char* stored;  // the currency file; nullptr: none
    const char* note;    // nullptr: the dialog as it always was, without a note
  } cases[] = {
      {"VOD.L", "GBp\r\n", "The bought price is in GBp, the unit the stock is quoted in (100 GBp = 1 GBP)."},
      {"SAP.DE", "EUR\r\n", "The bought price is in EUR, the unit the stock is quoted in."},
      {"ACMW", nullptr, nullptr},
      {"BOLT", "USD\r\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    const QString symbol = QString::fromLatin1(c.symbol);
    AddStock(symbol + QStringLiteral(" Ltd"), symbol, 10000, 5);
    if (c.stored) Store(symbol, c.stored);
    Select(symbol + QStringLiteral(" Ltd"));
    OnDialog<TfrmBoughtMore>([&](TfrmBoughtMore& d) {
      if (c.note) {
        ASSERT_NE(d.lblPriceUnit, nullptr);
        EXPECT_EQ(d.lblPriceUnit->text(), QString::fromLatin1(c.note));
      } else {
        EXPECT_EQ(d.lblPriceUnit, nullptr);
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("lblPriceUnit")), nullptr);
      }
      Click(&d, QStringLiteral("btnCancel"));
    });
    Trigger("BoughtMoreShares1");
  }
}

}  // namespace
