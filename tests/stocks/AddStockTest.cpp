/*
 * Drives the Add Stock dialog through the main window's actions and checks what reaches the stock
 * records, the list and the portfolio's saved flag. Each test registers a handler with OnDialog
 * and then fires an action with Trigger. The handler runs on the dialog that the action opens,
 * types into the named edits and presses OK or Cancel. Adding and editing open the same dialog
 * from different actions, so the checks on texts, prices and refusals cover both. Shown returns
 * what was displayed, and UiTest::Reset clears that record between cases of one test.
 */
#include "AddStock.h"
#include "StockMessages.h"
#include "StockWindowFixture.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using TestSupport::Click;
using UiTest::Kind;

// The four texts typed into the dialog, in the order of its edits; any of them may be empty or
// wrong on purpose.
struct Entry {
  QString name;
  QString symbol;
  QString price;
  QString shares;
};

class AddStockTest : public StockWindowTest {
 protected:
  // Fills the dialog's edits and presses OK; `accepted` tells whether the dialog closed.
  void FillAndPressOK(TfrmAddStock& dialog, const Entry& entry, bool* accepted = nullptr) {
    Type(&dialog, "edtStockName", entry.name);
    Type(&dialog, "edtStockSymbol", entry.symbol);
    Type(&dialog, "edtBuyPrice", entry.price);
    Type(&dialog, "edtAmountOwned", entry.shares);
    Click(&dialog, QStringLiteral("btnOK"));
    // A refused OK leaves the dialog open with a result other than Accepted, so this reads false
    // for every refusal.
    if (accepted) *accepted = dialog.result() == QDialog::Accepted;
  }
  // Runs Add Stock with one entry; the dialog is cancelled when OK leaves it open.
  bool Add(const Entry& entry) {
    bool accepted = false;
    // The handler is registered before Trigger because the action itself opens the dialog; Cancel
    // then closes a dialog whose OK was refused, so every case ends with the dialog shut.
    OnDialog<TfrmAddStock>([&](TfrmAddStock& d) {
      FillAndPressOK(d, entry, &accepted);
      if (!accepted) Click(&d, QStringLiteral("btnCancel"));
    });
    Trigger("AddStock1");
    return accepted;
  }
};

TEST_F(AddStockTest, AddsTheStockInSortedPlaceAndRefreshesTheList) {
  AddStock(QStringLiteral("Globex"));
  Select(QStringLiteral("Globex"));
  // Globex is selected before the add so the check below can show that adding clears the
  // selection.
  EXPECT_TRUE(
      Add({QStringLiteral("Acme Widgets"), QStringLiteral("ACME"), QStringLiteral("12.5"), QStringLiteral("100")}));

  EXPECT_EQ(Shown(Kind::Modal), std::vector<QString>{QStringLiteral("Add Stock To List")});
  EXPECT_TRUE(Shown(Kind::Message).empty());
  const StockPtr acme = Stock(QStringLiteral("Acme Widgets"));
  EXPECT_EQ(acme->Symbol, QStringLiteral("ACME"));
  // Prices are held in ten-thousandths: 12.5 is stored as 125000.
  EXPECT_EQ(acme->BoughtPrice, 125000);
  EXPECT_EQ(acme->SharesOwned, 100);
  // Adding marks the portfolio unsaved and rebuilds the list in name order with nothing selected.
  EXPECT_FALSE(Globals().PortfolioSaved);
  EXPECT_EQ(ListedNames(), (QStringList{QStringLiteral("Acme Widgets"), QStringLiteral("Globex")}));
  EXPECT_EQ(window->SelectedListIndex(), -1);
}

TEST_F(AddStockTest, TextsAreStoredAsTypedAndPricesInEvenCents) {
  // Typed prices are rounded to whole cents, halves to the even cent: 12.345 gives 12.34 (123400),
  // 12.355 gives 12.36 (123600), 0.005 gives 0 and 0.015 gives 0.02 (200); empty fields store 0
  // and negative values are taken as they are.
  const struct {
    const char* price;
    const char* shares;
    Currency storedPrice;
    qint32 storedShares;
  } cases[] = {
      {"", "", 0, 0},         {"12.345", "1", 123400, 1},   {"12.355", "1", 123600, 1},
      {"7", "1", 70000, 1},   {"-3.5", "-20", -35000, -20}, {"0.005", "1", 0, 1},
      {"0.015", "1", 200, 1},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each name has blanks at both ends and a running number, because a repeated name would be
    // refused as a duplicate.
    const QString name = QStringLiteral(" stock %1 ").arg(++n);
    ASSERT_TRUE(Add({name, QStringLiteral(" s.y  "), QString::fromLatin1(c.price), QString::fromLatin1(c.shares)}));
    const StockPtr stock = Stock(name);
    // The name is stored as typed; the symbol, which is asked for and names files, without its blanks.
    EXPECT_EQ(stock->Name, name);
    EXPECT_EQ(stock->Symbol, QStringLiteral("s.y"));
    EXPECT_EQ(stock->BoughtPrice, c.storedPrice) << c.price;
    EXPECT_EQ(stock->SharesOwned, c.storedShares) << c.shares;
  }
}

TEST_F(AddStockTest, OKStopsAtTheFirstWrongFieldAndChangesNothing) {
  AddStock(QStringLiteral("Acme"));
  // The cases follow the fields in dialog order, so an earlier wrong field is reported before a
  // later one: an empty name or symbol refuses OK silently even though price and amount are "x".
  // The amount " " puts its blank in front of the message text, 2147483648 is one past the largest
  // qint32, and "ACME" clashes with "Acme", so names are compared regardless of letter case.
  const struct {
    Entry entry;
    const char* message;  // null: no message at all
  } cases[] = {
      {{"", "ACME", "x", "x"}, nullptr},
      {{"Globex", "", "x", "x"}, nullptr},
      {{"Glo\tbex", "GLX", "", ""}, "The company name cannot hold a TAB."},
      {{"Globex \u4E2D", "GLX", "", ""},
       "The company name cannot hold a character that the portfolio file cannot hold."},
      {{"Globex", "G\tX", "", ""}, "The stock symbol cannot hold a TAB."},
      {{"Globex", "G/X", "", ""},
       "The stock symbol cannot hold \"/\": symbols hold only letters, digits and . - ^ = _ &."},
      {{"Globex", "..", "", ""}, nullptr},  // checked below: the symbol cannot name history files
      {{"Globex", "GLX", "12.3.4", "x"}, "12.3.4 is not a valid purchase price."},
      {{"Globex", "GLX", "1,5", ""}, "1,5 is not a valid purchase price."},
      {{"Globex", "GLX", "", "1.5"}, "1.5 is not a valid amount."},
      {{"Globex", "GLX", "", "2147483648"}, "2147483648 is not a valid amount."},
      {{"Globex", "GLX", "", " "}, "  is not a valid amount."},
      {{"ACME", "GLX", "", ""}, "A stock with this name already exists."},
  };
  for (const auto& c : cases) {
    // Clears the shown record so each case sees only its own message.
    UiTest::Reset();
    EXPECT_FALSE(Add(c.entry)) << c.entry.name.toStdString();
    const std::vector<QString> messages = Shown(Kind::Message);
    if (c.message) {
      EXPECT_EQ(messages, std::vector<QString>{QString::fromUtf8(c.message)});
    } else if (c.entry.symbol == QStringLiteral("..")) {
      EXPECT_EQ(messages, std::vector<QString>{Messages::StockSymbolCannotNameFiles()});
    } else {
      // The streamed front() is evaluated only when the expectation fails, that is, only when
      // messages is not empty.
      EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
    }
  }
  // No refused case added a stock or marked the portfolio unsaved.
  EXPECT_EQ(ListedNames(), QStringList{QStringLiteral("Acme")});
  EXPECT_TRUE(Globals().PortfolioSaved);
}

TEST_F(AddStockTest, EditOpensWithTheStocksFigures) {
  AddStock(QStringLiteral("Acme"), QStringLiteral("ACME"), 125000, 40);
  AddStock(QStringLiteral("Zero"), QStringLiteral("ZZ"), 0, 0);
  AddStock(QStringLiteral("Negative"), QStringLiteral("NEG"), -35000, -5);
  AddStock(QStringLiteral("Fine"), QStringLiteral("FN"), 66887, 151);
  // The edit command shows prices rounded to two places, so 66887 appears as 6.69; a price or
  // amount of zero or below appears as an empty field.
  const struct {
    const char* name;
    const char* price;
    const char* shares;
  } cases[] = {{"Acme", "12.50", "40"}, {"Zero", "", ""}, {"Negative", "", ""}, {"Fine", "6.69", "151"}};
  for (const auto& c : cases) {
    Select(QString::fromLatin1(c.name));
    OnDialog<TfrmAddStock>([&](TfrmAddStock& d) {
      // Editing opens the Add dialog, title included.
      EXPECT_EQ(d.windowTitle(), QStringLiteral("Add Stock To List"));
      EXPECT_EQ(Text(&d, "edtStockName"), QString::fromLatin1(c.name));
      EXPECT_EQ(Text(&d, "edtBuyPrice"), QString::fromLatin1(c.price));
      EXPECT_EQ(Text(&d, "edtAmountOwned"), QString::fromLatin1(c.shares));
      Click(&d, QStringLiteral("btnCancel"));
    });
    Trigger("StockInformation1");
  }
  EXPECT_TRUE(Shown(Kind::Message).empty());
  EXPECT_TRUE(Globals().PortfolioSaved);
}

TEST_F(AddStockTest, EditRenamesInPlaceOfTheRecordAndMarksThePortfolioChanged) {
  const StockPtr acme = AddStock(QStringLiteral("Acme"), QStringLiteral("ACME"), 125000, 40);
  AddStock(QStringLiteral("Globex"), QStringLiteral("GLX"));
  Select(QStringLiteral("Acme"));
  OnDialog<TfrmAddStock>([&](TfrmAddStock& d) {
    Type(&d, "edtStockName", QStringLiteral("Zenith"));
    Type(&d, "edtStockSymbol", QStringLiteral("ZEN"));
    Click(&d, QStringLiteral("btnOK"));
    EXPECT_EQ(d.result(), QDialog::Accepted);
  });
  Trigger("EditStock1");
  EXPECT_EQ(ListedNames(), (QStringList{QStringLiteral("Globex"), QStringLiteral("Zenith")}));
  // The renamed stock is the same record, moved to its sorted place; its price and amount come
  // back unchanged because the shown 12.50 and 40 parse back to 125000 and 40.
  EXPECT_EQ(Stock(QStringLiteral("Zenith")), acme);
  EXPECT_EQ(acme->Name, QStringLiteral("Zenith"));
  EXPECT_EQ(acme->Symbol, QStringLiteral("ZEN"));
  EXPECT_EQ(acme->BoughtPrice, 125000);
  EXPECT_EQ(acme->SharesOwned, 40);
  EXPECT_FALSE(Globals().PortfolioSaved);
}

TEST_F(AddStockTest, EditWithoutAChangeStillMarksThePortfolioChanged) {
  AddStock(QStringLiteral("Acme"), QStringLiteral("ACME"), -35000, 0);
  Select(QStringLiteral("Acme"));
  OnDialog<TfrmAddStock>([](TfrmAddStock& d) { Click(&d, QStringLiteral("btnOK")); });
  Trigger("StockInformation1");
  // The empty price field of a negative price stores 0.
  EXPECT_EQ(Stock(QStringLiteral("Acme"))->BoughtPrice, 0);
  EXPECT_FALSE(Globals().PortfolioSaved);
}

TEST_F(AddStockTest, EditRefusesAChangeOfLetterCaseOnlyAndAnotherStocksName) {
  AddStock(QStringLiteral("Acme"));
  AddStock(QStringLiteral("Globex"));
  // "ACME" differs from the stock's own name only in letter case, and "globex" matches another
  // stock regardless of case; both are refused as duplicates.
  for (const QString& newName : {QStringLiteral("ACME"), QStringLiteral("globex")}) {
    UiTest::Reset();
    Select(QStringLiteral("Acme"));
    OnDialog<TfrmAddStock>([&](TfrmAddStock& d) {
      Type(&d, "edtStockName", newName);
      Click(&d, QStringLiteral("btnOK"));
      EXPECT_EQ(d.result(), QDialog::Rejected);
      Click(&d, QStringLiteral("btnCancel"));
    });
    Trigger("StockInformation1");
    EXPECT_EQ(Shown(Kind::Message), std::vector<QString>{QStringLiteral("A stock with this name already exists.")});
  }
  EXPECT_EQ(ListedNames(), (QStringList{QStringLiteral("Acme"), QStringLiteral("Globex")}));
  EXPECT_TRUE(Globals().PortfolioSaved);
}

TEST_F(AddStockTest, CancelAndTheCloseBoxChangeNothingButTheListIsRefreshed) {
  AddStock(QStringLiteral("Acme"), QStringLiteral("ACME"), 125000, 40);
  for (const bool closeBox : {false, true}) {
    Select(QStringLiteral("Acme"));
    OnDialog<TfrmAddStock>([&](TfrmAddStock& d) {
      // The dialog is shown first so that close() acts on an open window, as the close box does.
      d.show();
      Type(&d, "edtStockName", QStringLiteral("Other"));
      Type(&d, "edtBuyPrice", QStringLiteral("1"));
      if (closeBox)
        d.close();
      else
        Click(&d, QStringLiteral("btnCancel"));
      EXPECT_EQ(d.result(), QDialog::Rejected);
    });
    Trigger("StockInformation1");
    EXPECT_EQ(ListedNames(), QStringList{QStringLiteral("Acme")});
    EXPECT_EQ(Stock(QStringLiteral("Acme"))->BoughtPrice, 125000);
    EXPECT_TRUE(Globals().PortfolioSaved);
    // Even a cancelled dialog rebuilds the list, which clears the selection.
    EXPECT_EQ(window->SelectedListIndex(), -1);
  }
}

TEST_F(AddStockTest, ControlsInTabOrder) {
  OnDialog<TfrmAddStock>([](TfrmAddStock& d) {
    EXPECT_EQ(
        TabOrder(&d, {QStringLiteral("edtStockName"), QStringLiteral("edtStockSymbol"), QStringLiteral("edtBuyPrice"),
                      QStringLiteral("edtAmountOwned"), QStringLiteral("btnOK"), QStringLiteral("btnCancel")}),
        (QStringList{QStringLiteral("edtStockName"), QStringLiteral("edtStockSymbol"), QStringLiteral("edtBuyPrice"),
                     QStringLiteral("edtAmountOwned"), QStringLiteral("btnOK"), QStringLiteral("btnCancel")}));
    // A new stock opens with all four edits empty, unlike Edit, which fills them.
    for (const char* edit : {"edtStockName", "edtStockSymbol", "edtBuyPrice", "edtAmountOwned"}) {
      EXPECT_TRUE(Text(&d, edit).isEmpty()) << edit;
    }
  });
  Trigger("AddStock2");
  // No queued dialog handler or answer was left unused.
  EXPECT_FALSE(UiTest::HasUnanswered());
}

}  // namespace
