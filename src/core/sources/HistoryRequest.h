#pragma once

// How a quote source is asked for a symbol's past daily closes, and where they stand in its answer: part of
// the source's description (its "history" block), so that a new service or a changed answer is a new
// description, never new code.
//
// The URL template holds {symbol} and, like the quote request, {key} and first-request variables, and the
// window asked for: {from} and {to}, written as Unix seconds or as dates in a format the description names.
// Four shapes of answer are read:
//   parallel-arrays  one array of days beside one array of closes (Yahoo chart: timestamp[] and
//                    indicators.quote[0].close[], null on a day without trade)
//   object-array     an array of objects, one per day, in either order (Twelve Data values[])
//   keyed-by-date    an object whose member names are the days (Alpha Vantage "Time Series (Daily)")
//   csv-header       CSV with a header row naming the columns (Stooq)
// Splits and dividends, where the answer holds them, are objects (or arrays) of events with a date in Unix
// seconds and "numerator"/"denominator" or "amount".

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

enum class HistoryAnswerShape { ParallelArrays, ObjectArray, KeyedByDate, CsvWithHeader };

struct HistoryRequest {
  QString Url;
  QString WindowDateFormat;  // the Qt date format of {from} and {to}; empty: Unix seconds
  int MostDays = 0;          // the most days one answer holds (0: no limit): older days are not asked for
  QString Note;              // what a user should know of the service's histories, shown in the window
  HistoryAnswerShape Shape = HistoryAnswerShape::ParallelArrays;
  // JSON Pointer (from the whole answer) of the records: the object holding the parallel arrays, the array
  // of objects, or the object keyed by date. Unused for CSV.
  QString Records;
  // The day and the close of a record: JSON Pointers inside it (for parallel arrays, of the two arrays),
  // or CSV column names. For keyed-by-date, Day is unused: the member name is the day.
  QString Day;
  QString Close;
  QStringList DayFormats;  // Qt formats of a day text, tried in order; empty: Unix seconds
  // The exchange's zone: its IANA name at a JSON Pointer, or this name, or New York's.
  QString TimeZoneAt;
  QString TimeZone;
  // The session's close: a Unix time at a JSON Pointer whose time of day in the exchange's zone is taken,
  // or this "HH:mm" time.
  QString CloseTimeAt;
  QString CloseTime;
  // The time of the last trade (JSON Pointer): a last bar stamped with it before the session's close is
  // still running and is not stored.
  QString RunningTimeAt;
  QString CurrencyAt;
  QString Splits;              // JSON Pointer of the splits
  QString Dividends;           // JSON Pointer of the dividends
  bool SplitAdjusted = false;  // the closes are divided by every later split (Yahoo, Twelve Data, Stooq)

  bool operator==(const HistoryRequest&) const = default;
};

// The "history" block of a description, and back. Throws AppError naming the description (`origin`) and
// what is wrong.
HistoryRequest HistoryRequestFromJson(const QJsonObject& block, const QString& origin);
QJsonObject HistoryRequestToJson(const HistoryRequest& h);
