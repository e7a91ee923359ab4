#pragma once

// What the download and the browser helper (zelmoor-browser-fetch) say to each other through its standard
// input and output. Qt Core only, and nothing else of the program: the helper compiles this file too.
//
// A request is one line: its number, its URL and its headers, separated by tabs, each field percent-encoded
// so that no field holds a tab or a line end:
//     7<TAB>https://example.com/q?s=A<TAB>Accept:%20text/csv
// An answer is a line of blank-separated fields, then exactly as many bytes of body as the line says, then a
// line end, so that any body, binary or not, stands as it came:
//     7 200 1234 =https://example.com/q?s=A =text/csv none =
//     <1234 bytes>
// The fields: the request's number, the HTTP status (0 when none came), the body's length, the final URL,
// the content type, why no answer came (BrowserFetchFailure's name) and the error text; text fields are
// percent-encoded after an "=", so that an empty one is still a field.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

struct BrowserFetchRequest {
  quint64 Id = 0;
  QString Url;
  QStringList Headers;  // "Name: value"

  bool operator==(const BrowserFetchRequest&) const = default;
};

enum class BrowserFetchFailure { None, HostNotFound, CannotConnect, TimedOut, TooLarge, Other };

struct BrowserFetchAnswer {
  quint64 Id = 0;
  int Status = 0;
  QString FinalUrl;
  QByteArray ContentType;
  QByteArray Body;
  BrowserFetchFailure Failure = BrowserFetchFailure::None;
  QString Error;

  bool operator==(const BrowserFetchAnswer&) const = default;
};

QByteArray WriteBrowserFetchRequest(const BrowserFetchRequest& request);
// The request of one line (without its line end); nullopt when the line is not one.
std::optional<BrowserFetchRequest> ReadBrowserFetchRequest(const QByteArray& line);

QByteArray WriteBrowserFetchAnswer(const BrowserFetchAnswer& answer);

// Reads answers from the helper's output as it comes, in pieces of any size.
class BrowserFetchAnswerReader {
 public:
  explicit BrowserFetchAnswerReader(qint64 maxBody) : maxBody_(maxBody) {}
  void Append(const QByteArray& bytes) { buffer_ += bytes; }
  // The next whole answer, or nullopt while it has not all come. Once the output is found broken (a line
  // that is no answer, a body longer than the cap), Broken() is true and no answer follows.
  std::optional<BrowserFetchAnswer> Next();
  bool Broken() const { return broken_; }

 private:
  QByteArray buffer_;
  qint64 maxBody_;
  bool broken_ = false;
};
