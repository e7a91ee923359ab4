#pragma once

// What the sources said of the stocks' units, taken by --get-quotes and --get-history alike.

#include "Commands.h"

#include <QList>
#include <QString>

#include <utility>

namespace Cli {

// A unit for a stock without one is stored; another unit than the stored one is told on the standard error,
// and the stored one kept (the window asks); an unknown code or a currency file that cannot be written is
// told, and nothing stored. `said`: symbol, code as sent.
void TakeAnsweredCurrencies(const CommandContext& context, const QList<std::pair<QString, QString>>& said);

}  // namespace Cli
