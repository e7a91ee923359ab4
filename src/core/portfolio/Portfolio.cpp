/*
 * Keeps the portfolio's stocks in a vector kept sorted by name under the collation. LowerBound's
 * binary search serves lookup, insertion and renaming, so every change must keep that order. Each
 * entry carries its own copy of the name beside the shared stock record, and Rename updates both.
 */
#include "portfolio/Portfolio.h"

#include <algorithm>
#include <utility>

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
  // A match is judged by Compare, not by exact text, so "acme" finds "ACME".
  if (index < Count() && Compare(entries_[size_t(index)].name, name) == 0) return index;
  return -1;
}

bool PortfolioStockList::Add(const StockPtr& stock) {
  const int index = LowerBound(stock->Name);
  if (index < Count() && Compare(entries_[size_t(index)].name, stock->Name) == 0) return false;
  entries_.insert(entries_.begin() + index, Entry{stock->Name, stock});
  return true;
}

int PortfolioStockList::Assign(std::vector<StockPtr> stocks) {
  // Each name's collation key is worked out once, not at each of the sort's many comparisons, and the
  // sort moves positions rather than entries.
  std::vector<const QString*> names;
  names.reserve(stocks.size());
  for (const StockPtr& stock : stocks) names.push_back(&stock->Name);
  const NameCollation::SortKeys keys(collation_, std::move(names));
  const std::vector<quint32> order = keys.DistinctOrder();
  entries_.clear();
  entries_.reserve(order.size());
  for (const quint32 k : order) entries_.push_back(Entry{stocks[k]->Name, std::move(stocks[k])});
  // `stocks` keeps its size after the moves, so the difference is the number dropped: 5 stocks
  // with two names that differ only in case leave 4 entries and return 1.
  return static_cast<int>(stocks.size() - entries_.size());
}

int PortfolioStockList::Rename(int index, const QString& newName) {
  Entry entry = std::move(entries_.at(size_t(index)));
  // The entry is erased first, so LowerBound searches the list without it and the returned index
  // is its place after insertion.
  entries_.erase(entries_.begin() + index);
  entry.name = newName;
  entry.stock->Name = newName;
  const int newIndex = LowerBound(newName);
  entries_.insert(entries_.begin() + newIndex, std::move(entry));
  return newIndex;
}

void PortfolioStockList::RemoveAt(int index) { entries_.erase(entries_.begin() + index); }
