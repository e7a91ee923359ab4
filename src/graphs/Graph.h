#pragma once

// The graph window: one stock's prices over a chosen range of days, with optional grid lines, a line
// colour of the user's choice, six period buttons and printing.

#include "GraphImage.h"
#include "MdiChild.h"
#include "history/QuoteHistory.h"
#include "portfolio/Portfolio.h"

#include <QColor>
#include <QSize>

#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;
class QStatusBar;

class TfrmGraphs : public TMdiChildForm {
  Q_OBJECT

 public:
  // The client area a new window opens with; it makes the image 540 x 202 pixels.
  static constexpr QSize InitialClientSize{542, 348};

  TfrmGraphs(WindowRegistry* registry, QuoteHistoryStore historyStore, QWidget* parent = nullptr);

  // Takes the portfolio's stocks into cbxStock, in the portfolio's order, with nothing chosen. The list
  // is not updated later; a stock deleted from the portfolio is no longer drawn.
  void FillStockList(const PortfolioStockList& stocks);

  // Reloads the chosen stock's history and draws the whole plot again; does nothing while no stock is
  // chosen. Errors are shown in the general error report and leave the image as it was.
  void RedrawGraph();
  // After a download: redraws when the chosen stock's history is among those that changed.
  void QuotesStored(const QStringList& symbols);

  // The colour of the price line and the grid lines, the one the colour dialog opens with.
  QColor LineColor() const { return lineColor_; }

  // The size a new window opens with, whatever the panels inside would need at least.
  QSize sizeHint() const override { return InitialClientSize; }

  // Handlers.
  void cbxStockChange();
  void BeginDateChange();
  void EndDateChange();
  void cbxGridClick();
  void btnPrintClick();
  void btnColorClick();
  void btnWeekClick();
  void btnMonthClick();
  void btnTwoMonthClick();
  void btnSixMonthClick();
  void btnYearClick();
  void btnTwoYearClick();
  void FormResize();

  // Controls, by the program's own names.
  QFrame* pnlTheGraph = nullptr;
  TGraphImage* TheGraph = nullptr;
  QFrame* pnlOptions = nullptr;
  QLabel* Label1 = nullptr;
  QComboBox* cbxStock = nullptr;
  QLabel* Label2 = nullptr;
  QDateEdit* BeginDate = nullptr;
  QLabel* Label3 = nullptr;
  QDateEdit* EndDate = nullptr;
  QCheckBox* cbxGrid = nullptr;
  QLabel* imgColor = nullptr;
  QPushButton* btnPrint = nullptr;
  QPushButton* btnColor = nullptr;
  QPushButton* btnWeek = nullptr;
  QPushButton* btnMonth = nullptr;
  QPushButton* btnTwoMonth = nullptr;
  QPushButton* btnSixMonth = nullptr;
  QPushButton* btnYear = nullptr;
  QPushButton* btnTwoYear = nullptr;
  QStatusBar* StatusBar1 = nullptr;

 private:
  void BuildLayout();
  void FormCreate();
  void Redraw();
  // The marks of the stock's dividends within the range; a dividends file that cannot be read is named in the
  // status bar, and the prices stay drawn.
  void DrawDividends(const QString& symbol);
  // BeginDate := EndDate minus `days`, then a redraw.
  void ShowDaysBeforeEnd(int days);
  void SetLineColor(const QColor& color);

  QuoteHistoryStore historyStore_;
  // The stocks behind the items of cbxStock, by the same index.
  std::vector<StockRef> stocks_;
  QColor lineColor_;
};
