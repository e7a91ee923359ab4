#include "QuoteCsv.h"
#include "QuoteService.h"
#include "TextFile.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

ServedRequest Get(const QByteArray& target) {
  ServedRequest request;
  request.Method = "GET";
  request.Target = target;
  request.Version = "HTTP/1.0";
  request.RequestLine = "GET " + target + " HTTP/1.0";
  return request;
}

QByteArray BodyOf(const QByteArray& answer) { return answer.mid(answer.indexOf("\r\n\r\n") + 4); }

TEST(QuoteService, AnswersEachRequestedSymbolInTheFormTheImportReads) {
  QuoteService service;
  const QDateTime now(QDate(2001, 3, 7), QTime(16, 1));
  const QByteArray answer = service.Respond(Get("/d/quotes.csv?s=ZAF+bml+A%26B&f=sl1d1t1c1ohgv&e=.csv"));
  EXPECT_TRUE(answer.startsWith("HTTP/1.0 200 OK\r\n"));

  const QByteArray body = service.QuoteLines({"ZAF", "bml", "A&B"}, now);
  QStringList lines;
  SplitDownloadedLines(lines, body);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(body.endsWith("\r\n"));
  const char* symbols[] = {"ZAF", "bml", "A&B"};
  for (int i = 0; i < 3; ++i) {
    const auto quote = ParseQuoteAnswerLine(lines[i]);
    ASSERT_TRUE(quote) << lines[i].toStdString();
    EXPECT_EQ(quote->Symbol, QString::fromLatin1(symbols[i]));
    const QStringList fields = quote->QuoteLine.split(QLatin1Char('\t'));
    EXPECT_EQ(fields[0], QStringLiteral("3/7/2001"));
    EXPECT_EQ(fields[1], QStringLiteral("4:01pm"));
    EXPECT_GT(fields[2].toDouble(), 0.0) << lines[i].toStdString();
    EXPECT_NE(fields[3], QStringLiteral("0")) << "the change is a number";
  }
  EXPECT_EQ(BodyOf(answer).count('\n'), 3);
}

TEST(QuoteService, PricesMoveFromRequestToRequest) {
  QuoteService service;
  QSet<QByteArray> answers;
  for (int i = 0; i < 10; ++i)
    answers.insert(service.QuoteLines({"ZAF", "BML", "ACMW"}, QDateTime(QDate(2001, 3, 7), QTime(16, 1))));
  EXPECT_GT(answers.size(), 1);
}

TEST(QuoteService, FixedLinesStatusAndUnknownPaths) {
  QuoteService service;
  EXPECT_TRUE(service.Respond(Get("/quotes?s=ZAF")).startsWith("HTTP/1.0 404 Not Found\r\n"));

  QuoteServiceOptions fixed;
  fixed.FixedAnswer = QByteArray("\"ZAF\",1,\"x\",\"y\",0,1,1,1,1\n");
  service.SetOptions(fixed);
  EXPECT_EQ(BodyOf(service.Respond(Get("/d/quotes.csv?s=BML&f=sl1d1t1c1ohgv&e=.csv"))), *fixed.FixedAnswer);

  QuoteServiceOptions failing;
  failing.Status = 503;
  service.SetOptions(failing);
  EXPECT_TRUE(service.Respond(Get("/d/quotes.csv?s=BML&f=sl1d1t1c1ohgv&e=.csv"))
                  .startsWith("HTTP/1.0 503 Service Unavailable\r\n"));
}

}  // namespace
