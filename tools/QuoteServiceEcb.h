#pragma once

// The European Central Bank's reference rates as the local quote service gives them, in the bank's XML:
//   GET /stats/eurofxref/eurofxref-daily.xml     the rates of the latest working day up to today
//   GET /stats/eurofxref/eurofxref-hist-90d.xml  those of every working day of the last 90 days, newest first
// A working day is a weekday. Each currency's rate follows a small walk about the bank's rates of
// 8 July 2022 that depends only on the currency and the day, so that a test can tell every rate sent.

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// Whether the path asks for one of the bank's files.
bool IsEcbRatesRequest(const QByteArray& path);

// The currencies the service quotes against EUR, in the bank's order.
QStringList ServiceEcbCurrencies();
// The rate sent for a currency on a day (how many units one euro buys); 0 for a currency it does not quote.
double ServiceEcbRate(const QString& currency, const QDate& day);
// The working day whose rates the daily file holds on `today`.
QDate ServiceEcbLatestDay(const QDate& today);

// The XML body of the answer to one of the bank's files on `today`; std::nullopt for another path.
std::optional<QByteArray> EcbRatesBody(const QByteArray& path, const QDate& today);

// ---- Pairs and currencies in the chart answers (Yahoo's form) ----

// The rate a chart answer gives for a pair's symbol ("EURUSD=X": how many USD one EUR buys) on `day`: the
// bank's rates of that day crossed through EUR, and for a few currencies the bank does not quote (TWD, ARS)
// a fixed rate; 0 when the symbol is no pair of currencies the service knows.
double ServicePairRate(const QByteArray& symbol, const QDate& day);
// The currency a chart answer names for a symbol: the one a test set for it (keys in upper case), a pair's
// second currency, else USD.
QString ServiceChartCurrency(const QHash<QByteArray, QString>& set, const QByteArray& symbol);
// A chart answer's JSON body with the currency of its meta replaced; other bodies are returned as they are.
QByteArray WithChartCurrency(const QByteArray& body, const QString& currency);
