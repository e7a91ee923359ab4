/*
 * Supplies every user-visible text as an inline function returning a QString, filled through
 * QString::arg or plain concatenation, with no state of its own. Several functions build on
 * others. The Graph history texts wrap DamagedHistory, AskRepairHistory runs its input through
 * ErrorReportText, and several quote-source texts insert QuoteSourcesWindowHint. Because the texts
 * are exact, changing a wording, a blank or a full stop changes what users and any output
 * consumers see.
 */
#pragma once

// The program's own message texts, word for word. Several put two blanks after a full stop.

#include <QString>
#include <QStringList>

namespace Messages {

inline QString ApplicationTitle() { return QStringLiteral("Zelmoor Stocks"); }

// Conversion and file errors.
inline QString NotValidIntegerValue(const QString& text) {
  return QStringLiteral("'%1' is not a valid integer value").arg(text);
}
inline QString NotValidFloatingPointValue(const QString& text) {
  return QStringLiteral("'%1' is not a valid floating point value").arg(text);
}
inline QString InvalidNumericInput() { return QStringLiteral("Invalid numeric input"); }
inline QString FileNotFound() { return QStringLiteral("File not found"); }
inline QString FileAccessDenied() { return QStringLiteral("File access denied"); }
inline QString DiskFull() { return QStringLiteral("Disk full"); }
// The two-argument arg fills %1 and %2 in one pass, so a percent sign inside the path is not taken
// as a further placeholder.
inline QString CannotOpenFile(const QString& path, const QString& reason) {
  return QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason);
}
inline QString CannotCreateFile(const QString& path, const QString& reason) {
  return QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason);
}
inline QString NotAnOrdinaryFile(const QString& path) {
  return QStringLiteral("\"%1\" is a folder, a device or a pipe, not a file that the program reads or writes")
      .arg(path);
}
inline QString FileTooLarge(const QString& path, qint64 limitBytes) {
  // Integer division turns the byte limit into whole megabytes: 52428800 shows as 50, and 1572864
  // shows as 1.
  return QStringLiteral("\"%1\" is larger than %2 MB, more than the program reads from one file; it was not read")
      .arg(path)
      .arg(limitBytes / (1024 * 1024));
}
inline QString NoCopyForInPlaceSave(const QString& path, const QString& folder, const QString& reason) {
  // Three placeholders are filled together: the file, the folder the copy would go to, and the
  // system's reason.
  return QStringLiteral(
             "\"%1\" can only be written in place, since its folder does not allow new files, and no copy of "
             "its old contents could be kept in \"%2\" meanwhile (%3); nothing was written")
      .arg(path, folder, reason);
}
inline QString OldContentsKept(const QString& path, const QString& reason, const QString& copy) {
  // %3 names the file where the old contents remain.
  return QStringLiteral(
             "Writing \"%1\" failed (%2) and its old contents could not be put back.  They are kept in \"%3\" "
             "and are put back when the file is next opened or saved")
      .arg(path, reason, copy);
}
inline QString FloatingPointDivisionByZero() { return QStringLiteral("Floating point division by zero"); }
inline QString InvalidFloatingPointOperation() { return QStringLiteral("Invalid floating point operation"); }

// A quote history whose files are damaged, with what is wrong.
inline QString CannotWriteToDisk(const QString& path, const QString& reason) {
  // The same wording is built directly by ThrowSyncError in PlatformFiles.cpp, so the two must
  // change together.
  return QStringLiteral("Cannot write \"%1\" to the disk. %2").arg(path, reason);
}
inline QString CannotRename(const QString& from, const QString& to, const QString& reason) {
  // ReplaceFile in PlatformFiles.cpp builds this same text itself.
  return QStringLiteral("Cannot rename \"%1\" to \"%2\". %3").arg(from, to, reason);
}
inline QString DamagedHistory(const QString& symbol, const QString& detail) {
  // The common frame for damaged histories; the detail follows the colon without a capital letter.
  return QStringLiteral("The quote history of %1 is damaged: %2").arg(symbol, detail);
}

// The data folder's lock, and quotes a download could not store.
inline QString DataFolderInUse(const QString& folder, const QString& program, qint64 pid, const QString& host) {
  // The first arg call fills %1 and %2 and the later ones fill %3 and %4. An empty program shows
  // as "unknown" and an empty host as "an unknown computer", for example "(unknown, process 412 on
  // an unknown computer)".
  return QStringLiteral(
             "The quote histories in \"%1\" are being changed by another program (%2, process %3 on %4).  "
             "Please try again when it has finished")
      .arg(folder, program.isEmpty() ? QStringLiteral("unknown") : program)
      .arg(pid)
      .arg(host.isEmpty() ? QStringLiteral("an unknown computer") : host);
}
inline QString DataFolderCannotBeLocked(const QString& folder) {
  return QStringLiteral("The quote histories in \"%1\" cannot be changed: the folder cannot be locked").arg(folder);
}
inline QString QuotesNotStored(const QString& symbol, const QString& path, const QString& reason) {
  return QStringLiteral("The quotes of %1 (%2) were not stored: %3").arg(symbol, path, reason);
}

// Main window.
inline QString TooManyWindows() {
  // The count of 20 is fixed text, not a parameter.
  return QStringLiteral(
      "You have too many open windows.  You may only have 20 open windows.  "
      "Please close 1 or more before performing this operation.");
}
inline QString FormDoesntExist() { return QStringLiteral("form doesnt exist"); }
inline QString SelectStockFirst() { return QStringLiteral("Please select a stock first."); }
inline QString AskToSaveChanges(const QString& portfolioName) {
  // The name is inserted as given, with no quotes around it.
  return QStringLiteral("Changes to %1 have not been saved.  Do you wish to save it?").arg(portfolioName);
}
inline QString ConfirmCaption() { return QStringLiteral("Confirm"); }
inline QString PortfolioNameCaption() { return QStringLiteral("Portfolio Name"); }
inline QString PortfolioNamePrompt() { return QStringLiteral("Enter a name."); }

// Stock entry and deletion.
inline QString SelectStockToEditFirst() { return QStringLiteral("Please select a stock to edit first."); }
inline QString SelectStockToDeleteFirst() { return QStringLiteral("Please select a stock to delete first."); }
inline QString OpenWindowsUseStock() {
  return QStringLiteral("You have open windows that are using this stock.  Please close those windows first.");
}
inline QString AskDeleteStock(const QString& name) {
  return QStringLiteral("Are you sure you want to delete %1?").arg(name);
}
inline QString StockNameExists() { return QStringLiteral("A stock with this name already exists."); }
// Built by concatenation rather than arg, so the user's text goes in unscanned and comes first.
inline QString NotValidPurchasePrice(const QString& text) { return text + QStringLiteral(" is not a valid purchase price."); }
inline QString NotValidAmount(const QString& text) { return text + QStringLiteral(" is not a valid amount."); }

// Position adjustments.
inline QString NotValidInteger(const QString& text) { return text + QStringLiteral(" is not a valid integer."); }
inline QString NotValidCurrency(const QString& text) { return text + QStringLiteral(" is not a valid currency."); }

// Downloads.
inline QString RequestingInformation() { return QStringLiteral("Requesting Information..."); }
inline QString RetrievingInformation() { return QStringLiteral("Retrieving Information..."); }
inline QString ProcessingInformation() { return QStringLiteral("Processing Information..."); }
inline QString UpdatingOpenStockLists() { return QStringLiteral("Updating Open Stock Lists"); }
inline QString Finished() { return QStringLiteral("Finished"); }

// The general error report shows the error's text with a full stop added after a final letter or digit.
inline QString ErrorReportText(const QString& message) {
  // A full stop is added only after a letter or digit. "Disk full" becomes "Disk full.", while
  // "Done." and a text ending in ")" stay as they are. The isEmpty test comes first because back()
  // needs at least one character.
  if (!message.isEmpty() && message.back().isLetterOrNumber()) return message + QLatin1Char('.');
  return message;
}

// A damaged quote history offered for repair in its window.
inline QString AskRepairHistory(const QString& damage) {
  // The damage text gets its full stop from ErrorReportText before the blank line and the
  // question.
  return ErrorReportText(damage) +
         QStringLiteral("\n\nRepair it?  The entries that both of its files hold are kept, and the damaged files are "
                        "kept beside them under new names.");
}
inline QString HistoryRepaired(const QString& symbol, const QStringList& kept) {
  // Each kept name gets its own line; an empty list leaves nothing after the final line break.
  return QStringLiteral("The quote history of %1 was repaired.  The damaged files were kept as:\n%2")
      .arg(symbol, kept.join(QLatin1Char('\n')));
}

// Graph window.
inline QString GraphsWindowCaption(int number) { return QStringLiteral("Graphs Window (%1)").arg(number); }
inline QString GraphStockDeleted(const QString& name) {
  return QStringLiteral("%1 has been deleted from the portfolio.  Choose another stock.").arg(name);
}
inline QString GraphHistoryShorterThanHeader(const QString& symbol, qint64 announced, qint64 present) {
  // Example: symbol ABC, 10 announced and 7 present give "The quote history of ABC is damaged: its
  // header announces 10 entries but it holds 7".
  return DamagedHistory(
      symbol, QStringLiteral("its header announces %1 entries but it holds %2").arg(announced).arg(present));
}
inline QString GraphQuoteLineWithoutPrice(const QString& symbol, qint64 entry, const QString& line) {
  // The entry number and the quoted line are filled into the detail first, and DamagedHistory then
  // adds the symbol and frame.
  return DamagedHistory(symbol, QStringLiteral("entry %1 (\"%2\") has no price field").arg(entry).arg(line));
}

// Reports.
inline QString CannotStartPrinting(const QString& target) {
  return QStringLiteral("Printing to %1 could not start.").arg(target);
}

// Command line.
inline QString CommandLineTryHelp() { return QStringLiteral("Try \"ZelmoorStocks --help\" for the commands."); }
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
  // Lists every report form the text accepts, with its argument shapes.
  return QStringLiteral("\"%1\" is not a report: choose stock-list, latest, past=DATE or single=SYMBOL[,FROM,TO]")
      .arg(kind);
}
inline QString NotValidCommandLineDate(const QString& text) {
  // The sample date in the text shows the expected year-month-day order.
  return QStringLiteral("'%1' is not a valid date: write dates as 2026-12-12").arg(text);
}
inline QString ReportRangeReversed(const QString& from, const QString& to) {
  // %2 comes before %1 in the text, but arg(from, to) still binds from to %1, so the sentence
  // reads "ends on TO, before it starts on FROM".
  return QStringLiteral("The report's range ends on %2, before it starts on %1").arg(from, to);
}
inline QString NoStockWithSymbol(const QString& symbol) {
  return QStringLiteral("The portfolio holds no stock with the symbol %1").arg(symbol);
}
inline QString PdfNotWrittenWhole(const QString& path) {
  return QStringLiteral("The PDF file \"%1\" could not be written whole").arg(path);
}
inline QString CannotWriteStandardOutput() { return QStringLiteral("The standard output cannot be written"); }
// --get-quotes: one line per symbol.
inline QString GetQuotesStored(const QString& symbol, int newQuotes) {
  // Only exactly 1 takes the singular: 1 gives "ABC: stored, 1 new quote", and 0 or 2 give
  // "quotes".
  return QStringLiteral("%1: stored, %2 new %3").arg(symbol).arg(newQuotes).arg(newQuotes == 1 ? QStringLiteral("quote") : QStringLiteral("quotes"));
}
inline QString GetQuotesUnchanged(const QString& symbol) {
  return QStringLiteral("%1: unchanged, its quote is stored already").arg(symbol);
}
inline QString GetQuotesRefused(const QString& symbol, const QString& reason) {
  return QStringLiteral("%1: refused: %2").arg(symbol, reason);
}
// A lower-case clause with no full stop, which reads correctly in the reason slot of a "symbol:
// ...: reason" line such as GetQuotesRefused.
inline QString GetQuotesNoQuoteInAnswer() { return QStringLiteral("the answer held no quote for it"); }
inline QString GetQuotesNotDownloaded(const QString& symbol, const QString& reason) {
  return QStringLiteral("%1: not downloaded: %2").arg(symbol, reason);
}
inline QString GetQuotesStoppedFirst() { return QStringLiteral("the download stopped before it (see the message)"); }

// Stock dialogs: texts the portfolio file or the history files cannot take, and adjustments that
// cannot be stored.
inline QString CompanyNameCannotHold(const QString& problem) {
  // The problem is inserted as a noun phrase before the closing full stop.
  return QStringLiteral("The company name cannot hold %1.").arg(problem);
}
inline QString StockSymbolCannotHold(const QString& problem) {
  return QStringLiteral("The stock symbol cannot hold %1.").arg(problem);
}
inline QString StockSymbolCannotNameFiles() {
  // The C++ escapes yield the quoted characters "/" and "\" in the shown text.
  return QStringLiteral(
      "The stock symbol names the stock's quote history files, so it cannot be \".\" or \"..\" and cannot hold "
      "\"/\", \"\\\" or a control character.");
}
inline QString NoSharesLeft() {
  return QStringLiteral("This would leave 0 shares, which have no price per share.  Nothing was changed.");
}
inline QString TooManyShares() {
  // The bounds are those of a signed 32-bit integer, written into the text rather than passed in.
  return QStringLiteral(
      "The new number of shares must lie between -2147483648 and 2147483647.  Nothing was changed.");
}
inline QString BoughtPriceOutOfRange() {
  return QStringLiteral("The new bought price is too large to be stored.  Nothing was changed.");
}

// Quote download: the HTTP client's errors.
inline QString BadQuoteServiceAddress(const QString& address) {
  // Names the environment variable the address came from and the forms it must take.
  return QStringLiteral(
             "The quote service address \"%1\" (ZELMOOR_QUOTE_URL) is not usable: it must be http:// or https:// "
             "followed by a host and an optional port")
      .arg(address);
}
inline QString QuoteHostNotFound(const QString& host) { return QStringLiteral("Host %1 not found").arg(host); }
inline QString CannotConnect(const QString& address) { return QStringLiteral("Could not connect to %1").arg(address); }
inline QString ConnectionBroken(const QString& address) {
  return QStringLiteral("The connection to %1 was broken before the whole answer arrived").arg(address);
}
inline QString HttpStatusWithoutReason(long status) {
  // Takes a long status, which arg formats in decimal.
  return QStringLiteral("The quote service answered with HTTP status %1").arg(status);
}
inline QString AnswerTooLarge(qint64 limitBytes) {
  // Converts to megabytes by integer division, like FileTooLarge.
  return QStringLiteral("The quote service's answer is larger than %1 MB; it was not read")
      .arg(limitBytes / (1024 * 1024));
}
inline QString HttpClientBusy() { return QStringLiteral("Busy: an earlier quote request is still waiting for its answer"); }
inline QString RequestFailed(const QString& detail) { return QStringLiteral("The quote request failed: %1").arg(detail); }
inline QString RequestStalled(const QString& address, int seconds) {
  // The address fills %1 and the number of seconds fills %2.
  return QStringLiteral("%1 sent nothing for %2 seconds, so the request was given up").arg(address).arg(seconds);
}

// Quote sources: descriptions of the services that answer quote requests, and what their answers mean.
inline QString QuoteSourcesWindowHint() {
  // Six messages insert this fragment (KeyMissing, KeyRefused, NotFound, Unreachable,
  // DailyLimitUsed and NoQuoteSourceNamed), so a change here alters all of them.
  return QStringLiteral("the Quote Sources window (Quotes menu, \"Quote Sources...\")");
}
inline QString QuoteSourceDescriptionUnusable(const QString& origin, const QString& problem) {
  // An empty origin drops the quoted name and gives the shorter form.
  if (origin.isEmpty()) return QStringLiteral("The quote source description is not usable: %1").arg(problem);
  return QStringLiteral("The quote source description \"%1\" is not usable: %2").arg(origin, problem);
}
inline QString QuoteSourceKeyMissing(const QString& source, const QString& keyHelpUrl) {
  QString text = QStringLiteral("The quote source %1 needs a key.  Enter it in %2.").arg(source, QuoteSourcesWindowHint());
  // The help address is added after two blanks only when one is given.
  if (!keyHelpUrl.isEmpty()) text += QStringLiteral("  A key can be had at %1").arg(keyHelpUrl);
  return text;
}
inline QString QuoteSourceKeyRefused(const QString& source, const QString& serviceText) {
  QString text = QStringLiteral("The quote source %1 did not accept the key.  Check it in %2.")
                     .arg(source, QuoteSourcesWindowHint());
  // The service's own text is added only when non-empty, after two blanks.
  if (!serviceText.isEmpty()) text += QStringLiteral("  The service said: %1").arg(serviceText);
  return text;
}
inline QString QuoteSourceLimitReached(const QString& source, const QString& serviceText) {
  QString text =
      QStringLiteral("The quote source %1 has reached its limit of requests; quotes stored before it stay stored.  "
                     "Try again later.")
          .arg(source);
  // Same pattern: the service's text is appended only when there is some.
  if (!serviceText.isEmpty()) text += QStringLiteral("  The service said: %1").arg(serviceText);
  return text;
}
inline QString QuoteSourceUnknownSymbol(const QString& source, const QString& symbol) {
  return QStringLiteral("The quote source %1 does not know the symbol %2; no quote was stored for it.")
      .arg(source, symbol);
}
inline QString QuoteSourceNoUsablePrice(const QString& source, const QString& symbol) {
  return QStringLiteral("The answer of the quote source %1 holds no usable price for %2; no quote was stored for it.")
      .arg(source, symbol);
}
inline QString QuoteSourceWebPage(const QString& source, const QString& pageTitle) {
  QString text = QStringLiteral(
                     "The quote source %1 answered with a web page instead of quotes (a check for automated requests "
                     "or a login page, perhaps); nothing was stored.")
                     .arg(source);
  // The page title is appended only when the answer had one.
  if (!pageTitle.isEmpty()) text += QStringLiteral("  The page's title: %1").arg(pageTitle);
  return text;
}
inline QString QuoteSourceRefused(const QString& source, const QString& serviceText) {
  // Unlike the messages above, this one inserts the service's text unconditionally.
  return QStringLiteral("The quote source %1 refused the request; nothing was stored.  The service said: %2")
      .arg(source, serviceText);
}
inline QString QuoteSourceNotFound(const QString& source) {
  return QStringLiteral(
             "The quote source %1 answered that the address asked for does not exist (HTTP status 404); nothing was "
             "stored.  The service may have changed: see %2.")
      .arg(source, QuoteSourcesWindowHint());
}
inline QString QuoteSourceServerError(const QString& source, int status, const QString& reason) {
  // A non-empty reason appears in parentheses after a blank. Status 503 with "Service Unavailable"
  // gives "HTTP status 503 (Service Unavailable);", and an empty reason gives "HTTP status 503;".
  return QStringLiteral("The quote source %1 failed with HTTP status %2%3; nothing was stored.  Try again later.")
      .arg(source)
      .arg(status)
      .arg(reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason));
}
inline QString QuoteSourceStatusRefused(int status, const QString& reason) {
  // The same status-and-reason pattern, without the surrounding sentence.
  return QStringLiteral("HTTP status %1%2").arg(status).arg(reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason));
}
inline QString QuoteSourceUnreadableAnswer(const QString& source, const QString& detail) {
  return QStringLiteral("The answer of the quote source %1 could not be read (%2); nothing was stored.").arg(source, detail);
}
inline QString QuoteSourceFirstRequestFailed(const QString& source, const QString& variable, const QString& detail) {
  return QStringLiteral("The quote source %1 did not give its %2 (%3); nothing was stored.").arg(source, variable, detail);
}
inline QString QuoteSourceUnreachable(const QString& source, const QString& detail) {
  return QStringLiteral(
             "The quote source %1 could not be reached (%2).  Check the network connection, or choose another "
             "source in %3.")
      .arg(source, detail, QuoteSourcesWindowHint());
}
inline QString QuoteSourceDailyLimitUsed(const QString& source, int perDay) {
  // The daily allowance fills %2 and the window hint fills %3.
  return QStringLiteral(
             "The quote source %1 allows %2 requests a day, and they have all been made today; quotes stored before "
             "stay stored.  Try again tomorrow, or choose another source in %3.")
      .arg(source)
      .arg(perDay)
      .arg(QuoteSourcesWindowHint());
}
inline QString QuotesStoredBeforeStop(const QStringList& symbols) {
  // An empty list gives its own sentence; ["A", "B"] gives "Stored before it: A, B.".
  if (symbols.isEmpty()) return QStringLiteral("No quote was stored before it.");
  return QStringLiteral("Stored before it: %1.").arg(symbols.join(QStringLiteral(", ")));
}
inline QString NoQuoteSourceNamed(const QString& name) {
  return QStringLiteral("There is no quote source named \"%1\"; %2 lists them").arg(name, QuoteSourcesWindowHint());
}
inline QString AutomaticDownloadExceedsDailyLimit(const QString& source, int stocks, int minutes, qint64 requests,
                                                  int perDay) {
  // The arg calls run in placeholder order: stocks, minutes, source, requests, allowance. Stocks
  // 10, minutes 15, requests 960 and an allowance of 500 read "...of 10 stocks every 15 minutes
  // asks X up to 960 times a day, more than the 500 requests...".
  return QStringLiteral(
             "Downloading the quotes of %1 stocks every %2 minutes asks %3 up to %4 times a day, more than the %5 "
             "requests a day it allows: the later downloads of each day will be refused.")
      .arg(stocks)
      .arg(minutes)
      .arg(source)
      .arg(requests)
      .arg(perDay);
}

// The Quote Sources window.
inline QString QuoteSourcesCaption() { return QStringLiteral("Quote Sources"); }
inline QString QuoteSourceNameTaken(const QString& name) {
  // The name is quoted in the text.
  return QStringLiteral("A quote source named \"%1\" exists already.  Please choose another name.").arg(name);
}
inline QString AskDeleteQuoteSource(const QString& name) {
  return QStringLiteral("Are you sure you want to delete the quote source %1?").arg(name);
}
inline QString BuiltInQuoteSourceUnchangeable() {
  // Returned as fixed text, with two blanks between its sentences.
  return QStringLiteral("The quote sources that come with the program cannot be changed or deleted.  Copy one to "
                        "make a source of your own.");
}
inline QString QuoteSourceTestNeedsSymbol() { return QStringLiteral("Please enter a symbol to test with."); }
inline QString QuoteKeyInDesktopStore() { return QStringLiteral("A key is stored in the desktop's key store."); }
inline QString QuoteKeyInSettingsFile(const QString& file) {
  // %1 names the settings file holding the key.
  return QStringLiteral("A key is stored in %1, which only you can read.").arg(file);
}
inline QString QuoteKeyNone() { return QStringLiteral("No key is stored for this source."); }
inline QString QuoteSettingsNotWritten(const QString& file) {
  return QStringLiteral("The settings of the quote sources could not be written to \"%1\"").arg(file);
}
inline QString QuoteSourceEnvironmentOverride(const QString& address) {
  // Puts the address in place of %1 after the variable's name.
  return QStringLiteral("ZELMOOR_QUOTE_URL is set: Get Quotes uses the classic CSV service at %1.").arg(address);
}

// Setup program and uninstaller.
inline QString SetupFolderEmpty() { return QStringLiteral("Please enter the folder to install Zelmoor Stocks in."); }
inline QString SetupFolderNotAbsolute(const QString& folder) {
  return QStringLiteral("\"%1\" is not a full folder path.  Please enter a path that begins with \"/\".").arg(folder);
}
inline QString SetupFolderBadCharacter(const QString& folder) {
  // QString::arg replaces only a percent sign followed by digits, so the quoted "%" is kept
  // literally while the folder fills %1.
  return QStringLiteral("\"%1\" cannot be used: a folder name may not hold the character \"%\" or control "
                        "characters.").arg(folder);
}
inline QString SetupMenuFolderEmpty() { return QStringLiteral("Please enter a name for the Programs menu folder."); }
inline QString SetupMenuFolderBadCharacter(const QString& name) {
  // The menu folder name is quoted in place of %1.
  return QStringLiteral("\"%1\" cannot be used: a menu folder name may not hold \"/\" or control characters.")
      .arg(name);
}
inline QString SetupCannotCreateFolder(const QString& folder, const QString& reason) {
  // The system's reason follows the folder after a full stop and one blank.
  return QStringLiteral("Cannot create the folder \"%1\". %2").arg(folder, reason);
}
inline QString SetupCannotWriteFile(const QString& name, const QString& folder, const QString& reason) {
  return QStringLiteral("Cannot write the file \"%1\" in the folder \"%2\". %3").arg(name, folder, reason);
}
inline QString SetupCannotReadPackage(const QString& name, const QString& reason) {
  return QStringLiteral("Cannot read \"%1\" from the setup package. %2").arg(name, reason);
}
inline QString SetupPackageIncomplete(const QString& name) {
  return QStringLiteral("The setup package is incomplete: \"%1\" is missing.").arg(name);
}
inline QString SetupCancelled() { return QStringLiteral("The installation was cancelled."); }
inline QString SetupAskCancel() {
  return QStringLiteral("Setup is not complete.  Are you sure you want to cancel the installation of Zelmoor Stocks?");
}
inline QString SetupNotInstalled(const QString& reason) {
  // The reason follows after two blanks.
  return QStringLiteral("Zelmoor Stocks was not installed.  %1").arg(reason);
}
inline QString NotAnUninstallRecord(const QString& path) {
  return QStringLiteral("\"%1\" does not hold uninstall information.").arg(path);
}
inline QString UninstallAsk(const QString& product) {
  return QStringLiteral("Are you sure you want to completely remove %1 and all of its components?").arg(product);
}
inline QString UninstallDone(const QString& product) {
  return QStringLiteral("%1 was removed from your computer.").arg(product);
}
inline QString UninstallKeptFolder(const QString& folder) {
  // The folder is kept; the text gives portfolios and the "Data" folder as examples of what it
  // holds.
  return QStringLiteral("The folder \"%1\" was kept because it holds files that were not installed, such as "
                        "portfolios or the \"Data\" folder.").arg(folder);
}
inline QString UninstallCannotRemove(const QString& path, const QString& reason) {
  // The same "Cannot ... %2" shape as the other file errors, with the reason last.
  return QStringLiteral("Cannot remove \"%1\". %2").arg(path, reason);
}

}  // namespace Messages
