#pragma once

// What the tests of the download commands run in: a Data folder, a settings folder and a folder holding the
// portfolio "My Stocks.sjp", with the local quote service on 127.0.0.1.

#include "CommandProcess.h"
#include "QuoteService.h"
#include "TestSupport.h"
#include "sources/QuoteSource.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <utility>

class DownloadCommandFolders {
 protected:
  TestSupport::TempFolder data;
  TestSupport::TempFolder configuration;
  TestSupport::TempFolder files;
  QuoteService service;
  QString portfolio;

  DownloadCommandFolders();

  // Writes the portfolio of these (name, symbol) stocks, in the United States' conventions.
  void WritePortfolio(std::initializer_list<std::pair<const char*, QString>> stocks);
  // A copy of the built-in source `builtIn` at the local service, kept in the test's settings as `name`.
  void AddLocalSource(const char* builtIn, const QString& name, const std::function<void(QuoteSource&)>& change = {});
  // The command's environment: the test's Data and settings folders, a platform that ends a program asking for
  // a window (a download command creates none), and the classic service at `quoteUrl` (none when empty).
  QProcessEnvironment CommandLineEnvironment(const QString& quoteUrl = {}) const;
  // --get-history of the portfolio from the source "Local chart", with `more` arguments.
  Finished GetHistoryFromLocalChart(const QStringList& more, const QProcessEnvironment& environment) const;
};
