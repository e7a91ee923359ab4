/*
 * Shows the quote sources in the order Get Quotes asks them. The user can tick and reorder them,
 * choose the one Get Quotes uses, and add, copy, edit, delete, import or export descriptions. The
 * dialog also keeps a source's key and the proxy, edits each stock's own symbol for the selected
 * source, and tests a source with one symbol. Every change goes through the dialog's own
 * QuoteSourceSettings; FillSourceList then rebuilds the list, and its call to SourceSelected
 * refreshes the right-hand side. Answers from the desktop store come later, so their callbacks
 * check which source is selected then, and keyed_ remembers which sources have a key. Test results
 * arrive through the trial's Ended signal in ShowTestResult.
 */
#include "QuoteSources.h"

#include "Dialogs.h"
#include "ErrorReport.h"
#include "MainServices.h"
#include "QuoteSourceEdit.h"
#include "QuoteSourceTrial.h"
#include "QuoteWindowMessages.h"
#include "base/AppError.h"
#include "base/BaseMessages.h"
#include "download/DownloadMessages.h"
#include "download/QuoteDownloadReport.h"
#include "download/QuoteKeys.h"
#include "download/QuoteSourceSettings.h"
#include "files/FileMessages.h"
#include "files/FilePlatform.h"
#include "files/TextFile.h"
#include "portfolio/PortfolioMessages.h"
#include "portfolio/StockEntry.h"
#include "sources/QuoteSourcePlan.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A description file is a few kilobytes; anything much larger is not one.
constexpr qint64 MaxDescriptionFileSize = qint64(1024) * 1024;
// Labels that show a source's name are cut here, with the whole name as their tooltip.
constexpr int LongestLabel = 60;

// This filter is used by both the export and the import file dialogs.
const QString DescriptionFilter = QStringLiteral("Quote source (*.json);;All Files (*)");

template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QPushButton* Button(const QString& caption, const char* name) { return Named(new QPushButton(caption), name); }

QPlainTextEdit* ReadOnlyText(const char* name) {
  auto* text = Named(new QPlainTextEdit, name);
  text->setReadOnly(true);
  // The fixed-width font keeps the columns of raw answers lined up.
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  return text;
}

// A name for a copy that no source has yet: "Stooq (copy)", "Stooq (copy 2)", ...
QString CopyName(const QString& name, const QuoteSourceSettings& settings) {
  QString candidate = name + QStringLiteral(" (copy)");
  // The first try is "(copy)", then n starts at 2. For example, with "X (copy)" and "X (copy 2)"
  // taken, the result is "X (copy 3)".
  for (int n = 2; settings.Find(candidate); ++n) candidate = QStringLiteral("%1 (copy %2)").arg(name).arg(n);
  return candidate;
}

QuoteSource NewSourceTemplate(const QuoteSourceSettings& settings) {
  QuoteSource source;
  source.Name = QStringLiteral("New quote source");
  // New names are numbered the same way: "New quote source", then "New quote source 2", and so on.
  for (int n = 2; settings.Find(source.Name); ++n) source.Name = QStringLiteral("New quote source %1").arg(n);
  // The template is a JSON source that reads its price at /price, ready to be edited.
  source.Url = QStringLiteral("https://example.com/quote?symbol={symbol}");
  source.Format = QuoteAnswerFormat::Json;
  source.Fields.Price = {QStringLiteral("/price")};
  return source;
}

}  // namespace

QString QuoteSourceHistorySummary(const QuoteSource& s) {
  if (!s.History) return QStringLiteral("Gives no past prices.");
  // A MostDays of zero or less means no limit per request is stated.
  QString line = s.History->MostDays > 0
                     ? QStringLiteral("Gives past prices, up to %1 days a request.").arg(s.History->MostDays)
                     : QStringLiteral("Gives past prices.");
  if (!s.History->Note.isEmpty()) line += QStringLiteral("  ") + s.History->Note;
  return line;
}

QString QuoteSourceSummary(const QuoteSource& s) {
  QStringList lines;
  lines << QStringLiteral("URL: %1").arg(s.Url);
  // A SymbolsPerRequest of 0 means every symbol goes in a single request.
  if (s.SymbolsPerRequest == 0)
    lines << QStringLiteral("Asks for all symbols in one request.");
  else if (s.SymbolsPerRequest == 1)
    lines << QStringLiteral("Asks for one symbol a request.");
  else
    lines << QStringLiteral("Asks for up to %1 symbols a request.").arg(s.SymbolsPerRequest);
  QStringList form;
  if (s.SymbolCase == QuoteSymbolCase::Upper) form << QStringLiteral("in upper case");
  if (s.SymbolCase == QuoteSymbolCase::Lower) form << QStringLiteral("in lower case");
  if (!s.SymbolSuffix.isEmpty()) form << QStringLiteral("with \"%1\" added").arg(s.SymbolSuffix);
  // For example, upper case with the suffix ".US" gives the line: Symbols go in upper case and
  // with ".US" added.
  if (!form.isEmpty()) lines << QStringLiteral("Symbols go %1.").arg(form.join(QStringLiteral(" and ")));
  if (s.KeyRequired)
    lines << (s.KeyHelpUrl.isEmpty() ? QStringLiteral("Needs a key.")
                                     : QStringLiteral("Needs a key, which can be had at %1").arg(s.KeyHelpUrl));
  QStringList limits;
  if (s.RequestsPerMinute > 0) limits << QStringLiteral("%1 requests a minute").arg(s.RequestsPerMinute);
  if (s.RequestsPerDay > 0) limits << QStringLiteral("%1 requests a day").arg(s.RequestsPerDay);
  lines << (limits.isEmpty() ? QStringLiteral("No limit of requests.")
                             : QStringLiteral("Allows %1.").arg(limits.join(QStringLiteral(" and "))));
  if (!s.FirstRequests.isEmpty())
    lines << QStringLiteral("Makes %1 first request(s) for a cookie or a token.").arg(s.FirstRequests.size());
  lines << QuoteSourceHistorySummary(s);
  // The switch has no default, so a format not listed here adds no answer line.
  switch (s.Format) {
    case QuoteAnswerFormat::ClassicCsv:
      lines << QStringLiteral("Answers with the classic CSV line.");
      lines << Messages::ClassicQuoteServiceClosed();
      break;
    case QuoteAnswerFormat::CsvWithHeader:
      lines << QStringLiteral("Answers with CSV under a header row.");
      break;
    case QuoteAnswerFormat::Json:
      lines << QStringLiteral("Answers with JSON.");
      break;
  }
  return lines.join(QLatin1Char('\n'));
}

TfrmQuoteSources::TfrmQuoteSources(MainServices& main, QWidget* parent)
    : QDialog(parent),
      main_(main),
      settings_(std::make_unique<QuoteSourceSettings>()),
      trial_(new QuoteSourceTrial(*settings_, this)) {
  connect(trial_, &QuoteSourceTrial::Ended, this, &TfrmQuoteSources::ShowTestResult);
  setObjectName(QStringLiteral("frmQuoteSources"));
  Ui::SetHelpTopic(*this, QStringLiteral("QuoteSources"));
  setWindowTitle(Messages::QuoteSourcesCaption());
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  BuildLayout();
  // At first the source that Get Quotes uses is selected.
  FillSourceList(GetQuotesSourceName());
  Ui::FitOnScreen(*this, {900, 640});
}

TfrmQuoteSources::~TfrmQuoteSources() = default;

void TfrmQuoteSources::BuildLayout() {
  lblActive = Named(new QLabel, "lblActive");
  QFont bold = lblActive->font();
  bold.setBold(true);
  lblActive->setFont(bold);
  // While ZELMOOR_QUOTE_URL is set, it alone says where Get Quotes goes: one line says so, and choosing
  // another source is left until it is unset.
  lblEnvironment = Named(new QLabel, "lblEnvironment");
  lblEnvironment->setWordWrap(true);
  lblEnvironment->setText(Messages::QuoteSourceEnvironmentOverride(EnvironmentAddress()));
  // Exactly one of the two labels shows: the override line or the active source.
  lblEnvironment->setVisible(!EnvironmentAddress().isEmpty());
  lblActive->setVisible(EnvironmentAddress().isEmpty());

  auto* right = new QWidget;
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  // BuildSourceHead creates txtSummary, so it must run before txtSummary is added on the next
  // line.
  rightLayout->addLayout(BuildSourceHead(bold));
  rightLayout->addWidget(txtSummary);
  rightLayout->addWidget(BuildKeyBox());
  rightLayout->addWidget(BuildSymbolsBox(), 1);
  rightLayout->addWidget(BuildTestBox(), 1);

  auto* split = new QSplitter(Qt::Horizontal);
  split->addWidget(BuildSourceList());
  split->addWidget(right);
  split->setStretchFactor(1, 1);
  split->setSizes({220, 680});

  // On a small screen the groups scroll and Close stays in sight.
  auto* content = new QWidget;
  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  contentLayout->addWidget(lblActive);
  contentLayout->addWidget(lblEnvironment);
  contentLayout->addWidget(split, 1);
  contentLayout->addWidget(BuildProxyBox());
  // Below this size the content scrolls instead of shrinking.
  content->setMinimumSize(640, 520);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Ui::Scrolling(content), 1);
  layout->addLayout(BuildCloseButtons());
  // ConnectControls comes last, since it needs every widget and finds the buttons among the
  // dialog's children.
  ConnectControls();
}

QWidget* TfrmQuoteSources::BuildSourceList() {
  lstSources = Named(new QListWidget, "lstSources");
  btnAdd = Button(QStringLiteral("&Add..."), "btnAdd");
  btnCopy = Button(QStringLiteral("&Copy..."), "btnCopy");
  btnEdit = Button(QStringLiteral("&Edit..."), "btnEdit");
  btnDelete = Button(QStringLiteral("&Delete"), "btnDelete");
  btnImport = Button(QStringLiteral("&Import..."), "btnImport");
  btnExport = Button(QStringLiteral("E&xport..."), "btnExport");
  auto* listButtons = new QGridLayout;
  listButtons->addWidget(btnAdd, 0, 0);
  listButtons->addWidget(btnCopy, 0, 1);
  listButtons->addWidget(btnEdit, 1, 0);
  listButtons->addWidget(btnDelete, 1, 1);
  listButtons->addWidget(btnImport, 2, 0);
  listButtons->addWidget(btnExport, 2, 1);
  btnUp = Button(QStringLiteral("U&p"), "btnUp");
  btnDown = Button(QStringLiteral("Dow&n"), "btnDown");
  auto* orderButtons = new QHBoxLayout;
  orderButtons->addWidget(btnUp);
  orderButtons->addWidget(btnDown);
  auto* title = new QLabel(Messages::QuoteSourceOrderTitle());
  title->setWordWrap(true);
  auto* left = new QWidget;
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->addWidget(title);
  leftLayout->addWidget(lstSources, 1);
  leftLayout->addLayout(orderButtons);
  leftLayout->addLayout(listButtons);
  return left;
}

QLayout* TfrmQuoteSources::BuildSourceHead(const QFont& bold) {
  lblSource = Named(new QLabel, "lblSource");
  lblSource->setFont(bold);
  txtSummary = ReadOnlyText("txtSummary");
  txtSummary->setFont(font());
  // The summary is seven lines high plus a small margin, which fits the summary's usual lines.
  txtSummary->setFixedHeight(txtSummary->fontMetrics().lineSpacing() * 7 + 10);
  btnUse = Button(QStringLiteral("&Use for Get Quotes"), "btnUse");
  auto* sourceHead = new QHBoxLayout;
  sourceHead->addWidget(lblSource, 1);
  sourceHead->addWidget(btnUse);
  return sourceHead;
}

QGroupBox* TfrmQuoteSources::BuildKeyBox() {
  edtKey = Named(new QLineEdit, "edtKey");
  edtKey->setEchoMode(QLineEdit::Password);
  edtKey->setPlaceholderText(QStringLiteral("type a new key"));
  btnSaveKey = Button(QStringLiteral("Save &Key"), "btnSaveKey");
  lblKeyPlace = Named(new QLabel, "lblKeyPlace");
  lblKeyPlace->setWordWrap(true);
  auto* keyBox = new QGroupBox(QStringLiteral("Key"));
  auto* keyLayout = new QGridLayout(keyBox);
  keyLayout->addWidget(edtKey, 0, 0);
  keyLayout->addWidget(btnSaveKey, 0, 1);
  keyLayout->addWidget(lblKeyPlace, 1, 0, 1, 2);
  return keyBox;
}

QGroupBox* TfrmQuoteSources::BuildSymbolsBox() {
  // The four columns must stay in the order of StockColumn, PortfolioSymbolColumn, OwnSymbolColumn
  // and AskedAsColumn, which FillSymbols and OwnSymbolEdited use.
  grdSymbols = Named(new QTableWidget(0, 4), "grdSymbols");
  grdSymbols->setHorizontalHeaderLabels(
      {QStringLiteral("Stock"), QStringLiteral("Symbol"), QStringLiteral("Own symbol"), QStringLiteral("Asked as")});
  grdSymbols->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  grdSymbols->verticalHeader()->hide();
  // Tab goes on to the next control; the arrow keys move between the cells.
  grdSymbols->setTabKeyNavigation(false);
  // Rows are a little taller than the font, so the text fits in a cell while it is being edited.
  grdSymbols->verticalHeader()->setDefaultSectionSize(grdSymbols->fontMetrics().height() + 8);
  auto* symbolsBox = new QGroupBox(QStringLiteral("Symbols of the portfolio's stocks"));
  auto* symbolsLayout = new QVBoxLayout(symbolsBox);
  symbolsLayout->addWidget(grdSymbols);
  return symbolsBox;
}

QGroupBox* TfrmQuoteSources::BuildTestBox() {
  edtTestSymbol = Named(new QLineEdit, "edtTestSymbol");
  cbxTestKind = Named(new QComboBox, "cbxTestKind");
  cbxTestKind->addItems(
      {QStringLiteral("its quote"), QStringLiteral("its past prices of the last %1 days").arg(TrialHistoryDays)});
  btnTest = Button(QStringLiteral("&Test"), "btnTest");
  txtRawAnswer = ReadOnlyText("txtRawAnswer");
  txtParsedLine = ReadOnlyText("txtParsedLine");
  lblParsed = new QLabel;
  // The label is set here, because the index-change signal is connected only later.
  ShowParsedLabel();
  auto* testHead = new QHBoxLayout;
  testHead->addWidget(new QLabel(QStringLiteral("Symbol:")));
  testHead->addWidget(edtTestSymbol);
  testHead->addWidget(cbxTestKind);
  testHead->addWidget(btnTest);
  testHead->addStretch();
  auto* answers = new QSplitter(Qt::Horizontal);
  auto* rawBox = new QWidget;
  auto* rawLayout = new QVBoxLayout(rawBox);
  rawLayout->setContentsMargins(0, 0, 0, 0);
  rawLayout->addWidget(new QLabel(QStringLiteral("The service's answer:")));
  rawLayout->addWidget(txtRawAnswer);
  auto* parsedBox = new QWidget;
  auto* parsedLayout = new QVBoxLayout(parsedBox);
  parsedLayout->setContentsMargins(0, 0, 0, 0);
  parsedLayout->addWidget(lblParsed);
  parsedLayout->addWidget(txtParsedLine);
  answers->addWidget(rawBox);
  answers->addWidget(parsedBox);
  auto* testBox = new QGroupBox(QStringLiteral("Test with one symbol"));
  auto* testLayout = new QVBoxLayout(testBox);
  testLayout->addLayout(testHead);
  testLayout->addWidget(answers, 1);
  return testBox;
}

QGroupBox* TfrmQuoteSources::BuildProxyBox() {
  edtProxy = Named(new QLineEdit, "edtProxy");
  edtProxy->setPlaceholderText(QStringLiteral("host:port"));
  edtProxyUser = Named(new QLineEdit, "edtProxyUser");
  edtProxyPassword = Named(new QLineEdit, "edtProxyPassword");
  edtProxyPassword->setEchoMode(QLineEdit::Password);
  edtProxyPassword->setPlaceholderText(QStringLiteral("type it anew"));
  btnSaveProxy = Button(QStringLiteral("Save Pr&oxy"), "btnSaveProxy");
  lblProxy = Named(new QLabel, "lblProxy");
  lblProxy->setWordWrap(true);
  auto* box = new QGroupBox(QStringLiteral("Proxy for every source"));
  auto* layout = new QGridLayout(box);
  layout->addWidget(new QLabel(QStringLiteral("Address:")), 0, 0);
  layout->addWidget(edtProxy, 0, 1);
  layout->addWidget(new QLabel(QStringLiteral("User:")), 0, 2);
  layout->addWidget(edtProxyUser, 0, 3);
  layout->addWidget(new QLabel(QStringLiteral("Password:")), 0, 4);
  layout->addWidget(edtProxyPassword, 0, 5);
  layout->addWidget(btnSaveProxy, 0, 6);
  layout->addWidget(lblProxy, 1, 0, 1, 7);
  layout->setColumnStretch(1, 2);
  layout->setColumnStretch(3, 1);
  layout->setColumnStretch(5, 1);
  // The fields are filled from the settings as soon as they exist.
  ShowProxy();
  return box;
}

void TfrmQuoteSources::ShowProxy() {
  const QString address = settings_->ProxyAddress();
  edtProxy->setText(address);
  // The password field always starts empty, even when a login is stored.
  edtProxyPassword->clear();
  // With no address, the store is not asked at all.
  if (address.isEmpty()) {
    edtProxyUser->clear();
    lblProxy->setText(Messages::ProxyNone());
    return;
  }
  // The desktop's store answers later; the password is never shown.
  QuoteKeys(*settings_).Read(QuoteKeys::ProxyLogin, this, [this, address](const QString& login) {
    // The login is stored as user:password, and the user is the part before the first colon. For
    // example, "ann:pw" shows "ann".
    edtProxyUser->setText(login.section(QLatin1Char(':'), 0, 0));
    lblProxy->setText(Messages::ProxyInUse(address, !login.isEmpty()));
  });
}

void TfrmQuoteSources::btnSaveProxyClick() {
  const QString address = edtProxy->text().trimmed();
  const QString user = edtProxyUser->text().trimmed();
  const QString password = edtProxyPassword->text();
  // A host and a port, or an address with its scheme; a blank or a path is a typing error.
  const QUrl url = QUrl(address.contains(QStringLiteral("://")) ? address : QStringLiteral("http://") + address);
  const bool usable = address.isEmpty() || (url.isValid() && !url.host().isEmpty() && url.port() > 0 &&
                                            url.path().isEmpty() && !address.contains(QLatin1Char(' ')));
  // The AppError is reported by the RunGuarded wrapper this click runs in.
  if (!usable) throw AppError(Messages::ProxyAddressUnusable(address));
  // A user without a password is accepted, but a password without a user is not.
  if (user.isEmpty() && !password.isEmpty()) throw AppError(Messages::ProxyPasswordWithoutUser());
  settings_->SetProxyAddress(address);
  // With no address or no user the login is empty, so clearing the address also clears the stored
  // login.
  const QString login = address.isEmpty() || user.isEmpty() ? QString() : user + QLatin1Char(':') + password;
  QuoteKeys(*settings_).Write(QuoteKeys::ProxyLogin, login, this, [this](KeyPlace) {
    // In use at once, also by a download that prepares no further request.
    UseProxyOfSettings(*settings_, this, [] {});
    ShowProxy();
  });
}

QLayout* TfrmQuoteSources::BuildCloseButtons() {
  btnHelp = Button(QStringLiteral("&Help"), "btnHelp");
  btnClose = Button(QStringLiteral("Close"), "btnClose");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnHelp);
  buttons->addWidget(btnClose);
  return buttons;
}

void TfrmQuoteSources::ConnectControls() {
  // Enter in a field does what the field is for, never what a button elsewhere does.
  for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);
  connect(edtTestSymbol, &QLineEdit::returnPressed, btnTest, &QPushButton::click);
  connect(cbxTestKind, &QComboBox::currentIndexChanged, this, &TfrmQuoteSources::ShowParsedLabel);
  connect(edtKey, &QLineEdit::returnPressed, btnSaveKey, &QPushButton::click);
  for (QLineEdit* field : {edtProxy, edtProxyUser, edtProxyPassword})
    connect(field, &QLineEdit::returnPressed, btnSaveProxy, &QPushButton::click);
  connect(lstSources, &QListWidget::currentRowChanged, this, [this] { SourceSelected(); });
  // RunGuarded reports an error thrown by the handler instead of letting it leave the slot.
  connect(lstSources, &QListWidget::itemChanged, this,
          [this](QListWidgetItem* item) { RunGuarded(this, [this, item] { SourceTicked(*item); }); });
  // guarded turns a member handler into a slot that runs it under RunGuarded.
  const auto guarded = [this](void (TfrmQuoteSources::*handler)()) {
    return [this, handler] { RunGuarded(this, [this, handler] { (this->*handler)(); }); };
  };
  connect(btnUse, &QPushButton::clicked, this, guarded(&TfrmQuoteSources::btnUseClick));
  connect(btnUp, &QPushButton::clicked, this, guarded(&TfrmQuoteSources::btnUpClick));
  connect(btnDown, &QPushButton::clicked, this, guarded(&TfrmQuoteSources::btnDownClick));
  connect(btnAdd, &QPushButton::clicked, this, guarded(&TfrmQuoteSources::btnAddClick));
  connect(btnCopy, &QPushButton::clicked, this, guarded(&TfrmQuoteSources::btnCopyClick));
  connect(btnEdit, &QPushButton::clicked, this, guarded(&TfrmQuoteSources::btnEditClick));
  connect(btnDelete, &QPushButton::clicked, this, guarded(&TfrmQuoteSources::btnDeleteClick));
  connect(btnImport, &QPushButton::clicked, this, guarded(&TfrmQuoteSources::btnImportClick));
  connect(btnExport, &QPushButton::clicked, this, guarded(&TfrmQuoteSources::btnExportClick));
  connect(btnSaveKey, &QPushButton::clicked, this, guarded(&TfrmQuoteSources::btnSaveKeyClick));
  connect(btnTest, &QPushButton::clicked, this, guarded(&TfrmQuoteSources::btnTestClick));
  connect(btnHelp, &QPushButton::clicked, this, guarded(&TfrmQuoteSources::btnHelpClick));
  connect(btnSaveProxy, &QPushButton::clicked, this, guarded(&TfrmQuoteSources::btnSaveProxyClick));
  // Close is the only button not guarded, because accept cannot report an error.
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  connect(grdSymbols, &QTableWidget::cellChanged, this,
          [this](int row, int column) { RunGuarded(this, [=, this] { OwnSymbolEdited(row, column); }); });
}

// ---- The list ----

QString TfrmQuoteSources::EnvironmentAddress() { return qEnvironmentVariable("ZELMOOR_QUOTE_URL"); }

QString TfrmQuoteSources::GetQuotesSourceName() const {
  // While the environment address is set, Get Quotes goes to the classic source, whatever is
  // active in the settings.
  return EnvironmentAddress().isEmpty() ? settings_->ActiveSourceName() : ClassicQuoteSourceName();
}

void TfrmQuoteSources::FillSourceList(const QString& select) {
  const QString active = GetQuotesSourceName();
  Ui::SetShortenedText(lblActive, QStringLiteral("Get Quotes uses: %1").arg(active), LongestLabel);
  // While ZELMOOR_QUOTE_URL is set the order is not asked, so it is not shown either.
  const bool ordered = EnvironmentAddress().isEmpty();
  // With the override, the only source counted as ordered is the classic one shown as active.
  const QStringList order = ordered ? settings_->SourceOrder() : QStringList{active};
  // The order first, top first, then the others as they come.
  QList<QuoteSource> sources = settings_->AllSources();
  const auto place = [&order](const QuoteSource& source) {
    const qsizetype at = order.indexOf(source.Name);
    // A source not in the order gets order.size(), so it goes after every ordered one. With order
    // {B, A} and sources A, B, C, the list shows B, A, C, and the stable sort keeps the unordered
    // ones in their settings order.
    return at < 0 ? order.size() : at;
  };
  std::stable_sort(sources.begin(), sources.end(),
                   [&place](const QuoteSource& a, const QuoteSource& b) { return place(a) < place(b); });
  {
    // The flag and the blocker keep SourceTicked quiet while items are made. The scope guard
    // clears the flag even if filling throws.
    fillingList_ = true;
    const auto filled = qScopeGuard([this] { fillingList_ = false; });
    const QSignalBlocker quiet(lstSources);
    lstSources->clear();
    // If `select` is not in the list, the first row is selected.
    int selectedRow = 0;
    for (const QuoteSource& source : sources) {
      auto* item = new QListWidgetItem(lstSources);
      item->setData(Qt::UserRole, source.Name);
      if (ordered) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(order.contains(source.Name) ? Qt::Checked : Qt::Unchecked);
      }
      QFont font = item->font();
      font.setBold(source.Name == active);
      item->setFont(font);
      ShowUsable(*item, source);
      if (source.Name == select) selectedRow = lstSources->count() - 1;
    }
    lstSources->setCurrentRow(selectedRow);
  }
  // Row changes were blocked during filling, so the selection is shown here explicitly.
  SourceSelected();
  for (const QuoteSource& source : sources) {
    // The key checks answer later, and KeyKnown then updates each item.
    if (source.KeyRequired) LearnWhetherKeyed(source);
  }
}

QString TfrmQuoteSources::NameOf(const QListWidgetItem& item) { return item.data(Qt::UserRole).toString(); }

QString TfrmQuoteSources::Unusable(const QString& name) const {
  const auto source = settings_->Find(name);
  // A source is usable if it is unknown, needs no key, or is known to have one. Until the store
  // answers, a source that needs a key counts as unusable.
  if (!source || !source->KeyRequired || keyed_.contains(name)) return {};
  return Messages::QuoteSourceNeedsKey(source->KeyHelpUrl);
}

void TfrmQuoteSources::ShowUsable(QListWidgetItem& item, const QuoteSource& source) {
  // setText and setForeground raise itemChanged, which must not reach SourceTicked.
  const QSignalBlocker quiet(lstSources);
  const QString why = Unusable(source.Name);
  QStringList tips;
  if (source.Name.size() > LongestLabel) tips << source.Name;
  if (QuoteSourceSettings::IsBuiltIn(source.Name))
    tips << QStringLiteral("Comes with the program: copy it to change it.");
  if (!why.isEmpty()) tips << why;
  item.setToolTip(tips.join(QLatin1Char('\n')));
  // The reason the source cannot be used goes on a second line under its name.
  item.setText(why.isEmpty() ? source.Name : source.Name + QLatin1Char('\n') + why);
  item.setForeground(why.isEmpty() ? lstSources->palette().brush(QPalette::Active, QPalette::Text)
                                   : lstSources->palette().brush(QPalette::Disabled, QPalette::Text));
}

void TfrmQuoteSources::LearnWhetherKeyed(const QuoteSource& source) {
  const QString name = source.Name;
  // The desktop's store answers later: by then the list may have been filled anew.
  QuoteKeys(*settings_).Where(name, this, [this, name](KeyPlace place) { KeyKnown(name, place); });
}

void TfrmQuoteSources::KeyKnown(const QString& name, KeyPlace place) {
  // The cache is updated first, then every row with this name, then the buttons if that source is
  // selected.
  if (place == KeyPlace::None)
    keyed_.remove(name);
  else
    keyed_.insert(name);
  const auto source = settings_->Find(name);
  if (!source) return;
  for (int row = 0; row < lstSources->count(); ++row) {
    if (NameOf(*lstSources->item(row)) == name) ShowUsable(*lstSources->item(row), *source);
  }
  if (SelectedName() == name) ShowOrderButtons();
}

// The order is read from the ticks in row order. FillSourceList puts the ordered sources first, in
// their stored order.
QStringList TfrmQuoteSources::OrderShown() const {
  QStringList order;
  for (int row = 0; row < lstSources->count(); ++row) {
    const QListWidgetItem& item = *lstSources->item(row);
    if (item.checkState() == Qt::Checked) order.append(NameOf(item));
  }
  return order;
}

void TfrmQuoteSources::SourceTicked(QListWidgetItem& item) {
  // The list is being filled, or the override is set and no item is checkable.
  if (fillingList_ || !EnvironmentAddress().isEmpty()) return;
  const QString name = NameOf(item);
  const bool ticked = item.checkState() == Qt::Checked;
  // untick restores the previous tick with signals blocked, so the change does not come back here.
  const auto untick = [this, &item, ticked] {
    const QSignalBlocker quiet(lstSources);
    item.setCheckState(ticked ? Qt::Unchecked : Qt::Checked);
  };
  QStringList order = settings_->SourceOrder();
  order.removeAll(name);
  if (ticked) {
    // A source that needs a key it does not have cannot be ticked.
    if (const QString why = Unusable(name); !why.isEmpty()) {
      untick();
      Ui::ShowMessage(this, Messages::QuoteSourceNotUsableWithoutKey(name, why));
      return;
    }
    // A source put in use is asked after those already in the order.
    order.append(name);
  }
  // Unticking the last source is refused, because the order keeps at least one.
  if (order.isEmpty()) {
    untick();
    Ui::ShowMessage(this, Messages::QuoteSourceOrderNeedsOne());
    return;
  }
  settings_->SetSourceOrder(order);
  // The item is the one whose change is being reported: the list is filled anew once that is done.
  QTimer::singleShot(0, this, [this, name] { FillSourceList(name); });
}

void TfrmQuoteSources::MoveSelected(int step) {
  const QString name = SelectedName();
  QStringList order = settings_->SourceOrder();
  const qsizetype from = order.indexOf(name);
  const qsizetype to = from + step;
  // A source that is not in the order, or a move past either end, is ignored. With order {A, B, C}
  // and A selected, Up gives to = -1 and nothing changes.
  if (from < 0 || to < 0 || to >= order.size() || !EnvironmentAddress().isEmpty()) return;
  order.swapItemsAt(from, to);
  settings_->SetSourceOrder(order);
  FillSourceList(name);
}

void TfrmQuoteSources::btnUpClick() { MoveSelected(-1); }
void TfrmQuoteSources::btnDownClick() { MoveSelected(+1); }

void TfrmQuoteSources::ShowOrderButtons() {
  const QString name = SelectedName();
  const QStringList order = OrderShown();
  const qsizetype place = order.indexOf(name);
  const bool ordered = EnvironmentAddress().isEmpty();
  btnUp->setEnabled(ordered && place > 0);
  // Down is enabled only when the selected source is ticked and not last.
  btnDown->setEnabled(ordered && place >= 0 && place < order.size() - 1);
  // Use is disabled with the override, for no selection, for the source already in use, and for a
  // source missing its key.
  btnUse->setEnabled(ordered && !name.isEmpty() && name != GetQuotesSourceName() && Unusable(name).isEmpty());
  btnUse->setToolTip(ordered ? Unusable(name) : Messages::QuoteSourceEnvironmentOverride(EnvironmentAddress()));
}

QString TfrmQuoteSources::SelectedName() const {
  const QListWidgetItem* item = lstSources->currentItem();
  return item ? NameOf(*item) : QString();
}

void TfrmQuoteSources::SelectSource(const QString& name) {
  for (int row = 0; row < lstSources->count(); ++row) {
    if (NameOf(*lstSources->item(row)) == name) lstSources->setCurrentRow(row);
  }
}

std::optional<QuoteSource> TfrmQuoteSources::Selected() const { return settings_->Find(SelectedName()); }

QuoteSource TfrmQuoteSources::SourceAsAsked(const QuoteSource& source) const {
  // Only the classic source, while the override is set, is asked at another address than its
  // description says.
  if (EnvironmentAddress().isEmpty() || source.Name != ClassicQuoteSourceName()) return source;
  // The summary shows the address Test and Get Quotes really ask; an unusable setting is reported by them.
  try {
    return DownloadSource(*settings_, source.Name);
  } catch (const AppError&) {
    return source;
  }
}

void TfrmQuoteSources::SourceSelected() {
  const auto source = Selected();
  // No selection counts as built-in, so Edit and Delete are disabled.
  const bool builtIn = !source || QuoteSourceSettings::IsBuiltIn(source->Name);
  btnEdit->setEnabled(!builtIn);
  btnDelete->setEnabled(!builtIn);
  for (QWidget* control :
       std::initializer_list<QWidget*>{btnCopy, btnExport, btnUse, btnUp, btnDown, btnTest, edtKey, btnSaveKey})
    control->setEnabled(source.has_value());
  // The test output is cleared on every change of selection.
  txtRawAnswer->clear();
  txtParsedLine->clear();
  if (!source) return;
  Ui::SetShortenedText(lblSource,
                       builtIn ? QStringLiteral("%1 (comes with the program)").arg(source->Name) : source->Name,
                       LongestLabel);
  txtSummary->setPlainText(QuoteSourceSummary(SourceAsAsked(*source)));
  ShowOrderButtons();
  ShowKeyPlace(*source);
  FillSymbols(*source);
  // The first stock's symbol is put in only when no test symbol is typed, so a typed one stays.
  if (edtTestSymbol->text().isEmpty() && grdSymbols->rowCount() > 0)
    edtTestSymbol->setText(grdSymbols->item(0, PortfolioSymbolColumn)->text());
}

void TfrmQuoteSources::ShowKeyPlace(const QuoteSource& source) {
  const bool usesKey = QuoteSourceUsesKey(source);
  edtKey->setEnabled(usesKey);
  btnSaveKey->setEnabled(usesKey);
  edtKey->clear();
  if (!usesKey) {
    lblKeyPlace->setText(QStringLiteral("This source needs no key."));
    return;
  }
  // The desktop's store answers later: by then another source may be selected.
  const QString name = source.Name;
  // When the answer comes, it is shown only if that source is still selected.
  QuoteKeys(*settings_).Where(name, this, [this, name](KeyPlace place) {
    if (SelectedName() == name) ShowKeyPlace(place);
  });
}

void TfrmQuoteSources::ShowKeyPlace(KeyPlace place) {
  switch (place) {
    case KeyPlace::DesktopStore:
      lblKeyPlace->setText(Messages::QuoteKeyInDesktopStore());
      break;
    case KeyPlace::SettingsFile:
      lblKeyPlace->setText(Messages::QuoteKeyInSettingsFile(settings_->File()));
      break;
    case KeyPlace::None:
      lblKeyPlace->setText(Messages::QuoteKeyNone());
      break;
  }
}

// ---- The stocks' own symbols ----

void TfrmQuoteSources::FillSymbols(const QuoteSource& source) {
  // setItem raises cellChanged, and the flag keeps OwnSymbolEdited from treating the fill as
  // edits.
  fillingSymbols_ = true;
  const auto filled = qScopeGuard([this] { fillingSymbols_ = false; });
  const PortfolioStockList& stocks = main_.Globals().PortfolioStocks;
  const QHash<QString, QString> own = settings_->OwnSymbols(source.Name);
  grdSymbols->setRowCount(stocks.Count());
  for (int i = 0; i < stocks.Count(); ++i) {
    const QString symbol = stocks.Stock(i)->Symbol;
    const auto fixed = [](const QString& text) {
      auto* item = new QTableWidgetItem(text);
      item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      return item;
    };
    grdSymbols->setItem(i, StockColumn, fixed(stocks.Name(i)));
    grdSymbols->setItem(i, PortfolioSymbolColumn, fixed(symbol));
    grdSymbols->setItem(i, OwnSymbolColumn, new QTableWidgetItem(own.value(symbol)));
    // Asked As shows the symbol the service is sent, made from the source's rules and the own
    // symbol.
    grdSymbols->setItem(i, AskedAsColumn, fixed(ServiceSymbol(source, symbol, own.value(symbol))));
  }
}

void TfrmQuoteSources::OwnSymbolEdited(int row, int column) {
  // Only edits in the own-symbol column count; the other cells are read-only.
  if (fillingSymbols_ || column != OwnSymbolColumn) return;
  const auto source = Selected();
  if (!source) return;
  const QString own = grdSymbols->item(row, OwnSymbolColumn)->text().trimmed();
  if (const QString problem = SymbolProblem(own); !problem.isEmpty()) {
    FillSymbols(*source);  // the stored own symbol comes back
    Ui::ShowMessage(this, Messages::OwnSymbolCannotHold(own, problem));
    return;
  }
  // The own symbol is stored under the portfolio symbol of its row, and an empty own symbol is
  // passed as it is.
  settings_->SetOwnSymbol(source->Name, grdSymbols->item(row, PortfolioSymbolColumn)->text(), own);
  // Refilling updates the Asked As column.
  FillSymbols(*source);
}

// ---- Commands ----

void TfrmQuoteSources::btnUseClick() {
  const QString name = SelectedName();
  if (name.isEmpty() || !EnvironmentAddress().isEmpty()) return;
  // Use checks the key again, because the store's answer may have changed the source since the
  // button was enabled.
  if (const QString why = Unusable(name); !why.isEmpty())
    throw AppError(Messages::QuoteSourceNotUsableWithoutKey(name, why));
  settings_->SetActiveSourceName(name);
  FillSourceList(name);
}

void TfrmQuoteSources::EditAndSave(const QuoteSource& draft, const QString& oldName) {
  // The editor is given a check for names that are already taken.
  TfrmQuoteSourceEdit editor(
      draft, [this](const QString& name) { return settings_->Find(name).has_value(); }, this);
  if (Ui::RunModal(editor) != QDialog::Accepted) return;
  // oldName is empty for a new source. An edit passes the old name, so a renamed source replaces
  // the one it came from.
  settings_->SaveUserSource(oldName, editor.Source());
  FillSourceList(editor.Source().Name);
}

void TfrmQuoteSources::btnAddClick() { EditAndSave(NewSourceTemplate(*settings_), {}); }

void TfrmQuoteSources::btnCopyClick() {
  auto source = Selected();
  if (!source) return;
  // The copy gets a free name and is saved as a new source.
  source->Name = CopyName(source->Name, *settings_);
  EditAndSave(*source, {});
}

void TfrmQuoteSources::btnEditClick() {
  const auto source = Selected();
  if (!source) return;
  if (QuoteSourceSettings::IsBuiltIn(source->Name)) throw AppError(Messages::BuiltInQuoteSourceUnchangeable());
  EditAndSave(*source, source->Name);
}

void TfrmQuoteSources::btnDeleteClick() {
  const QString name = SelectedName();
  if (name.isEmpty()) return;
  if (QuoteSourceSettings::IsBuiltIn(name)) throw AppError(Messages::BuiltInQuoteSourceUnchangeable());
  if (!Ui::Confirm(this, Messages::AskDeleteQuoteSource(name))) return;
  // The source's key is removed before the source.
  QuoteKeys(*settings_).Remove(name);
  settings_->RemoveUserSource(name);
  // After a delete, the selection goes to the source Get Quotes uses.
  FillSourceList(GetQuotesSourceName());
}

void TfrmQuoteSources::btnExportClick() {
  const auto source = Selected();
  if (!source) return;
  const auto path =
      Ui::GetSaveFileName(this, QDir::home().filePath(source->Name + QStringLiteral(".json")), DescriptionFilter,
                          QStringLiteral("json"), Messages::QuoteSourceExportCaption());
  if (!path) return;
  // The key is not part of the description, so the file can be shared as it is.
  WriteFilesAtomically({{*path, QuoteSourceToJson(*source)}});
  Ui::ShowMessage(this, Messages::QuoteSourceExported(source->Name, QDir::toNativeSeparators(*path)));
}

void TfrmQuoteSources::btnImportClick() {
  const auto path = Ui::GetOpenFileName(this, QDir::homePath(), DescriptionFilter);
  if (!path) return;
  const QByteArray bytes = ReadWholeFile(
      *path, [&path](int error) { return Messages::CannotOpenFile(*path, FilePlatform::ErrorText(error)); });
  // The size is checked only after the whole file is read.
  if (bytes.size() > MaxDescriptionFileSize) throw AppError(Messages::FileTooLarge(*path, MaxDescriptionFileSize));
  const auto named = WithName(bytes, *path);
  // No name means the user cancelled the name prompt, and nothing is imported.
  if (!named) return;
  QuoteSource source = QuoteSourceFromJson(*named, *path);
  // A name that is taken: the user gives another, or nothing is imported.
  while (settings_->Find(source.Name)) {
    const auto name = Ui::InputBox(this, Messages::QuoteSourcesCaption(), Messages::QuoteSourceNameTaken(source.Name),
                                   CopyName(source.Name, *settings_));
    if (!name) return;
    // The loop checks the trimmed name again, so a proposed name that is free ends the loop.
    source.Name = name->trimmed();
  }
  settings_->SaveUserSource({}, source);
  FillSourceList(source.Name);
}

std::optional<QByteArray> TfrmQuoteSources::WithName(const QByteArray& bytes, const QString& path) {
  QJsonObject description = QJsonDocument::fromJson(bytes).object();
  // Text that is not a description is left to the reader, which says what is wrong with it.
  if (description.isEmpty() || !description.value(QStringLiteral("name")).toString().trimmed().isEmpty()) return bytes;
  const auto name = Ui::InputBox(this, Messages::QuoteSourceImportCaption(),
                                 Messages::QuoteSourceImportNeedsName(QDir::toNativeSeparators(path)),
                                 QFileInfo(path).completeBaseName().left(MaxQuoteSourceNameLength));
  // Cancelling or typing a blank name imports nothing.
  if (!name || name->trimmed().isEmpty()) return std::nullopt;
  description.insert(QStringLiteral("name"), name->trimmed());
  return QJsonDocument(description).toJson();
}

void TfrmQuoteSources::btnSaveKeyClick() {
  const auto source = Selected();
  if (!source) return;
  const QString name = source->Name;
  // When the store answers, the list's cache is updated first, and the key field is cleared only
  // if the source is still selected.
  QuoteKeys(*settings_).Write(name, edtKey->text(), this, [this, name](KeyPlace place) {
    KeyKnown(name, place);
    if (SelectedName() != name) return;
    edtKey->clear();
    ShowKeyPlace(place);
  });
}

void TfrmQuoteSources::btnTestClick() {
  const auto source = Selected();
  // One test at a time: another source chosen meanwhile enables the button again.
  if (!source || trial_->Running()) return;
  const QString symbol = edtTestSymbol->text().trimmed();
  if (symbol.isEmpty()) {
    Ui::ShowMessage(this, Messages::QuoteSourceTestNeedsSymbol());
    return;
  }
  // Checked as the stock dialog checks a symbol, so that the test asks for what a stock could hold.
  if (const QString problem = SymbolProblem(symbol); !problem.isEmpty()) {
    Ui::ShowMessage(this, Messages::QuoteSourceTestSymbolUnusable(symbol, problem));
    edtTestSymbol->setFocus();
    return;
  }
  txtRawAnswer->clear();
  txtParsedLine->clear();
  ShowParsedLabel();
  // The button stays disabled until ShowTestResult enables it again.
  btnTest->setEnabled(false);
  if (cbxTestKind->currentIndex() == TestPastPrices)
    trial_->StartHistory(source->Name, symbol);
  else
    trial_->Start(source->Name, symbol);
}

void TfrmQuoteSources::ShowParsedLabel() {
  lblParsed->setText(cbxTestKind->currentIndex() == TestPastPrices ? QStringLiteral("The past prices read from it:")
                                                                   : QStringLiteral("The quote line read from it:"));
}

void TfrmQuoteSources::ShowTestResult(const QuoteSourceTrialResult& result) {
  QStringList parsed = result.Lines;
  // The messages follow the read lines, each as an error report would word it.
  for (const QString& message : result.Messages) parsed.append(Messages::ErrorReportText(message));
  txtRawAnswer->setPlainText(result.Answers.isEmpty() ? QStringLiteral("(no answer)")
                                                      : result.Answers.join(QStringLiteral("\n\n")));
  txtParsedLine->setPlainText(parsed.join(QLatin1Char('\n')));
  btnTest->setEnabled(true);
  // TestEnded is emitted only after the result is shown.
  Q_EMIT TestEnded();
}

bool TfrmQuoteSources::Testing() const { return trial_->Running(); }

void TfrmQuoteSources::btnHelpClick() { main_.ShowHelpTopic(QStringLiteral("QuoteSources")); }

void Quotes::QuoteSources1Click(MainServices& main) {
  // The dialog has the main window as its parent and runs modally until it is closed.
  TfrmQuoteSources dialog(main, main.MainWidget());
  Ui::RunModal(dialog);
}
