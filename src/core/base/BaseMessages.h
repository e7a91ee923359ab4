#pragma once

// The texts of conversions and of the error report, word for word. Several put two blanks after a full stop.

#include <QString>
#include <QStringList>

namespace Messages {

inline QString ApplicationTitle() { return QStringLiteral("Zelmoor Stocks"); }

// Conversion and file errors.
inline QString NotValidIntegerValue(const QString& text) {
  return QStringLiteral("'%1' is not a valid integer value").arg(text);
}
inline QString NotValidFloatingPointValue(const QString& text) {
  return QStringLiteral("'%1' is not a valid floating point value").arg(text);
}
inline QString InvalidNumericInput() { return QStringLiteral("Invalid numeric input"); }
inline QString FloatingPointDivisionByZero() { return QStringLiteral("Floating point division by zero"); }
inline QString InvalidFloatingPointOperation() { return QStringLiteral("Invalid floating point operation"); }

// The general error report shows the error's text with a full stop added after a final letter or digit.
inline QString ErrorReportText(const QString& message) {
  if (!message.isEmpty() && message.back().isLetterOrNumber()) return message + QLatin1Char('.');
  return message;
}

}  // namespace Messages
