/*
 * Runs a body through ErrorOf and shows the error it yields, if any.
 */
#include "ErrorReport.h"

#include "Dialogs.h"

#include <QString>

bool RunGuarded(QWidget* parent, const std::function<void()>& body) {
  const std::optional<QString> error = ErrorOf(body);
  if (error) Ui::ShowError(parent, *error);
  return !error;
}
