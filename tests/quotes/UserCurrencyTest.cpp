/*
 * Drives the Options dialog through the stock window fixture to check the user's currency field. A
 * stored code is shown in the field, and a code typed there is stored in upper case on OK. An
 * unknown code, a minor unit or an empty field instead brings one error, keeps the dialog open and
 * leaves the stored code as it was.
 */
#include "../stocks/StockWindowFixture.h"
#include "Options.h"
#include "history/Currencies.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using TestSupport::Click;

class UserCurrencyTest : public StockWindowTest {
 protected:
  void Options(const std::function<void(TfrmOptions&)>& handle) {
    OnDialog<TfrmOptions>([&](TfrmOptions& d) { handle(d); });
    Trigger("Options1");
  }
  // Select-all and Delete come before the typing, so the typed text replaces the old code rather
  // than joining it.
  static void TypeCurrency(TfrmOptions& d, const QString& text) {
    d.edtCurrency->selectAll();
    QTest::keyClick(d.edtCurrency, Qt::Key_Delete);
    QTest::keyClicks(d.edtCurrency, text);
  }
};

TEST_F(UserCurrencyTest, OptionsShowAndStoreTheUsersCurrency) {
  SaveUserCurrency(QStringLiteral("GBP"));
  Options([](TfrmOptions& d) {
    EXPECT_EQ(d.edtCurrency->text(), QStringLiteral("GBP"));
    TypeCurrency(d, QStringLiteral("eur"));
    Click(&d, QStringLiteral("btnOK"));
    EXPECT_EQ(d.result(), QDialog::Accepted);
  });
  EXPECT_EQ(LoadUserCurrency(), QStringLiteral("EUR"));
  EXPECT_TRUE(UiTest::Texts(UiTest::Kind::Error).empty());
}

TEST_F(UserCurrencyTest, AnUnknownCodeOrAMinorUnitIsRefusedAndTheDialogStays) {
  SaveUserCurrency(QStringLiteral("USD"));
  // Lower-case "eur" is taken as EUR above, yet "GBp" must be refused here, so the check does not
  // simply upper-case what is typed.
  for (const char* typed : {"EUX", "GBp", ""}) {
    UiTest::Reset();
    Options([&](TfrmOptions& d) {
      TypeCurrency(d, QString::fromLatin1(typed));
      Click(&d, QStringLiteral("btnOK"));
      EXPECT_NE(d.result(), QDialog::Accepted) << typed;
      Click(&d, QStringLiteral("btnCancel"));
    });
    const std::vector<QString> errors = UiTest::Texts(UiTest::Kind::Error);
    ASSERT_EQ(errors.size(), 1u) << typed;
    EXPECT_TRUE(errors.front().contains(QStringLiteral("is not a known currency code")))
        << errors.front().toStdString();
    EXPECT_EQ(LoadUserCurrency(), QStringLiteral("USD"));
    // Neither the refused OK nor the Cancel after it marks the portfolio unsaved.
    EXPECT_TRUE(Globals().PortfolioSaved);
  }
}

}  // namespace
