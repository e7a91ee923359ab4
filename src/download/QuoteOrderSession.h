#pragma once

// A quote download along the user's order of sources. The first source is asked for every symbol; the
// symbols it leaves without a quote for a reason of the source (its limit, a refused or missing key, a web
// page, a service that cannot be reached or has moved, a symbol unknown to a source that lists only some
// markets) go to the next source in the same download, and so on. Each source keeps its own spacing and
// limits, as a download of that source alone does. Callers see one download: one Ended, one result whose
// AnsweredBy says which source gave each quote.

#include "download/ExchangeRateDownload.h"
#include "download/QuoteDownloadSession.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <utility>

// The symbols of `asked` that a source's download leaves for the next source: those without a quote whose
// problem is the source's, not the symbol's, and those it never asked for.
QStringList SymbolsForNextSource(const QuoteSource& source, const QStringList& asked,
                                 const QuoteDownloadResult& result);

// The portfolio symbol of a classic answer line ("\"ZAF\",31.05,..."), empty when it has none.
QString SymbolOfAnswerLine(const QString& line);

class QuoteOrderSession : public QObject {
  Q_OBJECT

 public:
  // `setups` in the order the sources are asked.
  explicit QuoteOrderSession(QList<QuoteDownloadSetup> setups, QuoteDownloadEvents events = {},
                             QObject* parent = nullptr);
  ~QuoteOrderSession() override;
  QuoteOrderSession(const QuoteOrderSession&) = delete;
  QuoteOrderSession& operator=(const QuoteOrderSession&) = delete;

  // As QuoteDownloadSession::Start. A source that cannot start (its key is missing) hands every symbol to
  // the next; when none can, the first one's error is thrown and nothing was asked.
  void Start(const QStringList& portfolioSymbols);
  // The currencies whose rates against EUR are fetched once the quotes have come (ExchangeRateDownload.h: the
  // bank's, then the first source of the order that quotes pairs), into the result's Rates. They are chosen
  // then, from the units the answers named (symbol, code as sent), so that a unit learned in this download gets
  // its rate in the same one; none for an empty list. Asked before Start.
  void AskRatesOf(RateCurrencies currencies) { rateCurrencies_ = std::move(currencies); }
  bool Running() const { return running_; }
  bool HasEnded() const { return ended_; }
  const QuoteDownloadResult& Result() const { return result_; }
  const QList<QuoteDownloadSetup>& Setups() const { return setups_; }

  void Cancel();
  void Abandon();

 Q_SIGNALS:
  void Ended();

 private:
  // Starts the next source that can start, for the symbols still without a quote; false when none is left.
  bool StartNextSource();
  void SourceEnded();
  // Takes what a source's result says of `symbols`, which no later source is asked for, into the download's.
  void Settle(const QuoteDownloadResult& part, const QStringList& symbols, bool lastSource);
  void End();
  // Starts the rates' request when rates are asked for and quotes came; false when there is none to make.
  bool StartRateDownload();
  void RatesEnded();

  QList<QuoteDownloadSetup> setups_;
  QuoteDownloadEvents events_;
  int next_ = 0;
  QStringList remaining_;  // the symbols the current source was asked for, or the next will be
  int total_ = 0;
  QuoteDownloadSession* current_ = nullptr;
  QStringList refusedAtStart_;  // why sources could not start
  QStringList passedMessages_;  // what the sources that passed symbols on said
  bool cancelled_ = false;
  bool running_ = false;
  bool ended_ = false;
  QuoteDownloadResult result_;
  RateCurrencies rateCurrencies_;
  ExchangeRateDownload* rates_ = nullptr;  // a child, once asked
};
