#include "QuoteCommands.h"

#include "ErrorReport.h"
#include "Graph.h"
#include "MainServices.h"
#include "Messages.h"
#include "ProgressBar.h"
#include "QuoteCsv.h"
#include "QuoteDownload.h"
#include "QuoteImport.h"
#include "SingleStock.h"
#include "WindowRegistry.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include <algorithm>

namespace {

// Each download shows its steps in its own progress window, which the user may have closed.
void SetOperation(const QPointer<TfrmProgress>& progress, const QString& text) {
  if (TfrmProgress* window = progress.data()) window->SetOperation(text);
}

void HTTPClientRequestHeaderBegin(const QPointer<TfrmProgress>& progress) {
  SetOperation(progress, Messages::RequestingInformation());
}

void TheHTMLBeginRetrieval(const QPointer<TfrmProgress>& progress) {
  SetOperation(progress, Messages::RetrievingInformation());
}

// One error text for every symbol that could not be stored.
QString RefusalsText(const QStringList& refusals) {
  QStringList texts;
  for (qsizetype i = 0; i + 1 < refusals.size(); ++i) texts.append(Messages::ErrorReportText(refusals[i]));
  texts.append(refusals.back());
  return texts.join(QLatin1Char('\n'));
}

}  // namespace

Quotes::Downloader::Downloader(MainServices& main) : main_(main) {}
Quotes::Downloader::~Downloader() = default;

void Quotes::Downloader::GetQuotes1Click() {
  const PortfolioStockList& stocks = main_.Globals().PortfolioStocks;
  if (stocks.IsEmpty()) return;

  const QPointer<TfrmProgress> progress = new TfrmProgress(main_.MainWidget());
  progress->show();
  SetOperation(progress, Messages::RequestingInformation());
  const QString symbols = QuoteSymbolList(stocks);
  main_.DownloadedLines().clear();
  QByteArray answer;
  HTTPClient.URL = QuoteServiceAddress(qEnvironmentVariable("ZELMOOR_QUOTE_URL")) + QuoteRequestPath(symbols);
  HTTPClient.Proxy.clear();
  HTTPClient.ProxyPort = QStringLiteral("80");
  HTTPClient.RcvdStream = &answer;
  HTTPClient.OnRequestHeaderBegin = [progress] { HTTPClientRequestHeaderBegin(progress); };
  HTTPClient.OnDocBegin = [progress] { TheHTMLBeginRetrieval(progress); };
  try {
    HTTPClient.Get();
  } catch (const HttpRequestAbandoned&) {
    // The program is closing: nothing more of this download may run.
    if (TfrmProgress* window = progress.data()) window->close();
    return;
  } catch (...) {
    HTTPClient.RcvdStream = nullptr;
    throw;
  }
  HTTPClient.RcvdStream = nullptr;
  SplitDownloadedLines(main_.DownloadedLines(), answer);
  answer = QByteArray();
  TheHTMLParseComplete(progress);
}

void Quotes::Downloader::tmrDownloadTimer() {
  // Without a network every period would otherwise add one more waiting download, progress window and
  // error box to the last ones, until the program runs out of stack.
  if (HTTPClient.Busy() || timerDownloadRunning_) return;
  timerDownloadRunning_ = true;
  RunGuarded(main_.MainWidget(), [this] { GetQuotes1Click(); });
  timerDownloadRunning_ = false;
}

void Quotes::Downloader::MainWindowClosing() {
  closing_ = true;
  HTTPClient.Abandon();
}

void Quotes::Downloader::TheHTMLParseComplete(const QPointer<TfrmProgress>& progress) {
  SetOperation(progress, Messages::ProcessingInformation());
  if (TfrmProgress* window = progress.data()) {
    window->lblOperation->repaint();
    // An empty answer gives an empty range, not an error: there is simply nothing to store.
    window->prgProgress->setMaximum(std::max(int(main_.DownloadedLines().size()) - 1, 0));
    window->prgProgress->setMinimum(0);
  }
  const QStringList refusals = ImportQuoteLines(progress);

  SetOperation(progress, Messages::UpdatingOpenStockLists());
  QCoreApplication::processEvents();
  RefreshOpenWindows();
  if (!refusals.isEmpty()) throw AppError(RefusalsText(refusals));

  SetOperation(progress, Messages::Finished());
  if (TfrmProgress* window = progress.data()) window->close();
}

void Quotes::Downloader::RefreshOpenWindows() {
  // In registry order; a refresh may close windows, so the walk skips those that are gone.
  const WindowRegistry& registry = main_.Registry();
  std::vector<QPointer<QWidget>> windows;
  for (int i = 0; i < registry.Count(); ++i) windows.emplace_back(registry.Window(i));
  for (const QPointer<QWidget>& window : windows) {
    // A window whose history cannot be read shows its own error; the other windows are refreshed all the same.
    if (auto* singleStock = qobject_cast<TfrmSingleStock*>(window.data())) {
      RunGuarded(singleStock, [singleStock] { singleStock->RefreshQuotes(); });
    } else if (auto* graph = qobject_cast<TfrmGraphs*>(window.data())) {
      graph->RedrawGraph();
    }
  }
}

QStringList Quotes::Downloader::ImportQuoteLines(const QPointer<TfrmProgress>& progress) {
  // "Cancel" closes the progress window: the import then stops after the symbol in hand. A window the
  // user closed while the request waited does not stop it.
  const auto closed = [&progress] {
    if (const TfrmProgress* window = progress.data()) return !window->isVisible();
    return true;
  };
  const bool watched = !closed();
  const QuoteImportResult result =
      ImportQuoteAnswer(main_.DownloadedLines(), main_.Globals().PortfolioStocks, main_.HistoryStore(),
                        [this, &progress, &closed, watched](qint64 done, qint64 total) {
                          if (TfrmProgress* window = progress.data()) {
                            QProgressBar* bar = window->prgProgress;
                            bar->setValue(int(done * bar->maximum() / std::max<qint64>(total, 1)));
                          }
                          QCoreApplication::processEvents();
                          return !closing_ && !(watched && closed());
                        });
  return result.RefusalMessages();
}
