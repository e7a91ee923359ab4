#pragma once

// "Test" of a quote source: one symbol asked of one source as Get Quotes would ask it (its key, the stock's
// own symbol, its first requests, its limits and the day's count), with what the service answered, the
// quote lines read from it and the messages. The Quote Sources window and the advice after a download that
// got nothing both test a source through it.

#include <QObject>
#include <QStringList>

class QuoteSourceSettings;
struct QuoteDownloadSetup;

struct QuoteSourceTrialResult {
  QStringList Answers;  // each request and its answer as it came, the key hidden
  QStringList Lines;    // the quote lines read from them
  QStringList Messages;
};

class QuoteSourceTrial : public QObject {
  Q_OBJECT

 public:
  // The settings must outlive the trial.
  QuoteSourceTrial(QuoteSourceSettings& settings, QObject* parent);

  // Starts one trial at a time; Ended comes once, from the event loop, or at once when nothing could start.
  void Start(const QString& source, const QString& symbol);
  bool Running() const { return running_; }

 Q_SIGNALS:
  void Ended(const QuoteSourceTrialResult& result);

 private:
  void StartSession(const QuoteDownloadSetup& setup, const QString& symbol);
  void End(const QuoteSourceTrialResult& result);

  QuoteSourceSettings& settings_;
  bool running_ = false;
};
