/*
 * Picks which reported splits to put before the user and keeps the data folder's list of splits
 * already put before them. The per-symbol SplitsToOffer filters one symbol's splits against its
 * newest stored day and the earlier offers. The folder-wide SplitsToOffer reads the file once and
 * hands each symbol the offers gathered so far. NewestDaysBefore has to run before the download is
 * stored, or the newest day would already include the download's own entries. RememberOfferedSplit
 * reads the file again and rewrites it whole. SharesOfRatio turns a ratio into whole new and old
 * share counts.
 */
#include "history/SplitOffers.h"

#include "base/AppError.h"
#include "files/TextFile.h"
#include "history/HistoryMessages.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

// Days must match exactly, but the ratio is not compared: a second report of the same day with
// another ratio counts as already offered.
bool SameOffer(const ReportedSplit& a, const QString& symbol, const QDate& day) {
  return a.Symbol.compare(symbol, Qt::CaseInsensitive) == 0 && a.Split.Day == day;
}

QString RatioText(double ratio) { return QString::number(ratio, 'g', 12); }

}  // namespace

QList<ReportedSplit> SplitsToOffer(const QString& symbol, const QList<StockSplitEvent>& reported,
                                   const QDate& newestBefore, const QList<ReportedSplit>& offered) {
  QList<ReportedSplit> offers;
  if (!newestBefore.isValid()) return offers;
  for (const StockSplitEvent& split : reported) {
    const auto known = [&](const ReportedSplit& each) { return SameOffer(each, symbol, split.Day); };
    // The negated test also rejects a NaN ratio, and checking `offers` as well keeps one report
    // that repeats a day from offering it twice.
    if (split.Day <= newestBefore || !(split.Ratio > 0) || std::any_of(offered.begin(), offered.end(), known) ||
        std::any_of(offers.begin(), offers.end(), known))
      continue;
    offers.append({symbol, split});
  }
  std::sort(offers.begin(), offers.end(), [](const auto& a, const auto& b) { return a.Split.Day < b.Split.Day; });
  return offers;
}

QList<ReportedSplit> SplitsToOffer(const QString& dataDirectory, const QList<SymbolEvents>& reported,
                                   const QHash<QString, QDate>& newestBefore) {
  QList<ReportedSplit> offers;
  const bool anySplit =
      std::any_of(reported.begin(), reported.end(), [](const SymbolEvents& each) { return !each.Splits.isEmpty(); });
  if (!anySplit) return offers;
  const QList<ReportedSplit> offered = LoadOfferedSplits(dataDirectory);
  for (const SymbolEvents& symbol : reported)
    offers += SplitsToOffer(symbol.Symbol, symbol.Splits, newestBefore.value(symbol.Symbol), offered + offers);
  return offers;
}

QHash<QString, QDate> NewestDaysBefore(const QuoteHistoryStore& store, const QList<SymbolEvents>& reported) {
  QHash<QString, QDate> newest;
  for (const SymbolEvents& symbol : reported) {
    // Symbols without splits, or already looked up, are skipped, so their histories are not read.
    if (symbol.Splits.isEmpty() || newest.contains(symbol.Symbol)) continue;
    try {
      newest.insert(symbol.Symbol, NewestStoredDay(store, symbol.Symbol));
    } catch (const AppError&) {
      // A damaged history: no split is offered for it.
    }
  }
  return newest;
}

QString OfferedSplitsFile(const QString& dataDirectory) {
  return QDir(dataDirectory).filePath(QStringLiteral(".zelmoor-offered-splits"));
}

QList<ReportedSplit> LoadOfferedSplits(const QString& dataDirectory) {
  const QString path = OfferedSplitsFile(dataDirectory);
  if (!QFileInfo::exists(path)) return {};
  QList<ReportedSplit> splits;
  const QStringList lines = DecodeAnsiLines(ReadFileBytes(path));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QStringList fields = lines[i].split(QLatin1Char('\t'));
    // fields.value gives an empty text for a missing field, so a short line fails the day or
    // number test instead of reading out of range; the message counts lines from 1.
    const QDate day = QDate::fromString(fields.value(1), Qt::ISODate);
    bool number = false;
    const double ratio = fields.value(2).toDouble(&number);
    if (fields.size() != 3 || fields[0].isEmpty() || !day.isValid() || !number || !(ratio > 0))
      throw AppError(Messages::DamagedOfferedSplits(QDir::toNativeSeparators(path), int(i + 1)));
    splits.append({fields[0], {day, ratio}});
  }
  return splits;
}

void RememberOfferedSplit(const QString& dataDirectory, const ReportedSplit& split) {
  QList<ReportedSplit> splits = LoadOfferedSplits(dataDirectory);
  if (std::any_of(splits.begin(), splits.end(),
                  [&](const ReportedSplit& each) { return SameOffer(each, split.Symbol, split.Split.Day); }))
    return;
  splits.append(split);
  QStringList lines;
  for (const ReportedSplit& each : splits)
    lines.append(each.Symbol + QLatin1Char('\t') + each.Split.Day.toString(Qt::ISODate) + QLatin1Char('\t') +
                 RatioText(each.Split.Ratio));
  WriteFilesAtomically({{OfferedSplitsFile(dataDirectory), EncodeAnsiLines(lines)}});
}

// Tries each old count from 1 upward until ratio × old is a whole number within a relative 1e-6.
// For 1.5, old 1 gives 1.5 and old 2 gives 3, so the result is 3 : 2. For 0.0001 no old count up
// to 1000 reaches one share, so the fallback gives max(1, 0) : 1000 = 1 : 1000. A non-positive or
// non-finite ratio gives the default 1 : 1.
SplitShares SharesOfRatio(double ratio) {
  constexpr int mostOld = 1000;
  constexpr double mostNew = 1e6;
  if (!(ratio > 0) || !std::isfinite(ratio)) return {};
  if (ratio >= mostNew) return {int(mostNew), 1};
  for (int old = 1; old <= mostOld; ++old) {
    const double shares = ratio * old;
    if (std::abs(shares - std::round(shares)) < 1e-6 * std::max(1.0, shares) && std::round(shares) >= 1)
      return {int(std::round(shares)), old};
  }
  return {std::max(1, int(std::lround(ratio * mostOld))), mostOld};
}
