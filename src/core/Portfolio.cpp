/*
 * Keeps stocks in a vector sorted by name under the locale's collation with letter case ignored,
 * so each lookup and insert finds its place by binary search through LowerBound. Add refuses a
 * name that collates equal to one present. Rename changes both the entry's name and the stock's
 * own Name, then moves the entry to its new sorted place.
 */
#include "Portfolio.h"

#include <algorithm>

PortfolioStockList::PortfolioStockList(const QLocale& collation) : collator_(collation) {
  collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

// The collator's result can have any magnitude; it is folded to -1, 0 or 1.
int PortfolioStockList::Compare(const QString& a, const QString& b) const {
  const int order = collator_.compare(a, b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int PortfolioStockList::LowerBound(const QString& name) const {
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                                   [this](const Entry& entry, const QString& key) { return Compare(entry.name, key) < 0; });
  return static_cast<int>(it - entries_.begin());
}

int PortfolioStockList::IndexOf(const QString& name) const {
  const int index = LowerBound(name);
  if (index < Count() && Compare(entries_[size_t(index)].name, name) == 0) return index;
  return -1;
}

bool PortfolioStockList::Add(const StockPtr& stock) {
  const int index = LowerBound(stock->Name);
  // Names equal under the collation, such as "abc" and "ABC", count as the same stock.
  if (index < Count() && Compare(entries_[size_t(index)].name, stock->Name) == 0) return false;
  entries_.insert(entries_.begin() + index, Entry{stock->Name, stock});
  return true;
}

int PortfolioStockList::Rename(int index, const QString& newName) {
  // Taking the entry out first keeps its old name from affecting LowerBound; the returned index is
  // its final position.
  Entry entry = std::move(entries_.at(size_t(index)));
  entries_.erase(entries_.begin() + index);
  entry.name = newName;
  entry.stock->Name = newName;
  const int newIndex = LowerBound(newName);
  entries_.insert(entries_.begin() + newIndex, std::move(entry));
  return newIndex;
}

void PortfolioStockList::RemoveAt(int index) { entries_.erase(entries_.begin() + index); }
