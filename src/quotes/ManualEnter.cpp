#include "MainServices.h"
#include "QuoteCommands.h"

// Manual entry comes with its own work; until then the command does nothing.
void Quotes::ManuallyEnterWuotes1Click(MainServices&) {}
