// Saves a portfolio over and over until it is killed, for the kill tests: two portfolios of different
// lengths in turn, each save through the program's own save. Prints "ready" once the first save is done.
//
//   portfolio_save_loop FILE RECOVERY_FOLDER [--user-permissions]
//
// --user-permissions: file permissions apply as they do to a user, also when run as root.

#include "FileAccessOverride.h"
#include "portfolio/PortfolioFile.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
  if (argc < 3) return 2;
  if (argc > 3 && std::strcmp(argv[3], "--user-permissions") == 0) FileAccessOverride::SetEffective(false);
  const QString path = QString::fromLocal8Bit(argv[1]);
  const QString recovery = QString::fromLocal8Bit(argv[2]);
  QByteArray longer = "A longer portfolio\r\n20000\r\n";
  for (int i = 0; i < 20000; ++i)
    longer += "Stock " + QByteArray::number(1000 + i) + "\tS" + QByteArray::number(i) + "\t40\t12.5\t\t\r\n";
  longer += "15\r\n";
  const QByteArray portfolios[] = {"Short\r\n0\r\n0\r\n", longer};
  for (long round = 0;; ++round) {
    WritePortfolioFile(path, portfolios[round % 2], recovery);
    if (round == 0) {
      std::puts("ready");
      std::fflush(stdout);
    }
  }
}
