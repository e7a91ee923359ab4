// The uninstaller, installed in the "Uninstall" folder of the installation: it reads the uninstall record of
// the installation folder and removes what it lists. Started as `uninstall "Zelmoor Stocks"`; --silent removes
// without asking and reports on stderr.

#include "Dialogs.h"
#include "Fonts.h"
#include "SetupMessages.h"
#include "SetupPlan.h"
#include "Uninstaller.h"
#include "base/AppError.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QTextStream>

#include <cstring>

namespace {

bool IsSilent(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--silent") == 0) return true;
  }
  return false;
}

// Builds the text shown or printed after removal: the done message only when nothing failed, then
// one paragraph per kept folder, then each failure, joined by blank lines. For example, one kept
// folder and two failures give three paragraphs and no done message.
QString ReportOf(const UninstallRecord& record, const UninstallResult& result) {
  QStringList lines;
  if (result.failures.isEmpty()) lines.append(Messages::UninstallDone(record.product));
  for (const QString& folder : result.keptFolders) lines.append(Messages::UninstallKeptFolder(folder));
  lines.append(result.failures);
  return lines.join(QStringLiteral("\n\n"));
}

// Returns 1 when reading the record throws or any removal failed. The report goes to stderr only
// on failure, so a run where every removal succeeds prints nothing, even when folders were kept.
int UninstallSilently(const QString& recordPath) {
  try {
    const UninstallRecord record = ReadUninstallRecord(recordPath);
    const UninstallResult result = UninstallProduct(record, recordPath);
    if (!result.failures.isEmpty()) {
      QTextStream(stderr) << ReportOf(record, result) << Qt::endl;
      return 1;
    }
    return 0;
  } catch (const AppError& error) {
    QTextStream(stderr) << error.Message() << Qt::endl;
    return 1;
  }
}

// The record is read before asking so that the question can name the product. Declining returns 1
// and removes nothing.
int UninstallWithQuestion(const QString& recordPath) {
  try {
    const UninstallRecord record = ReadUninstallRecord(recordPath);
    // A null parent leaves the question without an owning window, since the uninstaller opens no
    // main window.
    if (!Ui::Confirm(nullptr, Messages::UninstallAsk(record.product))) return 1;
    const UninstallResult result = UninstallProduct(record, recordPath);
    Ui::ShowMessage(nullptr, ReportOf(record, result));
    return result.failures.isEmpty() ? 0 : 1;
  } catch (const AppError& error) {
    Ui::ShowError(nullptr, error.Message());
    return 1;
  }
}

}  // namespace

// The silent path builds only a QCoreApplication, so no fonts, name or icon are set. In both modes
// the record is looked for in the parent of the uninstaller's own folder.
int main(int argc, char* argv[]) {
  if (IsSilent(argc, argv)) {
    QCoreApplication application(argc, argv);
    return UninstallSilently(UninstallRecordBeside(QCoreApplication::applicationDirPath()));
  }
  QApplication application(argc, argv);
  UseDesignFontSubstitutes();
  QApplication::setApplicationName(QStringLiteral("Uninstall ") + SetupPlan::ProductName());
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/MAINICON.png")));
  return UninstallWithQuestion(UninstallRecordBeside(QCoreApplication::applicationDirPath()));
}
