/*
 * Turns an answer of reference rates into dated rates per currency and stores them as the
 * histories of euro pairs. ParseEcbAnswer picks the XML or the CSV reader from the answer's first
 * bytes; both drop rates that are not positive numbers or whose currency is unknown or a minor
 * unit, and the result is sorted by day. StoreReferenceRates and ReferenceRateHistories both group
 * the rates by currency and pass each group through AcceptedRates against the pair's stored rates.
 * The first writes the accepted rates into the histories; the second returns them as daily
 * histories for the caller to store.
 */
#include "sources/EcbRates.h"

#include "base/AppError.h"
#include "history/Currencies.h"
#include "history/ExchangeRates.h"
#include "history/QuoteNumbers.h"
#include "sources/SourceMessages.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

const QString SourceName = QStringLiteral("European Central Bank");

// Every failure of this reader names the same source in its message.
AppError Unreadable(const QString& detail) {
  return AppError(Messages::QuoteSourceUnreadableAnswer(SourceName, detail));
}

// A rate as the bank writes it; std::nullopt for "N/A" and anything else that is not a positive number.
std::optional<double> RateOf(const QString& text) {
  // "N/A" and an empty field fail the parse, and a zero, negative, infinite or NaN value is
  // refused after it.
  bool ok = false;
  const double rate = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(rate) || rate <= 0) return std::nullopt;
  return rate;
}

void AddRate(std::vector<ReferenceRate>& rates, QDate day, const QString& currency, const QString& text) {
  const auto unit = CurrencyUnitOf(currency);
  const auto rate = RateOf(text);
  // A rate is kept only with a valid day, a currency CurrencyUnitOf knows that is not a minor
  // unit, and a usable number. Anything else is dropped without failing the answer, and the unit's
  // Code is what gets stored.
  if (day.isValid() && unit && !unit->IsMinorUnit() && rate) rates.push_back({day, unit->Code, *rate});
}

std::vector<ReferenceRate> ParseXml(const QByteArray& answer) {
  std::vector<ReferenceRate> rates;
  QXmlStreamReader xml(answer);
  // The XML nests a Cube with a time attribute around the Cubes of its currencies, so `day` holds
  // the last time seen and each currency Cube takes it. A currency Cube before any time Cube has
  // an invalid day and is dropped by AddRate, and a Cube with neither attribute is skipped.
  QDate day;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Cube")) continue;
    const QXmlStreamAttributes attributes = xml.attributes();
    if (attributes.hasAttribute(QLatin1String("time"))) {
      day = QDate::fromString(attributes.value(QLatin1String("time")).toString(), Qt::ISODate);
    } else if (attributes.hasAttribute(QLatin1String("currency"))) {
      AddRate(rates, day, attributes.value(QLatin1String("currency")).toString(),
              attributes.value(QLatin1String("rate")).toString());
    }
  }
  // A parse error fails the whole answer, including the rates read before it.
  if (xml.hasError()) throw Unreadable(xml.errorString());
  return rates;
}

std::vector<ReferenceRate> ParseCsv(const QByteArray& answer) {
  std::vector<ReferenceRate> rates;
  // Blank lines are skipped, and each line is trimmed before it is split, which also removes a
  // trailing carriage return.
  const QStringList lines = QString::fromUtf8(answer).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  const QStringList header = lines.value(0).trimmed().split(QLatin1Char(','));
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringList fields = lines[i].trimmed().split(QLatin1Char(','));
    const QDate day = QDate::fromString(fields.value(0), Qt::ISODate);
    if (!day.isValid()) throw Unreadable(QStringLiteral("line %1 has no date").arg(i + 1));
    // Cells beyond the header's width have no currency and are ignored, and a row shorter than the
    // header just gives fewer rates.
    for (qsizetype column = 1; column < std::min(fields.size(), header.size()); ++column) {
      AddRate(rates, day, header[column], fields[column]);
    }
  }
  return rates;
}

}  // namespace

std::vector<ReferenceRate> ParseEcbAnswer(const QByteArray& answer) {
  const QByteArray start = answer.trimmed().left(64);
  std::vector<ReferenceRate> rates;
  if (start.startsWith('<')) {
    rates = ParseXml(answer);
  } else if (start.startsWith("Date,")) {
    rates = ParseCsv(answer);
  } else {
    throw Unreadable(QStringLiteral("neither the XML nor the CSV of the reference rates"));
  }
  // An answer that parses but yields no usable rate is an error, not an empty success.
  if (rates.empty()) throw Unreadable(QStringLiteral("it holds no rate"));
  // stable_sort keeps the order in which the rates of one day were read.
  std::stable_sort(rates.begin(), rates.end(),
                   [](const ReferenceRate& a, const ReferenceRate& b) { return a.Day < b.Day; });
  return rates;
}

namespace {

// The rates of each currency, oldest first.
std::map<QString, std::vector<const ReferenceRate*>> ByCurrency(const std::vector<ReferenceRate>& rates,
                                                                const QStringList& wanted) {
  // The pointers point into `rates`, so the map is only usable while `rates` lives. Each
  // currency's list keeps the input order, so it is oldest first when `rates` is sorted by day, as
  // ParseEcbAnswer returns it.
  std::map<QString, std::vector<const ReferenceRate*>> byCurrency;
  for (const ReferenceRate& rate : rates) {
    if (wanted.isEmpty() || wanted.contains(rate.Currency)) byCurrency[rate.Currency].push_back(&rate);
  }
  return byCurrency;
}

// The rates of one pair that may be stored after those `known` (its stored rates): one a day, none for a day
// that holds one, none that CheckRate refuses (named in `refused`).
std::vector<const ReferenceRate*> AcceptedRates(const QString& symbol, std::vector<DayRate> known,
                                                const std::vector<const ReferenceRate*>& dayRates,
                                                QStringList& refused) {
  // `known` is a copy that grows with each accepted rate, so a rate is checked against the one
  // just accepted and not only against the stored ones. When RateOn answers with a rate of this
  // very day, the day is already held, stored or accepted earlier in this call, and the new rate
  // is skipped without being named.
  std::vector<const ReferenceRate*> accepted;
  for (const ReferenceRate* rate : dayRates) {
    const qint32 day = DayOf(DateToValue(rate->Day));
    const auto before = RateHistory::FromRates(known).RateOn(day);
    if (before && before->Day == day) continue;
    try {
      // CheckRate throws for a rate it refuses. Its message is collected and the loop goes on, so
      // one refused rate does not stop the rest of the pair.
      CheckRate(symbol, rate->Rate, before ? std::optional<double>(before->Rate) : std::nullopt);
    } catch (const AppError& error) {
      refused.append(error.Message());
      continue;
    }
    accepted.push_back(rate);
    known.push_back({day, rate->Rate});
  }
  return accepted;
}

QString StoredRateText(double rate) { return QString::number(rate, 'g', 10); }

}  // namespace

StoredRates StoreReferenceRates(const QuoteHistoryStore& store, const std::vector<ReferenceRate>& rates,
                                const QStringList& wanted) {
  StoredRates result;
  const Locale& locale = store.UserLocale();
  for (const auto& [currency, ofCurrency] : ByCurrency(rates, wanted)) {
    // Each currency is kept as the pair of one euro in it.
    const QString symbol = RateSymbol(QStringLiteral("EUR"), currency);
    const auto& dayRates = ofCurrency;  // a plain reference: the lambda below may not capture a binding
    // The stored rates are read from the lines this callback is given, so the check and the new
    // entries rest on one reading of the pair's history. `result` is filled from inside the
    // callback.
    store.InsertQuotesByDay(symbol, [&](const QuoteHistoryLines& lines) {
      const std::vector<DayRate> known = RateHistory::FromLines(symbol, lines, locale, nullptr).Rates();
      std::vector<QuoteHistoryStore::DayEntry> added;
      for (const ReferenceRate* rate : AcceptedRates(symbol, known, dayRates, result.Refused)) {
        const qint32 day = DayOf(DateToValue(rate->Day));
        added.push_back({day, ManualQuoteLine(rate->Day, StoredRateText(rate->Rate), QStringLiteral("0"), locale)});
      }
      // Added counts the new entries over all pairs together.
      result.Added += int(added.size());
      return added;
    });
  }
  return result;
}

// This reads each pair's stored history directly and writes nothing. A pair with no accepted rate
// gives no history.
std::vector<DailyHistory> ReferenceRateHistories(const QuoteHistoryStore& store,
                                                 const std::vector<ReferenceRate>& rates, QStringList& refused) {
  std::vector<DailyHistory> histories;
  for (const auto& [currency, dayRates] : ByCurrency(rates, {})) {
    const QString symbol = RateSymbol(QStringLiteral("EUR"), currency);
    const std::vector<DayRate> known =
        RateHistory::FromLines(symbol, store.LoadQuoteHistory(symbol), store.UserLocale(), nullptr).Rates();
    DailyHistory history;
    history.Symbol = symbol;
    history.KeepDigits = true;
    for (const ReferenceRate* rate : AcceptedRates(symbol, known, dayRates, refused))
      history.Closes.append({rate->Day, StoredRateText(rate->Rate)});
    if (!history.Closes.isEmpty()) histories.push_back(std::move(history));
  }
  return histories;
}
