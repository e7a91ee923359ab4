/*
 * Keeps the key of each quote source, and the proxy login, in the settings file or in the
 * desktop's secret store through QtKeychain. On reading, a key in the settings file is used first;
 * only without one is a keychain job started, and its answer reaches `done` from the event loop.
 * On writing, the desktop's store is tried first, and the settings file is used when that job
 * fails; a stored key then exists in only one of the two places. A static switch turns the store
 * off for every instance, so writes go straight to the file and reads of the store answer at once.
 */
#include "download/QuoteKeys.h"

#include "download/HttpClient.h"
#include "download/QuoteSourceSettings.h"

#include <QPointer>

#include <qt6keychain/keychain.h>

namespace {

// Shared by every QuoteKeys and by the static ReadDesktopKey; with false, no keychain job is ever
// started.
bool useDesktopStore = true;

const QString KeychainService = QStringLiteral("Zelmoor Stocks");

// For example the proxy login is kept under "quote source key: (proxy)"; Read, Write and Remove
// all build the name here, so they find the same entry.
QString KeychainKey(const QString& source) { return QStringLiteral("quote source key: ") + source; }

// Starts a keychain job; `finished` runs once it has ended, unless `receiver` is gone by then. The job
// deletes itself afterwards.
template <typename Job>
void StartJob(Job* job, const QString& source, QObject* receiver, std::function<void(Job&)> finished) {
  job->setAutoDelete(true);
  job->setKey(KeychainKey(source));
  // Passing `receiver` as the context makes Qt drop the connection when the receiver is destroyed,
  // so `finished` is then not called; the job deletes itself only after this slot has run.
  QObject::connect(job, &QKeychain::Job::finished, receiver, [job, finished = std::move(finished)] { finished(*job); });
  job->start();
}

}  // namespace

void QuoteKeys::UseDesktopStore(bool use) { useDesktopStore = use; }

void QuoteKeys::ReadDesktopKey(const QString& source, QObject* receiver,
                               std::function<void(const std::optional<QString>&)> done) {
  if (!useDesktopStore) {
    done(std::nullopt);
    return;
  }
  StartJob<QKeychain::ReadPasswordJob>(new QKeychain::ReadPasswordJob(KeychainService), source, receiver,
                                       [done = std::move(done)](QKeychain::ReadPasswordJob& job) {
                                         // A stored empty text counts as no key, so Where reports
                                         // None for it.
                                         if (job.error() != QKeychain::NoError || job.textData().isEmpty())
                                           done(std::nullopt);
                                         else
                                           done(job.textData());
                                       });
}

QuoteKeys::QuoteKeys(QuoteSourceSettings& settings) : settings_(settings) {}

void QuoteKeys::Read(const QString& source, QObject* receiver, std::function<void(const QString&)> done) const {
  // When both places hold a key, the file's is used, and `done` is called at once.
  if (const auto key = settings_.FileKey(source)) {
    done(*key);
    return;
  }
  ReadDesktopKey(source, receiver,
                 [done = std::move(done)](const std::optional<QString>& key) { done(key.value_or(QString())); });
}

void QuoteKeys::Where(const QString& source, QObject* receiver, std::function<void(KeyPlace)> done) const {
  // Checks the two places in the same order as Read, so both agree on which key counts.
  if (settings_.FileKey(source)) {
    done(KeyPlace::SettingsFile);
    return;
  }
  ReadDesktopKey(source, receiver, [done = std::move(done)](const std::optional<QString>& key) {
    done(key ? KeyPlace::DesktopStore : KeyPlace::None);
  });
}

void QuoteKeys::Write(const QString& source, const QString& key, QObject* receiver,
                      std::function<void(KeyPlace)> done) {
  const QString trimmed = key.trimmed();
  // A key that is blank after trimming removes the stored one rather than storing an empty text.
  if (trimmed.isEmpty()) {
    Remove(source);
    done(KeyPlace::None);
    return;
  }
  if (!useDesktopStore) {
    settings_.SetFileKey(source, trimmed);
    done(KeyPlace::SettingsFile);
    return;
  }
  auto* job = new QKeychain::WritePasswordJob(KeychainService);
  job->setTextData(trimmed);
  // The callback keeps a pointer to the settings rather than `this`, because a QuoteKeys may be a
  // temporary that is gone before the job ends.
  QuoteSourceSettings* settings = &settings_;
  StartJob<QKeychain::WritePasswordJob>(
      job, source, receiver, [settings, source, trimmed, done = std::move(done)](QKeychain::WritePasswordJob& written) {
        // Without a store that takes it, the key goes into the settings file.
        if (written.error() == QKeychain::NoError) {
          // Removes the copy in the file, so that Read, which checks the file first, does not
          // return an older key.
          settings->RemoveFileKey(source);
          done(KeyPlace::DesktopStore);
        } else {
          settings->SetFileKey(source, trimmed);
          done(KeyPlace::SettingsFile);
        }
      });
}

void UseProxyOfSettings(QuoteSourceSettings& settings, QObject* receiver, std::function<void()> done) {
  const QString address = settings.ProxyAddress();
  if (address.isEmpty()) {
    SetHttpProxy({});
    done();
    return;
  }
  // A temporary QuoteKeys is enough here, because Read's callback captures only `done`. When no
  // login is stored, the proxy is set with an empty login.
  QuoteKeys(settings).Read(QuoteKeys::ProxyLogin, receiver, [address, done = std::move(done)](const QString& login) {
    SetHttpProxy({address, login});
    done();
  });
}

void QuoteKeys::Remove(const QString& source) {
  settings_.RemoveFileKey(source);
  // The copy in the file is removed even when the store is off; the deletion job is started
  // without a receiver, and its outcome is not awaited.
  if (!useDesktopStore) return;
  auto* job = new QKeychain::DeletePasswordJob(KeychainService);
  job->setAutoDelete(true);
  job->setKey(KeychainKey(source));
  job->start();
}
