#pragma once

// The keys of the quote sources. A key goes to the desktop's secret store (through QtKeychain) where one
// runs, otherwise into the settings file, which only its owner can read. A key never goes into a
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

class QuoteKeys {
 public:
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
