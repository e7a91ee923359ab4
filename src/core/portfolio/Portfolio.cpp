#include "portfolio/Portfolio.h"

#include <algorithm>

PortfolioStockList::PortfolioStockList(const QLocale& collation) : collation_(collation) {}

int PortfolioStockList::Compare(const QString& a, const QString& b) const { return collation_.Compare(a, b); }

int PortfolioStockList::LowerBound(const QString& name) const {
  const auto it =
      std::lower_bound(entries_.begin(), entries_.end(), name,
                       [this](const Entry& entry, const QString& key) { return Compare(entry.name, key) < 0; });
  return static_cast<int>(it - entries_.begin());
}

QStringList PortfolioStockList::Symbols() const {
  QStringList symbols;
  for (const Entry& entry : entries_) symbols.append(entry.stock->Symbol);
  return symbols;
}

int PortfolioStockList::IndexOf(const QString& name) const {
  const int index = LowerBound(name);
  if (index < Count() && Compare(entries_[size_t(index)].name, name) == 0) return index;
  return -1;
}

bool PortfolioStockList::Add(const StockPtr& stock) {
  const int index = LowerBound(stock->Name);
  if (index < Count() && Compare(entries_[size_t(index)].name, stock->Name) == 0) return false;
  entries_.insert(entries_.begin() + index, Entry{stock->Name, stock});
  return true;
}

int PortfolioStockList::Assign(const std::vector<StockPtr>& stocks) {
  entries_.clear();
  entries_.reserve(stocks.size());
  for (const StockPtr& stock : stocks) entries_.push_back(Entry{stock->Name, stock});
  const auto less = [this](const Entry& a, const Entry& b) { return Compare(a.name, b.name) < 0; };
  std::stable_sort(entries_.begin(), entries_.end(), less);
  const auto same = [this](const Entry& a, const Entry& b) { return Compare(a.name, b.name) == 0; };
  entries_.erase(std::unique(entries_.begin(), entries_.end(), same), entries_.end());
  return static_cast<int>(stocks.size() - entries_.size());
}

int PortfolioStockList::Rename(int index, const QString& newName) {
  Entry entry = std::move(entries_.at(size_t(index)));
  entries_.erase(entries_.begin() + index);
  entry.name = newName;
  entry.stock->Name = newName;
  const int newIndex = LowerBound(newName);
  entries_.insert(entries_.begin() + newIndex, std::move(entry));
  return newIndex;
}

void PortfolioStockList::RemoveAt(int index) { entries_.erase(entries_.begin() + index); }
