/*
 * Checks how the quote request is built: the symbol list, sorted by stock name and escaped, the
 * path around it, the check of a service address given by the user, and the reason phrase read
 * from a response's status line.
 */
#include "AppError.h"
#include "QuoteDownload.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

QString L(const char* text) { return QString::fromLatin1(text); }

using TestSupport::StockList;

TEST(QuoteRequest, SymbolsInStockNameOrderJoinedWithPlus) {
  // "Alpha Foods" sorts before "Beta Mills", so ZAF is sent before BML.
  EXPECT_EQ(QuoteRequestPath(QuoteSymbolList(StockList({{"Beta Mills", L("BML")}, {"Alpha Foods", L("ZAF")}}))),
            L("/d/quotes.csv?s=ZAF+BML&f=sl1d1t1c1ohgv&e=.csv"));
  EXPECT_EQ(QuoteRequestPath(QuoteSymbolList(StockList({{"Only", L("ABC")}}))),
            L("/d/quotes.csv?s=ABC&f=sl1d1t1c1ohgv&e=.csv"));
  // As stored: no change of case, duplicates sent twice.
  EXPECT_EQ(QuoteSymbolList(StockList({{"A", L("acmw")}, {"B", L("GLX")}, {"C", L("acmw")}})), L("acmw+GLX+acmw"));
}

TEST(QuoteRequest, OnlyCharactersThatWouldBreakTheRequestAreEscaped) {
  // Only space, &, +, % and # are escaped among ASCII; others go as one byte each, É as %C9 and
  // the euro sign as %80, not as UTF-8.
  const std::pair<QString, const char*> cases[] = {
      {L("^GSPC"), "^GSPC"},
      {L("BRK.B"), "BRK.B"},
      {L("BRK-B"), "BRK-B"},
      {L("BRK B"), "BRK%20B"},
      {L("A&B"), "A%26B"},
      {L("X+Y"), "X%2BY"},
      {L("50%"), "50%25"},
      {L("A#1"), "A%231"},
      {QStringLiteral("CAF\u00C9"), "CAF%C9"},
      {QStringLiteral("\u20AC"), "%80"},
  };
  for (const auto& [symbol, sent] : cases) {
    EXPECT_EQ(QuoteSymbolList(StockList({{"Stock", symbol}})), L(sent)) << symbol.toStdString();
  }
}

TEST(QuoteRequest, ServiceAddress) {
  EXPECT_EQ(QuoteServiceAddress({}), L("http://download.finance.yahoo.com:80"));
  EXPECT_EQ(QuoteServiceAddress(L("http://127.0.0.1:8765")), L("http://127.0.0.1:8765"));
  EXPECT_EQ(QuoteServiceAddress(L("http://127.0.0.1:8765/")), L("http://127.0.0.1:8765"));
  EXPECT_EQ(QuoteServiceAddress(L("https://quotes.example")), L("https://quotes.example"));
  // Refused: no scheme, other schemes, a path, no host, a query, user info; the error names both
  // the value and the variable it came from.
  for (const char* bad : {"127.0.0.1:8765", "ftp://quotes.example", "http://quotes.example/d", "http://",
                          "http://quotes.example?x=1", "http://user@quotes.example", "file:///etc/passwd"}) {
    try {
      QuoteServiceAddress(L(bad));
      ADD_FAILURE() << bad << " was accepted";
    } catch (const AppError& error) {
      EXPECT_TRUE(error.Message().contains(L(bad))) << error.Message().toStdString();
      EXPECT_TRUE(error.Message().contains(L("ZELMOOR_QUOTE_URL")));
    }
  }
}

TEST(QuoteRequest, ReasonPhraseOfTheStatusLine) {
  // Without a reason, or with only a space after the code, the phrase is empty, as it is for an
  // empty line.
  const std::pair<QByteArray, const char*> cases[] = {
      {"HTTP/1.1 404 Not Found\r\n", "Not Found"},
      {"HTTP/1.0 503 Service Unavailable\r\n", "Service Unavailable"},
      {"HTTP/1.1 404\r\n", ""},
      {"HTTP/1.1 404 \r\n", ""},
      {"", ""},
  };
  for (const auto& [line, reason] : cases) EXPECT_EQ(StatusLineReason(line), L(reason)) << line.toStdString();
}

}  // namespace
