#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

// Every failure of the program travels as an AppError carrying the exact text the user will see.
class AppError : public std::exception {
 public:
  explicit AppError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

  const QString& Message() const { return message_; }
  const char* what() const noexcept override { return utf8_.constData(); }

 private:
  QString message_;
  QByteArray utf8_;
};

// Runs the body and returns the text of its error, as the general error report would show it before its
// full stop, or std::nullopt when it succeeded: for an error that is shown later, or by a caller that has
// no window.
std::optional<QString> ErrorOf(const std::function<void()>& body);
