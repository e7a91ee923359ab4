#pragma once

// The texts of the main window, word for word. Several put two blanks after a full stop.

#include <QString>
#include <QStringList>

namespace Messages {

inline QString FormDoesntExist() { return QStringLiteral("form doesnt exist"); }
inline QString AskToSaveChanges(const QString& portfolioName) {
  return QStringLiteral("Changes to %1 have not been saved.  Do you wish to save it?").arg(portfolioName);
}
inline QString PortfolioNameCaption() { return QStringLiteral("Portfolio Name"); }
inline QString PortfolioNamePrompt() { return QStringLiteral("Enter a name."); }

}  // namespace Messages
