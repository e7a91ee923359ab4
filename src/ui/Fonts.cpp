/*
 * Registers Liberation Sans as the substitute Qt uses for two font families.
 */
#include "Fonts.h"

#include <QFont>

void UseDesignFontSubstitutes() {
  QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
  QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
}
