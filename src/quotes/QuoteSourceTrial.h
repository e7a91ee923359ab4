#pragma once

// "Test" of a quote source: one symbol asked of one source as Get Quotes would ask it (its key, the stock's
// own symbol, its first requests, its limits and the day's count), with what the service answered, the
// quote lines read from it and the messages. The Quote Sources window and the advice after a download that
// got nothing both test a source through it. The Quote Sources window also tests a source's past prices:
// the last days asked for as Get Price History asks for them, and what it would store of them.

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class QuoteSourceSettings;
struct DailyHistory;
struct QuoteDownloadSetup;

struct QuoteSourceTrialResult {
  QStringList Answers;  // each request and its answer as it came, the key hidden
  QStringList Lines;    // the quote lines read from them, or what past prices were read
  QStringList Messages;
};

// The days a test of past prices asks for, up to today.
constexpr int TrialHistoryDays = 30;

// What a test of past prices shows of a symbol's history as read: how many entries, the first and last as a
// history without entries would store them, and the splits and dividends.
QStringList HistoryTrialLines(const DailyHistory& history);

class QuoteSourceTrial : public QObject {
  Q_OBJECT

 public:
  // The settings must outlive the trial.
  QuoteSourceTrial(QuoteSourceSettings& settings, QObject* parent);

  // Starts one trial at a time; Ended comes once, from the event loop, or at once when nothing could start.
  // With `key`, the source is asked with that key instead of the one kept for it: a key typed to be tried is
  // kept only once it has worked.
  void Start(const QString& source, const QString& symbol, const std::optional<QString>& key = std::nullopt);
  // The same for the symbol's past prices of the last TrialHistoryDays days (today by the program's clock).
  void StartHistory(const QString& source, const QString& symbol);
  bool Running() const { return running_; }

 Q_SIGNALS:
  void Ended(const QuoteSourceTrialResult& result);

 private:
  // Reads the source's key, then starts `session` with the setup; what fails ends the trial with its reason.
  void Prepare(const QString& source, const std::optional<QString>& key,
               const std::function<void(const QuoteDownloadSetup&)>& session);
  void StartSession(const QuoteDownloadSetup& setup, const QString& symbol);
  void StartHistorySession(const QuoteDownloadSetup& setup, const QString& symbol);
  void End(const QuoteSourceTrialResult& result);

  QuoteSourceSettings& settings_;
  bool running_ = false;
};
