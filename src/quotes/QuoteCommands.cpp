#include "QuoteCommands.h"

#include "CurrencyAnswers.h"
#include "Dialogs.h"
#include "ErrorReport.h"
#include "MainServices.h"
#include "ProgressBar.h"
#include "QuoteNotices.h"
#include "QuoteWindowMessages.h"
#include "SourceAdvice.h"
#include "base/BaseMessages.h"
#include "base/Clock.h"
#include "download/HistoryDownloadSession.h"
#include "download/QuoteDownloadReport.h"
#include "download/QuoteOrderSession.h"
#include "download/QuoteSourceSettings.h"
#include "history/Currencies.h"
#include "history/ExchangeRates.h"
#include "history/HistoryCommit.h"
#include "history/HistoryMerge.h"
#include "history/QuoteImport.h"
#include "sources/HistoryAnswer.h"
#include "sources/SourceMessages.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// Each download shows its steps in its own progress window, which the user may have closed.
void SetOperation(const QPointer<TfrmProgress>& progress, const QString& text) {
  if (TfrmProgress* window = progress.data()) window->SetOperation(text);
}

void ShowSymbolsAnswered(const QPointer<TfrmProgress>& progress, int answered, int total) {
  if (TfrmProgress* window = progress.data()) window->ShowSymbols(answered, total);
}

// The one error text of a download: every message with its full stop.
QString MessagesText(const QStringList& messages) {
  QStringList texts;
  for (qsizetype i = 0; i + 1 < messages.size(); ++i) texts.append(Messages::ErrorReportText(messages[i]));
  texts.append(messages.back());
  return texts.join(QLatin1Char('\n'));
}

// The error that ended a download; when no source of the order gave a quote, the window that offers the
// way out shows it instead.
void ShowDownloadError(MainServices& main, const QuoteDownloadResult& result, const QString& error) {
  RunGuarded(main.MainWidget(), [&] {
    if (!Quotes::OfferSourcesAfter(main, result, error)) throw AppError(error);
  });
}

QStatusBar* StatusBarOf(QWidget* window) {
  auto* main = qobject_cast<QMainWindow*>(window);
  return main ? main->statusBar() : nullptr;
}

}  // namespace

// One download and what it holds from step to step. The key's answer and the session's signals come to it,
// so nothing of a download that was given up ever runs on.
class Quotes::Downloader::Download : public QObject {
 public:
  enum class Phase { Preparing, Requesting, WaitingForDataFolder, Importing };

  Phase phase = Phase::Preparing;
  QPointer<TfrmProgress> progress;
  bool byTimer = false;
  QStringList symbols;
  QuoteSourceSettings settings;
  QList<QuoteDownloadSetup> setups;      // the sources in the user's order
  QuoteOrderSession* session = nullptr;  // a child, once the setups are ready
  QuoteDownloadResult result;
  std::unique_ptr<DataFolderLockWait> lockWait;
  QuoteImportResult imported;
  std::vector<CurrencyChange> currencyChanges;  // asked once the data folder is free again
  QList<ReportedSplit> splitOffers;             // offered once the download has ended
};

Quotes::Downloader::Downloader(MainServices& main) : main_(main) {}
Quotes::Downloader::~Downloader() = default;

bool Quotes::Downloader::Running() const { return current_ || showingError_ || offeringSplits_; }

void Quotes::Downloader::GetQuotes1Click() { Start(false); }

void Quotes::Downloader::tmrDownloadTimer() {
  // Without a network every period would otherwise add one more waiting download, progress window and
  // error box to the last ones.
  if (current_ || timerDownloadRunning_ || offeringSplits_) return;
  timerDownloadRunning_ = true;
  const bool started = RunGuarded(main_.MainWidget(), [this] { Start(true); });
  if (!started || !current_) timerDownloadRunning_ = false;
}

void Quotes::Downloader::MainWindowClosing() {
  if (!current_) return;
  // Given up at once: its later signals find it no longer current, and it goes once they are done.
  Download* download = current_.release();
  if (download->session) download->session->Abandon();
  download->lockWait.reset();
  if (TfrmProgress* window = download->progress.data()) window->close();
  download->deleteLater();
}

void Quotes::Downloader::Start(bool byTimer) {
  const PortfolioStockList& stocks = main_.Globals().PortfolioStocks;
  if (stocks.IsEmpty()) return;

  const QPointer<TfrmProgress> progress = new TfrmProgress(main_.MainWidget());
  progress->show();
  SetOperation(progress, Messages::RequestingInformation());
  // One download at a time: a second one is refused, the running one comes forward, and the refused one's
  // progress window stays until its "Cancel".
  if (current_) {
    if (TfrmProgress* running = current_->progress.data()) running->BringForward();
    progress->ShowStopped(Messages::HttpClientBusy());
    throw AppError(Messages::HttpClientBusy());
  }

  auto download = std::make_unique<Download>();
  download->progress = progress;
  download->byTimer = byTimer;
  download->symbols = stocks.Symbols();
  Download& d = *download;
  current_ = std::move(download);
  // "Cancel" closes the progress window: no further request starts, the open ones are waited for; while
  // the import waits for the data folder, nothing is stored.
  connect(progress, &QObject::destroyed, &d, [this, &d] { Cancel(d); });
  main_.DownloadedLines().clear();
  ShowSymbolsAnswered(progress, 0, int(d.symbols.size()));
  try {
    PrepareQuoteDownloads(d.settings, {}, &d, [this, &d](const QList<QuoteDownloadSetup>& setups) {
      Step(d, [&] {
        d.setups = setups;
        // The step texts go forward only: once answers arrive, a later request does not show "Requesting"
        // again.
        auto retrieving = std::make_shared<bool>(false);
        const QPointer<TfrmProgress> window = d.progress;
        QuoteDownloadEvents events;
        events.Requesting = [window, retrieving] {
          if (!*retrieving) SetOperation(window, Messages::RequestingInformation());
        };
        events.Retrieving = [window, retrieving] {
          *retrieving = true;
          SetOperation(window, Messages::RetrievingInformation());
        };
        events.SymbolsAnswered = [window](int answered, int total) { ShowSymbolsAnswered(window, answered, total); };
        d.phase = Download::Phase::Requesting;
        d.session = new QuoteOrderSession(setups, events, &d);
        connect(d.session, &QuoteOrderSession::Ended, &d, [this, &d] { SessionEnded(d); });
        d.session->AskRatesOf(RateCurrenciesOf(main_.HistoryStore(), d.symbols));
        d.session->Start(d.symbols);
      });
    });
  } catch (const AppError& error) {
    // Nothing started: the caller shows the error, and the progress window keeps it.
    progress->ShowStopped(error.Message());
    current_.reset();
    throw;
  }
}

void Quotes::Downloader::Step(Download& download, const std::function<void()>& body) {
  if (!IsCurrent(download)) return;
  if (const auto error = ErrorOf(body)) End(download, *error);
}

void Quotes::Downloader::Cancel(Download& d) {
  switch (d.phase) {
    case Download::Phase::Preparing:
      End(d);
      break;
    case Download::Phase::Requesting:
      d.session->Cancel();
      break;
    case Download::Phase::WaitingForDataFolder:
      d.lockWait.reset();
      End(d);
      break;
    case Download::Phase::Importing:
      break;
  }
}

void Quotes::Downloader::SessionEnded(Download& d) {
  Step(d, [&] {
    d.result = d.session->Result();
    RecordQuoteRequests(d.settings, d.setups, d.result);
    // Nothing came that could be stored: no history is touched and no window refreshed.
    if (d.result.NothingReceived()) throw AppError(MessagesText(d.result.Messages));
    main_.DownloadedLines() = d.result.Lines;
    SetOperation(d.progress, Messages::ProcessingInformation());
    if (TfrmProgress* window = d.progress.data()) window->lblOperation->repaint();
    // The window stays usable while another program holds the data folder; the import itself then runs
    // to its end without a pause.
    d.phase = Download::Phase::WaitingForDataFolder;
    const QPointer<TfrmProgress> window = d.progress;
    d.lockWait = std::make_unique<DataFolderLockWait>(
        main_.HistoryStore().DataDirectory(),
        [this, &d](std::unique_ptr<DataFolderLock> lock, const QString& error) {
          DataFolderLocked(d, std::move(lock), error);
        },
        [window] {
          if (TfrmProgress* progress = window.data()) progress->ShowWaitingForDataFolder();
        });
  });
}

void Quotes::Downloader::DataFolderLocked(Download& d, std::unique_ptr<DataFolderLock> lock, const QString& error) {
  if (!IsCurrent(d)) return;
  d.phase = Download::Phase::Importing;
  std::optional<QString> failure;
  if (lock)
    failure = ErrorOf([&] { Import(d); });
  else
    failure = error;
  // The lock goes before any message is shown: another program may be waiting for it.
  lock.reset();
  if (failure) End(d, *failure);
}

void Quotes::Downloader::Import(Download& d) {
  const QHash<QString, QDate> newestBefore = NewestDaysBefore(main_.HistoryStore(), d.result.Events);
  d.imported = ImportQuoteAnswer(main_.DownloadedLines(), main_.Globals().PortfolioStocks, main_.HistoryStore(), {},
                                 d.result.Events);
  TakeReportedEvents(d, newestBefore);
  d.result.Messages += StoreDownloadedRates(main_.HistoryStore(), d.result.Rates);
  d.currencyChanges =
      TakeAnsweredCurrencies(main_.HistoryStore(), d.result.Currencies, LoadUserCurrency(), d.result.Messages);
  SetOperation(d.progress, Messages::UpdatingOpenStockLists());
  // The events that came meanwhile are handled before the windows read their histories again.
  QTimer::singleShot(0, &d, [this, &d] { Step(d, [&] { RefreshWindows(d); }); });
}

// The quotes are stored by now: dividends that were not, and a list of offered splits that cannot be read, are
// said beside them.
void Quotes::Downloader::TakeReportedEvents(Download& d, const QHash<QString, QDate>& newestBefore) {
  d.result.Messages += d.imported.DividendProblems();
  if (const auto error =
          ErrorOf([&] { d.splitOffers = SplitsToOffer(main_.Globals().DataDirectory, d.result.Events, newestBefore); }))
    d.result.Messages.append(*error);
}

void Quotes::Downloader::RefreshWindows(Download& d) {
  AskCurrencyChanges(main_.MainWidget(), main_.HistoryStore(), d.currencyChanges);
  // The single stock and graph windows of these symbols read their histories again, in the order they
  // were opened; a window whose history cannot be read shows its own error.
  Q_EMIT main_.Notices().QuotesStored(SymbolsToRefresh(d.imported));
  const QStringList messages = DownloadMessages(d.result, d.imported);
  if (!messages.isEmpty()) throw AppError(MessagesText(messages));
  SetOperation(d.progress, Messages::Finished());
  if (TfrmProgress* window = d.progress.data()) window->close();
  End(d);
}

void Quotes::Downloader::End(Download& download, const QString& error) {
  if (!IsCurrent(download)) return;
  const bool byTimer = download.byTimer;
  // A download cancelled by its window's closing must not touch that window: it is being destroyed.
  if (!error.isEmpty()) {
    if (TfrmProgress* window = download.progress.data()) window->ShowStopped(error);
  }
  const QList<ReportedSplit> splitOffers = std::exchange(download.splitOffers, {});
  // It may be in the middle of one of its own calls: it goes once that is done.
  current_.release()->deleteLater();
  if (!error.isEmpty()) {
    showingError_ = true;
    ShowDownloadError(main_, download.result, error);
    showingError_ = false;
  }
  if (byTimer) timerDownloadRunning_ = false;
  if (!splitOffers.isEmpty()) {
    // A timer's download meanwhile would offer the same split again before this one is remembered.
    offeringSplits_ = true;
    Q_EMIT SplitsReported(splitOffers);
    offeringSplits_ = false;
  }
  Q_EMIT DownloadEnded();
}

namespace {
bool automaticRunsInTestMode = false;

// Stores a run's histories and the past rates that came with it by one commit, then the units its answers
// named. What the user is told of the rates and units is added to `notes`; the units to ask about go to
// `changes`.
std::vector<DailyHistoryOutcome> StoreHistoryRun(const QuoteHistoryStore& store, const HistoryDownloadResult& download,
                                                 QStringList& notes, std::vector<CurrencyChange>& changes) {
  std::vector<DailyHistoryOutcome> stored = StoreDailyHistories(store, HistoriesToStore(store, download, notes));
  changes = TakeAnsweredCurrencies(store, download.Currencies(), LoadUserCurrency(), notes);
  return stored;
}
}  // namespace

Quotes::PriceHistoryRun::PriceHistoryRun(MainServices& main) : main_(main) {}
Quotes::PriceHistoryRun::~PriceHistoryRun() = default;

void Quotes::PriceHistoryRun::AllowAutomaticRunsInTestMode(bool allow) { automaticRunsInTestMode = allow; }

void Quotes::PriceHistoryRun::Start() {
  if (running_ || main_.Globals().PortfolioStocks.IsEmpty()) return;
  Launch(main_.Globals().PortfolioStocks.Symbols(), false);
}

void Quotes::PriceHistoryRun::StartFor(const QStringList& symbols) {
  if (symbols.isEmpty() || (UiTest::IsTestMode() && !automaticRunsInTestMode)) return;
  if (running_) {
    waiting_ += symbols;
    return;
  }
  try {
    Launch(symbols, true);
  } catch (const AppError& error) {
    // A source that does not exist: said where the outcome of such a run is said.
    if (QStatusBar* bar = StatusBarOf(main_.MainWidget())) bar->showMessage(error.Message());
  }
}

void Quotes::PriceHistoryRun::Launch(const QStringList& symbols, bool automatic) {
  settings_ = std::make_unique<QuoteSourceSettings>();
  symbols_ = symbols;
  automatic_ = automatic;
  running_ = true;
  Q_EMIT RunningChanged(true);
  try {
    PrepareQuoteDownload(*settings_, {}, this, [this](const QuoteDownloadSetup& setup) {
      // The key may come from the desktop's store after the window has closed.
      if (!running_) return;
      if (const auto error = ErrorOf([&] { Begin(setup); })) Finish(*error, true);
    });
  } catch (const AppError&) {
    running_ = false;
    Q_EMIT RunningChanged(false);
    throw;
  }
}

void Quotes::PriceHistoryRun::Begin(const QuoteDownloadSetup& prepared) {
  if (automatic_ && !prepared.Source.History) {
    // Said once: every stock added would otherwise repeat it.
    const bool tell = !std::exchange(toldNoHistory_, true);
    Finish(tell ? Messages::HistoryNotOffered(prepared.Source.Name, SourcesWithHistories(BuiltInQuoteSources()))
                : QString(),
           true);
    return;
  }
  HistoryDownloadSetup setup;
  setup.Source = prepared.Source;
  setup.Key = prepared.Key;
  setup.OwnSymbols = prepared.OwnSymbols;
  setup.Today = Clock::Today();
  std::vector<HistoryDownloadItem> items;
  newestBefore_.clear();
  for (const QString& symbol : symbols_) {
    const bool asked = std::any_of(items.begin(), items.end(), [&](const HistoryDownloadItem& item) {
      return item.Symbol.compare(symbol, Qt::CaseInsensitive) == 0;
    });
    if (asked) continue;
    items.push_back({symbol, FirstDayToAsk(main_.HistoryStore(), symbol, setup.Today)});
    // Only a split after this day happened while the stock was held.
    try {
      newestBefore_.insert(symbol, NewestStoredDay(main_.HistoryStore(), symbol));
    } catch (const AppError&) {
      // A damaged history: the merge names it; no split is offered for it.
    }
  }
  session_ = std::make_unique<HistoryDownloadSession>(setup);
  session_->AskRatesOf(RateCurrenciesOf(main_.HistoryStore(), symbols_));
  connect(session_.get(), &HistoryDownloadSession::Progress, this, &PriceHistoryRun::ShowProgress);
  connect(session_.get(), &HistoryDownloadSession::Ended, this, &PriceHistoryRun::SessionEnded);
  if (QStatusBar* bar = StatusBarOf(main_.MainWidget())) {
    bar->clearMessage();
    status_ = new QLabel(bar);
    status_->setObjectName(QStringLiteral("PriceHistoryStatus"));
    cancel_ = new QPushButton(QStringLiteral("Cancel"), bar);
    cancel_->setObjectName(QStringLiteral("PriceHistoryCancel"));
    connect(cancel_, &QPushButton::clicked, this, &PriceHistoryRun::Cancel);
    bar->addWidget(status_);
    bar->addWidget(cancel_);
  }
  ShowProgress(0, int(items.size()));
  session_->Start(items);
}

void Quotes::PriceHistoryRun::ShowProgress(int answered, int total) {
  if (status_) status_->setText(Messages::PriceHistoryProgress(answered, total));
}

void Quotes::PriceHistoryRun::Cancel() {
  if (session_) session_->Cancel();
}

void Quotes::PriceHistoryRun::MainWindowClosing() {
  if (session_) session_->Abandon();
  session_.reset();
  running_ = false;
  waiting_.clear();
}

void Quotes::PriceHistoryRun::SessionEnded() {
  const HistoryDownloadResult download = session_->Result();
  // The session may be in the middle of its own call: it goes once that is done.
  session_.release()->deleteLater();
  if (download.Abandoned) return;
  QStringList failed;
  int days = 0;
  QList<ReportedSplit> offers;
  QStringList notes;
  std::vector<CurrencyChange> changes;
  const auto error = ErrorOf([&] {
    const std::vector<DailyHistoryOutcome> stored = StoreHistoryRun(main_.HistoryStore(), download, notes, changes);
    QStringList changed;
    for (const HistorySymbolOutcome& symbol : download.Symbols) {
      const auto outcome = std::find_if(stored.begin(), stored.end(),
                                        [&](const DailyHistoryOutcome& each) { return each.Symbol == symbol.Symbol; });
      if (!symbol.Received || (outcome != stored.end() && !outcome->Error.isEmpty())) {
        failed.append(symbol.Symbol);
      } else if (outcome != stored.end()) {
        days += outcome->Added;
        if (outcome->Added + outcome->Overflow > 0) changed.append(symbol.Symbol);
      }
    }
    failed += download.NotAsked;
    if (!changed.isEmpty()) Q_EMIT main_.Notices().QuotesStored(changed);
  });
  // The histories are stored by now: a list of offered splits that cannot be read is said beside that.
  const auto offerError = error ? std::nullopt : ErrorOf([&] { offers = SplitsToOfferOf(download); });
  QString message = error ? *error : Messages::PriceHistoryStored(days, failed);
  if (offerError) message += QLatin1Char('\n') + *offerError;
  for (const QString& note : notes) message += QLatin1Char('\n') + Messages::ErrorReportText(note);
  Finish(message, error || offerError);
  AskCurrencyChanges(main_.MainWidget(), main_.HistoryStore(), changes);
  if (!offers.isEmpty()) Q_EMIT SplitsReported(offers);
}

QList<ReportedSplit> Quotes::PriceHistoryRun::SplitsToOfferOf(const HistoryDownloadResult& download) const {
  return SplitsToOffer(main_.Globals().DataDirectory, download.ReportedSplits(), newestBefore_);
}

void Quotes::PriceHistoryRun::Finish(const QString& message, bool failed) {
  session_.reset();
  delete status_.data();
  delete cancel_.data();
  if (automatic_) {
    QStatusBar* bar = StatusBarOf(main_.MainWidget());
    if (bar && !message.isEmpty()) bar->showMessage(message);
  } else if (failed) {
    Ui::ShowError(main_.MainWidget(), message);
  } else {
    Ui::ShowMessage(main_.MainWidget(), message);
  }
  running_ = false;
  Q_EMIT RunningChanged(false);
  // Stocks added while this run was under way get theirs now, from the event loop: this call may come from
  // inside the session's own.
  if (!waiting_.isEmpty()) QTimer::singleShot(0, this, &PriceHistoryRun::StartWaitingSymbols);
}

void Quotes::PriceHistoryRun::StartWaitingSymbols() {
  if (running_) return;
  QStringList symbols = std::exchange(waiting_, {});
  // Those that got their history meanwhile (by Get Price History, say) are not asked again.
  StartFor(SymbolsWithoutHistory(main_.HistoryStore(), symbols));
}
