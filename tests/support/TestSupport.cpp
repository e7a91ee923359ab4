/*
 * Out-of-line test helpers that read and write whole files, failing the test when they can't. It
 * also defines a write device that fills up like a full disk, a button press by object name, and a
 * stock list built from (name, symbol) pairs.
 */
#include "TestSupport.h"

#include <QTest>

namespace TestSupport {

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

qint64 FailDevice::writeData(const char* data, qint64 size) {
  // With limit 10 and 8 bytes written, a 5-byte write finds room 2: the error is set, 2 bytes are
  // taken and 2 is returned. The next write finds room 0 and returns -1.
  const qint64 room = limit_ - written.size();
  if (room < size) setErrorString(QStringLiteral("Disk full"));
  if (room <= 0) return -1;
  const qint64 taken = std::min(room, size);
  written.append(data, taken);
  return taken;
}

void Click(QWidget* parent, const QString& buttonName) {
  auto* button = Child<QAbstractButton>(parent, buttonName);
  // Child has already failed the test when the button is missing, so a null button is just
  // skipped.
  if (button) QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace TestSupport

PortfolioStockList TestSupport::StockList(std::initializer_list<std::pair<const char*, QString>> stocks) {
  PortfolioStockList list;
  for (const auto& [name, symbol] : stocks) {
    auto stock = std::make_shared<TStock>();
    stock->Name = QString::fromLatin1(name);
    stock->Symbol = symbol;
    list.Add(stock);
  }
  return list;
}
