#include "base/NameCollation.h"

#include "base/ByteScan.h"

#include <QHash>
#include <QMutex>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <tuple>
#include <utility>
#include <vector>

namespace {

int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

constexpr char16_t FirstPrintable = 0x20;
constexpr char16_t LastPrintable = 0x7E;

bool IsPlain(QStringView name) { return ByteScan::IsPrintableAscii(name.utf16(), name.utf16() + name.size()); }

// Printable ASCII in English's order, letter case aside: punctuation and symbols, digits, letters.
constexpr char EnglishOrder[] = " _-,;:!?.'\"()[]{}@*/\\&#%`^+<=>|~$0123456789abcdefghijklmnopqrstuvwxyz";
static_assert(sizeof EnglishOrder - 1 == (LastPrintable - FirstPrintable + 1) - 26, "every character, a letter once");

// Two plain names compare rank by rank, the shorter first when one begins the other. Characters that are
// the same need no look in the table, so names that share long beginnings cost little.
int CompareByRanks(const std::array<quint8, 128>& rank, QStringView a, QStringView b) {
  const qsizetype common = std::min(a.size(), b.size());
  const char16_t* charsA = a.utf16();
  const char16_t* charsB = b.utf16();
  for (qsizetype i = 0; i < common; ++i) {
    if (charsA[i] == charsB[i]) continue;
    const int d = rank[charsA[i]] - rank[charsB[i]];
    if (d != 0) return Sign(d);
  }
  return Sign(int(a.size() - b.size()));
}

}  // namespace

NameCollation::NameCollation(const QLocale& locale) : collator_(locale), builtIn_(BuiltInOrderFor(locale)) {
  collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

std::shared_ptr<const NameCollation::AsciiOrder> NameCollation::BuiltInOrderFor(const QLocale& locale) {
  if (locale.language() != QLocale::English) return nullptr;
  static const std::shared_ptr<const AsciiOrder> english = [] {
    auto order = std::make_shared<AsciiOrder>();
    order->usable = true;
    for (size_t i = 0; i + 1 < sizeof EnglishOrder; ++i) {
      const auto c = static_cast<unsigned char>(EnglishOrder[i]);
      order->rank[c] = static_cast<quint8>(i + 1);
      if (c >= 'a' && c <= 'z') order->rank[c - 'a' + 'A'] = static_cast<quint8>(i + 1);
    }
    return order;
  }();
  return english;
}

std::shared_ptr<const NameCollation::AsciiOrder> NameCollation::OrderFor(const QCollator& collator) {
  const QLocale locale = collator.locale();
  static QMutex mutex;
  static QHash<QString, std::shared_ptr<const AsciiOrder>> cache;
  const QMutexLocker lock(&mutex);
  if (auto found = cache.value(locale.name())) return found;

  auto order = std::make_shared<AsciiOrder>();
  std::vector<QString> characters;
  for (char16_t c = FirstPrintable; c <= LastPrintable; ++c) characters.emplace_back(QChar(c));
  std::stable_sort(characters.begin(), characters.end(),
                   [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
  int rank = 0;
  for (size_t i = 0; i < characters.size(); ++i) {
    if (i == 0 || collator.compare(characters[i - 1], characters[i]) != 0) ++rank;
    order->rank[characters[i][0].unicode()] = static_cast<quint8>(rank);
  }

  // The table stands for the locale only if every two-character text sorts by it exactly as the locale
  // sorts it: checking neighbours in the table's order is enough, both orders being total.
  std::vector<QString> pairs;
  for (const QString& a : characters) {
    for (const QString& b : characters) pairs.push_back(a + b);
  }
  const auto byTable = [&order](const QString& a, const QString& b) {
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
      const int d = order->rank[a[i].unicode()] - order->rank[b[i].unicode()];
      if (d != 0) return Sign(d);
    }
    return Sign(int(a.size() - b.size()));
  };
  std::sort(pairs.begin(), pairs.end(), [&byTable](const QString& a, const QString& b) { return byTable(a, b) < 0; });
  order->usable = true;
  for (size_t i = 1; i < pairs.size() && order->usable; ++i) {
    order->usable = Sign(collator.compare(pairs[i - 1], pairs[i])) == byTable(pairs[i - 1], pairs[i]);
  }
  cache.insert(locale.name(), order);
  return order;
}

int NameCollation::Compare(const QString& a, const QString& b) const {
  if (builtIn_ && IsPlain(a) && IsPlain(b)) return CompareByRanks(builtIn_->rank, a, b);
  return Sign(collator_.compare(a, b));
}

NameCollation::SortKeys::SortKeys(const NameCollation& collation, std::vector<const QString*> names)
    : collation_(collation), names_(std::move(names)) {
  ranks_.resize(names_.size());
  if (collation_.builtIn_) {
    ascii_ = collation_.builtIn_;
  } else {
    if (names_.size() < TableFromNames) return;
    ascii_ = OrderFor(collation_.collator_);
    if (!ascii_->usable) return;
  }
  qsizetype offset = 0;
  for (size_t k = 0; k < names_.size(); ++k) {
    if (!IsPlain(*names_[k])) continue;
    ranks_[k] = {offset, names_[k]->size()};
    offset += names_[k]->size();
  }
}

int NameCollation::SortKeys::Compare(size_t a, size_t b) const {
  if (ranks_[a].length >= 0 && ranks_[b].length >= 0) return CompareByRanks(ascii_->rank, *names_[a], *names_[b]);
  return collation_.Compare(*names_[a], *names_[b]);
}

QByteArray NameCollation::SortKeys::RankBytes() const {
  qsizetype total = 0;
  for (const Ranks& ranks : ranks_) total += std::max<qsizetype>(ranks.length, 0);
  QByteArray bytes(total, Qt::Uninitialized);
  const std::array<quint8, 128>& rank = ascii_->rank;
  for (size_t k = 0; k < names_.size(); ++k) {
    const char16_t* chars = QStringView(*names_[k]).utf16();
    char* out = bytes.data() + ranks_[k].offset;
    for (qsizetype i = 0; i < ranks_[k].length; ++i) out[i] = char(rank[chars[i]]);
  }
  return bytes;
}

bool NameCollation::SortKeys::IsStrictlyAscending() const {
  for (size_t k = 1; k < names_.size(); ++k) {
    if (Compare(k - 1, k) >= 0) return false;
  }
  return true;
}

std::vector<quint32> NameCollation::SortKeys::DistinctOrder() const {
  // A list the program saved is in order with no two names alike: one look at each neighbour confirms it.
  if (IsStrictlyAscending()) {
    std::vector<quint32> order(names_.size());
    std::iota(order.begin(), order.end(), 0);
    return order;
  }
  std::vector<quint32> order = StableOrder();
  const auto same = [this](quint32 a, quint32 b) { return Compare(a, b) == 0; };
  order.erase(std::unique(order.begin(), order.end(), same), order.end());
  return order;
}

bool NameCollation::SortKeys::AllPlain() const {
  return std::all_of(ranks_.begin(), ranks_.end(), [](const Ranks& ranks) { return ranks.length >= 0; });
}

std::vector<quint32> NameCollation::SortKeys::StableOrder() const {
  std::vector<quint32> order(names_.size());
  std::iota(order.begin(), order.end(), 0);
  if (ascii_ && ascii_->usable && AllPlain()) {
    SortPlainByRanks(order, RankBytes());
  } else {
    std::stable_sort(order.begin(), order.end(), [this](quint32 a, quint32 b) { return Compare(a, b) < 0; });
  }
  return order;
}

// Plain names sort by their rank bytes, the shorter first where one begins the other. They are sorted
// eight ranks at a time: each name's next eight ranks packed into one number (0 past its end), the
// numbers put in order by a radix sort of their bytes that passes over the bytes every name shares (the
// "Company " of many names costs one look, not eight sorts), then each run of equal numbers of names that
// go on is sorted again from eight ranks further. Every pass keeps the order of equal numbers, so equal
// names stay in the order given; short runs are finished by insertion.
void NameCollation::SortKeys::SortPlainByRanks(std::vector<quint32>& order, const QByteArray& bytes) const {
  constexpr size_t ShortRange = 16;
  static constexpr qsizetype RanksPerKey = 8;
  struct Keyed {
    quint64 key;
    quint32 name;
  };
  const auto keyAt = [this, &bytes](quint32 name, qsizetype depth) {
    const Ranks& ranks = ranks_[name];
    const qsizetype count = std::clamp<qsizetype>(ranks.length - depth, 0, RanksPerKey);
    if (count == RanksPerKey) return qFromBigEndian<quint64>(bytes.constData() + ranks.offset + depth);
    quint64 key = 0;
    for (qsizetype i = 0; i < count; ++i)
      key |= quint64(quint8(bytes[ranks.offset + depth + i])) << (8 * (RanksPerKey - 1 - i));
    return key;
  };
  const auto lessFrom = [this, &bytes](quint32 a, quint32 b, qsizetype depth) {
    const Ranks& ra = ranks_[a];
    const Ranks& rb = ranks_[b];
    const QByteArrayView view(bytes);
    return view.sliced(ra.offset + depth, ra.length - depth)
               .compare(view.sliced(rb.offset + depth, rb.length - depth)) < 0;
  };
  std::vector<Keyed> keyed(order.size());
  std::vector<Keyed> scratch(order.size());
  std::vector<std::tuple<size_t, size_t, qsizetype>> ranges{{0, order.size(), 0}};  // names agreeing on `depth` ranks
  while (!ranges.empty()) {
    const auto [begin, end, depth] = ranges.back();
    ranges.pop_back();
    if (end - begin <= ShortRange) {
      for (size_t i = begin + 1; i < end; ++i) {
        const quint32 name = order[i];
        size_t j = i;
        for (; j > begin && lessFrom(name, order[j - 1], depth); --j) order[j] = order[j - 1];
        order[j] = name;
      }
      continue;
    }
    for (size_t i = begin; i < end; ++i) keyed[i] = {keyAt(order[i], depth), order[i]};
    // A pass per byte place, lowest first, skipping the places where every name has the same byte.
    quint64 inEvery = ~quint64(0);
    quint64 inAny = 0;
    for (size_t i = begin; i < end; ++i) {
      inEvery &= keyed[i].key;
      inAny |= keyed[i].key;
    }
    for (int shift = 0; shift < 64; shift += 8) {
      if (quint8((inEvery ^ inAny) >> shift) == 0) continue;
      std::array<size_t, 256> starts{};
      for (size_t i = begin; i < end; ++i) ++starts[quint8(keyed[i].key >> shift)];
      size_t next = begin;
      for (size_t& start : starts) next += std::exchange(start, next);
      for (size_t i = begin; i < end; ++i) scratch[starts[quint8(keyed[i].key >> shift)]++] = keyed[i];
      std::copy(scratch.begin() + qsizetype(begin), scratch.begin() + qsizetype(end), keyed.begin() + qsizetype(begin));
    }
    // Names of equal keys agree on eight more ranks; they need sorting further unless all of them ended.
    for (size_t run = begin; run < end;) {
      size_t runEnd = run + 1;
      while (runEnd < end && keyed[runEnd].key == keyed[run].key) ++runEnd;
      for (size_t i = run; i < runEnd; ++i) order[i] = keyed[i].name;
      if (runEnd - run > 1 && (keyed[run].key & 0xFF) != 0) ranges.emplace_back(run, runEnd, depth + RanksPerKey);
      run = runEnd;
    }
  }
}
