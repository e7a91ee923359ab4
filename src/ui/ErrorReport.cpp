#include "ErrorReport.h"

#include "AppError.h"
#include "Dialogs.h"

#include <QString>

#include <exception>
#include <new>

bool RunGuarded(QWidget* parent, const std::function<void()>& body) {
  try {
    body();
    return true;
  } catch (const AppError& error) {
    Ui::ShowError(parent, error.Message());
  } catch (const std::bad_alloc&) {
    Ui::ShowError(parent, QStringLiteral("Out of memory"));
  } catch (const std::exception& error) {
    Ui::ShowError(parent, QString::fromUtf8(error.what()));
  } catch (...) {
    Ui::ShowError(parent, QStringLiteral("An unexpected error occurred"));
  }
  return false;
}
