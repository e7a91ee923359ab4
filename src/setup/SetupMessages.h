/*
 * Inline functions give the setup program's and the uninstaller's user-facing texts. Each text is
 * a fixed literal, and any caller values are filled into its numbered markers through
 * QString::arg.
 */
#pragma once

// The texts of the setup program and the uninstaller, word for word. Several put two blanks after a full stop.

#include <QString>
#include <QStringList>

namespace Messages {

// Setup program and uninstaller.
inline QString SetupFolderEmpty() { return QStringLiteral("Please enter the folder to install Zelmoor Stocks in."); }
inline QString SetupFolderNotAbsolute(const QString& folder) {
  return QStringLiteral("\"%1\" is not a full folder path.  Please enter a path that begins with \"/\".").arg(folder);
}
inline QString SetupFolderBadCharacter(const QString& folder) {
  // The lone "%" is followed by a quote and not a digit, so arg leaves it as text and replaces
  // only %1.
  return QStringLiteral(
             "\"%1\" cannot be used: a folder name may not hold the character \"%\" or control "
             "characters.")
      .arg(folder);
}
inline QString SetupMenuFolderEmpty() { return QStringLiteral("Please enter a name for the Programs menu folder."); }
inline QString SetupMenuFolderBadCharacter(const QString& name) {
  return QStringLiteral("\"%1\" cannot be used: a menu folder name may not hold \"/\" or control characters.")
      .arg(name);
}
inline QString SetupCannotCreateFolder(const QString& folder, const QString& reason) {
  // The two-argument arg fills %1 and %2 in one pass, so a reason that itself contains "%2" is not
  // substituted again.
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
// The text is asked as a question, which AskToCancel passes to the confirm dialog; the two blanks
// after the full stop are part of the text.
inline QString SetupAskCancel() {
  return QStringLiteral("Setup is not complete.  Are you sure you want to cancel the installation of Zelmoor Stocks?");
}
// The reason follows after two blanks; the silent installer passes an error report text here
// before printing to stderr.
inline QString SetupNotInstalled(const QString& reason) {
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
  // Names the folder in quotes and gives the kinds of files the uninstaller leaves behind.
  return QStringLiteral(
             "The folder \"%1\" was kept because it holds files that were not installed, such as "
             "portfolios or the \"Data\" folder.")
      .arg(folder);
}
inline QString UninstallCannotRemove(const QString& path, const QString& reason) {
  return QStringLiteral("Cannot remove \"%1\". %2").arg(path, reason);
}

}  // namespace Messages
