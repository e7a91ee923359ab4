#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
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
