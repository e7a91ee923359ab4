/*
 * Converts between text and Windows-1252 bytes, splits and joins CRLF lines, and reads and writes
 * whole files, turning each failure into an AppError carrying user-facing text. Reading runs
 * ReadFileBytes, then Ansi::Decode, then SplitLines. Writing runs EncodeAnsiLines, then
 * WriteFilesAtomically, which writes every file to a QSaveFile before committing any. Names are
 * matched to a folder's entries with letter case ignored, so an existing file is reused under its
 * stored spelling.
 */
#include "TextFile.h"

#include "AppError.h"
#include "Messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <array>
#include <memory>

namespace {

// Windows-1252 bytes 0x80..0x9F. The five unassigned bytes map to the control characters of the same
// value, as Windows does, so every byte survives a read and a write unchanged.
constexpr std::array<char16_t, 32> HighControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::optional<char> EncodeChar(char16_t c) {
  // ASCII and 0xA0..0xFF encode to the byte of the same value; any other unit is found only by a
  // linear search of the 32-entry table.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (size_t i = 0; i < HighControlRange.size(); ++i) {
    if (HighControlRange[i] == c) return static_cast<char>(0x80 + i);
  }
  return std::nullopt;
}

}  // namespace

QString Ansi::Decode(const QByteArray& bytes) {
  // Each byte gives exactly one UTF-16 unit, so the text is sized up front and filled in place.
  QString text(bytes.size(), Qt::Uninitialized);
  QChar* out = text.data();
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    *out++ = QChar((b >= 0x80 && b < 0xA0) ? HighControlRange[b - 0x80] : char16_t(b));
  }
  return text;
}

std::optional<QByteArray> Ansi::Encode(const QString& text) {
  // Each unit gives one byte; the first unstorable unit returns std::nullopt, and the partly
  // filled buffer is dropped.
  QByteArray bytes(text.size(), Qt::Uninitialized);
  char* out = bytes.data();
  for (const QChar c : text) {
    const auto encoded = EncodeChar(c.unicode());
    if (!encoded) return std::nullopt;
    *out++ = *encoded;
  }
  return bytes;
}

bool Ansi::CanEncode(const QString& text) {
  for (const QChar c : text) {
    if (!EncodeChar(c.unicode())) return false;
  }
  return true;
}

// CR, LF and CRLF each end a line, and a final line without an ending is kept. For example,
// "a\r\nb\n" gives ["a","b"] and "a\r\r" gives ["a",""]. Empty text gives an empty list, which
// LoadLines reports as an empty file.
QStringList SplitLines(const QString& text) {
  QStringList lines;
  const qsizetype n = text.size();
  qsizetype start = 0;
  qsizetype i = 0;
  while (i < n) {
    const QChar c = text[i];
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      lines.append(text.mid(start, i - start));
      if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < n) lines.append(text.mid(start));
  return lines;
}

QByteArray ReadFileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw AppError(Messages::CannotOpenFile(path, FileErrorText(file)));
  QByteArray bytes = file.readAll();
  // Reading can fail after the open succeeded, so the error is checked again.
  if (file.error() != QFileDevice::NoError) throw AppError(Messages::CannotOpenFile(path, FileErrorText(file)));
  return bytes;
}

QStringList ReadAnsiLines(const QString& path) { return SplitLines(Ansi::Decode(ReadFileBytes(path))); }

QByteArray EncodeAnsiLines(const QStringList& lines) {
  QByteArray bytes;
  qsizetype size = 0;
  // The reserve counts one byte per UTF-16 unit plus two for the CRLF, which is what Ansi::Encode
  // produces.
  for (const QString& line : lines) size += line.size() + 2;
  bytes.reserve(size);
  for (const QString& line : lines) {
    const auto encoded = Ansi::Encode(line);
    if (!encoded) {
      throw AppError(QStringLiteral("The text \"%1\" holds a character that cannot be stored in the file").arg(line));
    }
    bytes += *encoded;
    bytes += "\r\n";
  }
  return bytes;
}

// No file is committed until every file has been opened and written in full. A throw before that
// destroys the pending QSaveFiles uncommitted, which leaves their targets as they were.
void WriteFilesAtomically(const std::vector<FileContents>& files) {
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

// A write may take fewer bytes than offered, so the loop repeats. A result of zero or less is
// treated as failure, which also stops a loop that would make no progress.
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
  const QDir dir(directory);
  // An exact match wins. Otherwise the first entry that matches with letter case ignored is used,
  // and with no match the name is returned as given, for a file to be created.
  if (dir.exists(name)) return name;
  const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return entry;
  }
  return name;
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
  // The reason is matched as text as well, because these failures can arrive under error codes
  // other than PermissionsError.
  const QString reason = file.errorString();
  if (reason.contains(QStringLiteral("No space left"), Qt::CaseInsensitive)) return Messages::DiskFull();
  if (reason.contains(QStringLiteral("Permission denied"), Qt::CaseInsensitive)) return Messages::FileAccessDenied();
  return reason;
}
