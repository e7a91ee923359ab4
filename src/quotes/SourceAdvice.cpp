/*
 * Builds and runs the advice window shown after a download got nothing. Each source that
 * KeyedSourcesOnOffer returns becomes a group with a sign-up button, a hidden key field, a Test
 * button and a result label, all kept by index in offers. A Test click checks the key and the
 * symbol, turns off every Test button and hands the work to the trial object. The trial's Ended
 * signal comes back to TestEndedWith, which keeps the key and adds the source to the order when a
 * quote came. Web pages open through an opener that can be replaced.
 */
#include "SourceAdvice.h"

#include "Dialogs.h"
#include "ErrorReport.h"
#include "MainServices.h"
#include "QuoteSourceTrial.h"
#include "QuoteWindowMessages.h"
#include "base/BaseMessages.h"
#include "download/DownloadMessages.h"
#include "download/QuoteDownloadReport.h"
#include "download/QuoteDownloadSession.h"
#include "download/QuoteKeys.h"
#include "download/QuoteSourceSettings.h"
#include "portfolio/Portfolio.h"
#include "portfolio/StockEntry.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace {

// A function-local static, so the opener exists from its first use; it stays empty until
// SetWebPageOpener gives it a target.
std::function<void(const QUrl&)>& WebPageOpener() {
  static std::function<void(const QUrl&)> opener;
  return opener;
}

// Every message label of the window is built here: plain text so angle brackets in a download's
// messages print as they are, word-wrapped, and selectable so the user can copy the text.
QLabel* Text(const QString& text, const char* name) {
  auto* label = new QLabel(text);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

void Quotes::SetWebPageOpener(std::function<void(const QUrl&)> opener) { WebPageOpener() = std::move(opener); }

// A set opener takes every page, even in test mode. Without one, test mode opens nothing, and the
// user sees the address only when the desktop fails to open it.
void Quotes::OpenWebPage(QWidget* parent, const QUrl& url) {
  if (WebPageOpener()) {
    WebPageOpener()(url);
    return;
  }
  if (UiTest::IsTestMode()) return;
  if (!QDesktopServices::openUrl(url)) Ui::ShowMessage(parent, Messages::CannotOpenWebPage(url.toString()));
}

// settings_ is declared before trial_, so the settings exist when the trial gets a reference to
// them.
TfrmSourceAdvice::TfrmSourceAdvice(MainServices& main, const QString& why, QWidget* parent)
    : QDialog(parent),
      main_(main),
      settings_(std::make_unique<QuoteSourceSettings>()),
      trial_(new QuoteSourceTrial(*settings_, this)) {
  setObjectName(QStringLiteral("frmSourceAdvice"));
  setWindowTitle(Messages::SourceAdviceCaption());
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  Ui::SetHelpTopic(*this, QStringLiteral("SourceAdvice"));
  connect(trial_, &QuoteSourceTrial::Ended, this, &TfrmSourceAdvice::TestEndedWith);

  const QList<QuoteSource> sources = KeyedSourcesOnOffer(*settings_);
  lblWhy = Text(Messages::SourceAdviceWhy(settings_->SourceOrder(), Messages::ErrorReportText(why)), "lblWhy");
  lblAdvice = Text(NoSourceAnsweredAdvice(sources), "lblAdvice");
  edtSymbol = new QLineEdit;
  edtSymbol->setObjectName(QStringLiteral("edtSymbol"));
  // The symbol field starts with the portfolio's first symbol. With an empty portfolio it starts
  // empty, and a test then asks for a symbol.
  const QStringList symbols = main_.Globals().PortfolioStocks.Symbols();
  if (!symbols.isEmpty()) edtSymbol->setText(symbols.front());
  auto* symbolRow = new QHBoxLayout;
  symbolRow->addWidget(new QLabel(QStringLiteral("Symbol to test with:")));
  symbolRow->addWidget(edtSymbol);
  symbolRow->addStretch();

  auto* content = new QWidget;
  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  contentLayout->addWidget(lblWhy);
  contentLayout->addWidget(lblAdvice);
  contentLayout->addLayout(symbolRow);
  // offers is sized once, before BuildOffer fills its entries by reference, and nothing resizes it
  // afterwards, so the handlers below can capture an index instead of a pointer.
  offers.resize(std::size_t(sources.size()));
  for (qsizetype i = 0; i < sources.size(); ++i)
    contentLayout->addWidget(BuildOffer(sources[i], offers[std::size_t(i)]));
  contentLayout->addStretch();

  btnHelp = new QPushButton(QStringLiteral("&Help"));
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  btnClose = new QPushButton(QStringLiteral("Close"));
  btnClose->setObjectName(QStringLiteral("btnClose"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnHelp);
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Ui::Scrolling(content), 1);
  layout->addLayout(buttons);

  // Enter in a key field tests that key, never closes the window.
  for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);
  connect(btnHelp, &QPushButton::clicked, this, [this] { main_.ShowHelpTopic(QStringLiteral("SourceAdvice")); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  for (std::size_t i = 0; i < offers.size(); ++i) {
    // Wraps a handler so that a click calls it with this offer's index inside RunGuarded; for
    // offer 2, the Test button runs TestClick(2).
    const auto guarded = [this, i](void (TfrmSourceAdvice::*handler)(std::size_t)) {
      return [this, i, handler] { RunGuarded(this, [this, i, handler] { (this->*handler)(i); }); };
    };
    connect(offers[i].SignUp, &QPushButton::clicked, this, guarded(&TfrmSourceAdvice::SignUpClick));
    connect(offers[i].Test, &QPushButton::clicked, this, guarded(&TfrmSourceAdvice::TestClick));
    // Return in the key field clicks this offer's Test button, so both paths go through the same
    // guarded TestClick.
    connect(offers[i].Key, &QLineEdit::returnPressed, offers[i].Test, &QPushButton::click);
  }
  Ui::FitOnScreen(*this, {720, 600});
}

// A window closed during a test takes its trial with it; the key typed was never kept.
TfrmSourceAdvice::~TfrmSourceAdvice() = default;

// Fills one Offer and returns its group box. Row 0 holds sign-up, key and Test, and the key column
// takes the spare width; row 1 is the result label across all three columns.
QWidget* TfrmSourceAdvice::BuildOffer(const QuoteSource& source, Offer& offer) {
  offer.Source = source.Name;
  offer.SignUp = new QPushButton(QStringLiteral("Sign up..."));
  offer.SignUp->setObjectName(QStringLiteral("btnSignUp"));
  offer.SignUp->setToolTip(source.KeyHelpUrl);
  offer.Key = new QLineEdit;
  offer.Key->setObjectName(QStringLiteral("edtKey"));
  offer.Key->setEchoMode(QLineEdit::Password);
  offer.Key->setPlaceholderText(QStringLiteral("its key"));
  offer.Test = new QPushButton(QStringLiteral("Test"));
  offer.Test->setObjectName(QStringLiteral("btnTest"));
  offer.Result = Text({}, "lblResult");
  auto* box = new QGroupBox(
      Messages::KeyedSourceOffer(source.Name, source.RequestsPerDay, source.RequestsPerMinute, source.KeyHelpUrl));
  auto* layout = new QGridLayout(box);
  layout->addWidget(offer.SignUp, 0, 0);
  layout->addWidget(offer.Key, 0, 1);
  layout->addWidget(offer.Test, 0, 2);
  layout->addWidget(offer.Result, 1, 0, 1, 3);
  layout->setColumnStretch(1, 1);
  return box;
}

// Looks the source up again by the offer's name; when the settings no longer know that name, the
// click does nothing.
void TfrmSourceAdvice::SignUpClick(std::size_t offer) {
  const auto source = settings_->Find(offers.at(offer).Source);
  if (source) Quotes::OpenWebPage(this, QUrl(source->KeyHelpUrl));
}

bool TfrmSourceAdvice::Testing() const { return testUnderWay_; }

// Checks the key, then the symbol, then the symbol's usability, and stops with a message at the
// first that fails. While a test runs, further clicks return at once.
void TfrmSourceAdvice::TestClick(std::size_t offer) {
  if (testUnderWay_) return;
  const Offer& chosen = offers.at(offer);
  const QString key = chosen.Key->text().trimmed();
  if (key.isEmpty()) {
    Ui::ShowMessage(this, Messages::SourceAdviceKeyNeeded(chosen.Source));
    chosen.Key->setFocus();
    return;
  }
  const QString symbol = edtSymbol->text().trimmed();
  if (symbol.isEmpty()) {
    Ui::ShowMessage(this, Messages::QuoteSourceTestNeedsSymbol());
    return;
  }
  if (const QString problem = SymbolProblem(symbol); !problem.isEmpty()) {
    Ui::ShowMessage(this, Messages::QuoteSourceTestSymbolUnusable(symbol, problem));
    return;
  }
  // testing_ tells TestEndedWith which offer the result belongs to, and it cannot change meanwhile
  // because every Test button stays off until then.
  testing_ = offer;
  testUnderWay_ = true;
  chosen.Result->clear();
  for (const Offer& each : offers) each.Test->setEnabled(false);
  // The source is asked with the typed key; it is kept only once it has worked, so a key the service refuses
  // never takes the place of one kept before, whenever the program ends.
  testedKey_ = key;
  trial_->Start(chosen.Source, symbol, key);
}

// A result with at least one line counts as success. The key is kept, the source joins the order,
// the field is cleared and the first line is shown. Otherwise the key is dropped and each message
// is shown, or a general no-quote text when there are none.
void TfrmSourceAdvice::TestEndedWith(const QuoteSourceTrialResult& result) {
  Offer& tested = offers.at(testing_);
  for (const Offer& each : offers) each.Test->setEnabled(true);
  testUnderWay_ = false;
  if (!result.Lines.isEmpty()) {
    KeepKey(tested.Source, std::exchange(testedKey_, QString()));
    JoinOrder(tested.Source);
    tested.Key->clear();
    tested.Result->setText(Messages::SourceAdviceWorks(tested.Source, result.Lines.front()));
  } else {
    testedKey_.clear();
    QStringList texts;
    for (const QString& message : result.Messages) texts.append(Messages::ErrorReportText(message));
    tested.Result->setText(texts.isEmpty() ? Messages::SourceAdviceNoQuote() : texts.join(QLatin1Char('\n')));
  }
  // Emitted after testUnderWay_ is cleared and the buttons are back on, so a listener sees
  // Testing() as false.
  Q_EMIT TestEnded();
}

void TfrmSourceAdvice::KeepKey(const QString& source, const QString& key) {
  // With settings of its own: the desktop's store may answer after the window has gone.
  auto settings = std::make_shared<QuoteSourceSettings>();
  // The callback does nothing except hold the shared pointer, so these settings live on until the
  // write reports its KeyPlace.
  QuoteKeys(*settings).Write(source, key, QCoreApplication::instance(), [settings](KeyPlace) {});
}

// Adds the source at the end of the order, once: the order {A, B} with source C becomes {A, B, C},
// and a second call changes nothing.
void TfrmSourceAdvice::JoinOrder(const QString& source) {
  QStringList order = settings_->SourceOrder();
  if (order.contains(source)) return;
  // Asked after the sources already in the order, which may answer again tomorrow.
  order.append(source);
  settings_->SetSourceOrder(order);
}

// The window shows only when nothing came in and the download was neither cancelled nor abandoned.
// With no source to offer, the caller gets false.
bool Quotes::OfferSourcesAfter(MainServices& main, const QuoteDownloadResult& result, const QString& why) {
  if (!result.NothingReceived() || result.Cancelled || result.Abandoned) return false;
  // ZELMOOR_QUOTE_URL takes the order's place: there is no order to add a source to.
  if (!qEnvironmentVariable("ZELMOOR_QUOTE_URL").isEmpty()) return false;
  TfrmSourceAdvice advice(main, why, main.MainWidget());
  if (advice.offers.empty()) return false;
  Ui::RunModal(advice);
  return true;
}
