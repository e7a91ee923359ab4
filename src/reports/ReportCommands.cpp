#include "ReportCommands.h"

#include "MainServices.h"

// The report windows come with the reports work; until then the commands do nothing.
void Reports::StockList1Click(MainServices&) {}
void Reports::SingleStock1Click(MainServices&) {}
void Reports::LatestQuotes1Click(MainServices&) {}
void Reports::PastQuotes1Click(MainServices&) {}
