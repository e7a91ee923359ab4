#pragma once

#include "base/AppError.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Runs the body of a command, timer tick or event handler. An error ends the body and is shown in the
// general error report; no exception ever reaches Qt's event loop. Returns false when the body failed.
bool RunGuarded(QWidget* parent, const std::function<void()>& body);
