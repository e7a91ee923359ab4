#pragma once

// Currencies of stocks. A stock is quoted in a unit: a currency of ISO 4217 ("USD", "EUR") or one of the
// minor units some exchanges quote in ("GBp" and "GBX" are pence, a hundredth of GBP; "ZAc" is a
// hundredth of ZAR; "ILA" a hundredth of ILS). A minor unit is a unit of its currency, never a rate:
// prices stay in the unit the source sent, amounts are in the currency proper.
//
// The unit of a symbol is kept beside its history in the Data folder, in Symbol.SJC: one line, the unit's
// code, CR LF. A symbol without that file is quoted in the user's currency. The file is written by a
// history commit, so it is whole or absent whatever instant the program dies at.

#include "history/QuoteHistory.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

struct CurrencyUnit {
  QString Code;          // as it is shown and stored: "GBp", "USD"
  QString Currency;      // the currency proper: "GBP", "USD"
  int UnitsPerCurrency;  // 100 for a minor unit, else 1

  bool IsMinorUnit() const { return UnitsPerCurrency != 1; }
};

// The unit a code names, std::nullopt for an unknown code. ISO codes are taken in any letter case;
// "GBp" and "ZAc" are told from "GBP" and "ZAC" by their case, as the sources write them.
std::optional<CurrencyUnit> CurrencyUnitOf(const QString& code);
// The same, throwing AppError with a clear message for an unknown code.
CurrencyUnit CheckedCurrencyUnit(const QString& code);
// The code of the currency the system locale's money is in, "USD" when it has none that is known.
QString SystemCurrencyCode();

// The per-symbol currency file.
QString CurrencyFilePath(const QString& dataDirectory, const QString& symbol);
// The stored unit of a symbol, std::nullopt when none is stored. Throws AppError naming the file when it
// cannot be read or holds no known code.
std::optional<CurrencyUnit> LoadStockCurrency(const QuoteHistoryStore& store, const QString& symbol);
// The unit of a symbol's prices: the stored one, or the user's currency.
CurrencyUnit StockCurrencyOr(const QuoteHistoryStore& store, const QString& symbol, const QString& userCurrency);
// Stores the unit of a symbol by a history commit under the Data folder's lock. Throws AppError for an
// unknown code (nothing is written) or when the file cannot be written (the old one stays whole).
void SaveStockCurrency(const QuoteHistoryStore& store, const QString& symbol, const QString& code);

// The user's currency: every total is in it. Kept in the user's configuration folder, one line, the code;
// the system locale's currency until the user chooses one.
QString UserCurrencyFile();
// The stored currency, or the system's when none is stored or the file holds no currency proper.
QString LoadUserCurrency(const QString& file = UserCurrencyFile());
// Throws AppError for a code that is not a currency proper (nothing is written) or when the file cannot be
// written (the old one stays whole).
void SaveUserCurrency(const QString& code, const QString& file = UserCurrencyFile());

// ---- The unit a quote source says ----

// A source says a unit for a symbol other than the one stored: the user decides, nothing is switched.
struct CurrencyChange {
  QString Symbol;
  QString Stored;  // the code stored (or the user's currency, for a symbol without a file)
  QString Said;    // the code the source sent

  bool operator==(const CurrencyChange&) const = default;
};

// Takes what the sources said of the symbols' units (symbol, code as sent). A symbol without a stored
// unit gets the one said; as Add Stock does, a unit that is the user's currency is not written, a symbol
// without a file being in it already. An unknown code stores nothing and is named in `problems`, as is a
// currency file that cannot be read or written. A unit other than the stored one is returned, once per
// symbol, unless the user answered that change before (CurrencyChangeAnswered).
std::vector<CurrencyChange> TakeAnsweredCurrencies(const QuoteHistoryStore& store,
                                                   const QList<std::pair<QString, QString>>& said,
                                                   const QString& userCurrency, QStringList& problems);

// The changes the user kept the stored unit for: one line each, the symbol, the stored code and the code
// said, separated by tabs, in the user's configuration folder.
QString CurrencyAnswersFile();
bool CurrencyChangeAnswered(const CurrencyChange& change, const QString& file = CurrencyAnswersFile());
// Written whole or not at all; throws AppError when it cannot be.
void RememberCurrencyAnswer(const CurrencyChange& change, const QString& file = CurrencyAnswersFile());
