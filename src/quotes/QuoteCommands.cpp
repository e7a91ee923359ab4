#include "QuoteCommands.h"

#include "ErrorReport.h"
#include "MainServices.h"
#include "ProgressBar.h"
#include "QuoteNotices.h"
#include "QuoteWindowMessages.h"
#include "base/BaseMessages.h"
#include "download/QuoteDownloadReport.h"
#include "download/QuoteDownloadSession.h"
#include "download/QuoteSourceSettings.h"
#include "history/QuoteImport.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>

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

}  // namespace

Quotes::Downloader::Downloader(MainServices& main) : main_(main) {}

void Quotes::Downloader::GetQuotes1Click() {
  const PortfolioStockList& stocks = main_.Globals().PortfolioStocks;
  if (stocks.IsEmpty()) return;

  const QPointer<TfrmProgress> progress = new TfrmProgress(main_.MainWidget());
  progress->show();
  SetOperation(progress, Messages::RequestingInformation());
  // One download at a time: a second one is refused and its progress window stays until its "Cancel".
  if (session_) throw AppError(Messages::HttpClientBusy());

  QuoteSourceSettings settings;
  const QuoteDownloadSetup setup = PrepareQuoteDownload(settings);
  const QStringList symbols = stocks.Symbols();
  main_.DownloadedLines().clear();
  ShowSymbolsAnswered(progress, 0, int(symbols.size()));

  // The step texts go forward only: once answers arrive, a later request does not show "Requesting" again.
  auto retrieving = std::make_shared<bool>(false);
  QuoteDownloadEvents events;
  events.Requesting = [progress, retrieving] {
    if (!*retrieving) SetOperation(progress, Messages::RequestingInformation());
  };
  events.Retrieving = [progress, retrieving] {
    *retrieving = true;
    SetOperation(progress, Messages::RetrievingInformation());
  };
  events.SymbolsAnswered = [progress](int answered, int total) { ShowSymbolsAnswered(progress, answered, total); };

  QuoteDownloadSession session(setup, events);
  session_ = &session;
  // "Cancel" closes the progress window: no further request starts, the open ones are waited for.
  const QMetaObject::Connection cancel =
      QObject::connect(progress, &QObject::destroyed, [&session] { session.Cancel(); });
  const auto ended = qScopeGuard([this, cancel] {
    QObject::disconnect(cancel);
    session_ = nullptr;
  });
  QuoteDownloadResult result = session.Run(symbols);
  RecordQuoteRequests(settings, setup, result);
  if (result.Abandoned) {
    // The program is closing: nothing more of this download may run.
    if (TfrmProgress* window = progress.data()) window->close();
    return;
  }
  // Nothing came that could be stored: no history is touched and no window refreshed.
  if (result.NothingReceived()) throw AppError(MessagesText(result.Messages));
  main_.DownloadedLines() = result.Lines;
  TheHTMLParseComplete(progress, result);
}

void Quotes::Downloader::tmrDownloadTimer() {
  // Without a network every period would otherwise add one more waiting download, progress window and
  // error box to the last ones, until the program runs out of stack.
  if (session_ || timerDownloadRunning_) return;
  timerDownloadRunning_ = true;
  RunGuarded(main_.MainWidget(), [this] { GetQuotes1Click(); });
  timerDownloadRunning_ = false;
}

void Quotes::Downloader::MainWindowClosing() {
  closing_ = true;
  if (session_) session_->Abandon();
}

void Quotes::Downloader::TheHTMLParseComplete(const QPointer<TfrmProgress>& progress,
                                              const QuoteDownloadResult& download) {
  SetOperation(progress, Messages::ProcessingInformation());
  if (TfrmProgress* window = progress.data()) window->lblOperation->repaint();
  const QuoteImportResult imported = ImportQuoteLines(progress);

  SetOperation(progress, Messages::UpdatingOpenStockLists());
  QCoreApplication::processEvents();
  // The single stock and graph windows of these symbols read their histories again, in the order they
  // were opened; a window whose history cannot be read shows its own error.
  Q_EMIT main_.Notices().QuotesStored(SymbolsToRefresh(imported));
  const QStringList messages = DownloadMessages(download, imported);
  if (!messages.isEmpty()) throw AppError(MessagesText(messages));

  SetOperation(progress, Messages::Finished());
  if (TfrmProgress* window = progress.data()) window->close();
}

QuoteImportResult Quotes::Downloader::ImportQuoteLines(const QPointer<TfrmProgress>& progress) {
  // "Cancel" closes the progress window: the import then stops after the symbol in hand. A window the
  // user closed while the requests waited does not stop it.
  const auto closed = [&progress] {
    if (const TfrmProgress* window = progress.data()) return !window->isVisible();
    return true;
  };
  const bool watched = !closed();
  return ImportQuoteAnswer(main_.DownloadedLines(), main_.Globals().PortfolioStocks, main_.HistoryStore(),
                           [this, &closed, watched](qint64, qint64) {
                             QCoreApplication::processEvents();
                             return !closing_ && !(watched && closed());
                           });
}
