#include "download/QuoteKeys.h"

#include "download/QuoteSourceSettings.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

#include <optional>

namespace {

bool useDesktopStore = true;

const QString KeychainService = QStringLiteral("Zelmoor Stocks");

QString KeychainKey(const QString& source) { return QStringLiteral("quote source key: ") + source; }

// Runs a keychain job to its end, the application handling its events meanwhile.
void RunJob(QKeychain::Job& job, const QString& source) {
  job.setAutoDelete(false);
  job.setKey(KeychainKey(source));
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.start();
  loop.exec();
}

// The key in the desktop's store; std::nullopt when there is none or no store answers.
std::optional<QString> DesktopKey(const QString& source) {
  if (!useDesktopStore) return std::nullopt;
  QKeychain::ReadPasswordJob job(KeychainService);
  RunJob(job, source);
  if (job.error() != QKeychain::NoError || job.textData().isEmpty()) return std::nullopt;
  return job.textData();
}

}  // namespace

void QuoteKeys::UseDesktopStore(bool use) { useDesktopStore = use; }

QuoteKeys::QuoteKeys(QuoteSourceSettings& settings) : settings_(settings) {}

QString QuoteKeys::Read(const QString& source) const {
  if (const auto key = settings_.FileKey(source)) return *key;
  return DesktopKey(source).value_or(QString());
}

KeyPlace QuoteKeys::Where(const QString& source) const {
  if (settings_.FileKey(source)) return KeyPlace::SettingsFile;
  return DesktopKey(source) ? KeyPlace::DesktopStore : KeyPlace::None;
}

KeyPlace QuoteKeys::Write(const QString& source, const QString& key) {
  const QString trimmed = key.trimmed();
  if (trimmed.isEmpty()) {
    Remove(source);
    return KeyPlace::None;
  }
  if (useDesktopStore) {
    QKeychain::WritePasswordJob job(KeychainService);
    job.setTextData(trimmed);
    RunJob(job, source);
    if (job.error() == QKeychain::NoError) {
      settings_.RemoveFileKey(source);
      return KeyPlace::DesktopStore;
    }
  }
  settings_.SetFileKey(source, trimmed);
  return KeyPlace::SettingsFile;
}

void QuoteKeys::Remove(const QString& source) {
  settings_.RemoveFileKey(source);
  if (!useDesktopStore) return;
  QKeychain::DeletePasswordJob job(KeychainService);
  RunJob(job, source);
}
