#include "history/QuoteImport.h"

#include "base/AppError.h"
#include "base/ByteBuffer.h"
#include "base/Clock.h"
#include "base/SpreadOverThreads.h"
#include "files/FolderNames.h"
#include "files/TextFile.h"
#include "history/HistoryCommit.h"
#include "history/HistoryMerge.h"
#include "history/HistoryMessages.h"
#include "history/QuoteCsv.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <thread>

namespace {

// How often a long symbol lets the caller know (and the program breathe).
constexpr qsizetype ProgressEvery = 4096;

// The key under which SameSymbol finds a stock: the letters A to Z taken as a to z.
QString StockKey(const QString& symbol) {
  QString key = symbol;
  for (QChar& c : key) {
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + ('a' - 'A'));
  }
  return key;
}

// ---- Lines of a history file as bytes ----

// Windows-1252 bytes folded as QString::compare(Qt::CaseInsensitive) folds the characters they stand for.
const std::array<char16_t, 256>& FoldTable() {
  static const std::array<char16_t, 256> table = [] {
    std::array<char16_t, 256> folded{};
    for (int b = 0; b < 256; ++b) {
      const char c = char(b);
      folded[size_t(b)] = Ansi::Decode(QByteArray(&c, 1)).front().toCaseFolded().unicode();
    }
    return folded;
  }();
  return table;
}

bool EqualIgnoringCase(QByteArrayView a, QByteArrayView b) {
  if (a.size() != b.size()) return false;
  const auto& fold = FoldTable();
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && fold[uchar(a[i])] != fold[uchar(b[i])]) return false;
  }
  return true;
}

quint64 HashIgnoringCase(QByteArrayView line) {
  const auto& fold = FoldTable();
  quint64 hash = 14695981039346656037ULL;
  for (const char c : line) hash = (hash ^ fold[uchar(c)]) * 1099511628211ULL;
  return hash;
}

struct Span {
  qsizetype offset = 0;
  qsizetype length = 0;
};

// The lines of a history file, split as DecodeAnsiLines splits them, and where line ends are not CR LF.
struct SplitFile {
  std::vector<Span> lines;
  // The last line that does not end with CR LF (-1 when all do): a rewrite changes the bytes from there.
  qsizetype lastIrregular = -1;
};

SplitFile Split(QByteArrayView bytes) {
  SplitFile file;
  const char* const data = bytes.data();
  const qsizetype n = bytes.size();
  // History lines are some 20 to 40 bytes long; one allocation mostly suffices.
  file.lines.reserve(size_t(n / 16 + 1));
  const auto add = [&file](qsizetype start, qsizetype end, bool regular) {
    file.lines.push_back({start, end - start});
    if (!regular) file.lastIrregular = qsizetype(file.lines.size()) - 1;
  };
  // memchr finds the line feeds; a carriage return elsewhere than just before one also ends a line.
  qsizetype start = 0;
  qsizetype feed = -1;  // the next line feed at or after `start`, n when there is none
  while (start < n) {
    if (feed < start) {
      const void* found = std::memchr(data + start, '\n', size_t(n - start));
      feed = found ? static_cast<const char*>(found) - data : n;
    }
    const bool crlf = feed < n && feed > start && data[feed - 1] == '\r';
    const qsizetype textEnd = crlf ? feed - 1 : feed;
    if (const void* cr = std::memchr(data + start, '\r', size_t(textEnd - start))) {
      const qsizetype at = static_cast<const char*>(cr) - data;
      add(start, at, false);
      start = at + 1;
    } else {
      add(start, textEnd, crlf);
      start = feed + 1;
    }
  }
  return file;
}

// The lines from `bytes`, each ending with CR LF, as a rewrite writes them.
QByteArray CanonicalLines(QByteArrayView bytes) {
  QByteArray out;
  out.reserve(bytes.size() + 2);
  for (const Span& line : Split(bytes).lines) {
    out.append(bytes.sliced(line.offset, line.length));
    out.append("\r\n");
  }
  return out;
}

const QByteArray EmptyHistoryFile = "0\r\n";

// A retrieval time as the program writes it: 15 significant digits, a decimal separator, a sign.
constexpr qsizetype MaxRetrievalTimeLength = 18;

// ---- One history's new files ----

// What a commit writes for one history: each file is its header, the old file's bytes from where its
// kept entries begin, and the lines added. The old bytes are not part of it: under the lock they are the
// bytes read while preparing (within a budget) or read again, and the stamps prove them unchanged.
struct NewFile {
  QByteArray header;
  qsizetype keptFrom = 0;
  bool keptAsTheyStand = true;  // every kept old line ends with CR LF already
  QByteArray added;
};

struct PreparedHistory {
  QuoteHistoryPaths paths;
  FilePlatform::FileStamp quoteStamp;
  FilePlatform::FileStamp timeStamp;
  int newEntries = 0;
  bool rewrite = false;
  NewFile quotes;
  NewFile times;
  QByteArray overflow;
  QString overflowSymbol;  // the spelling whose line first moved an entry out
};

// One file of a history while answer lines are applied: the old lines, the lines added, and the first
// entry still in the history (the entries before it moved to the overflow file).
class FileEdit {
 public:
  explicit FileEdit(QByteArray bytes)
      : bytes_(std::move(bytes)),
        split_(Split(bytes_)),
        oldHeader_(QByteArrayView(bytes_).first(split_.lines.empty() ? 0 : split_.lines.front().length)) {}

  qsizetype LineCount() const { return qsizetype(split_.lines.size()); }
  qsizetype Last() const { return LineCount() - 1 + qsizetype(added_.size()); }
  QByteArrayView Header() const { return headerDigits_ ? QByteArrayView(digits_.data(), headerDigits_) : oldHeader_; }
  // Set again for every line applied, so kept as digits until the file is made.
  void SetHeader(qsizetype entries) {
    headerDigits_ = std::to_chars(digits_.data(), digits_.data() + digits_.size(), entries).ptr - digits_.data();
  }
  qsizetype First() const { return first_; }
  void DropFirst() { ++first_; }

  QByteArrayView Line(qsizetype index) const {
    if (index < LineCount()) {
      const Span& span = split_.lines[size_t(index)];
      return QByteArrayView(bytes_).sliced(span.offset, span.length);
    }
    const Span& span = added_[size_t(index - LineCount())];
    return addedBytes_.View().sliced(span.offset, span.length);
  }

  void Reserve(qsizetype lines, qsizetype bytes) {
    added_.reserve(added_.size() + size_t(lines));
    addedBytes_.Reserve(addedBytes_.Size() + bytes);
  }

  void Add(QByteArrayView line) {
    added_.push_back({addedBytes_.Size(), line.size()});
    addedBytes_.Append(line);
    addedBytes_.Append("\r\n");
  }

  bool RewriteChangesOldBytes() const { return split_.lastIrregular >= 0; }

  // Made once, when no more lines come: the added lines are handed over rather than copied.
  NewFile TakeResult() {
    NewFile file;
    file.header = Header().toByteArray();
    if (first_ < LineCount()) {
      file.keptFrom = split_.lines[size_t(first_)].offset;
      file.keptAsTheyStand = split_.lastIrregular < first_;
      file.added = addedBytes_.Take();
    } else {
      file.keptFrom = bytes_.size();
      const qsizetype firstAdded = first_ - LineCount();
      if (firstAdded < qsizetype(added_.size())) {
        file.added = addedBytes_.View().sliced(added_[size_t(firstAdded)].offset).toByteArray();
      }
    }
    return file;
  }

 private:
  QByteArray bytes_;
  SplitFile split_;
  QByteArrayView oldHeader_;  // the file's first line, until SetHeader
  std::array<char, 24> digits_{};
  qsizetype headerDigits_ = 0;
  qsizetype first_ = 1;
  std::vector<Span> added_;
  ByteBuffer addedBytes_;
};

// A history while the answer's lines for it are applied, by the rules of AppendQuote.
class HistoryEdit {
 public:
  HistoryEdit(const QString& symbol, const QuoteHistoryPaths& paths, const HistoryFileBytes& files,
              const Locale& locale)
      : paths_(paths),
        files_(files),
        quotes_(files.Quotes || files.Times ? files.Quotes.value_or(QByteArray()) : EmptyHistoryFile),
        times_(files.Quotes || files.Times ? files.Times.value_or(QByteArray()) : EmptyHistoryFile),
        locale_(locale) {
    HistoryShape shape;
    shape.HasQuotes = files.Quotes.has_value();
    shape.HasTimes = files.Times.has_value();
    shape.QuoteLineCount = quotes_.LineCount();
    shape.TimeLineCount = times_.LineCount();
    shape.QuoteHeader = Ansi::Decode(quotes_.Header());
    shape.TimeHeader = Ansi::Decode(times_.Header());
    CheckHistoryShape(symbol, paths, shape);
  }

  // `symbol` is the line's spelling: the first line that moves an entry out names a new overflow file.
  void Append(const QString& symbol, const QString& entry) {
    Encode(entry, line_);
    if (IsStored(line_)) return;
    quotes_.Add(line_);
    times_.Add(RetrievalTimeNow());
    Index(quotes_.Last());
    ++newEntries_;
    const qsizetype entries = quotes_.Last() - quotes_.First() + 1;
    if (entries + 1 == QuoteHistoryStore::OverflowLength) {
      if (quotes_.First() == 1) overflowSymbol_ = symbol;
      quotes_.DropFirst();
      times_.DropFirst();
      SetHeaders(entries - 1);
    } else {
      SetHeaders(entries);
    }
  }

  // Room for every line to be new, so that a long answer is not copied again and again as it grows.
  void ReserveFor(const std::vector<DownloadedQuote>& quotes) {
    qsizetype lineBytes = 0;
    for (const DownloadedQuote& quote : quotes) lineBytes += quote.QuoteLine.size() + 2;
    const qsizetype timeBytes = qsizetype(quotes.size()) * (MaxRetrievalTimeLength + 2);
    quotes_.Reserve(qsizetype(quotes.size()), lineBytes);
    times_.Reserve(qsizetype(quotes.size()), timeBytes);
  }

  // Made once, when every line is applied.
  PreparedHistory TakeResult() {
    PreparedHistory history;
    history.paths = paths_;
    history.quoteStamp = files_.QuoteStamp;
    history.timeStamp = files_.TimeStamp;
    history.newEntries = newEntries_;
    // AppendQuote writes both files even when nothing was added: that changes bytes only where line
    // ends were not CR LF, or where the files did not exist.
    history.rewrite = newEntries_ > 0 || !files_.Quotes || !files_.Times || quotes_.RewriteChangesOldBytes() ||
                      times_.RewriteChangesOldBytes();
    // The moved-out lines first: taking a file's result hands its added lines over.
    history.overflow = MovedOut();
    history.quotes = quotes_.TakeResult();
    history.times = times_.TakeResult();
    history.overflowSymbol = overflowSymbol_;
    return history;
  }

 private:
  // The line's bytes, in a buffer used again for every line; the error EncodeAnsiLines gives for a
  // character that a history file cannot hold.
  static void Encode(const QString& entry, QByteArray& bytes) {
    bytes.resize(0);
    if (!Ansi::AppendEncoded(bytes, entry)) EncodeAnsiLines({entry});
  }

  // The current moment as a retrieval time, to the millisecond for every quote as AppendQuote stamps
  // it; its text is made again only when the moment moved on.
  const QByteArray& RetrievalTimeNow() {
    const Clock::LocalDateTime now = clock_.Now();
    if (!(now == lastNow_) || lastNowText_.isEmpty()) {
      lastNow_ = now;
      Encode(RetrievalTimeText(DateTimeToValue(now.Date, now.Time), locale_), lastNowText_);
    }
    return lastNowText_;
  }

  // The overflow file's lines for the entries moved out (lines 1 to First() - 1 of both files): each its
  // retrieval time, a TAB and its quote line.
  QByteArray MovedOut() const {
    qsizetype size = 0;
    for (qsizetype i = 1; i < quotes_.First(); ++i) size += times_.Line(i).size() + 1 + quotes_.Line(i).size() + 2;
    ByteBuffer bytes;
    bytes.Reserve(size);
    for (qsizetype i = 1; i < quotes_.First(); ++i) {
      bytes.Append(times_.Line(i));
      bytes.Append("\t");
      bytes.Append(quotes_.Line(i));
      bytes.Append("\r\n");
    }
    return bytes.Take();
  }

  void SetHeaders(qsizetype entries) {
    quotes_.SetHeader(entries);
    times_.SetHeader(entries);
  }

  // The whole list is searched, header included, as AppendQuote searches it. A few lines are looked for
  // one by one; from the ninth on, a hash table of the folded lines answers.
  bool IsStored(QByteArrayView line) {
    if (EqualIgnoringCase(quotes_.Header(), line)) return true;
    if (++lookups_ <= 8) {
      for (qsizetype i = quotes_.First(); i <= quotes_.Last(); ++i) {
        if (EqualIgnoringCase(quotes_.Line(i), line)) return true;
      }
      return false;
    }
    if (slots_.empty()) Rebuild();
    const size_t mask = slots_.size() - 1;
    for (size_t slot = HashIgnoringCase(line) & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
      const qsizetype index = qsizetype(slots_[slot]);
      if (index >= quotes_.First() && EqualIgnoringCase(quotes_.Line(index), line)) return true;
    }
    return false;
  }

  // Lines that moved out stay in the table; lookups skip them by their index.
  void Index(qsizetype index) {
    if (slots_.empty()) return;
    if (size_t(++indexed_) * 2 > slots_.size()) {
      Rebuild();
      return;
    }
    Insert(index);
  }

  void Insert(qsizetype index) {
    const size_t mask = slots_.size() - 1;
    size_t slot = HashIgnoringCase(quotes_.Line(index)) & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = quint32(index);
  }

  void Rebuild() {
    const qsizetype count = quotes_.Last() - quotes_.First() + 1;
    size_t size = 64;
    while (size < size_t(count) * 4) size *= 2;
    slots_.assign(size, 0);
    indexed_ = count;
    for (qsizetype i = quotes_.First(); i <= quotes_.Last(); ++i) Insert(i);
  }

  QuoteHistoryPaths paths_;
  HistoryFileBytes files_;
  FileEdit quotes_;
  FileEdit times_;
  const Locale& locale_;
  QString overflowSymbol_;
  QByteArray line_;
  Clock::LocalTimeBySecond clock_;
  Clock::LocalDateTime lastNow_;
  QByteArray lastNowText_;
  int newEntries_ = 0;
  int lookups_ = 0;
  std::vector<quint32> slots_;  // line index, 0 for an empty slot (line 0 is the header)
  qsizetype indexed_ = 0;
};

// ---- The import ----

// The answer's lines for one history, in answer order, each with the symbol as its line spells it.
struct HistoryLines {
  QString symbol;
  std::vector<DownloadedQuote> quotes;
  QList<DividendEvent> dividends;  // reported with the quotes, kept beside the history
};

// The bytes read while preparing are kept for the commit up to this much in all; a history beyond it is
// read again under the lock. A download of a few hundred full histories is read once, and a larger one
// holds no more than this.
constexpr qint64 KeptBytesBudget = qint64(128) * 1024 * 1024;

// One history made ready before the lock is taken: its new files, and the bytes they were made from while
// those fit the budget.
struct Preparation {
  PreparedHistory history;
  std::optional<HistoryFileBytes> kept;
};

bool SamePaths(const QuoteHistoryPaths& a, const QuoteHistoryPaths& b) {
  return a.QuoteFile == b.QuoteFile && a.RetrievalTimeFile == b.RetrievalTimeFile && a.OverflowFile == b.OverflowFile;
}

// What tells one history from another: its quote file's name as it stands, or folded to one letter case
// while the file does not exist yet.
QString HistoryKey(const QuoteHistoryStore& store, const QString& symbol) {
  try {
    const QString quoteFile = store.PathsOf(symbol).QuoteFile;
    return QFileInfo::exists(quoteFile) ? quoteFile : FolderNames::FoldCase(quoteFile);
  } catch (const AppError&) {
    // A symbol that cannot name a file is a history of its own, refused when it is prepared.
    return QStringLiteral("?") + symbol;
  }
}

SymbolImport Refusal(const QString& symbol, const QString& path, const QString& message) {
  SymbolImport refused;
  refused.Result = SymbolImport::Outcome::Refused;
  refused.Symbol = symbol;
  refused.Path = path;
  refused.Message = message;
  return refused;
}

QString QuoteFileOf(const QuoteHistoryStore& store, const QString& symbol) {
  try {
    return store.PathsOf(symbol).QuoteFile;
  } catch (const AppError&) {
    return {};
  }
}

// Applies one history's lines. `applied` is told of every ProgressEvery lines.
PreparedHistory Apply(const QString& symbol, const HistoryFileBytes& files, const std::vector<DownloadedQuote>& quotes,
                      const Locale& locale, const std::function<void(qsizetype)>& applied = {}) {
  HistoryEdit edit(symbol, files.Paths, files, locale);
  edit.ReserveFor(quotes);
  for (size_t i = 0; i < quotes.size(); ++i) {
    edit.Append(quotes[i].Symbol, quotes[i].QuoteLine);
    if (applied && i % ProgressEvery == ProgressEvery - 1) applied(ProgressEvery);
  }
  return edit.TakeResult();
}

void WriteNewFile(HistoryCommit& commit, const QString& target, const NewFile& file, const QByteArray& old) {
  const QByteArrayView kept = QByteArrayView(old).sliced(std::min(file.keptFrom, old.size()));
  if (file.keptAsTheyStand) {
    commit.Replace(target, {file.header, "\r\n", kept, file.added});
  } else {
    commit.Replace(target, {file.header, "\r\n", CanonicalLines(kept), file.added});
  }
}

// Under the lock: the history's files as they stand. The bytes read while preparing serve when both paths
// still name the very files then read, unchanged since (the same stamps); otherwise they are read again.
HistoryFileBytes FilesHeld(const QuoteHistoryPaths& paths, Preparation& prepared) {
  const PreparedHistory& history = prepared.history;
  if (prepared.kept && SamePaths(paths, history.paths) &&
      FilePlatform::StampOf(paths.QuoteFile) == history.quoteStamp &&
      FilePlatform::StampOf(paths.RetrievalTimeFile) == history.timeStamp) {
    return std::move(*prepared.kept);
  }
  return QuoteHistoryStore::ReadHistoryFilesHeld(paths);
}

// Under the lock: writes the history's new files into the commit. When another program stored into it
// since it was prepared, the lines are applied afresh to what is there now. `paths` were looked up before
// the commit wrote anything.
SymbolImport WriteHistory(HistoryCommit& commit, const QuoteHistoryStore& store, const HistoryLines& group,
                          const QuoteHistoryPaths& paths, Preparation& preparation) {
  const HistoryFileBytes files = FilesHeld(paths, preparation);
  PreparedHistory& prepared = preparation.history;
  if (!SamePaths(paths, prepared.paths) || !(files.QuoteStamp == prepared.quoteStamp) ||
      !(files.TimeStamp == prepared.timeStamp)) {
    prepared = Apply(group.symbol, files, group.quotes, store.UserLocale());
  }
  SymbolImport result;
  result.Symbol = group.symbol;
  result.Path = paths.QuoteFile;
  result.NewEntries = prepared.newEntries;
  result.Result = prepared.newEntries > 0 ? SymbolImport::Outcome::Stored : SymbolImport::Outcome::Unchanged;
  if (!prepared.rewrite) return result;
  if (!prepared.overflow.isEmpty()) {
    // A new overflow file takes its name from the line that first moved an entry out.
    const QString overflowFile = prepared.overflowSymbol == group.symbol
                                     ? paths.OverflowFile
                                     : store.PathsOf(prepared.overflowSymbol).OverflowFile;
    commit.Append(overflowFile, prepared.overflow);
  }
  WriteNewFile(commit, paths.QuoteFile, prepared.quotes, files.Quotes.value_or(EmptyHistoryFile));
  WriteNewFile(commit, paths.RetrievalTimeFile, prepared.times, files.Times.value_or(EmptyHistoryFile));
  return result;
}

// How far the import has come, told to the caller: the answer's lines parsed, then the quotes applied.
class ProgressTeller {
 public:
  ProgressTeller(const ImportProgress& progress, qint64 total) : progress_(progress), total_(total) {}

  // False once the caller asked to stop; it is not asked again after that.
  bool Tell() {
    if (progress_ && !stopAsked_ && !progress_(done_, total_)) stopAsked_ = true;
    return !stopAsked_;
  }
  bool TellDone(qint64 done) {
    done_ = done;
    return Tell();
  }
  void Advance(qint64 count) {
    done_ += count;
    Tell();
  }
  void AddToTotal(qint64 count) { total_ += count; }
  bool StopAsked() const { return stopAsked_; }

 private:
  const ImportProgress& progress_;
  qint64 done_ = 0;
  qint64 total_ = 0;
  bool stopAsked_ = false;
};

// The group of the history a held symbol's spelling reaches, made when it is the first.
size_t GroupOf(const QString& symbol, const QuoteHistoryStore& store, std::vector<HistoryLines>& groups,
               QHash<QString, size_t>& groupOf, QHash<QString, QString>& keyOf) {
  auto key = keyOf.constFind(symbol);
  if (key == keyOf.cend()) key = keyOf.insert(symbol, HistoryKey(store, symbol));
  const auto found = groupOf.constFind(*key);
  if (found != groupOf.cend()) return *found;
  groupOf.insert(*key, groups.size());
  groups.push_back({symbol, {}, {}});
  return groups.size() - 1;
}

// The first phase: the answer's usable lines grouped by the history they reach. Two spellings of a
// symbol that name the same files (letter case aside) reach one history, which the first spelling names
// when it is new.
std::vector<HistoryLines> GroupByHistory(const QStringList& lines, const PortfolioStockList& stocks,
                                         const QuoteHistoryStore& store, ProgressTeller& teller) {
  QSet<QString> held;
  for (int k = 0; k < stocks.Count(); ++k) held.insert(StockKey(stocks.Stock(k)->Symbol));
  std::vector<HistoryLines> groups;
  QHash<QString, size_t> groupOf;
  QHash<QString, QString> keyOf;  // spelling -> history
  // The group of the last line's spelling: a history's lines mostly come one after the other, and each
  // then goes where the one before it went without a look-up.
  constexpr size_t NoGroup = size_t(-1);
  QString lastSymbol;
  size_t lastGroup = NoGroup;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i % ProgressEvery == ProgressEvery - 1 && !teller.TellDone(i)) return {};
    auto quote = ParseQuoteAnswerLine(lines[i]);
    if (!quote) continue;
    if (lastSymbol.isNull() || quote->Symbol != lastSymbol) {
      lastSymbol = quote->Symbol;
      lastGroup =
          held.contains(StockKey(quote->Symbol)) ? GroupOf(quote->Symbol, store, groups, groupOf, keyOf) : NoGroup;
    } else {
      // The same spelling as the line before: one string for all of them, not one kept for every line.
      quote->Symbol = lastSymbol;
    }
    if (lastGroup != NoGroup) groups[lastGroup].quotes.push_back(std::move(*quote));
  }
  return groups;
}

// The dividends reported with the quotes go with the history their symbol reaches; those of a symbol without a
// quote in the answer reach none.
void AttachDividends(std::vector<HistoryLines>& groups, const QList<SymbolEvents>& events,
                     const QuoteHistoryStore& store) {
  QStringList keys;
  for (const SymbolEvents& reported : events) {
    if (reported.Dividends.isEmpty()) continue;
    if (keys.isEmpty()) {
      for (const HistoryLines& group : groups) keys.append(HistoryKey(store, group.symbol));
    }
    const qsizetype found = keys.indexOf(HistoryKey(store, reported.Symbol));
    if (found >= 0) groups[size_t(found)].dividends += reported.Dividends;
  }
}

// A history prepared ahead, on any thread: read without the lock and its lines applied, or refused. It
// has neither when it must be prepared the ordinary way: a commit ran meanwhile, or the files looked
// damaged (only what is read under the lock counts).
struct EarlyPreparation {
  std::optional<PreparedHistory> history;
  HistoryFileBytes files;
  std::optional<QString> refusal;
};

EarlyPreparation PrepareEarly(const HistoryLines& group, const QuoteHistoryStore& store) {
  EarlyPreparation early;
  try {
    std::optional<HistoryFileBytes> files = store.ReadHistoryFilesUnlocked(store.PathsOf(group.symbol));
    if (!files) return early;
    early.history = Apply(group.symbol, *files, group.quotes, store.UserLocale());
    early.files = std::move(*files);
  } catch (const DamagedHistoryError&) {
    // Left without a history: only what is read under the lock may call a history damaged.
  } catch (const AppError& error) {
    early.refusal = error.Message();
  }
  return early;
}

// Prepares one history, from what PrepareEarly made of it when given. The bytes it was made from are
// kept for the commit while they fit the budget.
std::optional<Preparation> PrepareHistory(const HistoryLines& group, const QuoteHistoryStore& store,
                                          ProgressTeller& teller, qint64& keptBytes, EarlyPreparation* early) {
  std::optional<Preparation> preparation;
  const auto keep = [&](const HistoryFileBytes& files) {
    const qint64 size = files.Quotes.value_or(QByteArray()).size() + files.Times.value_or(QByteArray()).size();
    if (keptBytes + size <= KeptBytesBudget) {
      keptBytes += size;
      preparation->kept = files;
    }
  };
  if (early && early->refusal) throw AppError(*early->refusal);
  if (early && early->history) {
    preparation.emplace();
    preparation->history = std::move(*early->history);
    keep(early->files);
    return preparation;
  }
  store.ReadHistoryFiles(group.symbol, store.PathsOf(group.symbol), [&](const HistoryFileBytes& files, bool locked) {
    // Holding the lock, nothing else may run: no progress then.
    const auto applied = [&teller](qsizetype count) { teller.Advance(count); };
    preparation.emplace();
    preparation->history = Apply(group.symbol, files, group.quotes, store.UserLocale(),
                                 locked ? std::function<void(qsizetype)>() : applied);
    keep(files);
  });
  return preparation;
}

// Histories of fewer lines than this are prepared ahead, a batch at a time, on every processor; one with
// more is prepared alone, telling its progress as it goes.
constexpr size_t EarlyBatch = 64;

// The histories from `first` on that PrepareEarly takes in one batch: up to EarlyBatch of them, none long.
size_t EarlyBatchEnd(const std::vector<HistoryLines>& groups, size_t first) {
  size_t end = first;
  while (end < groups.size() && end - first < EarlyBatch && qsizetype(groups[end].quotes.size()) < ProgressEvery) ++end;
  return end;
}

// The second phase, without the lock: each history read and its lines applied, the caller told between
// symbols. Stops early when the caller asks; a symbol that cannot be read is refused in `outcomes`.
std::vector<std::optional<Preparation>> PrepareHistories(const std::vector<HistoryLines>& groups,
                                                         const QuoteHistoryStore& store, ProgressTeller& teller,
                                                         std::vector<SymbolImport>& outcomes) {
  std::vector<std::optional<Preparation>> prepared;
  qint64 keptBytes = 0;
  // Opened here once, as each read would open it first: the reads ahead run on several threads.
  if (!groups.empty()) DataFolder::Open(store.DataDirectory());
  const size_t processors = std::max(1u, std::thread::hardware_concurrency());
  std::vector<EarlyPreparation> early;
  size_t earlyFirst = 0;
  for (size_t i = 0; i < groups.size(); ++i) {
    if (teller.StopAsked()) break;
    // The next batch made ahead when this history begins one; the caller is told of each history in turn,
    // and may stop between them, as though each were read now.
    if (i >= earlyFirst + early.size()) {
      earlyFirst = i;
      early.assign(EarlyBatchEnd(groups, i) - i, {});
      constexpr size_t HistoriesPerThread = 8;
      SpreadOverThreads(early.size(), processors, HistoriesPerThread,
                        [&](size_t k) { early[k] = PrepareEarly(groups[earlyFirst + k], store); });
    }
    const HistoryLines& group = groups[i];
    outcomes.emplace_back();
    try {
      prepared.push_back(PrepareHistory(group, store, teller, keptBytes,
                                        i - earlyFirst < early.size() ? &early[i - earlyFirst] : nullptr));
    } catch (const AppError& error) {
      prepared.emplace_back();
      outcomes.back() = Refusal(group.symbol, QuoteFileOf(store, group.symbol), error.Message());
    }
    teller.Advance(qint64(group.quotes.size() % ProgressEvery));
  }
  return prepared;
}

// Under the lock: the history's new dividends into the same commit as its quotes. A dividends file that cannot
// be read or written costs the dividends alone, not the quotes.
void WriteDividends(HistoryCommit& commit, const QuoteHistoryStore& store, const HistoryLines& group,
                    SymbolImport& outcome) {
  if (group.dividends.isEmpty()) return;
  const size_t mark = commit.Mark();
  try {
    const DividendsUpdate update = UpdatedDividends(store, group.symbol, group.dividends);
    if (update.Added == 0) return;
    commit.Replace(DividendsFile(store, group.symbol), {update.Bytes});
    outcome.NewDividends = update.Added;
  } catch (const AppError& error) {
    commit.DiscardFrom(mark);
    outcome.DividendsMessage = error.Message();
  }
}

// The third phase, under the lock and without a pause: every changed history into one commit. A
// history that cannot be written is refused alone.
void CommitHistories(const std::vector<HistoryLines>& groups, std::vector<std::optional<Preparation>>& prepared,
                     const QuoteHistoryStore& store, std::vector<SymbolImport>& outcomes) {
  const QString& folder = store.DataDirectory();
  const DataFolderLock lock(folder);
  DataFolder::Recover(folder);
  // Every name looked up before the first temporary changes the folder.
  std::vector<QuoteHistoryPaths> paths;
  for (size_t i = 0; i < prepared.size(); ++i)
    paths.push_back(prepared[i] ? store.PathsOf(groups[i].symbol) : QuoteHistoryPaths());
  HistoryCommit commit(folder);
  for (size_t i = 0; i < prepared.size(); ++i) {
    if (!prepared[i]) continue;
    const size_t mark = commit.Mark();
    try {
      outcomes[i] = WriteHistory(commit, store, groups[i], paths[i], *prepared[i]);
    } catch (const AppError& error) {
      commit.DiscardFrom(mark);
      outcomes[i] = Refusal(groups[i].symbol, prepared[i]->history.paths.QuoteFile, error.Message());
    }
    prepared[i]->kept.reset();
    if (outcomes[i].Result != SymbolImport::Outcome::Refused) WriteDividends(commit, store, groups[i], outcomes[i]);
  }
  if (!commit.IsEmpty()) commit.Commit();
}

// The third phase when no history changes: nothing written, nothing locked.
void NoteUnchanged(const std::vector<HistoryLines>& groups, const std::vector<std::optional<Preparation>>& prepared,
                   std::vector<SymbolImport>& outcomes) {
  for (size_t i = 0; i < prepared.size(); ++i) {
    if (!prepared[i]) continue;
    outcomes[i].Symbol = groups[i].symbol;
    outcomes[i].Path = prepared[i]->history.paths.QuoteFile;
  }
}

}  // namespace

QStringList QuoteImportResult::StoredSymbols() const {
  QStringList symbols;
  for (const SymbolImport& symbol : Symbols) {
    if (symbol.Result == SymbolImport::Outcome::Stored) symbols.append(symbol.Symbol);
  }
  return symbols;
}

QString SymbolImport::RefusalText() const {
  // A symbol that cannot name a file has no path, and its message names it.
  return Path.isEmpty() ? Message : Messages::QuotesNotStored(Symbol, Path, Message);
}

QStringList QuoteImportResult::RefusalMessages() const {
  QStringList messages;
  for (const SymbolImport& symbol : Symbols) {
    if (symbol.Result == SymbolImport::Outcome::Refused) messages.append(symbol.RefusalText());
  }
  return messages;
}

QStringList QuoteImportResult::DividendProblems() const {
  QStringList messages;
  for (const SymbolImport& symbol : Symbols) {
    if (!symbol.DividendsMessage.isEmpty())
      messages.append(Messages::DividendsNotStored(symbol.Symbol, symbol.DividendsMessage));
  }
  return messages;
}

QuoteImportResult ImportQuoteAnswer(const QStringList& lines, const PortfolioStockList& stocks,
                                    const QuoteHistoryStore& store, const ImportProgress& progress,
                                    const QList<SymbolEvents>& events) {
  // The caller's lists may change while the progress callback lets other commands run.
  const QStringList answer = lines;  // NOLINT(performance-unnecessary-copy-initialization)
  ProgressTeller teller(progress, answer.size());
  QuoteImportResult result;
  std::vector<HistoryLines> groups = GroupByHistory(answer, stocks, store, teller);
  if (teller.StopAsked()) {
    result.Cancelled = true;
    return result;
  }
  AttachDividends(groups, events, store);
  for (const HistoryLines& group : groups) teller.AddToTotal(qint64(group.quotes.size()));
  teller.TellDone(answer.size());

  // One outcome per history prepared, in answer order.
  std::vector<std::optional<Preparation>> prepared = PrepareHistories(groups, store, teller, result.Symbols);
  result.Cancelled = teller.StopAsked();
  const bool anyToWrite =
      std::any_of(prepared.cbegin(), prepared.cend(), [](const auto& p) { return p && p->history.rewrite; }) ||
      std::any_of(groups.cbegin(), groups.cend(), [](const HistoryLines& group) { return !group.dividends.isEmpty(); });
  if (anyToWrite) {
    CommitHistories(groups, prepared, store, result.Symbols);
  } else {
    NoteUnchanged(groups, prepared, result.Symbols);
  }
  return result;
}
