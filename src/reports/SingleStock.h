#pragma once

// The single stock window: a stock's whole quote history in a grid, kept up to date after each download,
// and a date range from which "Generate" opens the single stock report. The window keeps the stock's name
// and symbol, not the stock itself, so it goes on working when the stock is changed or deleted.

#include "MdiChild.h"
#include "history/QuoteHistory.h"

class MainServices;
class QDateTimeEdit;
class QFrame;
class QLabel;
class QPushButton;
class QStatusBar;
class QTableWidget;
class TStock;

class TfrmSingleStock : public TMdiChildForm {
  Q_OBJECT

 public:
  static QSize ClientSize() { return {542, 348}; }
  // The window opens with its client area at ClientSize().
  QSize sizeHint() const override { return ClientSize(); }

  // Shows no quotes until the first RefreshQuotes.
  TfrmSingleStock(MainServices& main, const TStock& stock, QWidget* parent = nullptr);

  // Reloads the history and appends the rows of quotes stored since the last refresh; rows already shown
  // are never rewritten.
  void RefreshQuotes();
  // "Generate": the single stock report of the quotes retrieved between From and To.
  void btnGoClick();

  const QString& StockName() const { return name_; }
  const QString& StockSymbol() const { return symbol_; }
  // The lists as last loaded, header included.
  const QuoteHistoryLines& History() const { return history_; }

  QFrame* Panel1 = nullptr;
  QTableWidget* grdQuotes = nullptr;
  // The stock's dividends, oldest first (ex-date, amount, currency); hidden while it has none.
  QTableWidget* grdDividends = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QDateTimeEdit* StartDate = nullptr;
  QDateTimeEdit* EndDate = nullptr;
  QPushButton* btnGo = nullptr;
  QPushButton* btnClose = nullptr;
  QStatusBar* StatusBar1 = nullptr;

 private:
  void BuildLayout();
  void WriteHeadings();
  QTableWidget* BuildDividendsGrid();
  // Reads the dividends file again; one that cannot be read is named in the status bar.
  void ShowDividends();
  // The quote rows the grid shows: 0 while its first cell is empty.
  int ShownRows() const;

  MainServices& main_;
  QString name_;
  QString symbol_;
  QuoteHistoryLines history_;
};
