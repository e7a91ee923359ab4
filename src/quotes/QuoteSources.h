#pragma once

// "Quote Sources" (Quotes menu): the quote services the program can ask, built in or described by the user.
// Here the user puts the sources Get Quotes asks in order (a source refuses a symbol: the next is asked); adds, copies,
// edits and deletes descriptions (the built-in ones can only be copied); enters a source's key; gives a stock its own
// symbol for a source; tries a source with one symbol, seeing its raw answer beside the quote line read from it (or
// its past prices of the last days: how many entries, the first and the last as they would be stored); and
// exports or imports a description as a small file. Everything is kept in the program's settings, never in the
// portfolio.

#include "download/QuoteKeys.h"
#include "sources/QuoteSource.h"

#include <QDialog>
#include <QSet>

class MainServices;
class QComboBox;
class QFont;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QuoteSourceSettings;
class QuoteSourceTrial;
struct QuoteSourceTrialResult;

class TfrmQuoteSources : public QDialog {
  Q_OBJECT

 public:
  TfrmQuoteSources(MainServices& main, QWidget* parent = nullptr);
  ~TfrmQuoteSources() override;

  // The source selected in the list.
  QString SelectedName() const;
  void SelectSource(const QString& name);

  void btnUseClick();
  // Move the selected source of the order one place up or down.
  void btnUpClick();
  void btnDownClick();
  void btnAddClick();
  void btnCopyClick();
  void btnEditClick();
  void btnDeleteClick();
  void btnImportClick();
  void btnExportClick();
  void btnSaveKeyClick();
  void btnTestClick();
  void btnHelpClick();
  // Keeps the proxy typed (none when its address is empty), its user and password as a key is kept.
  void btnSaveProxyClick();

  QLabel* lblActive = nullptr;
  QLabel* lblEnvironment = nullptr;
  QListWidget* lstSources = nullptr;
  QLabel* lblSource = nullptr;
  QPlainTextEdit* txtSummary = nullptr;
  QPushButton* btnUse = nullptr;
  QPushButton* btnUp = nullptr;
  QPushButton* btnDown = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnCopy = nullptr;
  QPushButton* btnEdit = nullptr;
  QPushButton* btnDelete = nullptr;
  QPushButton* btnImport = nullptr;
  QPushButton* btnExport = nullptr;
  QLineEdit* edtKey = nullptr;
  QPushButton* btnSaveKey = nullptr;
  QLabel* lblKeyPlace = nullptr;
  QTableWidget* grdSymbols = nullptr;
  QLineEdit* edtTestSymbol = nullptr;
  QComboBox* cbxTestKind = nullptr;  // a quote, or the past prices of the last days
  QPushButton* btnTest = nullptr;
  QPlainTextEdit* txtRawAnswer = nullptr;
  QLabel* lblParsed = nullptr;
  QPlainTextEdit* txtParsedLine = nullptr;
  QLineEdit* edtProxy = nullptr;
  QLineEdit* edtProxyUser = nullptr;
  QLineEdit* edtProxyPassword = nullptr;
  QPushButton* btnSaveProxy = nullptr;
  QLabel* lblProxy = nullptr;
  QPushButton* btnHelp = nullptr;
  QPushButton* btnClose = nullptr;

  // The sources ticked in the list, top first: the order Get Quotes asks them in.
  QStringList OrderShown() const;
  // Why the source cannot join the order now ("needs a key: sign up at ..."); empty when it can.
  QString Unusable(const QString& name) const;

  // A test with one symbol waits for its answer.
  bool Testing() const;

  // The items of cbxTestKind.
  enum TestKind { TestQuote, TestPastPrices };

  // The columns of grdSymbols.
  enum SymbolColumn { StockColumn, PortfolioSymbolColumn, OwnSymbolColumn, AskedAsColumn };

 private:
  // The window's groups, top to bottom and left to right; each makes its controls.
  void BuildLayout();
  QWidget* BuildSourceList();
  QLayout* BuildSourceHead(const QFont& bold);
  QGroupBox* BuildKeyBox();
  QGroupBox* BuildSymbolsBox();
  QGroupBox* BuildTestBox();
  QGroupBox* BuildProxyBox();
  void ShowProxy();
  QLayout* BuildCloseButtons();
  void ConnectControls();
  void FillSourceList(const QString& select);
  // Greys out a source that needs a key it does not have, with the reason under its name.
  void ShowUsable(QListWidgetItem& item, const QuoteSource& source);
  void LearnWhetherKeyed(const QuoteSource& source);
  void KeyKnown(const QString& name, KeyPlace place);
  void SourceTicked(QListWidgetItem& item);
  void MoveSelected(int step);
  void ShowOrderButtons();
  static QString NameOf(const QListWidgetItem& item);
  void SourceSelected();
  void ShowKeyPlace(const QuoteSource& source);
  void ShowKeyPlace(KeyPlace place);
  void ShowTestResult(const QuoteSourceTrialResult& result);
  void ShowParsedLabel();
  void FillSymbols(const QuoteSource& source);
  void OwnSymbolEdited(int row, int column);
  // Opens the editor on `draft`; saves it as the user's source (replacing `oldName` when given).
  void EditAndSave(const QuoteSource& draft, const QString& oldName);
  std::optional<QuoteSource> Selected() const;
  // The description with a name: as it is when it has one, else named by the user (nothing when cancelled).
  std::optional<QByteArray> WithName(const QByteArray& bytes, const QString& path);
  // The source as a request would ask it: the classic one at ZELMOOR_QUOTE_URL when that is set.
  QuoteSource SourceAsAsked(const QuoteSource& source) const;
  // The source Get Quotes asks, ZELMOOR_QUOTE_URL included.
  QString GetQuotesSourceName() const;
  static QString EnvironmentAddress();

  MainServices& main_;
  std::unique_ptr<QuoteSourceSettings> settings_;
  // Sources known to have a key; the desktop's store answers after the list is shown.
  QSet<QString> keyed_;
  bool fillingList_ = false;
  bool fillingSymbols_ = false;
  QuoteSourceTrial* trial_;

 Q_SIGNALS:
  // The test with one symbol has shown its answer.
  void TestEnded();
};

namespace Quotes {
// Quotes > Quote Sources...
void QuoteSources1Click(MainServices& main);
}  // namespace Quotes

// Whether the source gives past prices (Get Price History, --get-history), and what to know of them.
QString QuoteSourceHistorySummary(const QuoteSource& source);
// A few lines that say what a description asks and how it reads the answer, for the window.
QString QuoteSourceSummary(const QuoteSource& source);
