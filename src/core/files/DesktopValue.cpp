/*
 * Converts text to and from the escaped form of desktop files, one character at a time; unescaping
 * reverses escaping.
 */
#include "files/DesktopValue.h"

QString EscapeDesktopValue(const QString& value) {
  QString escaped;
  for (const QChar c : value) {
    switch (c.unicode()) {
      case '\\':
        escaped += QStringLiteral("\\\\");
        break;
      case '\n':
        escaped += QStringLiteral("\\n");
        break;
      case '\r':
        escaped += QStringLiteral("\\r");
        break;
      case '\t':
        escaped += QStringLiteral("\\t");
        break;
      default:
        escaped += c;
    }
  }
  // Only the first blank is replaced: "  a" becomes "\s a".
  if (escaped.startsWith(QLatin1Char(' '))) escaped.replace(0, 1, QStringLiteral("\\s"));
  return escaped;
}

QString UnescapeDesktopValue(const QString& value) {
  QString text;
  for (qsizetype i = 0; i < value.size(); ++i) {
    // A backslash that ends the value has nothing to escape and is copied as is.
    if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
      text += value[i];
      continue;
    }
    switch (const QChar next = value[++i]; next.unicode()) {
      case 's':
        text += QLatin1Char(' ');
        break;
      case 'n':
        text += QLatin1Char('\n');
        break;
      case 'r':
        text += QLatin1Char('\r');
        break;
      case 't':
        text += QLatin1Char('\t');
        break;
      default:
        // An unknown escape keeps the character and drops the backslash: "\x" gives "x", "\\"
        // gives "\".
        text += next;
    }
  }
  return text;
}
