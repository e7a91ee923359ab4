#include "QuoteSourceTrial.h"

#include "ErrorReport.h"
#include "download/QuoteDownloadReport.h"
#include "download/QuoteDownloadSession.h"
#include "download/QuoteSourceSettings.h"
#include "sources/QuoteSourcePlan.h"

#include <QUrl>

#include <memory>

namespace {

// The raw answer shown is cut here.
constexpr qsizetype MaxRawAnswerShown = qsizetype(64) * 1024;

// A text of the service shown in a window: never with the key in it, as typed or as a URL carries it.
QString HideSecrets(QString text, const QStringList& secrets) {
  for (const QString& secret : secrets) {
    if (secret.size() < 4) continue;
    text.replace(secret, QStringLiteral("(key)"));
    text.replace(QString::fromLatin1(QUrl::toPercentEncoding(secret)), QStringLiteral("(key)"));
  }
  return text;
}

QString RawAnswerText(const PlannedQuoteRequest& request, const QuoteHttpAnswer& answer) {
  QString text = QStringLiteral("GET %1\n\nHTTP %2 %3\n")
                     .arg(request.Url)
                     .arg(answer.Status)
                     .arg(QString::fromUtf8(answer.Reason));
  if (!answer.ContentType.isEmpty())
    text += QStringLiteral("Content-Type: %1\n").arg(QString::fromUtf8(answer.ContentType));
  text += QLatin1Char('\n') + QString::fromUtf8(answer.Body.left(MaxRawAnswerShown));
  if (answer.Body.size() > MaxRawAnswerShown) text += QStringLiteral("\n... (%1 bytes in all)").arg(answer.Body.size());
  return HideSecrets(text, request.Secrets);
}

}  // namespace

QuoteSourceTrial::QuoteSourceTrial(QuoteSourceSettings& settings, QObject* parent)
    : QObject(parent), settings_(settings) {}

void QuoteSourceTrial::Start(const QString& source, const QString& symbol) {
  if (running_) return;
  running_ = true;
  // The key comes from the desktop's store first; the answers come while the window stays usable.
  const auto failed = ErrorOf([&] {
    PrepareQuoteDownload(settings_, source, this, [this, symbol](const QuoteDownloadSetup& setup) {
      if (const auto refused = ErrorOf([&] { StartSession(setup, symbol); })) End({{}, {}, {*refused}});
    });
  });
  if (failed) End({{}, {}, {*failed}});
}

void QuoteSourceTrial::StartSession(const QuoteDownloadSetup& setup, const QString& symbol) {
  auto answers = std::make_shared<QStringList>();
  auto parsed = std::make_shared<QStringList>();
  QuoteDownloadEvents events;
  events.Answered = [answers, parsed](const PlannedQuoteRequest& request, const QuoteHttpAnswer& answer,
                                      const QuoteAnswerOutcome& outcome) {
    answers->append(RawAnswerText(request, answer));
    *parsed += outcome.Lines;
  };
  auto session = std::make_unique<QuoteDownloadSession>(setup, events);
  connect(session.get(), &QuoteDownloadSession::Ended, this, [this, session = session.get(), setup, answers, parsed] {
    QuoteDownloadResult result = session->Result();
    session->deleteLater();
    RecordQuoteRequests(settings_, setup, result);
    End({*answers, *parsed, result.Messages});
  });
  session->Start({symbol});
  // Started: it goes with the trial, or once it has ended.
  session.release()->setParent(this);
}

void QuoteSourceTrial::End(const QuoteSourceTrialResult& result) {
  running_ = false;
  Q_EMIT Ended(result);
}
