#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Runs the body of a command, timer tick or event handler. An error ends the body and is shown in the
// general error report; no exception ever reaches Qt's event loop. Returns false when the body failed.
bool RunGuarded(QWidget* parent, const std::function<void()>& body);

// Runs the body and returns the text of its error, as the general error report would show it before its
// full stop, or std::nullopt when it succeeded: for an error that is shown later.
std::optional<QString> ErrorOf(const std::function<void()>& body);
