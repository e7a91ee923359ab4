#include "files/TextFile.h"

#include "base/AppError.h"
#include "files/FileMessages.h"
#include "files/FilePlatform.h"
#include "files/FolderNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <array>
#include <memory>

namespace {

// Windows-1252 bytes 0x80..0x9F. The five unassigned bytes map to the control characters of the same
// value, as Windows does, so every byte survives a read and a write unchanged.
constexpr std::array<char16_t, 32> HighControlRange = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                       0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::optional<char> EncodeChar(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (size_t i = 0; i < HighControlRange.size(); ++i) {
    if (HighControlRange[i] == c) return static_cast<char>(0x80 + i);
  }
  return std::nullopt;
}

}  // namespace

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F: text decoded as Latin-1 (fast) is mended there.
void MendHighControls(const char* data, qsizetype size, char16_t* out) {
  for (qsizetype i = 0; i < size; ++i) {
    const auto b = static_cast<unsigned char>(data[i]);
    if (b >= 0x80 && b < 0xA0) out[i] = HighControlRange[b - 0x80];
  }
}

bool IsAscii(const char* data, qsizetype size) {
  unsigned char highBits = 0;
  for (qsizetype i = 0; i < size; ++i) highBits |= static_cast<unsigned char>(data[i]);
  return highBits < 0x80;
}

QString DecodeSpan(const char* data, qsizetype size) {
  QString text = QString::fromLatin1(data, size);
  if (!IsAscii(data, size)) MendHighControls(data, size, text.data_ptr().data());  // nearly every line is ASCII
  return text;
}

// Calls `line(start, length)` for every line of the `n` units that `at(i)` gives, a line ending at CR LF,
// CR or LF; a line end after the last line adds no empty line.
template <typename At, typename Line>
void ForEachLine(qsizetype n, const At& at, const Line& line) {
  qsizetype start = 0;
  qsizetype i = 0;
  while (i < n) {
    const char16_t c = at(i);
    if (c == u'\r' || c == u'\n') {
      line(start, i - start);
      if (c == u'\r' && i + 1 < n && at(i + 1) == u'\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < n) line(start, n - start);
}

}  // namespace

QString Ansi::Decode(const QByteArray& bytes) { return DecodeSpan(bytes.constData(), bytes.size()); }

QString Ansi::Decode(QByteArrayView bytes) { return DecodeSpan(bytes.data(), bytes.size()); }

void Ansi::DecodeInto(QByteArrayView bytes, char16_t* out) {
  // The bytes are widened and looked at in the same pass: the fields this serves are short.
  unsigned char highBits = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    highBits |= b;
    out[i] = b;
  }
  if (highBits >= 0x80) MendHighControls(bytes.data(), bytes.size(), out);
}

namespace {

// Encodes into `out`, which has room for text.size() bytes; false at the first character that
// Windows-1252 cannot hold.
// Narrows `n` units to bytes in one pass without looking any up; true when all were ASCII.
bool NarrowAscii(const char16_t* __restrict units, qsizetype n, char* __restrict out) {
  char16_t highBits = 0;
  for (qsizetype i = 0; i < n; ++i) {
    highBits |= units[i];
    out[i] = static_cast<char>(units[i]);
  }
  return highBits < 0x80;
}

bool EncodeInto(const QString& text, char* out) {
  // Plain ASCII, as nearly every line is, goes across in one pass.
  if (NarrowAscii(reinterpret_cast<const char16_t*>(text.constData()), text.size(), out)) return true;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 0x80) {
      *out++ = static_cast<char>(u);
      continue;
    }
    const auto encoded = EncodeChar(u);
    if (!encoded) return false;
    *out++ = *encoded;
  }
  return true;
}

}  // namespace

std::optional<QByteArray> Ansi::Encode(const QString& text) {
  QByteArray bytes(text.size(), Qt::Uninitialized);
  if (!EncodeInto(text, bytes.data())) return std::nullopt;
  return bytes;
}

bool Ansi::AppendEncoded(QByteArray& out, const QString& text) {
  const qsizetype start = out.size();
  out.resize(start + text.size());
  if (EncodeInto(text, out.data() + start)) return true;
  out.resize(start);
  return false;
}

bool Ansi::CanEncode(const QString& text) {
  for (const QChar c : text) {
    if (!EncodeChar(c.unicode())) return false;
  }
  return true;
}

QStringList SplitLines(const QString& text) {
  QStringList lines;
  ForEachLine(
      text.size(), [&text](qsizetype i) { return text[i].unicode(); },
      [&](qsizetype start, qsizetype length) { lines.append(text.mid(start, length)); });
  return lines;
}

QByteArray ReadWholeFile(const QString& path, const std::function<QString(int error)>& failure) {
  FilePlatform::File file = FilePlatform::File::OpenForReading(path);
  if (!file.IsOpen()) throw AppError(failure(file.Error()));
  return ReadOpenFileWhole(file, path, failure);
}

QByteArray ReadOpenFileWhole(FilePlatform::File& file, const QString& path,
                             const std::function<QString(int error)>& failure) {
  if (!file.IsOrdinaryFile()) {
    if (file.Error() != 0) throw AppError(failure(file.Error()));
    throw AppError(Messages::NotAnOrdinaryFile(path));
  }
  if (file.SizeWhenOpened() > MaxFileReadBytes) throw AppError(Messages::FileTooLarge(path, MaxFileReadBytes));
  auto bytes = file.ReadFromStart(MaxFileReadBytes);
  if (!bytes) throw AppError(failure(file.Error()));
  // It grew while it was read.
  if (bytes->size() > MaxFileReadBytes) throw AppError(Messages::FileTooLarge(path, MaxFileReadBytes));
  return std::move(*bytes);
}

QByteArray ReadFileBytes(const QString& path) {
  return ReadWholeFile(path,
                       [&path](int error) { return Messages::CannotOpenFile(path, FilePlatform::ErrorText(error)); });
}

void CheckNotSpecialFile(const QString& path) {
  const QFileInfo info(path);
  if (info.exists() && !info.isFile()) throw AppError(Messages::NotAnOrdinaryFile(path));
}

QStringList DecodeAnsiLines(const QByteArray& bytes) {
  // Line by line straight from the bytes: no copy of the whole file as text on the way.
  QStringList lines;
  ForEachLine(
      bytes.size(), [&bytes](qsizetype i) { return char16_t(static_cast<unsigned char>(bytes[i])); },
      [&](qsizetype start, qsizetype length) { lines.append(DecodeSpan(bytes.constData() + start, length)); });
  return lines;
}

QStringList ReadAnsiLines(const QString& path) { return DecodeAnsiLines(ReadFileBytes(path)); }

QByteArray EncodeAnsiLines(const QStringList& lines) {
  qsizetype size = 0;
  for (const QString& line : lines) size += line.size() + 2;
  QByteArray bytes(size, Qt::Uninitialized);
  char* out = bytes.data();
  for (const QString& line : lines) {
    if (!EncodeInto(line, out)) {
      throw AppError(QStringLiteral("The text \"%1\" holds a character that cannot be stored in the file").arg(line));
    }
    out += line.size();
    *out++ = '\r';
    *out++ = '\n';
  }
  return bytes;
}

void WriteFilesAtomically(const std::vector<FileContents>& files) {
  // A rename over a pipe or a device would put an ordinary file in its place.
  for (const FileContents& contents : files) CheckNotSpecialFile(contents.path);
  std::vector<std::unique_ptr<QSaveFile>> pending;
  for (const FileContents& contents : files) {
    auto file = std::make_unique<QSaveFile>(contents.path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
      throw AppError(Messages::CannotCreateFile(contents.path, FileErrorText(*file)));
    }
    WriteAll(*file, contents.bytes);
    pending.push_back(std::move(file));
  }
  for (auto& file : pending) {
    if (!file->commit()) throw AppError(FileErrorText(*file));
  }
}

void WriteAll(QIODevice& device, const QByteArray& bytes) {
  qint64 written = 0;
  while (written < bytes.size()) {
    const qint64 n = device.write(bytes.constData() + written, bytes.size() - written);
    if (n <= 0) {
      const auto* file = qobject_cast<const QFileDevice*>(&device);
      throw AppError(file ? FileErrorText(*file) : device.errorString());
    }
    written += n;
  }
}

QString ResolveNameIgnoringCase(const QString& directory, const QString& name) {
  return FolderNames::Resolve(directory, name);
}

QString ResolvePathIgnoringCase(const QString& directory, const QString& name) {
  return QDir(directory).filePath(ResolveNameIgnoringCase(directory, name));
}

QString FileErrorText(const QFileDevice& file) {
  switch (file.error()) {
    case QFileDevice::PermissionsError:
      return Messages::FileAccessDenied();
    default:
      break;
  }
  const QString reason = file.errorString();
  if (reason.contains(QStringLiteral("No space left"), Qt::CaseInsensitive)) return Messages::DiskFull();
  if (reason.contains(QStringLiteral("Permission denied"), Qt::CaseInsensitive)) return Messages::FileAccessDenied();
  return reason;
}
