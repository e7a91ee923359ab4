/*
 * Builds the central bank's reference-rate XML from a fixed table of euro rates. Each rate is
 * moved by at most half a percent by a value derived from the day and the rate, so the same
 * currency and day always give the same figure. DayCube writes one day's block from
 * ServiceEcbRate, Envelope wraps the blocks in the bank's document, and EcbRatesBody picks the
 * daily or 90-day file by path. The second part crosses these rates through the euro for pair
 * symbols and names the currency a chart answer carries.
 */
#include "QuoteServiceEcb.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cmath>
#include <utility>

namespace {

// The bank's own figures of 8 July 2022, the day of the sample of its daily file.
const std::pair<const char*, double> BaseRates[] = {
    {"USD", 1.0163}, {"JPY", 138.05},  {"CZK", 24.614}, {"DKK", 7.4424},  {"GBP", 0.84585}, {"HUF", 402.45},
    {"PLN", 4.7630}, {"SEK", 10.6665}, {"CHF", 0.9913}, {"NOK", 10.2630}, {"AUD", 1.4871},  {"CAD", 1.3201},
    {"CNY", 6.8095}, {"HKD", 7.9769},  {"ILS", 3.5325}, {"INR", 80.5280}, {"SGD", 1.4228},  {"ZAR", 17.1922},
};

const QByteArray DailyPath = "/stats/eurofxref/eurofxref-daily.xml";
const QByteArray PastPath = "/stats/eurofxref/eurofxref-hist-90d.xml";

bool IsWorkingDay(const QDate& day) { return day.dayOfWeek() <= 5; }

QByteArray DayCube(const QDate& day) {
  QByteArray cube = "\t\t<Cube time='" + day.toString(Qt::ISODate).toLatin1() + "'>\n";
  for (const auto& [currency, base] : BaseRates) {
    const QString code = QString::fromLatin1(currency);
    cube += "\t\t\t<Cube currency='" + QByteArray(currency) + "' rate='" +
            QByteArray::number(ServiceEcbRate(code, day), 'g', 6) + "'/>\n";
  }
  return cube + "\t\t</Cube>\n";
}

QByteArray Envelope(const QByteArray& cubes) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<gesmes:Envelope xmlns:gesmes=\"http://www.gesmes.org/xml/2002-08-01\" "
         "xmlns=\"http://www.ecb.int/vocabulary/2002-08-01/eurofxref\">\n"
         "\t<gesmes:subject>Reference rates</gesmes:subject>\n"
         "\t<gesmes:Sender>\n\t\t<gesmes:name>European Central Bank</gesmes:name>\n\t</gesmes:Sender>\n"
         "\t<Cube>\n" +
         cubes + "\t</Cube>\n</gesmes:Envelope>\n";
}

}  // namespace

bool IsEcbRatesRequest(const QByteArray& path) { return path == DailyPath || path == PastPath; }

QStringList ServiceEcbCurrencies() {
  QStringList codes;
  for (const auto& [currency, base] : BaseRates) codes.append(QString::fromLatin1(currency));
  return codes;
}

double ServiceEcbRate(const QString& currency, const QDate& day) {
  for (const auto& [code, base] : BaseRates) {
    if (currency != QLatin1String(code)) continue;
    // Within half a percent either way, and rounded as the bank rounds: five significant digits.
    const double step = double((day.toJulianDay() * 7 + qint64(base * 100)) % 11 - 5) / 1000;
    const double rate = base * (1 + step);
    // The scale keeps five significant digits. For 1.0163 the floor of log10 is 0 and the scale is
    // 10^4, which keeps four decimals; for 138.05 the floor is 2 and the scale is 100, which keeps
    // two.
    const double scale = std::pow(10.0, 4 - std::floor(std::log10(rate)));
    return std::round(rate * scale) / scale;
  }
  // An unknown currency gives 0, which EuroRate and ServicePairRate treat as no rate.
  return 0;
}

QDate ServiceEcbLatestDay(const QDate& today) {
  // Saturday and Sunday step back to Friday; a weekday is its own latest day.
  QDate day = today;
  while (!IsWorkingDay(day)) day = day.addDays(-1);
  return day;
}

std::optional<QByteArray> EcbRatesBody(const QByteArray& path, const QDate& today) {
  // The daily file holds a single block, of the latest working day, so on a weekend it repeats
  // Friday's rates.
  if (path == DailyPath) return Envelope(DayCube(ServiceEcbLatestDay(today)));
  if (path != PastPath) return std::nullopt;
  QByteArray cubes;
  // Walks back through 90 calendar days, today included, and keeps the weekdays, so the blocks
  // come newest first, 64 or 65 of them.
  for (QDate day = today; day > today.addDays(-90); day = day.addDays(-1)) {
    if (IsWorkingDay(day)) cubes += DayCube(day);
  }
  return Envelope(cubes);
}

namespace {

// Currencies of pairs the bank does not quote, at rates of their own.
const std::pair<const char*, double> PairOnlyRates[] = {{"TWD", 35.25}, {"ARS", 1045.5}};

const QByteArray PairSuffix = "=X";

// How many units of `currency` one euro buys on `day`; 0 for a currency the service does not know.
double EuroRate(const QString& currency, const QDate& day) {
  // Every table rate is per euro, so the euro is 1 against itself.
  if (currency == QLatin1String("EUR")) return 1;
  for (const auto& [code, rate] : PairOnlyRates) {
    if (currency == QLatin1String(code)) return rate;
  }
  // A known currency takes the rate of the latest working day, so a weekend day gets Friday's
  // rate.
  return ServiceEcbRate(currency, ServiceEcbLatestDay(day));
}

}  // namespace

double ServicePairRate(const QByteArray& symbol, const QDate& day) {
  const QByteArray upper = symbol.toUpper();
  // Only six letters followed by =X make a pair: "EURUSD=X" passes, while "EURUSD" and "EURUSDX"
  // do not. Letter case is ignored through the upper-cased copy.
  if (upper.size() != 8 || !upper.endsWith(PairSuffix)) return 0;
  const double from = EuroRate(QString::fromLatin1(upper.left(3)), day);
  // Both legs are units per euro, so to / from gives units of the second currency per one of the
  // first. For USDJPY=X that is the JPY rate divided by the USD rate.
  const double to = EuroRate(QString::fromLatin1(upper.mid(3, 3)), day);
  // A currency that neither table knows gives 0 for its leg, and then the symbol is no pair.
  if (from <= 0 || to <= 0) return 0;
  // Yahoo sends a pair's rate with up to six decimals.
  return std::round(to / from * 1e6) / 1e6;
}

QString ServiceChartCurrency(const QHash<QByteArray, QString>& set, const QByteArray& symbol) {
  const QByteArray upper = symbol.toUpper();
  if (set.contains(upper)) return set.value(upper);
  // Any known pair has a positive rate on every day, since each step stays within half a percent.
  // The fixed day here therefore only tests that both currencies are known, and the answer is the
  // three letters before =X.
  if (ServicePairRate(upper, QDate(2022, 7, 8)) > 0) return QString::fromLatin1(upper.mid(3, 3));
  return QStringLiteral("USD");
}

QByteArray WithChartCurrency(const QByteArray& body, const QString& currency) {
  // Input that is not a JSON object parses to an empty object, and its missing result array
  // returns the body unchanged.
  QJsonObject root = QJsonDocument::fromJson(body).object();
  QJsonObject chart = root.value(QStringLiteral("chart")).toObject();
  QJsonArray results = chart.value(QStringLiteral("result")).toArray();
  if (results.isEmpty()) return body;
  QJsonObject result = results.first().toObject();
  QJsonObject meta = result.value(QStringLiteral("meta")).toObject();
  // Qt's JSON objects behave as values, so each changed level is inserted back into its parent, up
  // to the root, before writing.
  meta.insert(QStringLiteral("currency"), currency);
  result.insert(QStringLiteral("meta"), meta);
  results.replace(0, result);
  chart.insert(QStringLiteral("result"), results);
  root.insert(QStringLiteral("chart"), chart);
  return QJsonDocument(root).toJson(QJsonDocument::Compact);
}
