/*
 * Turns currency codes into units and keeps them in three places: each symbol's unit in a
 * Symbol.SJC file of the Data folder, and the user's currency and the user's answers in the
 * configuration folder. CurrencyUnitOf checks every code read or written. Symbol files go through
 * a HistoryCommit under the Data folder's lock, and the configuration files through
 * WriteFilesAtomically. TakeAnsweredCurrencies joins these: it stores the unit a source says for a
 * symbol without a file, and returns the changes the user has still to decide.
 */
#include "history/Currencies.h"

#include "base/AppError.h"
#include "files/TextFile.h"
#include "history/HistoryCommit.h"
#include "history/HistoryMessages.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// The currencies of ISO 4217 in use, in order, so that a code is found by a binary search.
constexpr std::array<std::string_view, 155> IsoCodes = {
    "AED", "AFN", "ALL", "AMD", "ANG", "AOA", "ARS", "AUD", "AWG", "AZN", "BAM", "BBD", "BDT", "BGN", "BHD", "BIF",
    "BMD", "BND", "BOB", "BRL", "BSD", "BTN", "BWP", "BYN", "BZD", "CAD", "CDF", "CHF", "CLP", "CNY", "COP", "CRC",
    "CUP", "CVE", "CZK", "DJF", "DKK", "DOP", "DZD", "EGP", "ERN", "ETB", "EUR", "FJD", "FKP", "GBP", "GEL", "GHS",
    "GIP", "GMD", "GNF", "GTQ", "GYD", "HKD", "HNL", "HTG", "HUF", "IDR", "ILS", "INR", "IQD", "IRR", "ISK", "JMD",
    "JOD", "JPY", "KES", "KGS", "KHR", "KMF", "KPW", "KRW", "KWD", "KYD", "KZT", "LAK", "LBP", "LKR", "LRD", "LSL",
    "LYD", "MAD", "MDL", "MGA", "MKD", "MMK", "MNT", "MOP", "MRU", "MUR", "MVR", "MWK", "MXN", "MYR", "MZN", "NAD",
    "NGN", "NIO", "NOK", "NPR", "NZD", "OMR", "PAB", "PEN", "PGK", "PHP", "PKR", "PLN", "PYG", "QAR", "RON", "RSD",
    "RUB", "RWF", "SAR", "SBD", "SCR", "SDG", "SEK", "SGD", "SHP", "SLE", "SOS", "SRD", "SSP", "STN", "SVC", "SYP",
    "SZL", "THB", "TJS", "TMT", "TND", "TOP", "TRY", "TTD", "TWD", "TZS", "UAH", "UGX", "USD", "UYU", "UZS", "VES",
    "VND", "VUV", "WST", "XAF", "XCD", "XOF", "XPF", "YER", "ZAR", "ZMW", "ZWL"};

// Callers pass the code upper-cased, as the table holds it. The binary search is right only while
// IsoCodes stays in alphabetical order. A character outside Latin-1 becomes a byte that no code
// holds, so it never matches.
bool IsIsoCode(const QString& upper) {
  if (upper.size() != 3) return false;
  const QByteArray ascii = upper.toLatin1();
  return std::binary_search(IsoCodes.begin(), IsoCodes.end(), std::string_view(ascii.constData(), 3));
}

struct MinorUnit {
  const char* code;
  const char* currency;
};
// Each minor unit as the sources write it; "GBX" is also taken in any case, it names nothing else.
constexpr std::array<MinorUnit, 4> MinorUnits = {{{"GBp", "GBP"}, {"GBX", "GBP"}, {"ZAc", "ZAR"}, {"ILA", "ILS"}}};

// A minor unit written all in capitals that is not itself an ISO code ("GBX", "ILA") also matches
// in any case, so "gbx" gives GBX. "GBp" and "ZAc" match only as written, which leaves "GBP" to
// the ISO path. The unit keeps the table's spelling, not the caller's.
std::optional<CurrencyUnit> MinorUnitOf(const QString& code) {
  for (const MinorUnit& unit : MinorUnits) {
    const QString name = QLatin1String(unit.code);
    const bool alsoAnyCase = name == name.toUpper() && !IsIsoCode(name);
    if (code == name || (alsoAnyCase && code.compare(name, Qt::CaseInsensitive) == 0)) {
      return CurrencyUnit{name, QLatin1String(unit.currency), 100};
    }
  }
  return std::nullopt;
}

QString CurrencyFileName(const QString& symbol) { return symbol + QStringLiteral(".SJC"); }

}  // namespace

// The code is trimmed before both tests, so " usd " gives USD. Minor units are tried first because
// "GBp" upper-cased is the ISO code "GBP".
std::optional<CurrencyUnit> CurrencyUnitOf(const QString& code) {
  const QString trimmed = code.trimmed();
  if (const auto minor = MinorUnitOf(trimmed)) return minor;
  const QString upper = trimmed.toUpper();
  if (!IsIsoCode(upper)) return std::nullopt;
  return CurrencyUnit{upper, upper, 1};
}

CurrencyUnit CheckedCurrencyUnit(const QString& code) {
  const auto unit = CurrencyUnitOf(code);
  if (!unit) throw AppError(Messages::UnknownCurrencyCode(code));
  return *unit;
}

// A locale code that is unknown or a minor unit gives "USD", so the result is always a currency
// proper.
QString SystemCurrencyCode() {
  const auto unit = CurrencyUnitOf(QLocale::system().currencySymbol(QLocale::CurrencyIsoCode));
  return unit && !unit->IsMinorUnit() ? unit->Code : QStringLiteral("USD");
}

// The symbol is checked before it becomes part of a file name. The file is then looked up ignoring
// case, so a file of another case is read and replaced, not doubled.
QString CurrencyFilePath(const QString& dataDirectory, const QString& symbol) {
  CheckSymbolCanNameFile(symbol);
  return ResolvePathIgnoringCase(dataDirectory, CurrencyFileName(symbol));
}

std::optional<CurrencyUnit> LoadStockCurrency(const QuoteHistoryStore& store, const QString& symbol) {
  const QString path = CurrencyFilePath(store.DataDirectory(), symbol);
  // A missing file is no error: it means the user's currency. Only the first line counts. An empty
  // file or an unknown code throws with the path.
  if (!QFileInfo::exists(path)) return std::nullopt;
  const QStringList lines = ReadAnsiLines(path);
  if (lines.isEmpty()) throw AppError(Messages::DamagedCurrencyFile(path, QStringLiteral("it is empty")));
  const auto unit = CurrencyUnitOf(lines.front());
  if (!unit) throw AppError(Messages::DamagedCurrencyFile(path, Messages::UnknownCurrencyCode(lines.front())));
  return unit;
}

CurrencyUnit StockCurrencyOr(const QuoteHistoryStore& store, const QString& symbol, const QString& userCurrency) {
  if (const auto stored = LoadStockCurrency(store, symbol)) return *stored;
  return CheckedCurrencyUnit(userCurrency);
}

// The code is checked before the lock is taken, so an unknown code writes nothing. Recover runs
// under the same lock, before the commit starts.
void SaveStockCurrency(const QuoteHistoryStore& store, const QString& symbol, const QString& code) {
  const CurrencyUnit unit = CheckedCurrencyUnit(code);
  CheckSymbolCanNameFile(symbol);
  const QByteArray bytes = EncodeAnsiLines({unit.Code});
  const QString& folder = store.DataDirectory();
  const DataFolderLock lock(folder);
  DataFolder::Recover(folder);
  HistoryCommit commit(folder);
  commit.Replace(CurrencyFilePath(folder, symbol), {bytes});
  commit.Commit();
}

QString UserCurrencyFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Zelmoor Technologies/Zelmoor Stocks Currency.txt");
}

// Every failure falls back to the system's currency: a missing, unreadable or empty file, an
// unknown code, or a minor unit, which is never the user's currency.
QString LoadUserCurrency(const QString& file) {
  if (QFileInfo::exists(file)) {
    try {
      const QStringList lines = ReadAnsiLines(file);
      const auto unit = lines.isEmpty() ? std::nullopt : CurrencyUnitOf(lines.front());
      if (unit && !unit->IsMinorUnit()) return unit->Code;
    } catch (const AppError&) {
      // A setting that cannot be read is the same as none: the system's currency.
    }
  }
  return SystemCurrencyCode();
}

void SaveUserCurrency(const QString& code, const QString& file) {
  const CurrencyUnit unit = CheckedCurrencyUnit(code);
  // Minor units are refused because the user's currency must be a currency proper. The folder is
  // made first, since the configuration folder may not exist yet.
  if (unit.IsMinorUnit()) throw AppError(Messages::UnknownCurrencyCode(code));
  QDir().mkpath(QFileInfo(file).absolutePath());
  WriteFilesAtomically({{file, EncodeAnsiLines({unit.Code})}});
}

namespace {

// The symbol is upper-cased so that an answer matches whatever case the symbol comes in; the codes
// stay as written. For example, vod.l with GBP stored and GBp said gives "VOD.L", tab, "GBP", tab,
// "GBp".
QString AnswerLine(const CurrencyChange& change) {
  return change.Symbol.toUpper() + QLatin1Char('\t') + change.Stored + QLatin1Char('\t') + change.Said;
}

QStringList AnswerLines(const QString& file) {
  if (!QFileInfo::exists(file)) return {};
  try {
    return ReadAnsiLines(file);
  } catch (const AppError&) {
    // Answers that cannot be read are asked again: nothing is switched without the user.
    return {};
  }
}

}  // namespace

// The answers are read once, before the loop. When no file is stored, a said unit that differs
// from the user's currency by code is saved without a question, so "GBp" is stored when the user's
// currency is "GBP". A change is returned only for a stored unit, only for the first change of a
// symbol in any case, and only when its exact line was not answered before. An AppError for one
// symbol becomes a problem, and the loop goes on.
std::vector<CurrencyChange> TakeAnsweredCurrencies(const QuoteHistoryStore& store,
                                                   const QList<std::pair<QString, QString>>& said,
                                                   const QString& userCurrency, QStringList& problems) {
  std::vector<CurrencyChange> changes;
  const QStringList answered = AnswerLines(CurrencyAnswersFile());
  for (const auto& [symbol, code] : said) {
    const auto unit = CurrencyUnitOf(code);
    if (!unit) {
      problems.append(Messages::UnknownCurrencyFromSource(symbol, code));
      continue;
    }
    try {
      const auto stored = LoadStockCurrency(store, symbol);
      const QString storedCode = stored ? stored->Code : userCurrency;
      if (storedCode == unit->Code) continue;
      if (!stored && unit->Code != userCurrency) {
        SaveStockCurrency(store, symbol, unit->Code);
        continue;
      }
      const CurrencyChange change{symbol, storedCode, unit->Code};
      const bool listed = std::any_of(changes.begin(), changes.end(), [&change](const CurrencyChange& c) {
        return c.Symbol.compare(change.Symbol, Qt::CaseInsensitive) == 0;
      });
      if (!listed && !answered.contains(AnswerLine(change))) changes.push_back(change);
    } catch (const AppError& error) {
      problems.append(error.Message());
    }
  }
  return changes;
}

QString CurrencyAnswersFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Zelmoor Technologies/Zelmoor Stocks Currency Answers.txt");
}

bool CurrencyChangeAnswered(const CurrencyChange& change, const QString& file) {
  return AnswerLines(file).contains(AnswerLine(change));
}

void RememberCurrencyAnswer(const CurrencyChange& change, const QString& file) {
  QStringList lines = AnswerLines(file);
  // An answer already present is not appended again.
  if (lines.contains(AnswerLine(change))) return;
  lines.append(AnswerLine(change));
  QDir().mkpath(QFileInfo(file).absolutePath());
  WriteFilesAtomically({{file, EncodeAnsiLines(lines)}});
}
