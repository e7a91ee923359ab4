#pragma once

// The Quotes menu and the portfolio options: downloads, manual entry, automatic download interval.

#include <memory>

class MainServices;

namespace Quotes {

// The download of the quotes of all stocks, on demand or on the timer. Owned by the main window.
class Downloader {
 public:
  explicit Downloader(MainServices& main);
  ~Downloader();
  Downloader(const Downloader&) = delete;
  Downloader& operator=(const Downloader&) = delete;

  void GetQuotes1Click();
  void tmrDownloadTimer();

 private:
  MainServices& main_;
};

void ManuallyEnterWuotes1Click(MainServices& main);
void Options1Click(MainServices& main);

}  // namespace Quotes
