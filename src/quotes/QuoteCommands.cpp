#include "QuoteCommands.h"

#include "MainServices.h"

// The download, manual entry and options dialogs come with their own work; until then they do nothing.
Quotes::Downloader::Downloader(MainServices& main) : main_(main) {}
Quotes::Downloader::~Downloader() = default;
void Quotes::Downloader::GetQuotes1Click() {}
void Quotes::Downloader::tmrDownloadTimer() {}
void Quotes::ManuallyEnterWuotes1Click(MainServices&) {}
void Quotes::Options1Click(MainServices&) {}
