#pragma once

// The real main window with a small portfolio, for driving the stock commands through their menus and
// their dialogs through their controls.

#include "MainUnit.h"
#include "MainWindowStart.h"
#include "TestSupport.h"
#include "WindowRegistry.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class StockWindowTest : public TestSupport::UiFixture {
 protected:
  TestSupport::TempFolder app;
  TestSupport::TempFolder data;
  std::unique_ptr<TfrmMainMenu> window;
  std::vector<std::unique_ptr<QWidget>> openWindows;

  void SetUp() override {
    UiFixture::SetUp();
    qputenv("ZELMOOR_DATA_DIR", data.Path().toLocal8Bit());
    Start(Locale::UnitedStates());
  }
  // A fresh main window with an empty portfolio that counts as saved.
  void Start(const Locale& locale) {
    window.reset();
    window = TestSupport::StartMainWindow(app.Path(), {}, locale);
    window->Globals().PortfolioSaved = true;
  }
  void TearDown() override {
    openWindows.clear();
    window.reset();
    UiFixture::TearDown();
  }

  TGlobals& Globals() { return window->Globals(); }
  PortfolioStockList& Stocks() { return window->Globals().PortfolioStocks; }

  StockPtr AddStock(const QString& name, const QString& symbol = QStringLiteral("SYM"), Currency price = 0,
                    qint32 shares = 0) {
    auto stock = std::make_shared<TStock>();
    stock->Name = name;
    stock->Symbol = symbol;
    stock->BoughtPrice = price;
    stock->SharesOwned = shares;
    EXPECT_TRUE(Stocks().Add(stock));
    window->RefreshStockList();
    return stock;
  }
  StockPtr Stock(const QString& name) { return Stocks().Stock(Stocks().IndexOf(name)); }

  QStringList ListedNames() {
    QStringList names;
    for (int i = 0; i < window->lstStocks->count(); ++i) names.append(window->lstStocks->item(i)->text());
    return names;
  }

  // Selects the stock in the stock list as a click would.
  void Select(const QString& name) {
    const int row = Stocks().IndexOf(name);
    ASSERT_GE(row, 0) << name.toStdString();
    window->lstStocks->setCurrentRow(row);
    window->lstStocks->item(row)->setSelected(true);
    ASSERT_EQ(window->SelectedListIndex(), row);
  }

  void Trigger(const char* action) {
    TestSupport::Child<QAction>(window.get(), QString::fromLatin1(action))->trigger();
  }

  // A registered window with that caption, as the history windows, reports and graphs register.
  void OpenWindow(const QString& caption) {
    auto widget = std::make_unique<QWidget>();
    widget->setWindowTitle(caption);
    window->Registry().RegisterWindow(caption, widget.get());
    openWindows.push_back(std::move(widget));
  }

  // Queues the handling of the next modal dialog, which must be a `Dialog`.
  template <typename Dialog>
  void OnDialog(std::function<void(Dialog&)> handle) {
    UiTest::QueueModal([handle](QDialog& dialog) {
      auto* form = dynamic_cast<Dialog*>(&dialog);
      ASSERT_NE(form, nullptr) << "another dialog opened: " << dialog.windowTitle().toStdString();
      handle(*form);
    });
  }

  static void Type(QWidget* dialog, const char* edit, const QString& text) {
    TestSupport::Child<QLineEdit>(dialog, QString::fromLatin1(edit))->setText(text);
  }
  static QString Text(QWidget* dialog, const char* edit) {
    return TestSupport::Child<QLineEdit>(dialog, QString::fromLatin1(edit))->text();
  }

  static std::vector<QString> Shown(UiTest::Kind kind) { return UiTest::Texts(kind); }
};

// The named controls in the order Tab visits them, starting from the first of `names`.
inline QStringList TabOrder(QWidget* dialog, const QStringList& names) {
  QStringList order;
  QWidget* widget = TestSupport::Child<QWidget>(dialog, names.front());
  for (int step = 0; widget && step < 100 && order.size() < names.size(); ++step) {
    if (names.contains(widget->objectName()) && !order.contains(widget->objectName()) &&
        (widget->focusPolicy() & Qt::TabFocus)) {
      order.append(widget->objectName());
    }
    widget = widget->nextInFocusChain();
  }
  return order;
}
