/*
 * Tests the text-file helpers. These are Windows-1252 decoding and encoding over every byte, the
 * refusal of characters outside that code page, and splitting on any line end. They also cover
 * writing several files so that either all of them change or none do, finding a file name whatever
 * its letter case, and an open error that names the path.
 */
#include "TestSupport.h"
#include "base/AppError.h"
#include "files/FileMessages.h"
#include "files/TextFile.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using TestSupport::TempFolder;

TEST(Ansi, EveryByteSurvivesADecodeAndEncode) {
  QByteArray all;
  // All 256 byte values, so index b of the decoded text is the character for byte b.
  for (int b = 0; b < 256; ++b) all.append(char(b));
  const QString text = Ansi::Decode(all);
  // 0x80 and 0x92 are bytes where Windows-1252 differs from Latin-1 (euro sign, right single
  // quote); 0xE9 is one where they agree.
  EXPECT_EQ(text[0x80], QChar(0x20AC));
  EXPECT_EQ(text[0x92], QChar(0x2019));
  EXPECT_EQ(text[0xE9], QChar(0xE9));
  EXPECT_EQ(Ansi::Encode(text), all);
}

TEST(Ansi, RefusesCharactersOutsideWindows1252) {
  // Encode gives a result that tests false when any character, here a CJK one, has no Windows-1252
  // byte.
  EXPECT_FALSE(Ansi::Encode(QStringLiteral("Caf\u00E9 \u4E2D")));
  EXPECT_FALSE(Ansi::CanEncode(QStringLiteral("\u0141\u00F3d\u017A")));
  EXPECT_TRUE(Ansi::CanEncode(QStringLiteral("Caf\u00E9 \u20AC")));
}

TEST(SplitLines, AllLineEndsAndNoEmptyLastLine) {
  // A CR LF pair is one line end, but LF then CR is two, leaving an empty line between; a final
  // line end adds no empty last line, so "\r\n" alone is one empty line.
  const std::pair<const char*, QStringList> cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"", {}},
      {"\r\n", {""}},
  };
  // Streaming the text after the check makes a failure name its case.
  for (const auto& [text, lines] : cases) EXPECT_EQ(SplitLines(QString::fromLatin1(text)), lines) << text;
}

TEST(FilesAtomically, WriteAllOrKeepTheOld) {
  TempFolder folder;
  const QString a = folder.File(QStringLiteral("a.txt"));
  WriteFilesAtomically({{a, "new"}});
  EXPECT_EQ(TestSupport::ReadBytes(a), QByteArray("new"));
  // The second file cannot be made (its folder is a file): the first keeps its old contents.
  const QString blocked = folder.File(QStringLiteral("a.txt/b.txt"));
  EXPECT_THROW(WriteFilesAtomically({{a, "newer"}, {blocked, "x"}}), AppError);
  EXPECT_EQ(TestSupport::ReadBytes(a), QByteArray("new"));
  // A pipe in the second file's place is refused, not replaced by an ordinary file, and nothing is written.
  const QString pipe = folder.File(QStringLiteral("pipe.csv"));
  // mkfifo makes a named pipe at the path; 0 means it was made.
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
  try {
    WriteFilesAtomically({{a, "newer"}, {pipe, "x"}});
    ADD_FAILURE() << "the pipe was written";
  } catch (const AppError& error) {
    EXPECT_EQ(error.Message(), Messages::NotAnOrdinaryFile(pipe));
  }
  // The pipe is still there and still not a regular file.
  EXPECT_TRUE(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());
  EXPECT_EQ(TestSupport::ReadBytes(a), QByteArray("new"));
}

TEST(FileNames, FoundIgnoringLetterCase) {
  TempFolder folder;
  TestSupport::WriteBytes(folder.File(QStringLiteral("acmw.sjs")), "0\r\n");
  EXPECT_EQ(ResolveNameIgnoringCase(folder.Path(), QStringLiteral("ACMW.SJS")), QStringLiteral("acmw.sjs"));
  // With no match in the folder, the name is returned as it was asked for.
  EXPECT_EQ(ResolveNameIgnoringCase(folder.Path(), QStringLiteral("BOLT.SJS")), QStringLiteral("BOLT.SJS"));
}

TEST(ReadAnsiLines, NamesThePathWhenItCannotOpen) {
  TempFolder folder;
  const QString path = folder.File(QStringLiteral("none.txt"));
  try {
    ReadAnsiLines(path);
    FAIL() << "no error";
  } catch (const AppError& error) {
    // Only the start is compared, since the system's reason follows the quoted path.
    EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Cannot open file \"") + path + QStringLiteral("\". ")));
  }
}

}  // namespace
