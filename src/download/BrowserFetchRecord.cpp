#include "download/BrowserFetchRecord.h"

#include <QList>

#include <array>
#include <utility>

namespace {

// Every printable character but the percent sign stays as it is, so that the lines remain readable.
QByteArray Encode(const QByteArray& text) {
  return text.toPercentEncoding(QByteArrayLiteral("!\"#$&'()*+,-./:;<=>?@[\\]^_`{|}~"));
}

QByteArray TextField(const QByteArray& text) { return '=' + Encode(text); }

std::optional<QByteArray> ReadTextField(const QByteArray& field) {
  if (!field.startsWith('=')) return std::nullopt;
  return QByteArray::fromPercentEncoding(field.mid(1));
}

constexpr std::array<std::pair<BrowserFetchFailure, const char*>, 6> failureNames{{
    {BrowserFetchFailure::None, "none"},
    {BrowserFetchFailure::HostNotFound, "host-not-found"},
    {BrowserFetchFailure::CannotConnect, "cannot-connect"},
    {BrowserFetchFailure::TimedOut, "timed-out"},
    {BrowserFetchFailure::TooLarge, "too-large"},
    {BrowserFetchFailure::Other, "other"},
}};

QByteArray FailureName(BrowserFetchFailure failure) {
  for (const auto& [value, name] : failureNames) {
    if (value == failure) return name;
  }
  return "other";
}

std::optional<BrowserFetchFailure> FailureNamed(const QByteArray& name) {
  for (const auto& [value, text] : failureNames) {
    if (name == text) return value;
  }
  return std::nullopt;
}

std::optional<quint64> Number(const QByteArray& field) {
  bool ok = false;
  const quint64 value = field.toULongLong(&ok);
  // Digits only: no sign, no blank, no base prefix.
  for (char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return ok ? std::optional(value) : std::nullopt;
}

}  // namespace

QByteArray WriteBrowserFetchRequest(const BrowserFetchRequest& request) {
  QByteArray line = QByteArray::number(request.Id) + '\t' + Encode(request.Url.toUtf8());
  for (const QString& header : request.Headers) line += '\t' + Encode(header.toUtf8());
  return line + '\n';
}

std::optional<BrowserFetchRequest> ReadBrowserFetchRequest(const QByteArray& line) {
  const QList<QByteArray> fields = line.split('\t');
  if (fields.size() < 2) return std::nullopt;
  const std::optional<quint64> id = Number(fields[0]);
  if (!id) return std::nullopt;
  BrowserFetchRequest request;
  request.Id = *id;
  request.Url = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[1]));
  if (request.Url.isEmpty()) return std::nullopt;
  for (qsizetype i = 2; i < fields.size(); ++i) {
    const QString header = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[i]));
    if (!header.contains(QLatin1Char(':'))) return std::nullopt;
    request.Headers.append(header);
  }
  return request;
}

QByteArray WriteBrowserFetchAnswer(const BrowserFetchAnswer& answer) {
  const QList<QByteArray> fields{QByteArray::number(answer.Id),          QByteArray::number(answer.Status),
                                 QByteArray::number(answer.Body.size()), TextField(answer.FinalUrl.toUtf8()),
                                 TextField(answer.ContentType),          FailureName(answer.Failure),
                                 TextField(answer.Error.toUtf8())};
  return fields.join(' ') + '\n' + answer.Body + '\n';
}

std::optional<BrowserFetchAnswer> BrowserFetchAnswerReader::Next() {
  if (broken_) return std::nullopt;
  const qsizetype lineEnd = buffer_.indexOf('\n');
  if (lineEnd < 0) {
    // A head line is short; a long run without a line end is not one.
    if (buffer_.size() > qsizetype{64} * 1024) broken_ = true;
    return std::nullopt;
  }
  const QList<QByteArray> fields = buffer_.left(lineEnd).split(' ');
  BrowserFetchAnswer answer;
  std::optional<quint64> id, status, length;
  std::optional<QByteArray> url, type, error;
  std::optional<BrowserFetchFailure> failure;
  if (fields.size() == 7) {
    id = Number(fields[0]);
    status = Number(fields[1]);
    length = Number(fields[2]);
    url = ReadTextField(fields[3]);
    type = ReadTextField(fields[4]);
    failure = FailureNamed(fields[5]);
    error = ReadTextField(fields[6]);
  }
  if (!id || !status || *status > 999 || !length || qint64(*length) > maxBody_ || !url || !type || !failure || !error) {
    broken_ = true;
    return std::nullopt;
  }
  const qsizetype bodyStart = lineEnd + 1;
  const qsizetype bodyEnd = bodyStart + qsizetype(*length);
  if (buffer_.size() < bodyEnd + 1) return std::nullopt;
  if (buffer_[bodyEnd] != '\n') {
    broken_ = true;
    return std::nullopt;
  }
  answer.Id = *id;
  answer.Status = int(*status);
  answer.Body = buffer_.mid(bodyStart, qsizetype(*length));
  answer.FinalUrl = QString::fromUtf8(*url);
  answer.ContentType = *type;
  answer.Failure = *failure;
  answer.Error = QString::fromUtf8(*error);
  buffer_.remove(0, bodyEnd + 1);
  return answer;
}
