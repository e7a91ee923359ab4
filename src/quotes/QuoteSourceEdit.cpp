/*
 * Edits one quote source description in two views that stay in step: three form pages (request,
 * answer, past prices) and a page holding the raw JSON text. The member draft_ is the shared state
 * between them. DraftToForm fills the widgets from it, FormToDraft reads them back, and
 * JsonToDraft parses the JSON text into it. PageChanged moves the draft across whenever the user
 * leaves or enters the JSON page. btnOKClick takes the draft from whichever view is showing,
 * checks it and its name, and only then accepts. reject compares against the JSON captured at
 * construction to decide whether to ask before throwing edits away.
 */
#include "QuoteSourceEdit.h"

#include "Dialogs.h"
#include "QuoteSourceHistoryPage.h"
#include "QuoteWindowMessages.h"
#include "base/AppError.h"
#include "base/BaseMessages.h"
#include "download/DownloadMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// The rows of the field table: what the user reads, and the place in the description.
struct FieldRow {
  const char* label;
  // The QStringList member of QuoteFieldPlaces that this row stands for. DraftToForm and
  // FormToDraft apply it through .*, so grid row i always reads and writes FieldRows[i].member.
  QStringList QuoteFieldPlaces::*member;
};

// This order is the order of the grdFields rows and of FieldNames. Inserting an entry moves every
// later row.
const FieldRow FieldRows[] = {
    {"Symbol", &QuoteFieldPlaces::Symbol},
    {"Last price", &QuoteFieldPlaces::Price},
    {"Change", &QuoteFieldPlaces::Change},
    {"Previous close", &QuoteFieldPlaces::PreviousClose},
    {"Open", &QuoteFieldPlaces::Open},
    {"High", &QuoteFieldPlaces::High},
    {"Low", &QuoteFieldPlaces::Low},
    {"Volume", &QuoteFieldPlaces::Volume},
    {"Last trade (Unix seconds)", &QuoteFieldPlaces::UnixTime},
    {"Last trade date", &QuoteFieldPlaces::Date},
    {"Date formats", &QuoteFieldPlaces::DateFormats},
    {"Last trade time", &QuoteFieldPlaces::Time},
    {"Time formats", &QuoteFieldPlaces::TimeFormats},
    {"Time zone name", &QuoteFieldPlaces::TimeZoneName},
    {"Offset from UTC (seconds)", &QuoteFieldPlaces::UtcOffset},
};

// Alternatives are written one after the other, separated by "|".
const QString AlternativeSeparator = QStringLiteral(" | ");

// Splits on "|", trims each piece and drops the empty ones, so "a | | b " gives {"a", "b"} and an
// empty text gives an empty list. Joining with AlternativeSeparator and splitting again returns
// the same list, as long as no alternative itself contains "|".
QStringList Alternatives(const QString& text) {
  QStringList alternatives;
  for (const QString& part : text.split(QLatin1Char('|'))) {
    if (!part.trimmed().isEmpty()) alternatives.append(part.trimmed());
  }
  return alternatives;
}

// Works line by line the way Alternatives works piece by piece: each kept line is trimmed and
// blank lines vanish, so "Accept: x\n\n  " becomes one header.
QStringList NonEmptyLines(const QString& text) {
  QStringList lines;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    if (!line.trimmed().isEmpty()) lines.append(line.trimmed());
  }
  return lines;
}

template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  // Returns the widget it was given, so creating and naming fit in one expression.
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QLineEdit* LineEdit(const char* name) { return Named(new QLineEdit, name); }

// A field at least as wide as its placeholder, which would otherwise be cut.
void ShowWholePlaceholder(QLineEdit* edit, const QString& placeholder) {
  edit->setPlaceholderText(placeholder);
  // The width is the placeholder's advance in the field's own font plus a fixed 24 pixels.
  edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(placeholder) + 24);
}

// The special value text replaces "0" on screen, so 0 reads as zeroText (for example "no limit")
// while value() still returns 0.
QSpinBox* CountBox(const char* name, int most, const QString& zeroText) {
  auto* box = Named(new QSpinBox, name);
  box->setRange(0, most);
  box->setSpecialValueText(zeroText);
  return box;
}

QComboBox* Choice(const char* name, const QStringList& items) {
  auto* box = Named(new QComboBox, name);
  box->addItems(items);
  return box;
}

// The items of the choices, in the order of their enumerations.
const QStringList SymbolCaseItems{QStringLiteral("as the portfolio holds them"), QStringLiteral("upper case"),
                                  QStringLiteral("lower case")};
// FormToDraft casts the combo index straight to the enumeration, and DraftToForm casts it back, so
// the item order must follow the enumerator values.
const QStringList HttpVersionItems{QStringLiteral("as the connection allows"), QStringLiteral("HTTP/1.0"),
                                   QStringLiteral("HTTP/1.1"), QStringLiteral("HTTP/2 where offered")};
// The place of the "Past prices" page among the tabs.
constexpr int HistoryPage = 2;

// Indexed like the other choices: position i is QuoteAnswerFormat value i.
const QStringList FormatItems{QStringLiteral("classic CSV line"), QStringLiteral("CSV with a header row"),
                              QStringLiteral("JSON")};

}  // namespace

// Built from FieldRows, so the names always match the grid's rows in count and order.
QStringList TfrmQuoteSourceEdit::FieldNames() {
  QStringList names;
  for (const FieldRow& row : FieldRows) names.append(QString::fromLatin1(row.label));
  return names;
}

// originalName_ is kept so that a source keeping its own name is never reported as taken by
// another.
TfrmQuoteSourceEdit::TfrmQuoteSourceEdit(const QuoteSource& source, std::function<bool(const QString&)> nameTaken,
                                         QWidget* parent)
    : QDialog(parent), draft_(source), nameTaken_(std::move(nameTaken)), originalName_(source.Name) {
  setObjectName(QStringLiteral("frmQuoteSourceEdit"));
  Ui::SetHelpTopic(*this, QStringLiteral("QuoteSources"));
  setWindowTitle(QStringLiteral("Quote Source"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  tabPages = Named(new QTabWidget, "tabPages");
  // The tabs go in this order so that index 2 is the past prices page, which btnOKClick opens
  // through HistoryPage.
  tabPages->addTab(Ui::Scrolling(BuildRequestPage()), QStringLiteral("&Request"));
  tabPages->addTab(Ui::Scrolling(BuildAnswerPage()), QStringLiteral("&Answer"));
  pagHistory = new QuoteSourceHistoryPage;
  tabPages->addTab(Ui::Scrolling(pagHistory), QStringLiteral("&Past Prices"));
  txtJson = Named(new QPlainTextEdit, "txtJson");
  txtJson->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  txtJson->setLineWrapMode(QPlainTextEdit::NoWrap);
  // OnJsonPage and PageChanged recognise this page as txtJson->parentWidget(). The layout makes
  // jsonPage that parent, so txtJson must stay directly in this layout.
  auto* jsonPage = new QWidget;
  auto* jsonLayout = new QVBoxLayout(jsonPage);
  auto* jsonHint = new QLabel(QStringLiteral(
      "The whole description as its file holds it. The first requests (a cookie or a token asked for before the "
      "quotes) and the rules that recognise the service's refusals are written here."));
  jsonHint->setWordWrap(true);
  jsonLayout->addWidget(jsonHint);
  jsonLayout->addWidget(txtJson, 1);
  tabPages->addTab(jsonPage, QStringLiteral("&Description File"));

  btnOK = Named(new QPushButton(QStringLiteral("OK")), "btnOK");
  btnCancel = Named(new QPushButton(QStringLiteral("Cancel")), "btnCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabPages, 1);
  layout->addLayout(buttons);

  connect(btnOK, &QPushButton::clicked, this, &TfrmQuoteSourceEdit::btnOKClick);
  // Cancel goes through the overridden reject, so the user is asked before edits are discarded.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(tabPages, &QTabWidget::currentChanged, this, &TfrmQuoteSourceEdit::PageChanged);
  DraftToForm();
  // What the form makes of the description is what counts as unchanged.
  FormToDraft();
  // The capture follows the round trip. A name with a trailing space, for example, is trimmed here
  // first, so HasEdits does not count the trimming as an edit the user made.
  originalJson_ = QuoteSourceToJson(draft_);
  // Replaces the text DraftToForm wrote with the JSON of the normalised draft, so the JSON page
  // matches originalJson_ byte for byte.
  txtJson->setPlainText(QString::fromUtf8(originalJson_));
  Ui::FitOnScreen(*this, {640, 600});
}

QWidget* TfrmQuoteSourceEdit::BuildRequestPage() {
  edtName = LineEdit("edtName");
  edtName->setMaxLength(MaxQuoteSourceNameLength);
  edtUrl = LineEdit("edtUrl");
  // 0 shows as "all in one request".
  spnSymbolsPerRequest = CountBox("spnSymbolsPerRequest", 1000, QStringLiteral("all in one request"));
  edtSymbolSeparator = LineEdit("edtSymbolSeparator");
  cbxSymbolCase = Choice("cbxSymbolCase", SymbolCaseItems);
  edtSymbolSuffix = LineEdit("edtSymbolSuffix");
  chkKeyRequired = Named(new QCheckBox(QStringLiteral("The service needs a key")), "chkKeyRequired");
  edtKeyHelpUrl = LineEdit("edtKeyHelpUrl");
  // 0 shows as "no limit", here and for the daily count.
  spnPerMinute = CountBox("spnPerMinute", 100000, QStringLiteral("no limit"));
  spnPerDay = CountBox("spnPerDay", 100000000, QStringLiteral("no limit"));
  cbxHttpVersion = Choice("cbxHttpVersion", HttpVersionItems);
  edtUserAgent = LineEdit("edtUserAgent");
  ShowWholePlaceholder(edtUserAgent, QStringLiteral("the program's own"));
  txtHeaders = Named(new QPlainTextEdit, "txtHeaders");
  txtHeaders->setPlaceholderText(QStringLiteral("Accept: application/json"));
  txtHeaders->setMaximumHeight(70);

  auto* urlHint = new QLabel(QStringLiteral("{symbol}: one symbol; {symbols}: several, joined; {key}: the key"));
  urlHint->setWordWrap(true);
  urlHint->setContentsMargins(0, 0, 0, 4);
  // The hint sits right under the URL, in the field's column, whatever the style does with form rows.
  auto* url = new QWidget;
  auto* urlLayout = new QVBoxLayout(url);
  urlLayout->setContentsMargins(0, 0, 0, 0);
  urlLayout->setSpacing(2);
  urlLayout->addWidget(edtUrl);
  urlLayout->addWidget(urlHint);
  // The fixed vertical policy keeps the URL block at its natural height, so the form cannot
  // stretch it apart.
  url->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  form->addRow(QStringLiteral("&Name:"), edtName);
  auto* urlLabel = new QLabel(QStringLiteral("&URL:"));
  // The row's widget is the container rather than the edit, so the buddy is what gives the "&URL:"
  // mnemonic its target.
  urlLabel->setBuddy(edtUrl);
  form->addRow(urlLabel, url);
  form->addRow(QStringLiteral("Symbols per request:"), spnSymbolsPerRequest);
  form->addRow(QStringLiteral("Separator of {symbols}:"), edtSymbolSeparator);
  form->addRow(QStringLiteral("Symbol letters:"), cbxSymbolCase);
  form->addRow(QStringLiteral("Symbol suffix:"), edtSymbolSuffix);
  // An empty label puts the check box in the field column.
  form->addRow(QString(), chkKeyRequired);
  form->addRow(QStringLiteral("Where to get a key:"), edtKeyHelpUrl);
  form->addRow(QStringLiteral("Requests a minute:"), spnPerMinute);
  form->addRow(QStringLiteral("Requests a day:"), spnPerDay);
  form->addRow(QStringLiteral("HTTP version:"), cbxHttpVersion);
  form->addRow(QStringLiteral("User agent:"), edtUserAgent);
  form->addRow(QStringLiteral("Request headers\n(one a line):"), txtHeaders);
  return page;
}

QWidget* TfrmQuoteSourceEdit::BuildAnswerPage() {
  cbxFormat = Choice("cbxFormat", FormatItems);
  edtRecords = LineEdit("edtRecords");
  ShowWholePlaceholder(edtRecords, QStringLiteral("the whole answer"));
  // One column, with one row for each FieldRows entry (15 rows).
  grdFields = Named(new QTableWidget(int(std::size(FieldRows)), 1), "grdFields");
  grdFields->setHorizontalHeaderLabels({QStringLiteral("Where the answer holds it")});
  grdFields->setVerticalHeaderLabels(FieldNames());
  grdFields->horizontalHeader()->setStretchLastSection(true);
  // Tab leaves the table instead of moving from cell to cell.
  grdFields->setTabKeyNavigation(false);
  grdFields->verticalHeader()->setDefaultSectionSize(grdFields->fontMetrics().height() + 8);
  // Every cell gets an item up front, because DraftToForm and FormToDraft call item(row, 0)
  // without checking for null.
  for (int row = 0; row < grdFields->rowCount(); ++row) grdFields->setItem(row, 0, new QTableWidgetItem);
  edtTimeZone = LineEdit("edtTimeZone");
  ShowWholePlaceholder(edtTimeZone, QStringLiteral("for example America/New_York"));
  chkUnknownNoPrice = Named(new QCheckBox(QStringLiteral("it holds no price")), "chkUnknownNoPrice");
  chkUnknownZeroPrice = Named(new QCheckBox(QStringLiteral("its price is 0")), "chkUnknownZeroPrice");
  edtUnknownPriceTexts = LineEdit("edtUnknownPriceTexts");
  ShowWholePlaceholder(edtUnknownPriceTexts, QStringLiteral("for example N/D"));

  auto* hint = new QLabel(QStringLiteral(
      "For JSON write a JSON Pointer such as /quote/price; for CSV the name of the column. Separate places to "
      "try one after the other with \"|\"."));
  hint->setWordWrap(true);
  auto* unknown = new QHBoxLayout;
  unknown->addWidget(chkUnknownNoPrice);
  unknown->addWidget(chkUnknownZeroPrice);
  unknown->addWidget(new QLabel(QStringLiteral("or its price is:")));
  unknown->addWidget(edtUnknownPriceTexts, 1);

  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  form->addRow(QStringLiteral("&Format:"), cbxFormat);
  form->addRow(QStringLiteral("Records (JSON):"), edtRecords);
  form->addRow(hint);
  form->addRow(grdFields);
  form->addRow(QStringLiteral("Time zone of the exchange:"), edtTimeZone);
  form->addRow(QStringLiteral("An unknown symbol:"), unknown);
  return page;
}

// Overwrites every widget from draft_, including the past prices page and the JSON text.
// Enumerations become combo indices, and lists become joined text.
void TfrmQuoteSourceEdit::DraftToForm() {
  const QuoteSource& s = draft_;
  edtName->setText(s.Name);
  edtUrl->setText(s.Url);
  spnSymbolsPerRequest->setValue(s.SymbolsPerRequest);
  edtSymbolSeparator->setText(s.SymbolSeparator);
  cbxSymbolCase->setCurrentIndex(int(s.SymbolCase));
  edtSymbolSuffix->setText(s.SymbolSuffix);
  chkKeyRequired->setChecked(s.KeyRequired);
  edtKeyHelpUrl->setText(s.KeyHelpUrl);
  spnPerMinute->setValue(s.RequestsPerMinute);
  spnPerDay->setValue(s.RequestsPerDay);
  cbxHttpVersion->setCurrentIndex(int(s.HttpVersion));
  edtUserAgent->setText(s.UserAgent);
  txtHeaders->setPlainText(s.Headers.join(QLatin1Char('\n')));
  cbxFormat->setCurrentIndex(int(s.Format));
  edtRecords->setText(s.Records);
  for (int row = 0; row < grdFields->rowCount(); ++row)
    grdFields->item(row, 0)->setText((s.Fields.*FieldRows[row].member).join(AlternativeSeparator));
  edtTimeZone->setText(s.TimeZone);
  chkUnknownNoPrice->setChecked(s.UnknownSymbol.NoPrice);
  chkUnknownZeroPrice->setChecked(s.UnknownSymbol.ZeroPrice);
  edtUnknownPriceTexts->setText(s.UnknownSymbol.PriceTexts.join(AlternativeSeparator));
  pagHistory->Show(s.History);
  txtJson->setPlainText(QString::fromUtf8(QuoteSourceToJson(s)));
}

void TfrmQuoteSourceEdit::FormToDraft() {
  // What the form does not show (first requests, refusal rules) stays as the draft has it.
  QuoteSource& s = draft_;
  s.Name = edtName->text().trimmed();
  s.Url = edtUrl->text().trimmed();
  s.SymbolsPerRequest = spnSymbolsPerRequest->value();
  // Unlike the other texts, the separator is not trimmed, so a separator such as ", " or a single
  // space survives.
  s.SymbolSeparator = edtSymbolSeparator->text();
  s.SymbolCase = QuoteSymbolCase(cbxSymbolCase->currentIndex());
  s.SymbolSuffix = edtSymbolSuffix->text().trimmed();
  s.KeyRequired = chkKeyRequired->isChecked();
  s.KeyHelpUrl = edtKeyHelpUrl->text().trimmed();
  s.RequestsPerMinute = spnPerMinute->value();
  s.RequestsPerDay = spnPerDay->value();
  s.HttpVersion = QuoteHttpVersion(cbxHttpVersion->currentIndex());
  s.UserAgent = edtUserAgent->text().trimmed();
  // One header for each non-blank line, trimmed.
  s.Headers = NonEmptyLines(txtHeaders->toPlainText());
  s.Format = QuoteAnswerFormat(cbxFormat->currentIndex());
  s.Records = edtRecords->text().trimmed();
  for (int row = 0; row < grdFields->rowCount(); ++row)
    s.Fields.*FieldRows[row].member = Alternatives(grdFields->item(row, 0)->text());
  s.TimeZone = edtTimeZone->text().trimmed();
  s.UnknownSymbol.NoPrice = chkUnknownNoPrice->isChecked();
  s.UnknownSymbol.ZeroPrice = chkUnknownZeroPrice->isChecked();
  s.UnknownSymbol.PriceTexts = Alternatives(edtUnknownPriceTexts->text());
  // nullopt when every past prices field is left empty.
  s.History = pagHistory->Request();
}

// Replaces the whole draft_ on success, including what the form does not show. If the reader
// throws, the assignment never happens, draft_ keeps its previous value and the error text is
// returned.
QString TfrmQuoteSourceEdit::JsonToDraft() {
  try {
    draft_ = QuoteSourceFromJson(txtJson->toPlainText().toUtf8());
    return QString();
  } catch (const AppError& error) {
    return Messages::ErrorReportText(error.Message());
  }
}

// True when the current tab is the page that holds txtJson.
bool TfrmQuoteSourceEdit::OnJsonPage() const { return tabPages->currentWidget() == txtJson->parentWidget(); }

void TfrmQuoteSourceEdit::PageChanged(int index) {
  // currentChanged reports only the new index, so lastPage_ is what tells which page was just
  // left.
  const bool leftJson = tabPages->widget(lastPage_) == txtJson->parentWidget();
  lastPage_ = index;
  if (leftJson) {
    // A text that cannot be read keeps the user on it, and the message stands over it.
    if (const QString problem = JsonToDraft(); !problem.isEmpty()) {
      {
        // Blocking signals stops this switch back from calling PageChanged again, which would read
        // the same unreadable text a second time.
        const QSignalBlocker quiet(tabPages);
        tabPages->setCurrentWidget(txtJson->parentWidget());
      }
      // Marks the JSON page as the current one, so leaving it later parses the text again.
      lastPage_ = tabPages->currentIndex();
      Ui::ShowMessage(this, problem);
      return;
    }
    // Refreshes every form page from the parsed text. This also rewrites txtJson in the reader's
    // own normalised form.
    DraftToForm();
  } else if (OnJsonPage()) {
    // Entering the JSON page writes the form into the draft first, so the text shows the latest
    // edits. Moving between two form pages syncs nothing, because the widgets already hold the
    // edits.
    FormToDraft();
    txtJson->setPlainText(QString::fromUtf8(QuoteSourceToJson(draft_)));
  }
}

void TfrmQuoteSourceEdit::btnOKClick() {
  // On the JSON page the form widgets may be stale, so the text is taken as the description;
  // elsewhere the form is.
  if (OnJsonPage()) {
    if (const QString problem = JsonToDraft(); !problem.isEmpty()) {
      Ui::ShowMessage(this, problem);
      return;
    }
  } else {
    FormToDraft();
    // A past prices problem is reported on its own tab, so the user sees the fields the message is
    // about.
    if (const QString problem = pagHistory->Problem(draft_.Name); !problem.isEmpty()) {
      tabPages->setCurrentIndex(HistoryPage);
      Ui::ShowMessage(this, problem);
      return;
    }
  }
  try {
    // CheckQuoteSource reports an unusable description by throwing AppError. The message is shown
    // and the dialog stays open.
    CheckQuoteSource(draft_);
  } catch (const AppError& error) {
    Ui::ShowMessage(this, Messages::ErrorReportText(error.Message()));
    return;
  }
  // Only a changed name is checked, with an exact comparison. If no nameTaken_ callback was given,
  // any name passes.
  if (draft_.Name != originalName_ && nameTaken_ && nameTaken_(draft_.Name)) {
    Ui::ShowMessage(this, Messages::QuoteSourceNameTaken(draft_.Name));
    return;
  }
  accept();
}

// On the JSON page the raw bytes are compared, so changing only whitespace counts as an edit.
// Otherwise the form is written into draft_, which this method changes as it checks, and its JSON
// is compared.
bool TfrmQuoteSourceEdit::HasEdits() {
  if (OnJsonPage()) return txtJson->toPlainText().toUtf8() != originalJson_;
  FormToDraft();
  return QuoteSourceToJson(draft_) != originalJson_;
}

void TfrmQuoteSourceEdit::reject() {
  // Escape, Cancel and the close box all end here: edits are only thrown away when the user says so.
  if (HasEdits() && !Ui::Confirm(this, Messages::AskDiscardQuoteSourceEdits(originalName_))) return;
  QDialog::reject();
}
