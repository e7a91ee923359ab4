/*
 * Tests reading and writing the portfolio file. The format has a name line, a stock count, one
 * TAB-separated line per stock ending in two TABs, and an interval line, all ending in CRLF. The
 * helpers parse bytes under a locale, re-sort the stocks through a PortfolioStockList and format
 * them back, so most tests come down to comparing bytes. The other tests cover Windows-1252 names,
 * the locale's decimal separator, the exact message for each malformed file, text a file cannot
 * hold, and a failed save that leaves the previous file whole. The last test checks the list's
 * case-insensitive order and its rule for duplicate names.
 */
#include "TestSupport.h"
#include "base/AppError.h"
#include "portfolio/PortfolioFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>

namespace {

using TestSupport::TempFolder;

using TestSupport::US;

// The stocks go through a list ordered by the locale's collation, so RoundTrip writes them in the
// order a saved file takes, not the order they were read.
PortfolioStockList Sorted(const PortfolioFileContents& contents, const Locale& locale = US) {
  PortfolioStockList list(locale.Collation);
  list.Assign(contents.Stocks);
  return list;
}

// Parse, sort, then format with the same locale: output equal to the input means the file was
// already in the form a save produces.
QByteArray RoundTrip(const QByteArray& bytes, const Locale& locale = US) {
  const PortfolioFileContents contents = ParsePortfolio(bytes, locale);
  return FormatPortfolio(contents.Name, Sorted(contents, locale), contents.DownloadInterval, locale);
}

// Folding success into the marker string lets the error tables compare one string per case; a file
// that loads fails its comparison visibly instead of throwing nothing.
QString LoadError(const QByteArray& bytes, const Locale& locale = US) {
  try {
    ParsePortfolio(bytes, locale);
  } catch (const AppError& error) {
    return error.Message();
  }
  return QStringLiteral("(loaded)");
}

// Prices are held in ten-thousandths, so 125000 is 12.5; the final comparison proves the example
// needs no normalising.
TEST(PortfolioFile, TheExampleLoadsAndSavesBackByteForByte) {
  const QByteArray bytes = TestSupport::ReadBytes(QStringLiteral(ZELMOOR_TEST_DATA "/portfolio/MyPortfolio.sjp"));
  const PortfolioFileContents contents = ParsePortfolio(bytes, US);
  EXPECT_EQ(contents.Name, QStringLiteral("My Portfolio"));
  ASSERT_EQ(contents.Stocks.size(), 2u);
  EXPECT_EQ(contents.Stocks[0]->Name, QStringLiteral("Acme Widgets"));
  EXPECT_EQ(contents.Stocks[0]->Symbol, QStringLiteral("ACME"));
  EXPECT_EQ(contents.Stocks[0]->SharesOwned, 100);
  EXPECT_EQ(contents.Stocks[0]->BoughtPrice, 125000);
  EXPECT_EQ(contents.Stocks[1]->BoughtPrice, 300000);
  EXPECT_EQ(contents.DownloadInterval, 15);
  EXPECT_EQ(RoundTrip(bytes), bytes);
}

struct LoadCase {
  const char* what;
  QByteArray file;
  QByteArray savedBack;
};

// Each case loads a file and saves it back. A missing interval is written as 0. LF and a single
// trailing TAB become CRLF and two TABs. A second name that matches an earlier one ignoring case
// is lost, prices take their shortest form (12.50 becomes 12.5), and Windows-1252 bytes come back
// unchanged.
TEST(PortfolioFile, LoadingThenSavingNormalisesTheFile) {
  const LoadCase cases[] = {
      {"no interval line", "P\r\n1\r\nA\tA\t1\t2\t\t\r\n", "P\r\n1\r\nA\tA\t1\t2\t\t\r\n0\r\n"},
      {"blank lines after the stocks", "P\r\n1\r\nA\tA\t1\t2\t\t\r\n\r\n  \r\n", "P\r\n1\r\nA\tA\t1\t2\t\t\r\n0\r\n"},
      {"a count of 0", "P\r\n0\r\n5\r\n", "P\r\n0\r\n5\r\n"},
      {"the second of two same-named stocks is dropped", "P\r\n2\r\nAcme\tA\t1\t2\t\t\r\nACME\tB\t3\t4\t\t\r\n0\r\n",
       "P\r\n1\r\nAcme\tA\t1\t2\t\t\r\n0\r\n"},
      {"a single TAB after the price", "P\r\n2\r\nB\tB\t1\t2\t\r\nA\tA\t3\t4\t\r\n7\r\n",
       "P\r\n2\r\nA\tA\t3\t4\t\t\r\nB\tB\t1\t2\t\t\r\n7\r\n"},
      {"stocks are saved sorted ignoring case",
       "P\r\n3\r\nbeta\tB\t1\t1\t\t\r\nGamma\tG\t1\t1\t\t\r\nAlpha\tA\t1\t1\t\t\r\n0\r\n",
       "P\r\n3\r\nAlpha\tA\t1\t1\t\t\r\nbeta\tB\t1\t1\t\t\r\nGamma\tG\t1\t1\t\t\r\n0\r\n"},
      {"prices in their shortest form",
       "P\r\n3\r\nA\tA\t1\t12.50\t\t\r\nB\tB\t1\t30.00\t\t\r\nC\tC\t-2\t7.0625\t\t\r\n0\r\n",
       "P\r\n3\r\nA\tA\t1\t12.5\t\t\r\nB\tB\t1\t30\t\t\r\nC\tC\t-2\t7.0625\t\t\r\n0\r\n"},
      {"LF line ends", "P\n1\nA\tA\t1\t2\t\t\n3\n", "P\r\n1\r\nA\tA\t1\t2\t\t\r\n3\r\n"},
      {"LF line ends with a single TAB", "P\n2\nA\tA\t1\t2\t\nB\tB\t1\t2\t\n3\n",
       "P\r\n2\r\nA\tA\t1\t2\t\t\r\nB\tB\t1\t2\t\t\r\n3\r\n"},
      {"blanks around a price and a negative interval", "P\r\n1\r\nA\tA\t1\t 2.5 \t\t\r\n  -4  \r\n",
       "P\r\n1\r\nA\tA\t1\t2.5\t\t\r\n-4\r\n"},
      {"Windows-1252 names", "Caf\xE9\r\n1\r\n\x80uro\tEU\t1\t2\t\t\r\n0\r\n",
       "Caf\xE9\r\n1\r\n\x80uro\tEU\t1\t2\t\t\r\n0\r\n"},
  };
  for (const LoadCase& c : cases) EXPECT_EQ(RoundTrip(c.file), c.savedBack) << c.what;
}

// The bytes where Windows-1252 and Latin-1 differ are found wherever they stand: at each place of the
// eight bytes the reader looks at together, and in a file too short for them.
TEST(PortfolioFile, WindowsBytesAreDecodedWhereverTheyStand) {
  // Byte 0x9F is moved through all 20 places of a 20-byte name, so each place in the eight-byte
  // window is tried more than once and so are the tails.
  for (int place = 0; place < 20; ++place) {
    QByteArray name(20, 'a');
    name[place] = '\x9F';  // Y with diaeresis; as Latin-1 it would be a control character
    QString expected(20, QLatin1Char('a'));
    expected[place] = QChar(0x0178);
    const PortfolioFileContents contents = ParsePortfolio("P\r\n1\r\n" + name + "\tS\t1\t2\t\t\r\n0\r\n", US);
    ASSERT_EQ(contents.Stocks.size(), 1u);
    EXPECT_EQ(contents.Stocks[0]->Name, expected) << place;
  }
  // The whole file here is seven bytes, shorter than the window, and 0x80 must still decode as the
  // euro sign U+20AC.
  EXPECT_EQ(ParsePortfolio("E \x80\r\n0", US).Name, QStringLiteral("E \u20AC"));
}

TEST(PortfolioFile, PricesFollowTheLocaleSeparator) {
  const Locale de = Locale::Germany();
  // The same amount written with each separator; both parse to 125000.
  const QByteArray comma = "P\r\n1\r\nA\tA\t40\t12,5\t\t\r\n0\r\n";
  const QByteArray dot = "P\r\n1\r\nA\tA\t40\t12.5\t\t\r\n0\r\n";
  EXPECT_EQ(RoundTrip(comma, de), comma);
  EXPECT_EQ(ParsePortfolio(comma, de).Stocks[0]->BoughtPrice, 125000);
  // Saved under one locale, read under the other (a job of the same user): the same amount, written back
  // with the separator of the locale that saves it.
  const struct {
    const QByteArray& file;
    const Locale& reader;
    const QByteArray& savedBack;
  } cases[] = {{comma, US, dot}, {dot, de, comma}, {dot, US, dot}};
  for (const auto& c : cases) {
    EXPECT_EQ(ParsePortfolio(c.file, c.reader).Stocks[0]->BoughtPrice, 125000) << c.file.constData();
    EXPECT_EQ(RoundTrip(c.file, c.reader), c.savedBack) << c.file.constData();
  }
  // Grouping makes a number that could be mistaken: refused under either locale.
  for (const Locale& reader : {US, de}) {
    // The same text is refused under both locales: its dot and comma cannot both be the decimal
    // separator.
    EXPECT_EQ(LoadError("P\r\n1\r\nA\tA\t40\t1.234,5\t\t\r\n0\r\n", reader),
              QStringLiteral("'1.234,5' is not a valid floating point value"));
  }
}

TEST(PortfolioFile, MalformedFilesEndWithTheirError) {
  // The count and share fields report the offending text, while the interval line gives the plain
  // "Invalid numeric input". An empty file fails on its count line. A stock cut short or a name
  // line with no TAB reports how far the stocks got.
  const std::pair<QByteArray, const char*> cases[] = {
      {"P\r\ntwo\r\n", "'two' is not a valid integer value"},
      {"P\r\n\r\n", "'' is not a valid integer value"},
      {"P\r\n1\r\nA\tA\tmany\t2\t\t\r\n", "'many' is not a valid integer value"},
      {"P\r\n1\r\nA\tA\t1\tcheap\t\t\r\n", "'cheap' is not a valid floating point value"},
      {"P\r\n1\r\nA\tA\t1\t2\t\t\r\nsoon\r\n", "Invalid numeric input"},
      {"P\r\n1\r\nA\tA\t1\t2\t\t\r\n1.5\r\n", "Invalid numeric input"},
      {"P\r\n2\r\nA\tA\t1\t2\t\t\r\n", "The portfolio file ends inside stock 2 of the 2 it announces"},
      {"P\r\n1\r\nA\tA\t1\r\n", "The portfolio file ends inside stock 1 of the 1 it announces"},
      {"P\r\n1\r\nA long name with no TAB after it\r\n",
       "The portfolio file ends inside stock 1 of the 1 it announces"},
      {"", "'' is not a valid integer value"},
  };
  for (const auto& [file, message] : cases) EXPECT_EQ(LoadError(file), QString::fromLatin1(message)) << message;
}

TEST(PortfolioFile, AHugeCountEndsAtTheEndOfTheFileAtOnce) {
  // The message names stock 2, the first one missing, so the announced count is checked against
  // the bytes actually there rather than trusted.
  EXPECT_EQ(LoadError("P\r\n2000000000\r\nA\tA\t1\t2\t\t\r\n"),
            QStringLiteral("The portfolio file ends inside stock 2 of the 2000000000 it announces"));
}

// Refused: a TAB in a stock name, a line break in the portfolio name, and a character that
// Windows-1252 lacks. A TAB in the portfolio name is accepted because the name fills its whole
// line.
TEST(PortfolioFile, TextsThatTheFileCannotHoldAreRefused) {
  PortfolioStockList stocks;
  auto stock = std::make_shared<TStock>();
  stock->Name = QStringLiteral("Tab\there");
  stock->Symbol = QStringLiteral("T");
  stocks.Add(stock);
  EXPECT_THROW(FormatPortfolio(QStringLiteral("P"), stocks, 0, US), AppError);
  EXPECT_THROW(FormatPortfolio(QStringLiteral("Line\r\nbreak"), PortfolioStockList(), 0, US), AppError);
  EXPECT_THROW(FormatPortfolio(QStringLiteral("\u4E2D"), PortfolioStockList(), 0, US), AppError);
  EXPECT_EQ(FormatPortfolio(QStringLiteral("Tab\tin name"), PortfolioStockList(), 0, US),
            QByteArray("Tab\tin name\r\n0\r\n0\r\n"));
}

TEST(PortfolioFile, AWriteThatFailsPartWayReportsTheDevicesError) {
  // The device fails partway through the write; the AppError must carry the device's own error
  // text.
  TestSupport::FailDevice device(10);
  try {
    WritePortfolio(device, "My Portfolio\r\n0\r\n0\r\n");
    FAIL() << "no error";
  } catch (const AppError& error) {
    EXPECT_EQ(error.Message(), QStringLiteral("Disk full"));
  }
}

// Members initialise in the order they are declared, so folder exists before path is built from
// it; each test starts with p.sjp holding the valid "Old" portfolio.
class PortfolioFileOnDisk : public ::testing::Test {
 protected:
  TempFolder folder;
  QString path = folder.File(QStringLiteral("p.sjp"));
  QByteArray old = "Old\r\n0\r\n0\r\n";
  void SetUp() override { TestSupport::WriteBytes(path, old); }
};

TEST_F(PortfolioFileOnDisk, AFailedSaveKeepsThePreviousFileWhole) {
  // A file size limit makes the disk run out part-way through the new file.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // 1005 bytes against a 64-byte limit: the write must fail partway.
  QByteArray big = "Big\r\n";
  big += QByteArray(1000, 'x');
  EXPECT_THROW(WritePortfolioFile(path, big), AppError);
  // Restored before the check, so later tests in the same process can write freely.
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(TestSupport::ReadBytes(path), old);
}

// A missing file gives "File not found". A path under the regular file p.sjp cannot be written.
// Neither failure harms p.sjp, which still loads.
TEST_F(PortfolioFileOnDisk, MissingAndUnreadableFiles) {
  try {
    ReadPortfolioFile(folder.File(QStringLiteral("none.sjp")), US);
    FAIL() << "no error";
  } catch (const AppError& error) {
    EXPECT_EQ(error.Message(), QStringLiteral("File not found"));
  }
  EXPECT_THROW(WritePortfolioFile(folder.File(QStringLiteral("p.sjp/inside.sjp")), old), AppError);
  EXPECT_EQ(ReadPortfolioFile(path, US).Name, QStringLiteral("Old"));
}

// Add returns false for a name already present ignoring case, and the first spelling stays.
// IndexOf matches whole names only, so "Bolt" finds nothing. Rename returns the stock's new sorted
// place: Zeta sorts after globex, moving from 1 to 2 as the same shared object.
TEST(PortfolioStockList, SortedIgnoringCaseAndFirstNameWins) {
  PortfolioStockList list;
  const auto add = [&list](const char* name) {
    auto stock = std::make_shared<TStock>();
    stock->Name = QString::fromLatin1(name);
    return list.Add(stock);
  };
  EXPECT_TRUE(add("globex"));
  EXPECT_TRUE(add("Acme"));
  EXPECT_TRUE(add("Bolt Co"));
  EXPECT_FALSE(add("ACME"));
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Name(0), QStringLiteral("Acme"));
  EXPECT_EQ(list.Name(2), QStringLiteral("globex"));
  EXPECT_EQ(list.IndexOf(QStringLiteral("BOLT CO")), 1);
  EXPECT_EQ(list.IndexOf(QStringLiteral("Bolt")), -1);
  const StockPtr bolt = list.Stock(1);
  EXPECT_EQ(list.Rename(1, QStringLiteral("Zeta")), 2);
  EXPECT_EQ(list.Stock(2), bolt);
  EXPECT_EQ(bolt->Name, QStringLiteral("Zeta"));
}

}  // namespace
