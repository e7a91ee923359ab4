#pragma once

// The program-wide settings of the quote downloads, in the user's configuration folder (never in a
// portfolio): the quote sources the user described, the one Get Quotes uses, each stock's symbol for a
// source where it differs from the portfolio's, the requests made of each source today, and keys where no
// desktop key store runs. The file is written whole and then put in place, so a program that dies while
// writing it leaves the old settings; since it may hold keys, only its owner can read it.

#include "sources/QuoteSource.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSettings;

class QuoteSourceSettings {
 public:
  // "Zelmoor Technologies/Zelmoor Stocks.conf" in the user's configuration folder ($XDG_CONFIG_HOME).
  static QString DefaultFile();

  explicit QuoteSourceSettings(const QString& file = DefaultFile());
  ~QuoteSourceSettings();
  QuoteSourceSettings(const QuoteSourceSettings&) = delete;
  QuoteSourceSettings& operator=(const QuoteSourceSettings&) = delete;

  QString File() const { return file_; }

  // The sources the user added, in the order added; a description this program cannot read (written by a
  // newer one) is kept in the file but not listed.
  QList<QuoteSource> UserSources() const;
  // The built-in sources, then the user's.
  QList<QuoteSource> AllSources() const;
  // The source of that name (names are compared exactly), built-in or the user's.
  std::optional<QuoteSource> Find(const QString& name) const;
  static bool IsBuiltIn(const QString& name);

  // Adds the user's source (`oldName` empty) or replaces the one named `oldName`. A new name carries the
  // choice of the active source, the stocks' symbols and the day's count with it. Throws AppError when the
  // description cannot work, names a built-in source, or takes the name of another source.
  void SaveUserSource(const QString& oldName, const QuoteSource& source);
  // Removes the user's source with its symbols and key; the active source falls back to the default.
  void RemoveUserSource(const QString& name);

  // The source Get Quotes uses: the one chosen, or the default (the first built-in) when none was chosen
  // or the chosen one is gone. It is the first of the order.
  QString ActiveSourceName() const;
  QuoteSource ActiveSource() const;
  void SetActiveSourceName(const QString& name);

  // The order in which a download asks the sources: the active source first, then the others the user
  // put in the order, each once; names of sources that are gone are left out.
  QStringList SourceOrder() const;
  // The first of `names` becomes the active source.
  void SetSourceOrder(const QStringList& names);

  // The stocks' own symbols for a source: portfolio symbol -> symbol the source is asked for.
  QHash<QString, QString> OwnSymbols(const QString& source) const;
  // An empty `own` removes the stock's own symbol.
  void SetOwnSymbol(const QString& source, const QString& portfolioSymbol, const QString& own);

  // Quote requests made of a source on a day (counted by every download of the program).
  int RequestsMadeOn(const QString& source, const QDate& day) const;
  void AddRequestsMade(const QString& source, const QDate& day, int count);

  // The proxy the user gave ("host:port"); empty: the environment's. Its user and password are kept as a
  // key is (QuoteKeys::ProxyLogin).
  QString ProxyAddress() const;
  void SetProxyAddress(const QString& address);

  // A key kept in this file, where no desktop key store runs.
  std::optional<QString> FileKey(const QString& source) const;
  void SetFileKey(const QString& source, const QString& key);
  void RemoveFileKey(const QString& source);

 private:
  using Table = QList<QStringList>;
  Table ReadTable(const QString& name, const QStringList& columns) const;
  void WriteTable(const QString& name, const QStringList& columns, const Table& rows);
  // Writes what was changed now, with the file readable by its owner alone.
  void Save();

  QString file_;
  std::unique_ptr<QSettings> settings_;
};

// The source a download uses: the one named `name` when one is given (--source, Test), otherwise the
// active source of the settings. When ZELMOOR_QUOTE_URL is set (the demo and the tests), the classic CSV
// service at that address takes the place of the active source and of the classic source by name. Throws AppError for a
// name no source has, or an unusable ZELMOOR_QUOTE_URL.
QuoteSource DownloadSource(const QuoteSourceSettings& settings, const QString& name = {});
// The sources a download asks, in turn: those `names` gives (--source A,B), or else the settings' order.
// With ZELMOOR_QUOTE_URL set and no names, the classic service at that address alone, so that the demo and
// the tests never reach a service on the internet. Throws AppError as DownloadSource does.
QList<QuoteSource> DownloadSources(const QuoteSourceSettings& settings, const QStringList& names = {});
// The sources that give quotes with a free key, to offer when no source of the order gave one: those that
// need a key and say where to sign up for it and how many requests it allows; the built-in ones first.
QList<QuoteSource> KeyedSourcesOnOffer(const QuoteSourceSettings& settings);
// "A,B" as --source gives it: the names, trimmed, without empty ones.
QStringList SourceNamesOfArgument(const QString& argument);
