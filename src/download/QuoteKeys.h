#pragma once

// The keys of the quote sources, and the login of the user's proxy. A key goes to the desktop's secret store (through
// QtKeychain) where one runs, otherwise into the settings file, which only its owner can read. A key never goes into a
// portfolio, a log or an error text.
//
// The desktop's store answers asynchronously: every call that may ask it takes a `receiver` and a `done`
// that is called with the answer once it comes, from the event loop (at once when the store is not asked).
// `done` is not called when `receiver` is gone by then.

#include <QString>

#include <functional>
#include <optional>

class QObject;
class QuoteSourceSettings;

enum class KeyPlace { None, DesktopStore, SettingsFile };

// Puts the proxy of the settings, with its login, in use for the requests that follow, then calls `done`
// (at once when no proxy is set, else once the login is read, unless `receiver` is gone by then).
void UseProxyOfSettings(QuoteSourceSettings& settings, QObject* receiver, std::function<void()> done);

class QuoteKeys {
 public:
  // The proxy's "user:password" is kept as the key of a source of this name, which no source can take.
  static inline const QString ProxyLogin = QStringLiteral("(proxy)");

  explicit QuoteKeys(QuoteSourceSettings& settings);

  // The source's key; empty when none is stored.
  void Read(const QString& source, QObject* receiver, std::function<void(const QString& key)> done) const;
  void Where(const QString& source, QObject* receiver, std::function<void(KeyPlace place)> done) const;
  // Stores the key (trimmed) and says where it went. The settings must outlive `receiver`.
  void Write(const QString& source, const QString& key, QObject* receiver, std::function<void(KeyPlace place)> done);
  // Removes the key from the settings at once, and from the desktop's store without waiting for it.
  void Remove(const QString& source);

  // The key in the desktop's store; std::nullopt when there is none, no store answers or none is asked.
  static void ReadDesktopKey(const QString& source, QObject* receiver,
                             std::function<void(const std::optional<QString>& key)> done);

  // The seam of the tests: with false the desktop's store is never asked, as on a computer where none runs.
  static void UseDesktopStore(bool use);

 private:
  QuoteSourceSettings& settings_;
};
