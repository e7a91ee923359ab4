/*
 * Drives the manual quote dialog through the stock window's menu action and checks the bytes it
 * leaves in the stock's .SJS and .SJT history files. Each test selects a stock, registers a
 * handler with OnDialog that fills in and clicks TfrmManual, and only then fires the action with
 * Trigger, so the handler is in place when the dialog opens. The fixture pins the clock to 7 March
 * 2001 at 10:30, which becomes the dialog's default date, and adds the ACME stock every test
 * starts from. Files are compared as raw bytes, so the entry count, CRLF endings and number format
 * all count.
 */
#include "../stocks/StockWindowFixture.h"
#include "ManualEnter.h"
#include "base/Clock.h"

#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using TestSupport::Child;
using TestSupport::Click;
using TestSupport::ReadBytes;
using TestSupport::WriteBytes;
using UiTest::Kind;

class ManualEntryTest : public StockWindowTest {
 protected:
  void SetUp() override {
    StockWindowTest::SetUp();
    // The pinned moment gives the dialog its default date, which is why every expected history
    // line starts with 3/7/2001.
    Clock::SetNowForTesting([] { return QDateTime(QDate(2001, 3, 7), QTime(10, 30)); });
    AddStock(QStringLiteral("Acme Widgets"), QStringLiteral("ACME"), 125000, 40);
  }
  void TearDown() override {
    // An empty function hands the clock back so later tests do not inherit the pinned moment.
    Clock::SetNowForTesting({});
    StockWindowTest::TearDown();
  }

  // Builds the upper-case name ACME.<extension> in the data folder and returns the whole file as
  // bytes.
  QByteArray History(const char* extension) {
    return ReadBytes(data.File(QStringLiteral("ACME.") + QString::fromLatin1(extension)));
  }
  // Only the upper-case .SJS name is checked; where a test wrote the files in lower case, false
  // here shows the lower-case name was kept.
  bool HasHistory() { return QFileInfo::exists(data.File(QStringLiteral("ACME.SJS"))); }

  // Enters a quote for the selected stock; returns whether the dialog closed. `check` looks at the dialog
  // after OK.
  bool Enter(QDate day, const QString& price, const QString& change,
             const std::function<void(TfrmManual&)>& check = {}) {
    bool accepted = false;
    Select(QStringLiteral("Acme Widgets"));
    // The handler runs once the dialog opens, so `accepted` is only set after the Trigger below.
    OnDialog<TfrmManual>([&](TfrmManual& d) {
      // A default-constructed QDate is invalid, so passing {} leaves the pinned today in the date
      // box.
      if (day.isValid()) d.TheDate->setDate(day);
      Type(&d, "edtPrice", price);
      Type(&d, "edtChange", change);
      Click(&d, QStringLiteral("btnOK"));
      accepted = d.result() == QDialog::Accepted;
      // The check runs after OK, so it sees the boxes as OK rewrote them, whether or not the
      // dialog closed.
      if (check) check(d);
      // A refused OK leaves the dialog open; Cancel closes it so the action can return.
      if (!accepted) Click(&d, QStringLiteral("btnCancel"));
    });
    Trigger("ManuallyEnterWuotes1");
    return accepted;
  }
};

TEST_F(ManualEntryTest, TheEntryOfTodayIsStoredInANewHistory) {
  Select(QStringLiteral("Acme Widgets"));
  OnDialog<TfrmManual>([](TfrmManual& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Manual Enter"));
    EXPECT_EQ(d.size(), QSize(236, 163));
    EXPECT_EQ(d.TheDate->date(), QDate(2001, 3, 7));
    EXPECT_TRUE(d.TheDate->calendarPopup());
    EXPECT_EQ(d.TheDate->displayFormat(), QStringLiteral("M/d/yyyy"));
    EXPECT_TRUE(Text(&d, "edtPrice").isEmpty());
    EXPECT_TRUE(Text(&d, "edtChange").isEmpty());
    EXPECT_EQ(TabOrder(&d, {QStringLiteral("TheDate"), QStringLiteral("edtPrice"), QStringLiteral("edtChange"),
                            QStringLiteral("btnOK"), QStringLiteral("btnCancel")}),
              (QStringList{QStringLiteral("TheDate"), QStringLiteral("edtPrice"), QStringLiteral("edtChange"),
                           QStringLiteral("btnOK"), QStringLiteral("btnCancel")}));
    Type(&d, "edtPrice", QStringLiteral("12.50"));
    Type(&d, "edtChange", QStringLiteral("-0.25"));
    Click(&d, QStringLiteral("btnOK"));
    EXPECT_EQ(d.result(), QDialog::Accepted);
  });
  Trigger("ManuallyEnterWuotes1");
  // A count line comes first, then date, time, price and change separated by tabs; "12.50" is
  // stored as 12.5 and a manual entry's time is 12:00AM.
  EXPECT_EQ(History("SJS"), QByteArray("1\r\n3/7/2001\t12:00AM\t12.5\t-0.25\r\n"));
  // The .SJT keeps the same count and one line per entry; a manual entry's line carries no
  // fractional part.
  EXPECT_EQ(History("SJT"), QByteArray("1\r\n36957\r\n"));
  EXPECT_FALSE(QFileInfo::exists(data.File(QStringLiteral("ACME.SJO"))));
  // PortfolioSaved stays true after the entry.
  EXPECT_TRUE(Globals().PortfolioSaved) << "a manual entry is not a change of the portfolio";
  // After the dialog the list has no selection.
  EXPECT_EQ(window->SelectedListIndex(), -1);
  EXPECT_TRUE(Shown(Kind::Error).empty());
}

TEST_F(ManualEntryTest, EntriesGoAfterEveryEntryOfTheirDayOrEarlier) {
  // Two entries already exist, both at 4:00pm, under lower-case names.
  WriteBytes(data.File(QStringLiteral("acme.sjs")), "2\r\n3/5/2001\t4:00pm\t12\t0.1\r\n3/6/2001\t4:00pm\t13\t1\r\n");
  WriteBytes(data.File(QStringLiteral("acme.sjt")), "2\r\n36955.6805555556\r\n36956.6805555556\r\n");
  // The 3/5 entry goes after the existing 3/5 4:00pm entry although 12:00AM is earlier that day,
  // the second 3/5 entry goes after the first, and 3/1 goes before everything; the count goes from
  // 2 to 5.
  ASSERT_TRUE(Enter(QDate(2001, 3, 5), QStringLiteral("12.1"), QStringLiteral("0.2")));
  ASSERT_TRUE(Enter(QDate(2001, 3, 5), QStringLiteral("12.2"), QStringLiteral("0.3")));
  ASSERT_TRUE(Enter(QDate(2001, 3, 1), QStringLiteral("11"), QStringLiteral("0")));
  // The files are found whatever the letter case of their names, and keep it.
  EXPECT_EQ(ReadBytes(data.File(QStringLiteral("acme.sjs"))),
            QByteArray("5\r\n3/1/2001\t12:00AM\t11\t0\r\n3/5/2001\t4:00pm\t12\t0.1\r\n3/5/2001\t12:00AM\t12.1\t0.2\r\n"
                       "3/5/2001\t12:00AM\t12.2\t0.3\r\n3/6/2001\t4:00pm\t13\t1\r\n"));
  // The .SJT is reordered and counted in step with the .SJS, line for line.
  EXPECT_EQ(ReadBytes(data.File(QStringLiteral("acme.sjt"))),
            QByteArray("5\r\n36951\r\n36955.6805555556\r\n36955\r\n36955\r\n36956.6805555556\r\n"));
  EXPECT_FALSE(HasHistory());
}

TEST_F(ManualEntryTest, NumbersAreRoundedToEvenCentsAndWrittenBack) {
  const struct {
    const char* price;
    const char* change;
    const char* storedPrice;
    const char* storedChange;
  } cases[] = {
      {"12.345", "+0.25", "12.34", "0.25"},
      {"12.355", "-0.125", "12.36", "-0.12"},
      {"12.00", "0.015", "12", "0.02"},
      {" 7.5 ", "-0", "7.5", "0"},
  };
  // Halves go to the even cent: 12.345 becomes 12.34, 12.355 becomes 12.36, 0.015 becomes 0.02 and
  // -0.125 becomes -0.12; "+" and a leading "-" on zero are dropped and blanks trimmed.
  for (const auto& c : cases) {
    ASSERT_TRUE(Enter({}, QString::fromLatin1(c.price), QString::fromLatin1(c.change), [&](TfrmManual& d) {
      EXPECT_EQ(Text(&d, "edtPrice"), QString::fromLatin1(c.storedPrice));
      EXPECT_EQ(Text(&d, "edtChange"), QString::fromLatin1(c.storedChange));
    }));
    // Each case appends a line, so only the end of the growing history is compared.
    EXPECT_TRUE(
        History("SJS").endsWith(QByteArray("3/7/2001\t12:00AM\t") + c.storedPrice + "\t" + c.storedChange + "\r\n"))
        << c.price;
  }
}

TEST_F(ManualEntryTest, UnderACommaLocale) {
  Start(Locale::Germany());
  AddStock(QStringLiteral("Acme Widgets"), QStringLiteral("ACME"));
  ASSERT_TRUE(Enter({}, QStringLiteral("12,345"), QStringLiteral("-0,5")));
  // Under the German locale the date reads 07.03.2001 and "12,345" is rounded to the even cent as
  // 12,34, written with the comma.
  EXPECT_EQ(History("SJS"), QByteArray("1\r\n07.03.2001\t12:00AM\t12,34\t-0,5\r\n"));
  EXPECT_EQ(History("SJT"), QByteArray("1\r\n36957\r\n"));
}

TEST_F(ManualEntryTest, EmptyOrUnreadableNumbersKeepTheDialogOpenWithoutAWord) {
  const struct {
    const char* price;
    const char* change;
    const char* priceAfter;
    const char* changeAfter;
  } cases[] = {
      {"", "0.5", "", "0.5"},       {"12.5", "", "12.5", ""},
      {"abc", "0.5", "abc", "0.5"}, {"12.50", "1,5", "12.5", "1,5"},  // the price box keeps its rewritten text
      {"1e30", "0", "1e30", "0"},                                     // beyond the currency type
  };
  // Each case is refused: the dialog stays open and the boxes keep their text, except that a
  // readable price is rewritten ("12.50" to "12.5") even when the change "1,5" cannot be read
  // under the US locale.
  for (const auto& c : cases) {
    EXPECT_FALSE(Enter({}, QString::fromLatin1(c.price), QString::fromLatin1(c.change), [&](TfrmManual& d) {
      EXPECT_EQ(Text(&d, "edtPrice"), QString::fromLatin1(c.priceAfter));
      EXPECT_EQ(Text(&d, "edtChange"), QString::fromLatin1(c.changeAfter));
    })) << c.price;
  }
  // The record holds one dialog per case and nothing else, so no refusal showed a message.
  EXPECT_EQ(UiTest::Record().size(), std::size(cases)) << "only the dialogs themselves";
  // No refused entry created a history file.
  EXPECT_FALSE(HasHistory());
}

TEST_F(ManualEntryTest, AHistoryThatCannotBeWrittenIsReportedAndTheDialogStaysOpen) {
  // An .SJS exists without its .SJT, so the history cannot be updated.
  WriteBytes(data.File(QStringLiteral("ACME.SJS")), "1\r\na\tb\t1\t2\r\n");
  EXPECT_FALSE(Enter({}, QStringLiteral("12.5"), QStringLiteral("0")));
  // The error names the full path of the missing .SJT.
  EXPECT_EQ(Shown(Kind::Error),
            std::vector<QString>{QStringLiteral("The quote history of ACME is damaged: %1 is missing.")
                                     .arg(data.File(QStringLiteral("ACME.SJT")))});
  // The damaged .SJS is left byte for byte and no .SJT is created.
  EXPECT_EQ(History("SJS"), QByteArray("1\r\na\tb\t1\t2\r\n"));
  EXPECT_FALSE(QFileInfo::exists(data.File(QStringLiteral("ACME.SJT"))));
}

TEST_F(ManualEntryTest, NeitherButtonAnswersEnterOrEscape) {
  Select(QStringLiteral("Acme Widgets"));
  OnDialog<TfrmManual>([](TfrmManual& d) {
    // Shown so that the key clicks reach a visible dialog.
    d.show();
    Type(&d, "edtPrice", QStringLiteral("12.5"));
    Type(&d, "edtChange", QStringLiteral("0"));
    // Return, Enter and Escape in either box neither accept nor close the dialog.
    for (const char* name : {"edtPrice", "edtChange"}) {
      QLineEdit* edit = Child<QLineEdit>(&d, QString::fromLatin1(name));
      QTest::keyClick(edit, Qt::Key_Return);
      QTest::keyClick(edit, Qt::Key_Enter);
      QTest::keyClick(edit, Qt::Key_Escape);
    }
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    d.close();  // the close box is Cancel
    EXPECT_FALSE(d.isVisible());
  });
  Trigger("ManuallyEnterWuotes1");
  EXPECT_FALSE(HasHistory());
}

TEST_F(ManualEntryTest, WithoutASelectedStockNothingOpens) {
  Trigger("ManuallyEnterWuotes1");
  EXPECT_EQ(Shown(Kind::Message), std::vector<QString>{QStringLiteral("Please select a stock first.")});
  // Without a selection no dialog is opened at all.
  EXPECT_TRUE(Shown(Kind::Modal).empty());
}

TEST_F(ManualEntryTest, ARateKeepsItsDecimalsAndARateNoMarketGivesIsRefused) {
  AddStock(QStringLiteral("Euro in dollars"), QStringLiteral("EURUSD=X"));
  const QString pair = QStringLiteral("EURUSD=X");
  const struct {
    const char* typed;
    const char* change;
    const char* stored;  // the rate as the history keeps it; empty: refused
    const char* error;
  } cases[] = {
      {"1.0832156", "", "1.083216", ""},  // six decimals, a change left out is none
      {" 1.09 ", "0.01", "1.09", ""},
      {"0", "0", "", "The exchange rate 0 of EURUSD=X is not a positive number"},
      {"-1.1", "0", "", "The exchange rate -1.1 of EURUSD=X is not a positive number"},
      {"one", "0", "", "The exchange rate one of EURUSD=X is not a positive number"},
      // A thousandfold of the rate before it (1.09): pence typed as pounds, a slip of the decimal point.
      {"1090", "0", "",
       "The exchange rate 1090 of EURUSD=X differs from the one before it (1.09) by a factor of 1,000 or more"},
      {"0.001", "0", "",
       "The exchange rate 0.001 of EURUSD=X differs from the one before it (1.09) by a factor of 1,000 or more"},
  };
  // The leading "1" is a placeholder for the count, replaced once the accepted entries are
  // counted.
  QByteArray expected = "1\r\n";
  int entries = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Clears what earlier rounds recorded, so Shown(Kind::Error) holds only this round's report.
    UiTest::Reset();
    bool accepted = false;
    Select(QStringLiteral("Euro in dollars"));
    OnDialog<TfrmManual>([&](TfrmManual& d) {
      EXPECT_EQ(TestSupport::Child<QLabel>(&d, QStringLiteral("Label2"))->text(), QStringLiteral("Rate (USD per EUR)"));
      Type(&d, "edtPrice", QString::fromLatin1(c.typed));
      Type(&d, "edtChange", QString::fromLatin1(c.change));
      Click(&d, QStringLiteral("btnOK"));
      accepted = d.result() == QDialog::Accepted;
      if (!accepted) Click(&d, QStringLiteral("btnCancel"));
    });
    Trigger("ManuallyEnterWuotes1");
    // An empty `stored` marks a case that must be refused.
    EXPECT_EQ(accepted, *c.stored != 0);
    if (accepted) {
      ++entries;
      // A change left empty is stored as 0; the rate keeps up to six decimals, as 1.0832156
      // becomes 1.083216.
      expected += QByteArray("3/7/2001\t12:00AM\t") + c.stored + "\t" + (*c.change ? c.change : "0") + "\r\n";
      EXPECT_TRUE(Shown(Kind::Error).empty());
    } else {
      // The error report ends the text with a full stop.
      EXPECT_EQ(Shown(Kind::Error), std::vector<QString>{QString::fromLatin1(c.error) + QLatin1Char('.')});
    }
  }
  // Replaces only the first byte, which holds while the count has one digit; with two entries the
  // file must start "2\r\n".
  expected.replace(0, 1, QByteArray::number(entries));
  EXPECT_EQ(ReadBytes(data.File(pair + QStringLiteral(".SJS"))), expected);
}

TEST_F(ManualEntryTest, ARateUnderACommaLocaleIsWrittenWithTheComma) {
  Start(Locale::Germany());
  AddStock(QStringLiteral("Pound in euros"), QStringLiteral("GBPEUR=X"));
  Select(QStringLiteral("Pound in euros"));
  OnDialog<TfrmManual>([](TfrmManual& d) {
    // Six decimals are kept with the comma, and the empty change is written as 0.
    Type(&d, "edtPrice", QStringLiteral("1,172345"));
    Type(&d, "edtChange", QString());
    Click(&d, QStringLiteral("btnOK"));
    EXPECT_EQ(d.result(), QDialog::Accepted);
  });
  Trigger("ManuallyEnterWuotes1");
  EXPECT_EQ(ReadBytes(data.File(QStringLiteral("GBPEUR=X.SJS"))),
            QByteArray("1\r\n07.03.2001\t12:00AM\t1,172345\t0\r\n"));
}

}  // namespace
