#pragma once

// The stock record and the state of the open portfolio.

#include "base/DateTime.h"
#include "base/Locale.h"
#include "base/NameCollation.h"
#include "base/Numbers.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// One stock of the portfolio: a plain record.
class TStock {
 public:
  QString Name;
  QString Symbol;
  Currency BoughtPrice = 0;
  qint32 SharesOwned = 0;
};

// Windows that show a stock hold a weak reference, so a deleted stock is never used afterwards.
using StockPtr = std::shared_ptr<TStock>;
using StockRef = std::weak_ptr<TStock>;

// The portfolio's stocks by name: sorted, ordering and lookup ignoring letter case and following the
// locale's collation. Two names that differ only in case cannot both be in the list.
class PortfolioStockList {
 public:
  explicit PortfolioStockList(const QLocale& collation = QLocale(QLocale::English, QLocale::UnitedStates));

  int Count() const { return static_cast<int>(entries_.size()); }
  bool IsEmpty() const { return entries_.empty(); }
  const QString& Name(int index) const { return entries_.at(size_t(index)).name; }
  const StockPtr& Stock(int index) const { return entries_.at(size_t(index)).stock; }
  // -1 when no entry has that name (letter case ignored).
  int IndexOf(const QString& name) const;
  bool IsValidIndex(int index) const { return index >= 0 && index < Count(); }
  // The stocks' symbols in list order, as stored: what a quote download asks for.
  QStringList Symbols() const;

  // Adds the stock under its name in sorted place; false (and nothing added) when the name is taken.
  bool Add(const StockPtr& stock);
  // Replaces the whole list by these stocks, in sorted order; of stocks whose names differ only in letter
  // case, the first in `stocks` is kept. Returns how many were dropped that way. Stocks handed over with
  // std::move are taken without a copy of each pointer.
  int Assign(std::vector<StockPtr> stocks);
  // Gives the entry at `index` a new name (its record's too) and moves it to its sorted place.
  // Returns the new index.
  int Rename(int index, const QString& newName);
  void RemoveAt(int index);
  void Clear() { entries_.clear(); }

  // -1, 0 or 1 as the names order in the list.
  int Compare(const QString& a, const QString& b) const;

 private:
  struct Entry {
    QString name;
    StockPtr stock;
  };
  // Index of the first entry whose name does not order before `name`.
  int LowerBound(const QString& name) const;

  NameCollation collation_;
  std::vector<Entry> entries_;
};

// The portfolio-wide state every window reads and changes.
struct TGlobals {
  explicit TGlobals(Locale userLocale = Locale::UnitedStates())
      : PortfolioStocks(userLocale.Collation), UserLocale(std::move(userLocale)) {}

  PortfolioStockList PortfolioStocks;
  QString PortfolioName;
  QString PortfolioFileName;
  bool PortfolioSaved = true;
  qint32 SelectedStockIndex = -1;
  DateTimeValue PastQuoteDate = 0;
  QString AppDirectory;
  QString DataDirectory;
  qint32 DownloadInterval = 0;
  Locale UserLocale;
};
