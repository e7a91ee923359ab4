#pragma once

// The Reports menu: the stock list, the single stock window, the latest and past quotes.

class MainServices;

namespace Reports {

void StockList1Click(MainServices& main);
void SingleStock1Click(MainServices& main);
void LatestQuotes1Click(MainServices& main);
void PastQuotes1Click(MainServices& main);

}  // namespace Reports
