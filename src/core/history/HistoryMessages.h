/*
 * Builds the program's user-facing texts about quote histories, the data folder's lock,
 * currencies, exchange rates and dividends, each from a fixed template whose %N markers are filled
 * by QString::arg. Functions taking only strings fill every marker in one multi-argument arg call.
 * Those with numbers chain a further arg call, which replaces the lowest marker still left. No
 * function keeps state, so they can be called in any order.
 */
#pragma once

// The texts of quote histories and the Data folder, word for word. Several put two blanks after a full stop.

#include <QString>
#include <QStringList>

namespace Messages {

// A quote history whose files are damaged, with what is wrong.
inline QString CannotWriteToDisk(const QString& path, const QString& reason) {
  // The reason follows the full stop after one blank, so it reads as a second sentence.
  return QStringLiteral("Cannot write \"%1\" to the disk. %2").arg(path, reason);
}
inline QString CannotRename(const QString& from, const QString& to, const QString& reason) {
  return QStringLiteral("Cannot rename \"%1\" to \"%2\". %3").arg(from, to, reason);
}
inline QString DamagedHistory(const QString& symbol, const QString& detail) {
  return QStringLiteral("The quote history of %1 is damaged: %2").arg(symbol, detail);
}

// The data folder's lock, and quotes a download could not store.
inline QString DataFolderInUse(const QString& folder, const QString& program, qint64 pid, const QString& host) {
  // The two strings fill %1 and %2 in one pass; arg(pid) then takes %3, the lowest marker left,
  // and host takes %4. Empty program or host text is replaced, so ("D:/Data", "", 42, "") reads
  // "(unknown, process 42 on an unknown computer)".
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

// Currencies and exchange rates.
inline QString UnknownCurrencyCode(const QString& code) {
  return QStringLiteral(
             "\"%1\" is not a known currency code.  Use a code of ISO 4217 such as USD or EUR, or one "
             "of the minor units GBp, GBX, ZAc and ILA")
      .arg(code);
}
inline QString DamagedCurrencyFile(const QString& path, const QString& detail) {
  return QStringLiteral("The currency file \"%1\" is damaged: %2").arg(path, detail);
}
inline QString RateNotPositive(const QString& pair, const QString& rate) {
  // The template names the rate before the pair, so arg(rate, pair) reverses the parameter order:
  // ("EURUSD=X", "-1") gives "The exchange rate -1 of EURUSD=X is not a positive number".
  return QStringLiteral("The exchange rate %1 of %2 is not a positive number").arg(rate, pair);
}
inline QString RateAbsurd(const QString& pair, const QString& rate, const QString& before) {
  // As in RateNotPositive, the rate fills %1, the pair %2 and the earlier rate %3.
  return QStringLiteral("The exchange rate %1 of %2 differs from the one before it (%3) by a factor of 1,000 or more")
      .arg(rate, pair, before);
}
inline QString UnknownCurrencyFromSource(const QString& symbol, const QString& code) {
  return QStringLiteral(
             "The quote source gave the prices of %1 in \"%2\", which is not a known currency code; "
             "the stock's currency is left as it was")
      .arg(symbol, code);
}
inline QString NotAnExchangeRateSymbol(const QString& symbol) {
  return QStringLiteral("\"%1\" does not name an exchange rate (the form is EURUSD=X)").arg(symbol);
}

// The dividends kept beside a quote history.
inline QString DividendsNotStored(const QString& symbol, const QString& detail) {
  return QStringLiteral("The dividends reported for %1 were not stored: %2").arg(symbol, detail);
}
inline QString DamagedOfferedSplits(const QString& path, int line) {
  // The path is filled first, so the integer line number then replaces %2, the only marker left.
  return QStringLiteral("The file of splits offered \"%1\" is damaged: line %2 is not a symbol, a day and a ratio")
      .arg(path)
      .arg(line);
}
inline QString DamagedDividends(const QString& path, qsizetype line) {
  // Same order as DamagedOfferedSplits: path into %1, then the line number into %2.
  return QStringLiteral("The dividends file \"%1\" is damaged: line %2 is not a day, a tab and an amount")
      .arg(path)
      .arg(line);
}

}  // namespace Messages
