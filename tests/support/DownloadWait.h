#pragma once

// Downloads end from the event loop: the tests that start one wait here for its end, the test's event
// loop turning meanwhile (a quote service in the test answers it, a queued click cancels it).

#include "MainUnit.h"
#include "download/QuoteDownloadSession.h"
#include "download/QuoteKeys.h"

#include <functional>
#include <optional>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace TestSupport {

inline constexpr int DownloadWaitMs = 30000;

// Starts the session (of one source, or along an order of them) and returns its result once it has ended.
template <typename Session>
QuoteDownloadResult RunToEnd(Session& session, const QStringList& symbols) {
  QSignalSpy ended(&session, &Session::Ended);
  session.Start(symbols);
  if (ended.isEmpty()) {
    EXPECT_TRUE(ended.wait(DownloadWaitMs)) << "the download did not end";
  }
  return session.Result();
}

// Waits until the main window's download has ended and its message, if any, was answered.
inline void WaitForDownloadEnd(const TfrmMainMenu& window) {
  EXPECT_TRUE(QTest::qWaitFor([&window] { return !window.DownloadRunning(); }, DownloadWaitMs))
      << "the download did not end";
}

// The answers of the keys, waited for (they come at once when the desktop's store is not asked).
template <typename T>
T WaitForAnswer(const std::function<void(QObject* receiver, std::function<void(const T&)> done)>& ask) {
  QObject receiver;
  std::optional<T> answer;
  ask(&receiver, [&answer](const T& value) { answer = value; });
  EXPECT_TRUE(QTest::qWaitFor([&answer] { return answer.has_value(); }, DownloadWaitMs)) << "no answer";
  return answer.value_or(T());
}

inline KeyPlace WriteKey(QuoteSourceSettings& settings, const QString& source, const QString& key) {
  return WaitForAnswer<KeyPlace>([&](QObject* receiver, std::function<void(const KeyPlace&)> done) {
    QuoteKeys(settings).Write(source, key, receiver, [done](KeyPlace place) { done(place); });
  });
}

inline QString ReadKey(QuoteSourceSettings& settings, const QString& source) {
  return WaitForAnswer<QString>([&](QObject* receiver, std::function<void(const QString&)> done) {
    QuoteKeys(settings).Read(source, receiver, done);
  });
}

inline KeyPlace KeyPlaceOf(QuoteSourceSettings& settings, const QString& source) {
  return WaitForAnswer<KeyPlace>([&](QObject* receiver, std::function<void(const KeyPlace&)> done) {
    QuoteKeys(settings).Where(source, receiver, [done](KeyPlace place) { done(place); });
  });
}

}  // namespace TestSupport
