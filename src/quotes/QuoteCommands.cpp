#include "QuoteCommands.h"

#include "MainServices.h"

// The download comes with its own work; until then Get Quotes and the timer do nothing.
Quotes::Downloader::Downloader(MainServices& main) : main_(main) {}
Quotes::Downloader::~Downloader() = default;
void Quotes::Downloader::GetQuotes1Click() {}
void Quotes::Downloader::tmrDownloadTimer() {}
