#pragma once

// How windows learn of new quotes: after every download the main window announces which symbols' histories
// changed, and each single stock and graph window that shows one of them reads its history again. The
// download names no window.

#include <QObject>
#include <QStringList>

class QuoteNotices : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 Q_SIGNALS:
  // The histories of these symbols (as the answer wrote them) were stored, or found damaged, by a download.
  // A window compares them with its own symbol by HoldsSymbol (the case of a to z ignored).
  void QuotesStored(const QStringList& symbols);
};
