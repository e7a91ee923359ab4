#pragma once

// When Get Quotes got no quote from any source of the order, this window says why and offers the way out:
// the sources that give quotes with a free key, each with its allowance, a button that opens its sign-up
// page in the browser, a field for the key and "Test"; a source that answers the test joins the order.

#include "sources/QuoteSource.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class MainServices;
class QLabel;
class QLineEdit;
class QPushButton;
class QUrl;
class QuoteSourceSettings;
class QuoteSourceTrial;
struct QuoteDownloadResult;
struct QuoteSourceTrialResult;

class TfrmSourceAdvice : public QDialog {
  Q_OBJECT

 public:
  // `why`: the download's messages, as the error report would show them.
  TfrmSourceAdvice(MainServices& main, const QString& why, QWidget* parent = nullptr);
  ~TfrmSourceAdvice() override;

  struct Offer {
    QString Source;
    QPushButton* SignUp = nullptr;
    QLineEdit* Key = nullptr;
    QPushButton* Test = nullptr;
    QLabel* Result = nullptr;
  };
  std::vector<Offer> offers;

  QLabel* lblWhy = nullptr;
  QLabel* lblAdvice = nullptr;
  QLineEdit* edtSymbol = nullptr;
  QPushButton* btnHelp = nullptr;
  QPushButton* btnClose = nullptr;

  void SignUpClick(std::size_t offer);
  // Keeps the key typed for the source, asks the source for the symbol with it, and puts the source in the
  // order when a quote comes; when none comes, the key kept before (or none) is put back.
  void TestClick(std::size_t offer);
  bool Testing() const;

 Q_SIGNALS:
  void TestEnded();

 private:
  QWidget* BuildOffer(const QuoteSource& source, Offer& offer);
  void TestEndedWith(const QuoteSourceTrialResult& result);
  void JoinOrder(const QString& source);
  void KeepKey(const QString& source, const QString& key);

  MainServices& main_;
  std::unique_ptr<QuoteSourceSettings> settings_;
  QuoteSourceTrial* trial_;
  std::size_t testing_ = 0;
  bool testUnderWay_ = false;
  QString testedKey_;  // the key of the test under way, kept once the source has answered with it
};

namespace Quotes {
// After a download: when it got nothing from any source of the user's order, shows the advice window (with
// `why`) and returns true; otherwise false, and the caller reports `why` as it would.
bool OfferSourcesAfter(MainServices& main, const QuoteDownloadResult& result, const QString& why);

// Opens a web page in the desktop's browser. The tests put their own opener in its place; in the dialogs'
// test mode no browser is ever started.
void OpenWebPage(QWidget* parent, const QUrl& url);
void SetWebPageOpener(std::function<void(const QUrl&)> opener);
}  // namespace Quotes
