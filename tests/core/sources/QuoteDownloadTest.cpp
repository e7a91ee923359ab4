#include "TestSupport.h"
#include "base/AppError.h"
#include "sources/QuoteDownload.h"

#include <gtest/gtest.h>

namespace {

TEST(QuoteRequest, ServiceAddress) {
  EXPECT_EQ(QuoteServiceAddress({}), L("http://download.finance.yahoo.com:80"));
  EXPECT_EQ(QuoteServiceAddress(L("http://127.0.0.1:8765")), L("http://127.0.0.1:8765"));
  EXPECT_EQ(QuoteServiceAddress(L("http://127.0.0.1:8765/")), L("http://127.0.0.1:8765"));
  EXPECT_EQ(QuoteServiceAddress(L("https://quotes.example")), L("https://quotes.example"));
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
