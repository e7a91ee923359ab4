#pragma once

// The keys of the quote sources. A key goes to the desktop's secret store (through QtKeychain) where one
// runs, otherwise into the settings file, which only its owner can read. A key never goes into a
// portfolio, a log or an error text.

#include <QString>

class QuoteSourceSettings;

enum class KeyPlace { None, DesktopStore, SettingsFile };

class QuoteKeys {
 public:
  explicit QuoteKeys(QuoteSourceSettings& settings);

  // The source's key; empty when none is stored.
  QString Read(const QString& source) const;
  KeyPlace Where(const QString& source) const;
  // Stores the key (trimmed) and says where it went.
  KeyPlace Write(const QString& source, const QString& key);
  void Remove(const QString& source);

  // The seam of the tests: with false the desktop's store is never asked, as on a computer where none runs.
  static void UseDesktopStore(bool use);

 private:
  QuoteSourceSettings& settings_;
};
