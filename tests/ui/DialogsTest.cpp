// The real message boxes, shown for once: what they show of a text that looks like markup.

#include "Dialogs.h"
#include "TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <functional>

namespace {

struct ShownBox {
  QString title;
  QString text;
  Qt::TextFormat format = Qt::AutoText;
};

// Runs `show` with the real dialogs; the box it opens is read and closed as soon as it is up.
ShownBox ShowForReal(const std::function<void()>& show) {
  ShownBox seen;
  QTimer::singleShot(0, [&seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    seen = {box->windowTitle(), label ? label->text() : QString(), label ? label->textFormat() : Qt::AutoText};
    box->done(QMessageBox::No);
  });
  UiTest::SetTestMode(false);
  show();
  UiTest::SetTestMode(true);
  return seen;
}

TEST(MessageBoxes, ShowServerTextsFileNamesAndSymbolsAsPlainText) {
  const QString reason = QStringLiteral("The quote service answered: Teapot<b>bold</b> for <i>ACME</i> & co");
  const struct {
    const char* what;
    std::function<void()> show;
    const char* title;
    QString text;
  } boxes[] = {
      {"message", [&] { Ui::ShowMessage(nullptr, reason); }, "Zelmoor Stocks", reason},
      {"question", [&] { Ui::Confirm(nullptr, reason); }, "Confirm", reason},
      {"error report", [&] { Ui::ShowError(nullptr, reason); }, "Zelmoor Stocks", reason + QLatin1Char('.')},
  };
  for (const auto& box : boxes) {
    const ShownBox seen = ShowForReal(box.show);
    EXPECT_EQ(seen.title, QString::fromLatin1(box.title)) << box.what;
    EXPECT_EQ(seen.text, box.text) << box.what;
    EXPECT_EQ(seen.format, Qt::PlainText) << box.what;
  }
}

}  // namespace
