#include "GraphCommands.h"

#include "MainServices.h"

// The graph window comes with the graphs work; until then the command does nothing.
void Graphs::Graphs1Click(MainServices&) {}
