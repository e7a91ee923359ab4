#pragma once

#include <QString>

// Expands the placeholders of an install-plan value, character by character: "%p" or "%P" becomes the
// installation folder without a trailing separator, "%%" becomes "%", "%" followed by any other character
// becomes that character; everything else is copied. A "%" at the very end is kept.
QString ExpandPlaceholders(const QString& text, const QString& installFolder);
