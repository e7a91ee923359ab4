#include "MainServices.h"
#include "QuoteCommands.h"

// The options dialog comes with its own work; until then the command does nothing.
void Quotes::Options1Click(MainServices&) {}
