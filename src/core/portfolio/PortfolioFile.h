#pragma once

// The portfolio file (".SJP"): the portfolio's name, its stocks and the automatic download interval.

#include "base/Locale.h"
#include "files/FileSave.h"
#include "portfolio/Portfolio.h"

#include <QByteArray>
#include <QString>

#include <vector>

class QIODevice;

struct PortfolioFileContents {
  QString Name;
  std::vector<StockPtr> Stocks;  // in file order, duplicates included
  qint32 DownloadInterval = 0;
};

// Reads a whole portfolio file's bytes. Throws AppError with the program's texts when the bytes are not
// a portfolio: a count or shares field that is not an integer, a price that is not a number, an interval
// that is not an integer, or a file that ends inside a stock.
PortfolioFileContents ParsePortfolio(const QByteArray& bytes, const Locale& locale);

// Reads the file at `path` ("File not found", "File access denied" when it cannot be opened; a folder,
// device or pipe is refused at once, and so is a file far larger than any portfolio). What a save of it
// that died left behind is tidied away first (TidyAfterUnfinishedSaves).
PortfolioFileContents ReadPortfolioFile(const QString& path, const Locale& locale,
                                        const QString& recoveryFolder = UnfinishedSavesFolder());

// The file's bytes for a portfolio whose stocks are in list order. Throws AppError when a name or symbol
// cannot be stored in the file (a TAB, a line break, a character outside Windows-1252).
QByteArray FormatPortfolio(const QString& name, const PortfolioStockList& stocks, qint32 downloadInterval,
                           const Locale& locale);

// Writes the bytes to `device`; throws AppError with the device's error when a write fails.
void WritePortfolio(QIODevice& device, const QByteArray& bytes);

// Writes the portfolio to `path` with SaveFileContents: whatever instant the program dies at, the file
// holds the old or the new bytes. Refuses a folder, device or pipe at `path`; where the folder allows no
// new files the file is written in place, its old bytes kept in `recoveryFolder` meanwhile.
void WritePortfolioFile(const QString& path, const QByteArray& bytes,
                        const QString& recoveryFolder = UnfinishedSavesFolder());

// Why a text cannot be stored in a portfolio file, or an empty text when it can. Stock names and symbols
// are TAB-ended fields; the portfolio's name is a whole line and may hold a TAB.
QString PortfolioTextProblem(const QString& text, bool tabAllowed = false);
