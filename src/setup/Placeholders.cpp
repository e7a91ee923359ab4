/*
 * Expands the placeholders in one pass over the text, inserting the installation folder with its
 * trailing slashes removed.
 */
#include "Placeholders.h"

namespace {

QString WithoutTrailingSeparator(QString folder) {
  while (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  return folder;
}

}  // namespace

QString ExpandPlaceholders(const QString& text, const QString& installFolder) {
  // For example, "%p/bin" with "/opt/zs/" gives "/opt/zs/bin", and "100%%" gives "100%".
  const QString folder = WithoutTrailingSeparator(installFolder);
  QString result;
  result.reserve(text.size() + folder.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A "%" at the end of the text has no following character, so it is copied as it is.
    if (c != QLatin1Char('%') || i + 1 == text.size()) {
      result += c;
      continue;
    }
    const QChar next = text[++i];
    if (next == QLatin1Char('p') || next == QLatin1Char('P')) {
      result += folder;
    } else {
      result += next;  // "%%" and "%x" alike: the character after the "%"
    }
  }
  return result;
}
