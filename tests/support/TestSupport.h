#pragma once

// Helpers shared by the tests: a throw-away folder, file access, a device that fails after N bytes,
// and ways to find and press the controls of a window.

#include "Dialogs.h"
#include "base/AppError.h"
#include "portfolio/Portfolio.h"

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// A text written in a test: the tests' sources are UTF-8.
inline QString L(const char* text) { return QString::fromUtf8(text); }

namespace TestSupport {

// The locale most tests read and write in, and the day, amount and day number of a test's own figures.
inline const Locale US = Locale::UnitedStates();
inline QDate D(int y, int m, int d) { return QDate(y, m, d); }
inline Currency Money(double amount) { return Currency(std::llround(amount * double(CurrencyScale))); }
inline qint32 DayNumber(const QDate& day) { return DayOf(DateToValue(day)); }
// The message of the AppError the operation throws, or "(no error)".
inline QString Error(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const AppError& error) {
    return error.Message();
  }
  return QStringLiteral("(no error)");
}

// A temporary folder that lives as long as the object.
class TempFolder {
 public:
  TempFolder() { EXPECT_TRUE(dir_.isValid()); }
  QString Path() const { return dir_.path(); }
  QString File(const QString& name) const { return QDir(dir_.path()).filePath(name); }

 private:
  QTemporaryDir dir_;
};

QByteArray ReadBytes(const QString& path);
// The classic service's answer for the worked example's two stocks, Alpha Foods (ZAF) and Beta Mills (BML).
inline const QByteArray WorkedExampleAnswer =
    "\"ZAF\",12 3/8,\"3/7/2001\",\"4:01pm\",-1/8,12 1/2,12 1/2,12 1/4,104300\r\n"
    "\"BML\",31.05,\"3/7/2001\",\"3:58pm\",+0.45,30.60,31.20,30.55,5200\r\n";
// A portfolio's stocks from (name, symbol) pairs.
PortfolioStockList StockList(std::initializer_list<std::pair<const char*, QString>> stocks);
void WriteBytes(const QString& path, const QByteArray& bytes);

// Accepts `limit` bytes, then fails every write (a full disk).
class FailDevice : public QIODevice {
 public:
  explicit FailDevice(qint64 limit) : limit_(limit) { open(QIODevice::WriteOnly); }
  QByteArray written;

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override;

 private:
  qint64 limit_;
};

// The child of `parent` with that object name and type; fails the test when there is none.
template <typename T>
T* Child(QObject* parent, const QString& name) {
  T* child = parent->findChild<T*>(name);
  EXPECT_NE(child, nullptr) << "no control named " << name.toStdString();
  return child;
}

// Presses a button by name.
void Click(QWidget* parent, const QString& buttonName);

// Clears what the dialog seam recorded and its queued answers, and checks at the end of a test that every
// dialog the program showed had an answer.
class UiFixture : public ::testing::Test {
 protected:
  void SetUp() override { UiTest::Reset(); }
  void TearDown() override {
    EXPECT_FALSE(UiTest::HasUnanswered()) << "a dialog was shown that the test did not answer";
    UiTest::Reset();
  }
};

}  // namespace TestSupport
