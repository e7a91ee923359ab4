#pragma once

// The texts of the main window, word for word. Several put two blanks after a full stop.

#include <QString>
#include <QStringList>

namespace Messages {

inline QString CopyOtherInstallationsHistories(const QString& from, const QString& to) {
  return QStringLiteral(
             "The quote histories of another installation of Zelmoor Stocks are in \"%1\"; this one keeps them in "
             "\"%2\", which holds none yet.  Copy them there?  (You are asked this once.)")
      .arg(from, to);
}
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
