#pragma once

// What every command gets, and the commands themselves: each is one function that reads its options,
// does its work and returns an exit status, or throws AppError (nothing done).

#include "CommandLine.h"
#include "base/AppError.h"
#include "base/Locale.h"
#include "history/QuoteHistory.h"
#include "portfolio/PortfolioFile.h"

#include <QCommandLineParser>
#include <QString>

class QIODevice;

namespace Cli {

// A command line that asks for something the commands cannot do.
class UsageError : public AppError {
 public:
  using AppError::AppError;
};

struct CommandContext {
  const QCommandLineParser& Parser;
  QIODevice& Out;
  Locale UserLocale;
  // Where a command that goes on after a problem tells of it; errors that end a command are thrown.
  QIODevice& Err;

  // The quote histories in the data folder the window uses (ZELMOOR_DATA_DIR when set).
  QuoteHistoryStore HistoryStore() const;
  // The one argument that is not an option: the portfolio file of `command`.
  QString PortfolioArgument(const QString& command) const;
  // The portfolio file at `path`, as the window reads it; a file that cannot be opened is named in the
  // error, after the window's words for it ("File not found: \"/home/ann/Savings.sjp\"").
  PortfolioFileContents ReadPortfolio(const QString& path) const;
  // The value of `option`, which `command` needs.
  QString RequiredValue(const QString& command, const QString& option) const;
  // Refuses arguments that are not options.
  void ExpectNoArguments() const;
};

// --report KIND --pdf FILE PORTFOLIO
int ReportCommand(const CommandContext& context);
// --export-history SYMBOL --csv FILE
int ExportHistoryCommand(const CommandContext& context);
// --get-quotes PORTFOLIO [--source NAME]
int GetQuotesCommand(const CommandContext& context);
// --get-history PORTFOLIO [--from YYYY-MM-DD] [--source NAME]
int GetHistoryCommand(const CommandContext& context);

// Writes `bytes` to the file at `path`, replacing an older file only once the new one is whole; "-" is
// the standard output, `out`.
void WriteOutputFile(const QString& path, const QByteArray& bytes, QIODevice& out);

}  // namespace Cli
