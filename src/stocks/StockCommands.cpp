#include "StockCommands.h"

#include "MainServices.h"

// The dialogs come with the stock entry work; until then the commands do nothing.
void Stocks::AddStock1Click(MainServices&) {}
void Stocks::StockInformation1Click(MainServices&) {}
void Stocks::DeleteStock1Click(MainServices&) {}
void Stocks::StockSplit1Click(MainServices&) {}
void Stocks::BoughtMoreShares1Click(MainServices&) {}
