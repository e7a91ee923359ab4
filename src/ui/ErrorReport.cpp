#include "ErrorReport.h"

#include "AppError.h"
#include "Dialogs.h"

#include <QString>

#include <exception>
#include <new>

std::optional<QString> ErrorOf(const std::function<void()>& body) {
  try {
    body();
    return std::nullopt;
  } catch (const AppError& error) {
    return error.Message();
  } catch (const std::bad_alloc&) {
    return QStringLiteral("Out of memory");
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  } catch (...) {
    return QStringLiteral("An unexpected error occurred");
  }
}

bool RunGuarded(QWidget* parent, const std::function<void()>& body) {
  const std::optional<QString> error = ErrorOf(body);
  if (error) Ui::ShowError(parent, *error);
  return !error;
}
