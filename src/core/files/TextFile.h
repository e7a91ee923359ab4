#pragma once

// Text files as the program keeps them: Windows-1252 with CR LF line ends, read back with CR LF, CR or LF.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QFileDevice;
class QIODevice;

namespace FilePlatform {
class File;
}

namespace Ansi {

QString Decode(const QByteArray& bytes);
QString Decode(QByteArrayView bytes);
// Writes the decoded characters of `bytes` to `out`, which has room for bytes.size() of them: one
// character for each byte.
void DecodeInto(QByteArrayView bytes, char16_t* out);
// std::nullopt when the text holds a character that Windows-1252 cannot hold.
std::optional<QByteArray> Encode(const QString& text);
bool CanEncode(const QString& text);
// Appends the text's bytes to `out`; false (and `out` as it was) when a character cannot be held.
bool AppendEncoded(QByteArray& out, const QString& text);

}  // namespace Ansi

// Splits text into lines at CR LF, CR or LF; a line end after the last line adds no empty line.
QStringList SplitLines(const QString& text);

// The lines of a file. Throws AppError "Cannot open file ..." when it exists but cannot be read,
// and when it does not exist (use QFileInfo::exists first where a missing file means something else).
QStringList ReadAnsiLines(const QString& path);

// The most the program reads of one file: far beyond any file it writes, so a larger one is none of its
// files, and reading it whole would only exhaust the memory.
inline constexpr qint64 MaxFileReadBytes = qint64(256) * 1024 * 1024;

// A whole ordinary file's bytes. A pipe is refused at once, never waited on. Throws AppError naming the
// file for a folder, device, pipe or socket and for a file of more than MaxFileReadBytes; when the file
// cannot be opened or read, with the text `failure` makes of the system's error number.
QByteArray ReadWholeFile(const QString& path, const std::function<QString(int error)>& failure);
// The same for a file opened with FilePlatform::File::OpenForReading.
QByteArray ReadOpenFileWhole(FilePlatform::File& file, const QString& path,
                             const std::function<QString(int error)>& failure);

// The lines of a file's bytes, split as ReadAnsiLines splits them.
QStringList DecodeAnsiLines(const QByteArray& bytes);

// The whole file's bytes, as ReadWholeFile reads them, with the same error as ReadAnsiLines.
QByteArray ReadFileBytes(const QString& path);

// Throws the AppError of ReadWholeFile when `path` names a folder, device, pipe or socket; nothing when it
// names an ordinary file or nothing at all.
void CheckNotSpecialFile(const QString& path);

// The lines joined with CR LF after every line, in Windows-1252. Throws AppError when a line holds
// a character that Windows-1252 cannot hold.
QByteArray EncodeAnsiLines(const QStringList& lines);

// Writes the files so that each either has its new contents in full or keeps its old ones: every file is
// written to a temporary beside it first, and only when all are written are they put in place. A folder,
// pipe, device or socket in a file's place is refused before anything is written (CheckNotSpecialFile).
struct FileContents {
  QString path;
  QByteArray bytes;
};
void WriteFilesAtomically(const std::vector<FileContents>& files);

// The name of an existing entry of `directory` that equals `name` ignoring letter case, or `name`
// itself when there is none: files made on a system that ignores case are found whatever their case.
QString ResolveNameIgnoringCase(const QString& directory, const QString& name);
QString ResolvePathIgnoringCase(const QString& directory, const QString& name);

// Writes all the bytes, going on after a short write; throws AppError with the platform's reason when the
// device takes no more (disk full, file too large). Open files unbuffered, so no write is left pending.
void WriteAll(QIODevice& device, const QByteArray& bytes);

// The platform's text for a failed read or write, in the form the program shows it.
QString FileErrorText(const QFileDevice& file);
