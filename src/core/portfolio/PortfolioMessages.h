/*
 * Builds the user-facing sentences for the stock entry's checks. Each is a fixed sentence with the
 * given text either put in front or filled into %1 and %2.
 */
#pragma once

// The texts of the stock entry's checks, word for word.

#include <QString>

namespace Messages {

inline QString StockNameExists() { return QStringLiteral("A stock with this name already exists."); }
inline QString NotValidPurchasePrice(const QString& text) {
  return text + QStringLiteral(" is not a valid purchase price.");
}
inline QString NotValidAmount(const QString& text) { return text + QStringLiteral(" is not a valid amount."); }

// Texts the portfolio file, the history files or the quote services cannot take.
inline QString CompanyNameCannotHold(const QString& problem) {
  // `problem` is a phrase such as PortfolioTextProblem returns ("a TAB"), giving "The company name
  // cannot hold a TAB."
  return QStringLiteral("The company name cannot hold %1.").arg(problem);
}
inline QString StockSymbolCannotHold(const QString& problem) {
  return QStringLiteral("The stock symbol cannot hold %1.").arg(problem);
}
inline QString OwnSymbolCannotHold(const QString& ownSymbol, const QString& problem) {
  // The two-argument arg fills %1 and %2 in one pass, so a "%2" typed inside the own symbol is not
  // replaced.
  return QStringLiteral("The own symbol \"%1\" cannot hold %2.").arg(ownSymbol, problem);
}
inline QString StockSymbolCannotNameFiles() {
  return QStringLiteral(
      "The stock symbol names the stock's quote history files, so it cannot be \".\" or \"..\" and cannot hold "
      "\"/\", \"\\\" or a control character.");
}
inline QString SymbolBlankProblem() { return QStringLiteral("a blank"); }
inline QString SymbolCharacterProblem(QChar c) {
  // The offending character is shown in quotes, e.g. "!" becomes "\"!\": symbols hold only…".
  return QStringLiteral("\"%1\": symbols hold only letters, digits and . - ^ = _ &").arg(c);
}

}  // namespace Messages
