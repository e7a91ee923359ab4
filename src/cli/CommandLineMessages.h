#pragma once

// The texts of the command line, word for word. Several put two blanks after a full stop.

#include <QString>
#include <QStringList>

namespace Messages {

// Command line. `program` is the name the program was started by (ZelmoorStocks, zelmoor-stocks).
inline QString CommandLineTryHelp(const QString& program) {
  return QStringLiteral("Try \"%1 --help\" for the commands.").arg(program);
}
inline QString CommandLineOneCommand() { return QStringLiteral("Give one command at a time"); }
inline QString CommandLineNeedsOption(const QString& command, const QString& option) {
  return QStringLiteral("%1 needs %2").arg(command, option);
}
inline QString CommandLineOptionWithoutCommand(const QString& option, const QString& command) {
  return QStringLiteral("%1 goes with %2").arg(option, command);
}
inline QString CommandLineNeedsPortfolio(const QString& command) {
  return QStringLiteral("%1 needs the portfolio file as its last argument").arg(command);
}
inline QString CommandLineUnexpectedArgument(const QString& argument) {
  return QStringLiteral("Unexpected argument \"%1\"").arg(argument);
}
inline QString UnknownReport(const QString& kind) {
  return QStringLiteral("\"%1\" is not a report: choose stock-list, latest, past=DATE or single=SYMBOL[,FROM,TO]")
      .arg(kind);
}
inline QString NotValidCommandLineDate(const QString& text) {
  return QStringLiteral("'%1' is not a valid date: write dates as 2026-12-12").arg(text);
}
inline QString ReportRangeReversed(const QString& from, const QString& to) {
  return QStringLiteral("The report's range ends on %2, before it starts on %1").arg(from, to);
}
inline QString NoStockWithSymbol(const QString& symbol) {
  return QStringLiteral("The portfolio holds no stock with the symbol %1").arg(symbol);
}
inline QString PdfNotWrittenWhole(const QString& path) {
  return QStringLiteral("The PDF file \"%1\" could not be written whole").arg(path);
}
inline QString NoQuoteHistory(const QString& symbol, const QString& folder) {
  return QStringLiteral("There is no quote history of %1 in \"%2\"").arg(symbol, folder);
}
// A file a command names that cannot be opened: the error's text, then the file, which a job's log would
// not tell otherwise ("File not found: \"/home/ann/Savings.sjp\"").
inline QString NamingFile(const QString& error, const QString& path) {
  return QStringLiteral("%1: \"%2\"").arg(error, path);
}
inline QString WindowWithoutDisplay(const QString& platform) {
  return QStringLiteral(
             "Zelmoor Stocks cannot open its window: there is no display%1 (DISPLAY and WAYLAND_DISPLAY are not "
             "set).  The commands of --help run without one.")
      .arg(platform.isEmpty() ? QString() : QStringLiteral(" for the platform %1").arg(platform));
}
inline QString CannotWriteStandardOutput() { return QStringLiteral("The standard output cannot be written"); }

// --get-history: one line per symbol.
inline QString GetHistoryStored(const QString& symbol, int days, int overflow, int dividends) {
  QString text = QStringLiteral("%1: %2 %3 stored")
                     .arg(symbol)
                     .arg(days)
                     .arg(days == 1 ? QStringLiteral("day") : QStringLiteral("days"));
  if (overflow > 0) text += QStringLiteral(", %1 older in the overflow file (the history is full)").arg(overflow);
  if (dividends > 0)
    text += QStringLiteral(", %1 %2").arg(dividends).arg(dividends == 1 ? QStringLiteral("dividend")
                                                                        : QStringLiteral("dividends"));
  return text;
}
// --get-quotes and --get-history: a split a quote source reported after the history's newest entry.
inline QString SplitReportedNotApplied(const QString& symbol, const QString& day, int newShares, int oldShares) {
  return QStringLiteral(
             "%1: the quote source reports a %2 : %3 split on %4, not applied (Stock Split in the "
             "window applies it)")
      .arg(symbol)
      .arg(newShares)
      .arg(oldShares)
      .arg(day);
}
inline QString GetHistoryNothing(const QString& symbol, const QString& reason) {
  return QStringLiteral("%1: nothing stored: %2").arg(symbol, reason);
}

// --get-quotes: a source says another unit for a stock than the one stored.
inline QString CurrencyFromSourceKept(const QString& symbol, const QString& stored, const QString& said) {
  return QStringLiteral(
             "The quote source gives the prices of %1 in %3, but its currency is %2: %2 is kept.  Edit Stock "
             "changes it, and Get Quotes in the window asks")
      .arg(symbol, stored, said);
}

}  // namespace Messages
