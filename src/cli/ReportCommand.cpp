// --report KIND --pdf FILE PORTFOLIO: the report windows' pages, printed to a PDF file without a window.

#include "CommandLineMessages.h"
#include "Commands.h"
#include "LatestQuotesQR.h"
#include "RemovedOnInterrupt.h"
#include "ReportLayer.h"
#include "SingleStockQR.h"
#include "StockListQR.h"
#include "base/Clock.h"
#include "files/FileMessages.h"
#include "files/TextFile.h"
#include "history/Currencies.h"
#include "history/HistoryMessages.h"
#include "portfolio/Portfolio.h"
#include "portfolio/PortfolioFile.h"
#include "reportrows/ReportRows.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <memory>

namespace Cli {

namespace {

// A date as the command line writes it: 2026-12-12.
QDate ParseIsoDate(const QString& text) {
  static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
  const QDate date = form.match(text).hasMatch() ? QDate::fromString(text, QStringLiteral("yyyy-MM-dd")) : QDate();
  if (!date.isValid()) throw AppError(Messages::NotValidCommandLineDate(text));
  return date;
}

TGlobals LoadPortfolio(const QString& path, const CommandContext& context) {
  const PortfolioFileContents contents = context.ReadPortfolio(path);
  TGlobals globals(context.UserLocale);
  globals.PortfolioName = contents.Name;
  globals.PortfolioStocks.Assign(contents.Stocks);
  globals.PortfolioFileName = path;
  return globals;
}

// What KIND asks for, read before any file is.
struct ReportRequest {
  enum class Kind { StockList, Latest, Past, Single };
  Kind Report = Kind::StockList;
  qint32 Day = 0;  // past=DATE
  // single=SYMBOL[,FROM,TO]: the quotes retrieved on the days from FROM to TO, both whole days included to
  // their last millisecond; every quote without a range.
  QString Symbol;
  DateTimeValue From = DateTimeToValue(QDate(1, 1, 1), RangeStartTime());
  DateTimeValue To = DateTimeToValue(QDate(9999, 12, 31), WholeDayEndTime());
};

ReportRequest ParseReportKind(const QString& kind) {
  const qsizetype equals = kind.indexOf(QLatin1Char('='));
  const QString name = kind.left(equals).toLower();
  const QString argument = equals < 0 ? QString() : kind.mid(equals + 1);
  ReportRequest request;
  if (equals < 0 && name == QLatin1String("stock-list")) return request;
  if (equals < 0 && name == QLatin1String("latest")) {
    request.Report = ReportRequest::Kind::Latest;
    return request;
  }
  if (equals >= 0 && name == QLatin1String("past")) {
    request.Report = ReportRequest::Kind::Past;
    request.Day = DayOf(DateToValue(ParseIsoDate(argument)));
    return request;
  }
  const QStringList parts = argument.split(QLatin1Char(','));
  if (equals < 0 || name != QLatin1String("single") || parts.front().isEmpty() ||
      (parts.size() != 1 && parts.size() != 3)) {
    throw AppError(Messages::UnknownReport(kind));
  }
  request.Report = ReportRequest::Kind::Single;
  request.Symbol = parts.front();
  if (parts.size() == 3) {
    const QDate first = ParseIsoDate(parts.at(1));
    const QDate last = ParseIsoDate(parts.at(2));
    if (last < first) throw AppError(Messages::ReportRangeReversed(parts.at(1), parts.at(2)));
    request.From = DateTimeToValue(first, RangeStartTime());
    request.To = DateTimeToValue(last, WholeDayEndTime());
  }
  return request;
}

// The single stock report of the portfolio's first stock with the symbol, titled with its name.
std::unique_ptr<ReportDefinition> SingleStockReportOf(const ReportRequest& request, const TGlobals& globals,
                                                      const QuoteHistoryStore& store, const QString& totalsCurrency) {
  const PortfolioStockList& stocks = globals.PortfolioStocks;
  int index = 0;
  while (index < stocks.Count() && stocks.Stock(index)->Symbol.compare(request.Symbol, Qt::CaseInsensitive) != 0) {
    ++index;
  }
  if (index == stocks.Count()) throw AppError(Messages::NoStockWithSymbol(request.Symbol));
  const QuoteHistoryLines history = store.LoadQuoteHistory(stocks.Stock(index)->Symbol);
  const SingleReportRows rows = QuotesRetrievedBetween(history, request.From, request.To, globals.UserLocale);
  return std::make_unique<SingleStockReport>(
      stocks.Name(index), rows, globals.UserLocale,
      PriceUnitSuffix(store, stocks.Stock(index)->Symbol, totalsCurrency, LoadUserCurrency()));
}

// The report over the portfolio in `globals`, titled as its window titles it.
std::unique_ptr<ReportDefinition> MakeReport(const ReportRequest& request, const TGlobals& globals,
                                             const QuoteHistoryStore& store, const QString& totalsCurrency) {
  switch (request.Report) {
    case ReportRequest::Kind::StockList: {
      auto report = std::make_unique<StockListReport>(globals);
      report->QRStockList.Title = globals.PortfolioName;
      report->SetCurrencies(store, totalsCurrency, LoadUserCurrency(), DayOf(DateTimeToValue(Clock::Now())));
      return report;
    }
    case ReportRequest::Kind::Latest:
    case ReportRequest::Kind::Past: {
      const bool latest = request.Report == ReportRequest::Kind::Latest;
      QuoteReportRows rows = latest ? BuildLatestQuotesRows(globals.PortfolioStocks, store)
                                    : BuildPastQuotesRows(globals.PortfolioStocks, store, request.Day);
      const qint32 day = latest ? DayOf(DateTimeToValue(Clock::Now())) : request.Day;
      QuoteReportMoney money =
          CurrenciesOfRows(rows, globals.PortfolioStocks, store, totalsCurrency, day, LoadUserCurrency());
      auto report = std::make_unique<LatestQuotesReport>(globals, std::move(rows), std::move(money));
      report->QRLatest.Title = globals.PortfolioName;
      return report;
    }
    case ReportRequest::Kind::Single:
      break;
  }
  return SingleStockReportOf(request, globals, store, totalsCurrency);
}

// The folder the PDF is printed in first: the target's own, so that nothing is left in the temporary folder,
// or the temporary folder for the standard output.
QString PrintingFolder(const QString& target) {
  if (target == QLatin1String("-")) return QDir::tempPath();
  return QFileInfo(QFileInfo(target).absoluteFilePath()).absolutePath();
}

// The PDF's bytes, printed on a temporary file first (the printer writes a file by its name), hidden beside
// the target and removed when the command ends, also by SIGINT, SIGTERM or SIGHUP.
QByteArray PdfBytes(Report& report, const QString& target) {
  const QString name = target == QLatin1String("-") ? QStringLiteral("zelmoor-report") : QFileInfo(target).fileName();
  QTemporaryFile temporary(
      QDir(PrintingFolder(target)).filePath(QLatin1Char('.') + name + QStringLiteral(".printing-XXXXXX.pdf")));
  if (!temporary.open()) throw AppError(Messages::CannotCreateFile(temporary.fileTemplate(), FileErrorText(temporary)));
  const RemovedOnInterrupt removed(temporary.fileName(), RemovedOnInterrupt::Kind::File);
  temporary.close();
  PrintReportToPdf(report, temporary.fileName());
  QByteArray bytes = ReadFileBytes(temporary.fileName());
  // A PDF ends with its end-of-file marker; a printer that could not write the whole file leaves it out.
  if (!bytes.trimmed().endsWith("%%EOF")) throw AppError(Messages::PdfNotWrittenWhole(target));
  return bytes;
}

// The currency of the totals: --base-currency for this run, else the user's.
QString UserCurrencyOf(const CommandContext& context) {
  const QString option = QStringLiteral("base-currency");
  if (!context.Parser.isSet(option)) return LoadUserCurrency();
  const CurrencyUnit unit = CheckedCurrencyUnit(context.Parser.value(option));
  if (unit.IsMinorUnit()) throw AppError(Messages::UnknownCurrencyCode(context.Parser.value(option)));
  return unit.Code;
}

}  // namespace

int ReportCommand(const CommandContext& context) {
  const QString command = QStringLiteral("report");
  const QString kind = context.Parser.value(command);
  const QString pdf = context.RequiredValue(command, QStringLiteral("pdf"));
  const QString portfolio = context.PortfolioArgument(command);
  const ReportRequest request = ParseReportKind(kind);
  const QString totalsCurrency = UserCurrencyOf(context);
  const TGlobals globals = LoadPortfolio(portfolio, context);
  const std::unique_ptr<ReportDefinition> report = MakeReport(request, globals, context.HistoryStore(), totalsCurrency);
  WriteOutputFile(pdf, PdfBytes(report->TheReport(), pdf), context.Out);
  return Done;
}

}  // namespace Cli
