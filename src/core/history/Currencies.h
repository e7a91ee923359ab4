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

#include <QString>

#include <optional>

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
