#pragma once

// The texts of the main window, word for word. Several put two blanks after a full stop.

#include <QString>
#include <QStringList>

namespace Messages {

// A portfolio file that cannot be read: the reader's own words first, then which file it was.
inline QString PortfolioFileNotOpened(const QString& problem, const QString& file) {
  return QStringLiteral("%1: the portfolio file %2 could not be read and was not opened").arg(problem, file);
}
inline QString FormDoesntExist() { return QStringLiteral("form doesnt exist"); }
inline QString AskToSaveChanges(const QString& portfolioName) {
  return QStringLiteral("Changes to %1 have not been saved.  Do you wish to save it?").arg(portfolioName);
}
inline QString PortfolioNameCaption() { return QStringLiteral("Portfolio Name"); }
inline QString PortfolioNamePrompt() { return QStringLiteral("Enter a name."); }

}  // namespace Messages
