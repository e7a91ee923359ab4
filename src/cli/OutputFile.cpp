#include "CommandLineMessages.h"
#include "Commands.h"
#include "base/AppError.h"
#include "files/TextFile.h"

#include <QIODevice>

namespace Cli {

void WriteOutputFile(const QString& path, const QByteArray& bytes, QIODevice& out) {
  if (path == QLatin1String("-")) {
    if (out.write(bytes) != bytes.size()) throw AppError(Messages::CannotWriteStandardOutput());
    return;
  }
  // Written beside the old file and renamed over it once whole: a kill leaves the old file or the new one.
  WriteFilesAtomically({{path, bytes}});
}

}  // namespace Cli
