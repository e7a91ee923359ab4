#include "history/HistoryMerge.h"

#include "base/AppError.h"
#include "base/DateTime.h"
#include "files/FolderNames.h"
#include "files/TextFile.h"
#include "history/HistoryCommit.h"
#include "history/HistoryMessages.h"
#include "history/QuoteCsv.h"
#include "history/QuoteNumbers.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

// Closes are kept in ten-thousandths, the precision the program holds money in.
constexpr qint64 Scale = 10000;
constexpr qint64 MostScaled = qint64(922337203685477) * Scale / 1000;  // far beyond any price, far from overflow

// A plain decimal: digits with an optional sign and fraction ("-12.5"); checked by hand, as a regular
// expression was most of the time of a run's thousands of closes.
bool IsPlainDecimal(const QString& text) {
  qsizetype i = text.startsWith(QLatin1Char('-')) ? 1 : 0;
  const auto digitsFrom = [&text](qsizetype& at) {
    const qsizetype start = at;
    while (at < text.size() && text[at] >= QLatin1Char('0') && text[at] <= QLatin1Char('9')) ++at;
    return at > start;
  };
  if (!digitsFrom(i)) return false;
  if (i == text.size()) return true;
  if (text[i] != QLatin1Char('.')) return false;
  ++i;
  return digitsFrom(i) && i == text.size();
}

// The value of a plain decimal. Its characters are ASCII, so a short one is read from bytes without
// QString::toDouble's look for the locale's signs: that was most of a run's time. Both give the nearest
// double; what from_chars does not take (a value too small or too large) goes the slow way as before.
std::optional<double> PlainDecimalValue(const QString& text) {
  std::array<char, 64> bytes{};
  if (text.size() <= qsizetype(bytes.size())) {
    for (qsizetype i = 0; i < text.size(); ++i) bytes[size_t(i)] = char(text[i].unicode());
    double value = 0;
    const char* end = bytes.data() + text.size();
    const auto [last, error] = std::from_chars(bytes.data(), end, value);
    if (error == std::errc() && last == end) return value;
  }
  bool ok = false;
  const double value = text.toDouble(&ok);
  return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<qint64> ScaledAmount(const QString& text) {
  if (!IsPlainDecimal(text)) return std::nullopt;
  const std::optional<double> parsed = PlainDecimalValue(text);
  const bool ok = parsed.has_value();
  const long double value = parsed.value_or(0);
  const long double scaled = std::round(value * Scale);
  if (!ok || !std::isfinite(double(scaled)) || std::fabs(double(scaled)) > double(MostScaled)) return std::nullopt;
  return qint64(scaled);
}

// Appends the number's decimal digits to a text of ASCII.
template <typename Number>
void AppendDigits(QString& text, Number number) {
  std::array<char, 24> digits{};
  const auto [last, error] = std::to_chars(digits.data(), digits.data() + digits.size(), number);
  text.append(QLatin1StringView(digits.data(), last));
}

// The amount in ten-thousandths as a plain decimal without trailing zeros ("12.5", "-0.0625", "7"), made in
// one string: a run makes one for every close and every change.
QString ScaledText(qint64 scaled) {
  const bool negative = scaled < 0;
  const quint64 magnitude = negative ? quint64(0) - quint64(scaled) : quint64(scaled);
  QString text;
  text.reserve(24);
  if (negative) text.append(QLatin1Char('-'));
  AppendDigits(text, magnitude / Scale);
  quint64 fraction = magnitude % Scale;
  if (fraction != 0) {
    std::array<char, 4> places{};
    for (auto place = places.rbegin(); place != places.rend(); ++place, fraction /= 10)
      *place = char('0' + fraction % 10);
    qsizetype used = qsizetype(places.size());
    while (places[size_t(used - 1)] == '0') --used;
    text.append(QLatin1Char('.'));
    text.append(QLatin1StringView(places.data(), used));
  }
  return text;
}

// The change from the previous close, "0" when either is not a plain decimal.
QString Difference(std::optional<qint64> close, std::optional<qint64> previous) {
  if (!close || !previous) return QStringLiteral("0");
  return ScaledText(*close - *previous);
}

// The newest stored price of a day before `day`, to compute the first new entry's change from.
QString StoredCloseBefore(const QuoteHistoryLines& stored, const std::vector<qint32>& days, qint32 day) {
  qint32 best = 0;
  qsizetype found = -1;
  for (qsizetype i = 0; i < qsizetype(days.size()); ++i) {
    if (days[size_t(i)] < day && (found < 0 || days[size_t(i)] >= best)) {
      best = days[size_t(i)];
      found = i;
    }
  }
  if (found < 0) return {};
  return SplitQuoteLine(stored.QuoteLines.value(found + 1)).Price;
}

// The retrieval time of a day at a fixed time of day. Its text is the day's number followed by the same
// decimals for every day whose number has as many digits, so each length is formatted once: formatting
// every one of a few thousand days through the locale was most of a merge's time.
class RetrievalTimeTexts {
 public:
  RetrievalTimeTexts(QTime time, const Locale& locale) : time_(time), locale_(locale) {}

  QString Of(QDate day) {
    const qint32 number = DayOf(DateToValue(day));
    const QString digits = QString::number(number);
    if (number <= 0) return RetrievalTimeText(DateTimeToValue(day, time_), locale_);
    if (digits.size() != digitCount_) {
      const QString text = RetrievalTimeText(DateTimeToValue(day, time_), locale_);
      digitCount_ = digits.size();
      decimals_ = text.mid(digits.size());
      cacheable_ = text.startsWith(digits) && !NearRoundingHalf(digits.size());
      if (!cacheable_) return text;
    }
    if (!cacheable_) return RetrievalTimeText(DateTimeToValue(day, time_), locale_);
    return digits + decimals_;
  }

  // Whether the time of day, written with the decimals left beside this many digits of 15, lies so near a
  // rounding half that one day's number could round it up and another's down.
  bool NearRoundingHalf(qsizetype digits) const {
    const long double fraction = (time_.hour() * 3600.0L + time_.minute() * 60.0L + time_.second()) / 86400.0L;
    const long double scaled = fraction * std::pow(10.0L, (long double)(15 - digits));
    return std::fabs(double(scaled - std::floor(scaled) - 0.5L)) < 0.01;
  }

  QTime time_;
  const Locale& locale_;
  qsizetype digitCount_ = -1;
  bool cacheable_ = false;
  QString decimals_;
};

struct NewEntry {
  qint32 day;
  QString quoteLine;
  QString retrievalTime;
};

}  // namespace

QList<DailyClose> ClosesAsTraded(const QList<DailyClose>& closes, const QList<StockSplitEvent>& splits) {
  QList<DailyClose> traded;
  traded.reserve(closes.size());
  for (const DailyClose& close : closes) {
    const auto scaled = ScaledAmount(close.Close);
    if (!scaled) continue;
    long double factor = 1;
    for (const StockSplitEvent& split : splits) {
      if (split.Day > close.Day) factor *= split.Ratio;
    }
    traded.append({close.Day, ScaledText(qint64(std::llround(double(*scaled * factor))))});
  }
  return traded;
}

QString DailyQuoteLine(QDate day, QTime closeTime, const QString& close, const QString& change) {
  // A run formats thousands of lines with one close time: its text is made once.
  thread_local QTime timeFormatted;
  thread_local QString timeText;
  if (timeText.isEmpty() || timeFormatted != closeTime) {
    timeText = QTime(closeTime.hour(), closeTime.minute()).toString(QStringLiteral("h:mmap"));
    timeFormatted = closeTime;
  }
  int year = 0;
  int month = 0;
  int dayOfMonth = 0;
  day.getDate(&year, &month, &dayOfMonth);
  QString line;
  line.reserve(16 + timeText.size() + close.size() + change.size());
  AppendDigits(line, month);
  line.append(QLatin1Char('/'));
  AppendDigits(line, dayOfMonth);
  line.append(QLatin1Char('/'));
  AppendDigits(line, year);
  line.append(QLatin1Char('\t')).append(timeText).append(QLatin1Char('\t')).append(close);
  line.append(QLatin1Char('\t')).append(change);
  return line;
}

DailyMerge MergeDailyCloses(const QuoteHistoryLines& stored, const QList<DailyClose>& closes, QTime closeTime,
                            const Locale& locale) {
  std::vector<qint32> storedDays;
  storedDays.reserve(size_t(stored.RetrievalTimes.size()));
  for (qsizetype i = 1; i < stored.RetrievalTimes.size(); ++i)
    storedDays.push_back(DayOfRetrievalTime(stored.RetrievalTimes[i], locale));
  std::vector<qint32> sortedDays = storedDays;
  std::sort(sortedDays.begin(), sortedDays.end());

  std::vector<NewEntry> fresh;
  fresh.reserve(size_t(closes.size()));
  RetrievalTimeTexts times(closeTime, locale);
  // Each close is read as a number once: it is the next one's previous close too.
  QString previous;
  std::optional<qint64> previousAmount;
  for (const DailyClose& close : closes) {
    const qint32 day = DayOf(DateToValue(close.Day));
    const std::optional<qint64> amount = ScaledAmount(close.Close);
    QString before = previous;
    std::optional<qint64> beforeAmount = previousAmount;
    if (before.isEmpty()) {
      before = StoredCloseBefore(stored, storedDays, day);
      beforeAmount = ScaledAmount(before);
    }
    previous = close.Close;
    previousAmount = amount;
    if (std::binary_search(sortedDays.begin(), sortedDays.end(), day)) continue;
    const QString change = before.isEmpty() ? QStringLiteral("0") : Difference(amount, beforeAmount);
    fresh.push_back({day, DailyQuoteLine(close.Day, closeTime, close.Close, change), times.Of(close.Day)});
  }

  DailyMerge merge;
  const qsizetype storedCount = stored.QuoteLines.size() - 1;
  const qsizetype room = std::max<qsizetype>(0, QuoteHistoryStore::OverflowLength - 1 - storedCount);
  const size_t overflowing = fresh.size() > size_t(room) ? fresh.size() - size_t(room) : 0;
  for (size_t i = 0; i < overflowing; ++i)
    merge.Overflow.append(OverflowLine(fresh[i].retrievalTime, fresh[i].quoteLine));

  // Stored entries keep their order; each new one goes before the first stored entry of a later day.
  merge.Lines.QuoteLines.reserve(stored.QuoteLines.size() + qsizetype(fresh.size()));
  merge.Lines.RetrievalTimes.reserve(stored.RetrievalTimes.size() + qsizetype(fresh.size()));
  merge.Lines.QuoteLines.append(QString());
  merge.Lines.RetrievalTimes.append(QString());
  size_t next = overflowing;
  const auto addNewBefore = [&](std::optional<qint32> day) {
    while (next < fresh.size() && (!day || fresh[next].day < *day)) {
      merge.Lines.QuoteLines.append(fresh[next].quoteLine);
      merge.Lines.RetrievalTimes.append(fresh[next].retrievalTime);
      ++merge.Added;
      ++next;
    }
  };
  for (qsizetype i = 1; i < stored.QuoteLines.size(); ++i) {
    addNewBefore(storedDays[size_t(i - 1)]);
    merge.Lines.QuoteLines.append(stored.QuoteLines[i]);
    merge.Lines.RetrievalTimes.append(stored.RetrievalTimes[i]);
  }
  addNewBefore(std::nullopt);
  merge.Lines.QuoteLines[0] = QString::number(merge.Lines.QuoteLines.size() - 1);
  merge.Lines.RetrievalTimes[0] = QString::number(merge.Lines.RetrievalTimes.size() - 1);
  return merge;
}

QString DividendsFile(const QuoteHistoryStore& store, const QString& symbol) {
  CheckSymbolCanNameFile(symbol);
  const QString name = FolderNames::Resolve(store.DataDirectory(), symbol + QStringLiteral(".SJD"));
  return QDir(store.DataDirectory()).filePath(name);
}

QList<DividendEvent> LoadDividends(const QuoteHistoryStore& store, const QString& symbol) {
  const QString path = DividendsFile(store, symbol);
  if (!QFileInfo::exists(path)) return {};
  QList<DividendEvent> dividends;
  const QStringList lines = DecodeAnsiLines(ReadFileBytes(path));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QStringList fields = lines[i].split(QLatin1Char('\t'));
    const QDate day = QDate::fromString(fields.value(0), Qt::ISODate);
    if (fields.size() < 2 || !day.isValid() || !ScaledAmount(fields[1]))
      throw AppError(Messages::DamagedDividends(path, i + 1));
    dividends.append({day, fields[1], fields.value(2)});
  }
  return dividends;
}

QList<DividendEvent> MergeDividends(const QList<DividendEvent>& stored, const QList<DividendEvent>& fresh) {
  QList<DividendEvent> merged = stored;
  for (const DividendEvent& dividend : fresh) {
    const bool known = std::any_of(merged.begin(), merged.end(),
                                   [&dividend](const DividendEvent& each) { return each.Day == dividend.Day; });
    if (!known) merged.append(dividend);
  }
  std::stable_sort(merged.begin(), merged.end(), [](const auto& a, const auto& b) { return a.Day < b.Day; });
  return merged;
}

DividendsUpdate UpdatedDividends(const QuoteHistoryStore& store, const QString& symbol,
                                 const QList<DividendEvent>& fresh) {
  if (fresh.isEmpty()) return {};
  const QList<DividendEvent> stored = LoadDividends(store, symbol);
  const QList<DividendEvent> merged = MergeDividends(stored, fresh);
  DividendsUpdate update;
  update.Added = int(merged.size() - stored.size());
  if (update.Added == 0) return update;
  QStringList lines;
  for (const DividendEvent& dividend : merged)
    lines.append(dividend.Day.toString(Qt::ISODate) + QLatin1Char('\t') + dividend.Amount + QLatin1Char('\t') +
                 dividend.Currency);
  update.Bytes = EncodeAnsiLines(lines);
  return update;
}

QDate NewestStoredDay(const QuoteHistoryStore& store, const QString& symbol) {
  const QuoteHistoryLines lines = store.LoadQuoteHistory(symbol);
  std::optional<qint32> newest;
  for (qsizetype i = 1; i < lines.RetrievalTimes.size(); ++i) {
    const qint32 day = DayOfRetrievalTime(lines.RetrievalTimes[i], store.UserLocale());
    if (!newest || day > *newest) newest = day;
  }
  return newest ? DateOf(*newest) : QDate();
}

QDate FirstDayToAsk(const QuoteHistoryStore& store, const QString& symbol, const QDate& today) {
  QDate newest;
  try {
    newest = NewestStoredDay(store, symbol);
  } catch (const AppError&) {
    // Asked from five years back; the merge refuses the damaged history and names it.
  }
  return newest.isValid() ? newest.addDays(1) : today.addYears(-5);
}

QStringList SymbolsWithoutHistory(const QuoteHistoryStore& store, const QStringList& symbols) {
  // A header and its line end: a history that holds entries is longer than this.
  constexpr qint64 headerOnlyBytes = 16;
  QStringList without;
  for (const QString& symbol : symbols) {
    if (without.contains(symbol, Qt::CaseInsensitive)) continue;
    bool empty = false;
    try {
      const QFileInfo quotes(store.PathsOf(symbol).QuoteFile);
      empty = !quotes.exists() ||
              (quotes.size() <= headerOnlyBytes && store.LoadQuoteHistory(symbol).QuoteLines.size() <= 1);
    } catch (const AppError&) {
      // Damaged, or a symbol that cannot name a file: left to the repair or the message that names it.
    }
    if (empty) without.append(symbol);
  }
  return without;
}

std::vector<DailyHistoryOutcome> StoreDailyHistories(const QuoteHistoryStore& store,
                                                     const std::vector<DailyHistory>& histories) {
  struct Prepared {
    QuoteHistoryPaths paths;
    QByteArray quotes;
    QByteArray times;
    QByteArray overflow;
    QString dividendsFile;  // empty: no dividend to add
    QByteArray dividends;
  };
  std::vector<DailyHistoryOutcome> outcomes(histories.size());
  std::vector<std::optional<Prepared>> prepared(histories.size());
  const QString& folder = store.DataDirectory();
  const DataFolderLock lock(folder);
  DataFolder::Recover(folder);
  // Every history read and encoded before the first temporary is written: reading a damaged history
  // tidies the folder, which would drop temporaries of this commit.
  for (size_t i = 0; i < histories.size(); ++i) {
    const DailyHistory& history = histories[i];
    DailyHistoryOutcome& outcome = outcomes[i];
    outcome.Symbol = history.Symbol;
    try {
      CheckSymbolCanNameFile(history.Symbol);
      const QuoteHistoryLines stored = store.LoadQuoteHistory(history.Symbol);
      const QList<DailyClose> traded =
          history.KeepDigits
              ? history.Closes
              : ClosesAsTraded(history.Closes, history.SplitAdjusted ? history.Splits : QList<StockSplitEvent>());
      const DailyMerge merge = MergeDailyCloses(stored, traded, history.CloseTime, store.UserLocale());
      const DividendsUpdate dividends = UpdatedDividends(store, history.Symbol, history.Dividends);
      const int newDividends = dividends.Added;
      if (merge.Added == 0 && merge.Overflow.isEmpty() && newDividends == 0) continue;
      Prepared ready;
      ready.paths = store.PathsOf(history.Symbol);
      if (merge.Added > 0 || !merge.Overflow.isEmpty()) {
        ready.quotes = EncodeAnsiLines(merge.Lines.QuoteLines);
        ready.times = EncodeAnsiLines(merge.Lines.RetrievalTimes);
      }
      if (!merge.Overflow.isEmpty()) ready.overflow = EncodeAnsiLines(merge.Overflow);
      if (newDividends > 0) {
        ready.dividendsFile = DividendsFile(store, history.Symbol);
        ready.dividends = dividends.Bytes;
      }
      prepared[i] = std::move(ready);
      outcome.Added = merge.Added;
      outcome.Overflow = int(merge.Overflow.size());
      outcome.Dividends = newDividends;
    } catch (const AppError& error) {
      outcome.Error = error.Message();
    }
  }
  HistoryCommit commit(folder);
  for (size_t i = 0; i < histories.size(); ++i) {
    if (!prepared[i]) continue;
    const size_t mark = commit.Mark();
    try {
      if (!prepared[i]->overflow.isEmpty()) commit.Append(prepared[i]->paths.OverflowFile, prepared[i]->overflow);
      if (!prepared[i]->quotes.isEmpty()) {
        commit.Replace(prepared[i]->paths.QuoteFile, {prepared[i]->quotes});
        commit.Replace(prepared[i]->paths.RetrievalTimeFile, {prepared[i]->times});
      }
      if (!prepared[i]->dividendsFile.isEmpty()) commit.Replace(prepared[i]->dividendsFile, {prepared[i]->dividends});
    } catch (const AppError& error) {
      commit.DiscardFrom(mark);
      outcomes[i].Error = error.Message();
      outcomes[i].Added = 0;
      outcomes[i].Overflow = 0;
      outcomes[i].Dividends = 0;
    }
  }
  if (!commit.IsEmpty()) commit.Commit();
  return outcomes;
}
