#include "portfolio/StockEntry.h"

#include "portfolio/PortfolioFile.h"
#include "portfolio/PortfolioMessages.h"

namespace {

// Every quote service writes symbols with these: "BRK-B", "BRK.B", "^GSPC", "EURUSD=X", "aapl.us", "M&M.NS".
// A symbol also names history files, so nothing a file name cannot carry gets in; requests escape "&".
bool IsSymbolCharacter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'.' || u == u'-' ||
         u == u'^' || u == u'=' || u == u'_' || u == u'&';
}

// The history files are named after the symbol: never a path of its own. The checked characters rule this
// out for a typed symbol; a stored one that passes unchanged is held to it here.
bool CanNameFiles(const QString& symbol) {
  if (symbol == QStringLiteral(".") || symbol == QStringLiteral("..")) return false;
  for (const QChar c : symbol) {
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) return false;
  }
  return true;
}

StockEntryCheck Refused(const QString& message) { return {std::nullopt, message}; }

}  // namespace

QString SymbolProblem(const QString& symbol) {
  for (const QChar c : symbol) {
    if (c.isSpace()) return Messages::SymbolBlankProblem();
    if (!IsSymbolCharacter(c)) return Messages::SymbolCharacterProblem(c);
  }
  return QString();
}

StockEntryCheck CheckStockEntry(const TypedStock& typed, const PortfolioStockList& stocks, const TStock* edited,
                                QChar decimalSeparator) {
  // A symbol stored before symbols were checked keeps naming its history while the stock is edited.
  const bool symbolAsStored = edited && typed.Symbol == edited->Symbol;
  const QString symbol = symbolAsStored ? typed.Symbol : typed.Symbol.trimmed();
  if (typed.Name.isEmpty() || symbol.isEmpty()) return {};

  // Stock lines of the portfolio file are TAB-separated lines of Windows-1252 text.
  if (const QString problem = PortfolioTextProblem(typed.Name); !problem.isEmpty())
    return Refused(Messages::CompanyNameCannotHold(problem));
  if (const QString problem = PortfolioTextProblem(symbol); !problem.isEmpty())
    return Refused(Messages::StockSymbolCannotHold(problem));
  if (!symbolAsStored) {
    if (const QString problem = SymbolProblem(symbol); !problem.isEmpty())
      return Refused(Messages::StockSymbolCannotHold(problem));
  }
  if (!CanNameFiles(symbol)) return Refused(Messages::StockSymbolCannotNameFiles());

  TStock stock;
  if (!typed.BoughtPrice.isEmpty()) {
    const auto price = TextToCurrency(typed.BoughtPrice, decimalSeparator);
    if (!price) return Refused(Messages::NotValidPurchasePrice(typed.BoughtPrice));
    stock.BoughtPrice = RoundToEvenCents(*price);
  }
  if (!typed.SharesOwned.isEmpty()) {
    const auto shares = TextToInt32(typed.SharesOwned);
    if (!shares) return Refused(Messages::NotValidAmount(typed.SharesOwned));
    stock.SharesOwned = *shares;
  }

  // The unchanged-name test is case-sensitive while the lookup is not: a change of letter case alone
  // finds the stock itself and is refused.
  const bool nameChanged = !edited || edited->Name != typed.Name;
  if (nameChanged && stocks.IndexOf(typed.Name) >= 0) return Refused(Messages::StockNameExists());

  stock.Name = typed.Name;
  stock.Symbol = symbol;
  return {stock, QString()};
}
