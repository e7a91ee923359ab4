/*
 * Runs one windowless command from an argument list. Help and version are answered first;
 * otherwise exactly one command option must be set, options that belong to other commands are
 * refused, and the command's function runs with a context holding the parser, the output and error
 * devices and the system locale. Any failure ends as one error line and NothingDone, with a hint
 * to try help when it was a UsageError. Standard output is flushed last, so a write that failed
 * late still decides the exit status. CommandContext's helpers read positional arguments and
 * option values, throwing UsageError when one is missing or repeated.
 */
#include "CommandLine.h"

#include "AboutBox.h"
#include "CommandLineMessages.h"
#include "Commands.h"
#include "ErrorReport.h"
#include "base/BaseMessages.h"
#include "files/DataDirectory.h"
#include "files/FileMessages.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileDevice>
#include <QFileInfo>
#include <QIODevice>

#include <optional>
#include <vector>

namespace Cli {

namespace {

// A command: the option that names it and the function that runs it. One more command is one more
// entry here, with its function.
struct Command {
  QString Name;       // without the leading "--"
  QString ValueName;  // empty when the option takes no value
  // Its return value becomes the exit status, unless standard output then fails to flush.
  int (*Run)(const CommandContext&);
};

// Built once on first call; RunCommand registers each entry as an option taking ValueName, and
// ChosenCommand requires exactly one of them to be set.
const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {QStringLiteral("report"), QStringLiteral("KIND"), &ReportCommand},
      {QStringLiteral("export-history"), QStringLiteral("SYMBOL"), &ExportHistoryCommand},
      {QStringLiteral("get-quotes"), QString(), &GetQuotesCommand},
      {QStringLiteral("get-history"), QString(), &GetHistoryCommand},
  };
  return commands;
}

// An option that only some commands take.
struct CommandOption {
  QString Name;
  QString ValueName;
  // The first entry is the command named in the error when the option is given without any of
  // them.
  QStringList Commands;  // the commands that take it
};

// An option given with a command outside its list, or with no command at all, is a usage error;
// --source is the one option two commands share.
const std::vector<CommandOption>& CommandOptions() {
  static const std::vector<CommandOption> options = {
      {QStringLiteral("pdf"), QStringLiteral("FILE"), {QStringLiteral("report")}},
      {QStringLiteral("csv"), QStringLiteral("FILE"), {QStringLiteral("export-history")}},
      {QStringLiteral("dividends"), QStringLiteral("FILE"), {QStringLiteral("export-history")}},
      {QStringLiteral("source"),
       QStringLiteral("NAME[,NAME...]"),
       {QStringLiteral("get-quotes"), QStringLiteral("get-history")}},
      {QStringLiteral("from"), QStringLiteral("YYYY-MM-DD"), {QStringLiteral("get-history")}},
      {QStringLiteral("base-currency"), QStringLiteral("CODE"), {QStringLiteral("report")}},
  };
  return options;
}

// With the long-option mode set in RunCommand, a single-dash word such as "-help" also matches
// "help".
const QStringList& HelpNames() {
  static const QStringList names{QStringLiteral("h"), QStringLiteral("?"), QStringLiteral("help")};
  return names;
}

const QStringList& VersionNames() {
  static const QStringList names{QStringLiteral("v"), QStringLiteral("version")};
  return names;
}

QString Dashed(const QString& name) { return QStringLiteral("--") + name; }

// The name the program was started by: "zelmoor-stocks" through the package's command, "ZelmoorStocks"
// otherwise.
QString ProgramName(const QStringList& arguments) {
  // QFileInfo drops the folder, so "/usr/bin/zelmoor-stocks" gives "zelmoor-stocks"; an empty list
  // gives an empty name, and with it the fixed fallback.
  const QString name = QFileInfo(arguments.value(0)).fileName();
  return name.isEmpty() ? QStringLiteral("ZelmoorStocks") : name;
}

// arg() replaces every "%1" with the program name, so each usage line shows the name it was
// started by.
QString HelpText(const QString& program) {
  return QStringLiteral(
             "Usage: %1 [PORTFOLIO]\n"
             "       %1 -- FILE\n"
             "       %1 --report KIND --pdf FILE PORTFOLIO [--base-currency CODE]\n"
             "       %1 --export-history SYMBOL --csv FILE [--dividends FILE]\n"
             "       %1 --get-quotes PORTFOLIO [--source NAME[,NAME...]]\n"
             "       %1 --get-history PORTFOLIO [--from YYYY-MM-DD] [--source NAME]\n"
             "       %1 --help-window\n"
             "       %1 --help | --version\n"
             "\n"
             "Without a command the window opens, with the portfolio file PORTFOLIO when one is named. Every\n"
             "argument that begins with \"-\" is an option: write \"--\" before a file name that begins with \"-\".\n"
             "The window needs a display; the commands run without a window and need none.\n"
             "\n"
             "Commands:\n"
             "  --report KIND --pdf FILE PORTFOLIO [--base-currency CODE]\n"
             "      Prints a report of the portfolio to the PDF file FILE: the pages the report's window prints.\n"
             "      Totals are in the user's currency (chosen in Portfolio Options), or in CODE (USD, EUR, ...).\n"
             "      KIND is one of:\n"
             "        stock-list             the stocks with their shares, price paid and cost\n"
             "        latest                 every stock valued at its latest quote, with totals\n"
             "        past=DATE              every stock valued at the last quote retrieved on DATE\n"
             "        single=SYMBOL          every stored quote of the stock with that symbol\n"
             "        single=SYMBOL,FROM,TO  the quotes of that stock retrieved from FROM to TO\n"
             "  --export-history SYMBOL --csv FILE [--dividends FILE]\n"
             "      Writes the quote history of SYMBOL to FILE as CSV: a header row, then one row per quote with\n"
             "      its retrieval time (ISO 8601), date, time, price and change. With --dividends, also writes its\n"
             "      stored dividends to that second FILE as CSV: a header row, then one row per dividend with its\n"
             "      ex-date, amount per share and currency (empty when the source named none).\n"
             "  --get-quotes PORTFOLIO [--source NAME[,NAME...]]\n"
             "      Downloads the quotes of every stock of the portfolio and stores them as Get Quotes does, along\n"
             "      the order of quote sources Get Quotes uses, or along the sources NAME,... (as the Quote Sources\n"
             "      window names them): a symbol the first cannot give goes to the next. Writes one line per\n"
             "      symbol: stored (and from which source), unchanged, refused or not downloaded, and why.\n"
             "  --get-history PORTFOLIO [--from YYYY-MM-DD] [--source NAME]\n"
             "      Downloads the past daily closes of every stock of the portfolio from the source Get Quotes uses\n"
             "      first, or from the source NAME, and adds the\n"
             "      days its quote history lacks, from DATE on, or from the day after its newest entry, or five\n"
             "      years back. Writes one line per symbol with the number of days stored.\n"
             "  --help-window  Opens the help window alone (as the desktop menu's help entry does).\n"
             "  -h, --help     Shows this help.\n"
             "  -v, --version  Shows the version.\n"
             "\n"
             "Dates are written as 2026-12-12. An existing FILE is replaced only once the new one is complete;\n"
             "\"-\" as FILE is the standard output.\n"
             "\n"
             "Environment:\n"
             "  ZELMOOR_DATA_DIR   the folder of the quote histories, in place of \"Data\" beside the program\n"
             "                     (or the per-user folder ~/.local/share/Zelmoor Technologies/Zelmoor Stocks/Data)\n"
             "  ZELMOOR_QUOTE_URL  the classic CSV quote service at http://host[:port], in place of the source\n"
             "                     Get Quotes uses (--source still names another)\n"
             "  XDG_CONFIG_HOME    the folder of \"Zelmoor Technologies/Zelmoor Stocks.conf\", the settings of the\n"
             "                     quote sources (~/.config)\n"
             "\n"
             "Exit status:\n"
             "  0  done\n"
             "  1  partly done: some of the work could not be done (a symbol refused, ...)\n"
             "  2  nothing done: a wrong command line, a missing or damaged file, a bad date, no network, a key\n"
             "     refused, an unknown option, no display for the window, ...\n")
      .arg(program);
}

// The write's result is not checked here; a failure on a file device shows up in the flush at the
// end of RunCommand.
void Write(QIODevice& device, const QString& text) { device.write(text.toUtf8()); }

// The command the arguments name; throws UsageError unless there is exactly one, and when an option of
// another command is given with it.
const Command& ChosenCommand(const QCommandLineParser& parser) {
  const Command* chosen = nullptr;
  for (const Command& command : Commands()) {
    if (!parser.isSet(command.Name)) continue;
    // The same command twice, as in "--report latest --report stock-list", counts as a second
    // command.
    if (chosen || parser.values(command.Name).size() > 1) throw UsageError(Messages::CommandLineOneCommand());
    chosen = &command;
  }
  // Checked after the loop, so each option is tested against the one chosen command; with no
  // command, any such option fails, naming the first command that takes it.
  for (const CommandOption& option : CommandOptions()) {
    if (parser.isSet(option.Name) && (!chosen || !option.Commands.contains(chosen->Name))) {
      throw UsageError(Messages::CommandLineOptionWithoutCommand(Dashed(option.Name), Dashed(option.Commands.front())));
    }
  }
  // Reached only when no command option is set: the first positional argument is named, or an
  // empty one when there is none.
  if (!chosen) throw UsageError(Messages::CommandLineUnexpectedArgument(parser.positionalArguments().value(0)));
  return *chosen;
}

// Always returns NothingDone; usageOf is the program name for the try-help line, passed for parse
// and usage errors and left empty for other failures.
int ReportError(QIODevice& err, const QString& message, const QString& usageOf) {
  QString text = Messages::ErrorReportText(message) + QLatin1Char('\n');
  if (!usageOf.isEmpty()) text += Messages::CommandLineTryHelp(usageOf) + QLatin1Char('\n');
  Write(err, text);
  return NothingDone;
}

// Standard output is a file, a pipe or a full disk: what stdio still holds is written now, so that a
// failure counts before the exit status is decided.
bool FlushedWhole(QIODevice& out) {
  // A device that is not a file, such as an in-memory buffer, has nothing to flush and counts as
  // written whole.
  auto* file = qobject_cast<QFileDevice*>(&out);
  return !file || file->flush();
}

int RunParsed(QCommandLineParser& parser, const QCommandLineOption& help, const QCommandLineOption& version,
              const QString& program, QIODevice& out, QIODevice& err) {
  if (parser.isSet(help)) {
    Write(out, HelpText(program));
    return Done;
  }
  if (parser.isSet(version)) {
    Write(out, Messages::ApplicationTitle() + QLatin1Char(' ') + GetVersionString() + QLatin1Char('\n'));
    return Done;
  }
  // ErrorOf hands back only the message, so this flag records that the failure was a usage error,
  // and with it whether the help hint is added.
  bool usage = false;
  int status = Done;
  const std::optional<QString> error = ErrorOf([&] {
    try {
      const Command& command = ChosenCommand(parser);
      const CommandContext context{parser, out, Locale::FromSystem(), err};
      status = command.Run(context);
    } catch (const UsageError&) {
      usage = true;
      // Rethrown so that ErrorOf still catches it and returns its message like any other failure.
      throw;
    }
  });
  // On failure the status a command may have set is dropped; on success it is returned as the
  // command chose, which may already mean partly done.
  return error ? ReportError(err, *error, usage ? program : QString()) : status;
}

}  // namespace

// A new store on each call, on the data folder located from the program's folder and in the user's
// locale.
QuoteHistoryStore CommandContext::HistoryStore() const {
  return QuoteHistoryStore(LocateDataDirectory(ProgramDirectory()), UserLocale);
}

QString CommandContext::PortfolioArgument(const QString& command) const {
  const QStringList arguments = Parser.positionalArguments();
  // Exactly one positional argument: none names the command that needs a portfolio; two or more
  // name the second as unexpected.
  if (arguments.isEmpty()) throw UsageError(Messages::CommandLineNeedsPortfolio(Dashed(command)));
  if (arguments.size() > 1) throw UsageError(Messages::CommandLineUnexpectedArgument(arguments.at(1)));
  return arguments.front();
}

QString CommandContext::RequiredValue(const QString& command, const QString& option) const {
  // A repeated option, as in "--pdf a.pdf --pdf b.pdf", is refused with its second value named.
  const QStringList values = Parser.values(option);
  if (values.isEmpty()) throw UsageError(Messages::CommandLineNeedsOption(Dashed(command), Dashed(option)));
  if (values.size() > 1)
    throw UsageError(Messages::CommandLineUnexpectedArgument(Dashed(option) + QLatin1Char(' ') + values.at(1)));
  return values.front();
}

PortfolioFileContents CommandContext::ReadPortfolio(const QString& path) const {
  try {
    return ReadPortfolioFile(path, UserLocale);
  } catch (const AppError& error) {
    // Only the not-found and access-denied messages are rebuilt with the path; any other AppError
    // passes on unchanged.
    if (error.Message() == Messages::FileNotFound() || error.Message() == Messages::FileAccessDenied())
      throw AppError(Messages::NamingFile(error.Message(), path));
    throw;
  }
}

void CommandContext::ExpectNoArguments() const {
  const QStringList arguments = Parser.positionalArguments();
  // Only the first stray argument is named, however many there are.
  if (!arguments.isEmpty()) throw UsageError(Messages::CommandLineUnexpectedArgument(arguments.front()));
}

int RunCommand(const QStringList& arguments, QIODevice& out, QIODevice& err) {
  QCommandLineParser parser;
  // "-pdf" reads as "--pdf", and an unknown "-xyz" is named whole in the error.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // No description is given: the help text comes from HelpText, not from the parser.
  const QCommandLineOption help(HelpNames(), QString());
  const QCommandLineOption version(VersionNames(), QString());
  parser.addOption(help);
  parser.addOption(version);
  // Each command is an option whose value is its argument (KIND, SYMBOL) or none; ChosenCommand
  // and the command's own lookups read it by the same name.
  for (const Command& command : Commands()) parser.addOption({command.Name, QString(), command.ValueName});
  for (const CommandOption& option : CommandOptions()) parser.addOption({option.Name, QString(), option.ValueName});

  const QString program = ProgramName(arguments);
  // parse rather than process, so an unknown option or a missing value gives an error text to
  // report instead of ending the program.
  if (!parser.parse(arguments)) return ReportError(err, parser.errorText(), program);
  const int status = RunParsed(parser, help, version, program, out, err);
  // Checked after every outcome, help and errors included, so Done or partly done becomes
  // NothingDone when the output could not be written.
  if (!FlushedWhole(out)) return ReportError(err, Messages::CannotWriteStandardOutput(), QString());
  return status;
}

}  // namespace Cli
