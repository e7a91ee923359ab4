#pragma once

// The Stocks menu: add, edit and delete stocks, stock splits and further purchases.

class MainServices;

namespace Stocks {

void AddStock1Click(MainServices& main);
void StockInformation1Click(MainServices& main);  // Edit Stock
void DeleteStock1Click(MainServices& main);
void StockSplit1Click(MainServices& main);
void BoughtMoreShares1Click(MainServices& main);

}  // namespace Stocks
