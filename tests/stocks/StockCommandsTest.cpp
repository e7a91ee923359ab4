/*
 * Tests the main window's stock commands: Delete, the open-window check that blocks Edit and
 * Delete, the stock split and the purchase of more shares. Each test adds stocks through the
 * fixture, selects one, queues a dialog handler or a confirm answer, and triggers an action by
 * name. It then checks the stock record, the list and its selection, the portfolio's saved flag
 * and what was shown. StockSplitTest and BoughtMoreTest each wrap the steps of selecting a stock,
 * typing into the dialog and pressing OK, then Cancel if OK was refused, and report whether OK
 * closed the dialog. The worked cases fix the arithmetic of the new share count and the average
 * price.
 */
#include "AddStock.h"
#include "BoughtMore.h"
#include "StockMessages.h"
#include "StockSplit.h"
#include "StockWindowFixture.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

using TestSupport::Click;
using TestSupport::ReadBytes;
using TestSupport::WriteBytes;
using UiTest::Kind;

// The text by which the open-window test tells that a command was blocked.
const QString OpenWindowsMessage =
    QStringLiteral("You have open windows that are using this stock.  Please close those windows first.");

// ---- Delete Stock and the open-window test of Edit and Delete ----

TEST_F(StockWindowTest, DeleteAsksThenRemovesTheStockButKeepsItsHistory) {
  StockPtr acme = AddStock(QStringLiteral("Acme"), QStringLiteral("ACME"), 125000, 40);
  AddStock(QStringLiteral("Globex"));
  // The stock's history files are written so the test can check that deleting the record leaves
  // them in place.
  WriteBytes(data.File(QStringLiteral("ACME.SJS")), "1\r\na\tb\t1\t2\r\n");
  WriteBytes(data.File(QStringLiteral("ACME.SJT")), "1\r\n37533\r\n");
  // A window showing the stock holds it weakly, as graph windows do.
  const StockRef shown = acme;

  Select(QStringLiteral("Acme"));
  // The first confirm is answered No, so the stock stays, the portfolio stays saved and the list
  // is not rebuilt; the selection therefore survives at index 0.
  UiTest::QueueConfirm(false);
  Trigger("DeleteStock1");
  EXPECT_EQ(ListedNames(), (QStringList{QStringLiteral("Acme"), QStringLiteral("Globex")}));
  EXPECT_TRUE(Globals().PortfolioSaved);
  EXPECT_EQ(window->SelectedListIndex(), 0) << "No must not refresh the list";

  UiTest::QueueConfirm(true);
  Trigger("DeleteStock2");
  // Shown is not reset between the two deletes, so it holds both confirm questions.
  EXPECT_EQ(Shown(Kind::Confirm), std::vector<QString>(2, QStringLiteral("Are you sure you want to delete Acme?")));
  EXPECT_EQ(ListedNames(), QStringList{QStringLiteral("Globex")});
  EXPECT_FALSE(Globals().PortfolioSaved);
  EXPECT_EQ(window->SelectedListIndex(), -1);
  // Once the test's own pointer is dropped, the weak reference expires, which shows that nothing
  // else still holds the deleted record.
  acme.reset();
  EXPECT_TRUE(shown.expired()) << "the deleted record must not live on";
  // Deleting leaves the history files unchanged, byte for byte.
  EXPECT_EQ(ReadBytes(data.File(QStringLiteral("ACME.SJS"))), QByteArray("1\r\na\tb\t1\t2\r\n"));
  EXPECT_EQ(ReadBytes(data.File(QStringLiteral("ACME.SJT"))), QByteArray("1\r\n37533\r\n"));
}

TEST_F(StockWindowTest, CommandsWithoutASelectedStockSaySo) {
  AddStock(QStringLiteral("Acme"));
  // Nothing is selected here; both action names of each command give the same message, and no
  // dialog opens.
  const std::pair<const char*, const char*> cases[] = {
      {"StockInformation1", "Please select a stock to edit first."},
      {"EditStock1", "Please select a stock to edit first."},
      {"DeleteStock1", "Please select a stock to delete first."},
      {"StockSplit1", "Please select a stock first."},
      {"StockSplit2", "Please select a stock first."},
      {"BoughtMoreShares1", "Please select a stock first."},
      {"BoughtMore1", "Please select a stock first."},
  };
  for (const auto& [action, message] : cases) {
    UiTest::Reset();
    Trigger(action);
    EXPECT_EQ(Shown(Kind::Message), std::vector<QString>{QString::fromLatin1(message)}) << action;
    EXPECT_TRUE(Shown(Kind::Modal).empty()) << action;
  }
  EXPECT_TRUE(Globals().PortfolioSaved);
}

TEST_F(StockWindowTest, OpenWindowsWhoseCaptionHoldsTheNameBlockEditAndDelete) {
  // A command is blocked when any open window's caption contains the stock name, with letter case
  // counted: "acme" is not blocked by "Acme", "Acme Widgets" is not inside "Single Stock List -
  // Acme", and "Stock" is inside the Globex caption.
  const struct {
    const char* stock;
    std::vector<const char*> captions;
    bool blocked;
  } cases[] = {
      {"Acme", {"Single Stock List - Acme"}, true},
      {"Acme", {"Latest Quotes (3/7/2001 4:00:00 PM)", "Acme Quotes (3/1/2001 - 3/7/2001)"}, true},
      {"acme", {"Single Stock List - Acme"}, false},          // letter case counts
      {"Acme Widgets", {"Single Stock List - Acme"}, false},  // the name within the caption, never the reverse
      {"Graphs", {"Graphs Window (1)"}, true},                // any piece of any caption
      {"Stock", {"Single Stock List - Globex"}, true},
      {"Acme", {"Graphs Window (1)"}, false},
  };
  for (const auto& c : cases) {
    const QString name = QString::fromLatin1(c.stock);
    for (const char* command : {"StockInformation1", "DeleteStock1"}) {
      UiTest::Reset();
      // Each command starts with no open windows and a single stock, so the captions and stocks of
      // the previous run cannot block it.
      window->Registry().CloseAll();
      openWindows.clear();
      Stocks().Clear();
      AddStock(name);
      for (const char* caption : c.captions) OpenWindow(QString::fromLatin1(caption));
      Select(name);
      // An unblocked command goes on to its dialog or its question, so both a Cancel handler and a
      // No answer are queued, and the command uses only one of them.
      if (!c.blocked) {
        OnDialog<TfrmAddStock>([](TfrmAddStock& d) { Click(&d, QStringLiteral("btnCancel")); });
        UiTest::QueueConfirm(false);
      }
      Trigger(command);
      const bool wasBlocked = Shown(Kind::Message) == std::vector<QString>{OpenWindowsMessage};
      EXPECT_EQ(wasBlocked, c.blocked) << command << " of " << c.stock;
      // A blocked command shows nothing else; an unblocked one shows exactly its dialog or its
      // confirm.
      EXPECT_EQ(Shown(Kind::Modal).size() + Shown(Kind::Confirm).size(), c.blocked ? 0u : 1u) << command;
    }
    UiTest::Reset();  // the unused answer queued for the other command
  }
  EXPECT_TRUE(Globals().PortfolioSaved);
}

TEST_F(StockWindowTest, SplitAndPurchaseIgnoreOpenWindows) {
  AddStock(QStringLiteral("Acme"), QStringLiteral("ACME"), 250000, 100);
  OpenWindow(QStringLiteral("Single Stock List - Acme"));
  Select(QStringLiteral("Acme"));
  // A window named after the stock does not block the split: OK with the default 2:1 doubles 100
  // shares to 200.
  OnDialog<TfrmStockSplit>([](TfrmStockSplit& d) { Click(&d, QStringLiteral("btnOK")); });
  Trigger("StockSplit1");
  EXPECT_EQ(Stock(QStringLiteral("Acme"))->SharesOwned, 200);
}

// ---- Stock split ----

class StockSplitTest : public StockWindowTest {
 protected:
  // Runs the split dialog on the stock with the given ratio texts; returns whether the dialog closed.
  bool Split(const QString& stock, const QString& left, const QString& right) {
    bool accepted = false;
    Select(stock);
    OnDialog<TfrmStockSplit>([&](TfrmStockSplit& d) {
      Type(&d, "edtLeftNumber", left);
      Type(&d, "edtRightNumber", right);
      Click(&d, QStringLiteral("btnOK"));
      accepted = d.result() == QDialog::Accepted;
      // The result is read before Cancel, so it tells whether OK itself closed the dialog.
      if (!accepted) Click(&d, QStringLiteral("btnCancel"));
    });
    Trigger("StockSplit2");
    return accepted;
  }
};

TEST_F(StockSplitTest, OpensWithTwoForOneAndTheStockName) {
  AddStock(QStringLiteral("Acme"), QStringLiteral("ACME"), 100001, 1);
  AddStock(QStringLiteral("Globex"), QStringLiteral("GLX"), 250000, 100);
  Select(QStringLiteral("Acme"));
  OnDialog<TfrmStockSplit>([](TfrmStockSplit& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Stock Split"));
    EXPECT_EQ(TestSupport::Child<QLabel>(&d, QStringLiteral("lblStockName"))->text(), QStringLiteral("Acme"));
    EXPECT_EQ(Text(&d, "edtLeftNumber"), QStringLiteral("2"));
    EXPECT_EQ(Text(&d, "edtRightNumber"), QStringLiteral("1"));
    EXPECT_EQ(TabOrder(&d, {QStringLiteral("edtLeftNumber"), QStringLiteral("edtRightNumber"), QStringLiteral("btnOK"),
                            QStringLiteral("btnCancel")}),
              (QStringList{QStringLiteral("edtLeftNumber"), QStringLiteral("edtRightNumber"), QStringLiteral("btnOK"),
                           QStringLiteral("btnCancel")}));
    Click(&d, QStringLiteral("btnOK"));
  });
  Trigger("StockSplit1");
  // OK at once doubles the shares and halves the price, an odd price to the even neighbour.
  const StockPtr acme = Stock(QStringLiteral("Acme"));
  EXPECT_EQ(acme->SharesOwned, 2);
  // Halving 100001 gives 50000.5, which goes to the even 50000.
  EXPECT_EQ(acme->BoughtPrice, 50000);
  EXPECT_EQ(Stock(QStringLiteral("Globex"))->SharesOwned, 100);
  EXPECT_FALSE(Globals().PortfolioSaved);
  EXPECT_EQ(ListedNames(), (QStringList{QStringLiteral("Acme"), QStringLiteral("Globex")}));
  // The split marks the portfolio unsaved and rebuilds the list, which clears the selection.
  EXPECT_EQ(window->SelectedListIndex(), -1);
}

TEST_F(StockSplitTest, TheWorkedExamplesThroughTheDialog) {
  // The new share count is shares times left over right with the fraction dropped, and the new
  // price is the old cost spread over the new shares, rounded half to even. For example, 101
  // shares at 100000 split 3:2 give 151 shares, and 10100000 / 151 = 66887.4 gives 66887; 11
  // shares at 123457 split 1:4 give 2 shares, and 1358027 / 2 = 679013.5 gives 679014.
  const struct {
    qint32 shares;
    Currency price;
    const char* left;
    const char* right;
    qint32 newShares;
    Currency newPrice;
  } cases[] = {
      {100, 250000, "2", "1", 200, 125000}, {101, 100000, "3", "2", 151, 66887}, {10, 100000, "1", "3", 3, 333333},
      {7, 1234567, "3", "1", 21, 411522},   {11, 123457, "1", "4", 2, 679014},
  };
  for (const auto& c : cases) {
    Stocks().Clear();
    const StockPtr stock = AddStock(QStringLiteral("Acme"), QStringLiteral("ACME"), c.price, c.shares);
    ASSERT_TRUE(Split(QStringLiteral("Acme"), QString::fromLatin1(c.left), QString::fromLatin1(c.right)));
    EXPECT_EQ(stock->SharesOwned, c.newShares) << c.shares << " " << c.left << ":" << c.right;
    EXPECT_EQ(stock->BoughtPrice, c.newPrice) << c.shares << " " << c.left << ":" << c.right;
  }
  EXPECT_TRUE(Shown(Kind::Message).empty());
  EXPECT_TRUE(Shown(Kind::Error).empty());
}

TEST_F(StockSplitTest, RefusalsLeaveTheStockAndTheDialogAsTheyWere) {
  const StockPtr acme = AddStock(QStringLiteral("Acme"), QStringLiteral("ACME"), 250000, 3);
  // Each refused ratio makes one report and leaves the dialog open: non-integers and an empty
  // field get a message, while 2:0 and 0:0 get errors. 1:4 would leave 3 * 1 / 4 = 0 shares and
  // 0:1 none, so both are refused as leaving no shares; 1000000000:1 would give 3000000000, beyond
  // a qint32.
  const struct {
    const char* left;
    const char* right;
    Kind kind;
    QString text;
  } cases[] = {
      {"x", "1", Kind::Message, QStringLiteral("x is not a valid integer.")},
      {"2", "", Kind::Message, QStringLiteral(" is not a valid integer.")},
      {"2.5", "1", Kind::Message, QStringLiteral("2.5 is not a valid integer.")},
      {"2", "0", Kind::Error, QStringLiteral("Floating point division by zero.")},
      {"0", "0", Kind::Error, QStringLiteral("Invalid floating point operation.")},
      {"1", "4", Kind::Message, Messages::NoSharesLeft()},
      {"0", "1", Kind::Message, Messages::NoSharesLeft()},
      {"1000000000", "1", Kind::Message, Messages::TooManyShares()},
  };
  for (const auto& c : cases) {
    UiTest::Reset();
    EXPECT_FALSE(Split(QStringLiteral("Acme"), QString::fromLatin1(c.left), QString::fromLatin1(c.right))) << c.left;
    EXPECT_EQ(Shown(c.kind), std::vector<QString>{c.text}) << c.left << ":" << c.right;
    // The record holds only the dialog and that one report, so nothing else was shown after the
    // refusal.
    EXPECT_EQ(UiTest::Record().size(), 2u) << "the dialog and one report";
    EXPECT_EQ(acme->SharesOwned, 3);
    EXPECT_EQ(acme->BoughtPrice, 250000);
  }
  EXPECT_TRUE(Globals().PortfolioSaved);
}

// ---- Bought more shares ----

class BoughtMoreTest : public StockWindowTest {
 protected:
  // Selects the stock, types the amount and the price per share, presses OK and cancels a dialog
  // whose OK was refused; returns whether OK closed it.
  bool Buy(const QString& stock, const QString& shares, const QString& price) {
    bool accepted = false;
    Select(stock);
    OnDialog<TfrmBoughtMore>([&](TfrmBoughtMore& d) {
      Type(&d, "edtShares", shares);
      Type(&d, "edtPricePerShare", price);
      Click(&d, QStringLiteral("btnOK"));
      accepted = d.result() == QDialog::Accepted;
      if (!accepted) Click(&d, QStringLiteral("btnCancel"));
    });
    Trigger("BoughtMoreShares1");
    return accepted;
  }
};

TEST_F(BoughtMoreTest, OpensEmptyWithTheStockName) {
  AddStock(QStringLiteral("Acme"), QStringLiteral("ACME"), 250000, 100);
  Select(QStringLiteral("Acme"));
  OnDialog<TfrmBoughtMore>([](TfrmBoughtMore& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Bought More Shares"));
    EXPECT_EQ(TestSupport::Child<QLabel>(&d, QStringLiteral("lblStockName"))->text(), QStringLiteral("Acme"));
    EXPECT_TRUE(Text(&d, "edtShares").isEmpty());
    EXPECT_TRUE(Text(&d, "edtPricePerShare").isEmpty());
    EXPECT_EQ(TabOrder(&d, {QStringLiteral("edtShares"), QStringLiteral("edtPricePerShare"), QStringLiteral("btnOK"),
                            QStringLiteral("btnCancel")}),
              (QStringList{QStringLiteral("edtShares"), QStringLiteral("edtPricePerShare"), QStringLiteral("btnOK"),
                           QStringLiteral("btnCancel")}));
    // Closing with the close box must change nothing, yet the list is still rebuilt, as the
    // cleared selection below shows.
    d.show();
    d.close();
  });
  Trigger("BoughtMore1");
  EXPECT_EQ(Stock(QStringLiteral("Acme"))->SharesOwned, 100);
  EXPECT_TRUE(Globals().PortfolioSaved);
  EXPECT_EQ(window->SelectedListIndex(), -1);
}

TEST_F(BoughtMoreTest, TheWorkedExamplesThroughTheDialog) {
  // The new price is the total cost over the new share count, with the typed price first rounded
  // to four places. For example, 100 at 25 plus 50 at 31 is 4050 over 150, giving 27 (270000);
  // selling 40 at 30 takes 1200 off 2500, leaving 1300 over 60, which is 21.66667 and is stored as
  // 216667; 9.99996 rounds to 10, so 1 at 0 plus 1 at 10 averages 5 (50000). A price may be
  // written with an exponent.
  const struct {
    qint32 shares;
    Currency price;
    const char* bought;
    const char* at;
    qint32 newShares;
    Currency newPrice;
  } cases[] = {
      {100, 250000, "50", "31", 150, 270000}, {10, 123456, "3", "9.9999", 13, 118043}, {0, 0, "5", "12.50", 5, 125000},
      {100, 250000, "-40", "30", 60, 216667}, {100, 250000, "0", "99", 100, 250000},   {1, 0, "1", "9.99996", 2, 50000},
      {0, 0, "1", "1.999994E1", 1, 199999},
  };
  for (const auto& c : cases) {
    Stocks().Clear();
    // The saved flag is set again before each case, so each purchase has to clear it anew.
    Globals().PortfolioSaved = true;
    const StockPtr stock = AddStock(QStringLiteral("Acme"), QStringLiteral("ACME"), c.price, c.shares);
    ASSERT_TRUE(Buy(QStringLiteral("Acme"), QString::fromLatin1(c.bought), QString::fromLatin1(c.at)));
    EXPECT_EQ(stock->SharesOwned, c.newShares) << c.bought << " at " << c.at;
    EXPECT_EQ(stock->BoughtPrice, c.newPrice) << c.bought << " at " << c.at;
    EXPECT_FALSE(Globals().PortfolioSaved);
  }
  EXPECT_TRUE(Shown(Kind::Message).empty());
}

TEST_F(BoughtMoreTest, RefusalsLeaveTheStockAndTheDialogAsTheyWere) {
  const StockPtr acme = AddStock(QStringLiteral("Acme"), QStringLiteral("ACME"), 250000, 100);
  // An empty or fractional amount is not an integer, and an empty, lettered or huge price is not a
  // currency. Buying -100 leaves no shares, and 100 plus 2147483600 passes the largest qint32.
  const struct {
    const char* shares;
    const char* price;
    QString message;
  } cases[] = {
      {"", "30", QStringLiteral(" is not a valid integer.")},
      {"1.5", "30", QStringLiteral("1.5 is not a valid integer.")},
      {"10", "", QStringLiteral(" is not a valid currency.")},
      {"10", "abc", QStringLiteral("abc is not a valid currency.")},
      {"10", "1e300", QStringLiteral("1e300 is not a valid currency.")},
      {"-100", "30", Messages::NoSharesLeft()},
      {"2147483600", "30", Messages::TooManyShares()},
  };
  for (const auto& c : cases) {
    UiTest::Reset();
    EXPECT_FALSE(Buy(QStringLiteral("Acme"), QString::fromLatin1(c.shares), QString::fromLatin1(c.price)));
    EXPECT_EQ(Shown(Kind::Message), std::vector<QString>{c.message}) << c.shares << " at " << c.price;
    EXPECT_EQ(acme->SharesOwned, 100);
    EXPECT_EQ(acme->BoughtPrice, 250000);
  }
  EXPECT_TRUE(Globals().PortfolioSaved);
}

}  // namespace
