// Replays a fuzz target's corpus without libFuzzer: the target's entry point runs once on every file
// named on the command line, a folder standing for every file in it. The ordinary and the sanitizer
// builds link it to each target, so that every seed and every finding kept in the corpus is run by the
// test command; libFuzzer's own builds stay for the long runs that look for new inputs.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// The files named, a folder's files in name order so that a run reads the same way on every machine.
QStringList InputFiles(int argc, char** argv) {
  QStringList files;
  for (int i = 1; i < argc; ++i) {
    const QString named = QFile::decodeName(argv[i]);
    if (!QFileInfo(named).isDir()) {
      files.append(named);
      continue;
    }
    const QDir folder(named);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name))
      files.append(folder.filePath(name));
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  const QStringList files = InputFiles(argc, argv);
  // A corpus that is missing or empty would pass without running anything: say so and fail instead.
  if (files.isEmpty()) {
    std::fprintf(stderr, "usage: %s FILE-OR-FOLDER...: no input found\n", argv[0]);
    return 2;
  }
  for (const QString& path : files) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
      return 2;
    }
    const QByteArray bytes = file.readAll();
    std::printf("%s (%lld bytes)\n", qPrintable(path), static_cast<long long>(bytes.size()));
    std::fflush(stdout);  // a crash in the target then still shows which input it was
    // A buffer of exactly the input's size, so that the sanitizers see a read past its end.
    const std::vector<uint8_t> input(bytes.cbegin(), bytes.cend());
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::printf("%lld inputs replayed\n", static_cast<long long>(files.size()));
  return 0;
}
