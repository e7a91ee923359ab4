/*
 * Every blocking dialog goes through a seam that either shows the real Qt dialog or, in test mode,
 * answers from a queue of its kind. One function-local TestState holds the mode flag, the queues
 * and the record of everything shown; Take pops the next answer and appends a Shown entry whether
 * an answer was queued or not. All message boxes go through ExecMessageBox, which forces plain
 * text and widens short boxes so the caption fits. Window placement, F1 help topics and small
 * widget helpers live here too. The UiTest functions fill the queues and read back the record.
 */
#include "Dialogs.h"

#include "WindowMessages.h"
#include "base/BaseMessages.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSpacerItem>

#include <deque>

namespace {

// There is one queue per kind that needs an answer; Message and Error have none. `record` keeps
// every kind in call order.
struct TestState {
  bool on = false;
  std::deque<bool> confirms;
  std::deque<std::optional<QString>> inputs;
  std::deque<std::optional<QString>> openFiles;
  std::deque<std::optional<QString>> saveFiles;
  std::deque<std::optional<QString>> folders;
  std::deque<std::optional<QColor>> colors;
  std::deque<std::function<bool(QPrinter&)>> printerSetups;
  std::deque<std::function<void(QDialog&)>> modals;
  std::vector<UiTest::Shown> record;
};

// A single instance built on first use and shared by the whole program, which persists between
// tests until Reset.
TestState& State() {
  static TestState state;
  return state;
}

// Takes the next queued answer, recording what was shown; `fallback` when nothing was queued.
template <typename T>
T Take(std::deque<T>& queue, UiTest::Kind kind, const QString& text, T fallback) {
  // The entry is recorded before the queue is checked; a Confirm with an empty queue records
  // {Confirm, text, false} and returns false.
  const bool answered = !queue.empty();
  State().record.push_back({kind, text, answered});
  if (!answered) return fallback;
  // The parameter `fallback` is reused to hold the popped answer.
  fallback = std::move(queue.front());
  queue.pop_front();
  return fallback;
}

// A short text makes a narrow box whose title bar would cut its caption: a box is at least as wide as its
// caption with room for the title bar's icon and buttons.
void KeepCaptionWhole(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  // 160 pixels are added to the caption's width; a caption 200 pixels wide gives a spacer 360
  // pixels wide. The spacer sits in a new row spanning all columns with zero fixed height, so it
  // only raises the minimum width. A layout that is not a QGridLayout is left unchanged.
  const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 160;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                grid->columnCount());
}

// Every message box of the program. Its text is shown as plain text: server answers, file names and
// symbols in it must never be taken for markup.
bool ExecMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton accept) {
  QMessageBox box(icon, title, text, buttons, parent);
  box.setTextFormat(Qt::PlainText);
  KeepCaptionWhole(box);
  // ShowMessage ignores the result; Confirm is true only when the pressed button equals `accept`,
  // here Yes.
  return box.exec() == accept;
}

}  // namespace

void Ui::ShowMessage(QWidget* parent, const QString& text) {
  if (State().on) {
    // Messages are recorded as answered because there is nothing to answer, so HasUnanswered never
    // counts them.
    State().record.push_back({UiTest::Kind::Message, text, true});
    return;
  }
  ExecMessageBox(parent, QMessageBox::NoIcon, Messages::ApplicationTitle(), text, QMessageBox::Ok, QMessageBox::Ok);
}

bool Ui::Confirm(QWidget* parent, const QString& text) {
  if (State().on) return Take(State().confirms, UiTest::Kind::Confirm, text, false);
  return ExecMessageBox(parent, QMessageBox::Question, Messages::ConfirmCaption(), text,
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
}

void Ui::ShowError(QWidget* parent, const QString& message) {
  // The text is built before the branch, so the test record holds exactly the text a real box
  // would show.
  const QString text = Messages::ErrorReportText(message);
  if (State().on) {
    State().record.push_back({UiTest::Kind::Error, text, true});
    return;
  }
  ExecMessageBox(parent, QMessageBox::Critical, Messages::ApplicationTitle(), text, QMessageBox::Ok, QMessageBox::Ok);
}

std::optional<QString> Ui::InputBox(QWidget* parent, const QString& caption, const QString& prompt,
                                    const QString& text) {
  // In test mode the caption, not the prompt, is recorded.
  if (State().on) return Take(State().inputs, UiTest::Kind::Input, caption, std::optional<QString>());
  bool ok = false;
  const QString result = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, text, &ok);
  if (!ok) return std::nullopt;
  return result;
}

std::optional<QString> Ui::GetOpenFileName(QWidget* parent, const QString& directory, const QString& filter) {
  if (State().on) return Take(State().openFiles, UiTest::Kind::OpenFile, directory, std::optional<QString>());
  QFileDialog dialog(parent, QString(), directory, filter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Like the platform dialog the program was made with, Open accepts a name of a file that does not exist.
  dialog.setFileMode(QFileDialog::AnyFile);
  // Only the first selected file is returned; a cancel, or an accept with nothing selected, gives
  // std::nullopt.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

std::optional<QString> Ui::GetSaveFileName(QWidget* parent, const QString& directory, const QString& filter,
                                           const QString& defaultSuffix, const QString& caption) {
  if (State().on) return Take(State().saveFiles, UiTest::Kind::SaveFile, directory, std::optional<QString>());
  QFileDialog dialog(parent, caption, directory, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(defaultSuffix);
  // No overwrite question is asked here when the chosen file exists.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

std::optional<QString> Ui::GetExistingDirectory(QWidget* parent, const QString& directory) {
  if (State().on) return Take(State().folders, UiTest::Kind::Folder, directory, std::optional<QString>());
  const QString folder = QFileDialog::getExistingDirectory(parent, QString(), directory);
  // QFileDialog::getExistingDirectory returns an empty string on cancel, so empty is treated as
  // cancelled.
  if (folder.isEmpty()) return std::nullopt;
  return folder;
}

std::optional<QColor> Ui::GetColor(QWidget* parent, const QColor& initial) {
  if (State().on) return Take(State().colors, UiTest::Kind::Color, initial.name(), std::optional<QColor>());
  const QColor color = QColorDialog::getColor(initial, parent);
  // QColorDialog::getColor returns an invalid colour on cancel.
  if (!color.isValid()) return std::nullopt;
  return color;
}

bool Ui::PrinterSetup(QWidget* parent, QPrinter& printer) {
  if (State().on) {
    const auto answer =
        Take(State().printerSetups, UiTest::Kind::PrinterSetup, QString(), std::function<bool(QPrinter&)>());
    // A queued handler receives the real printer, may change its settings, and returns whether
    // setup was accepted; an empty queue or empty function counts as cancelled.
    return answer ? answer(printer) : false;
  }
  QPrintDialog dialog(&printer, parent);
  dialog.setWindowTitle(QStringLiteral("Printer Setup"));
  // Only the choice of printer and its settings: the page range belongs to a print job, not to the setup.
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  return dialog.exec() == QDialog::Accepted;
}

int Ui::RunModal(QDialog& dialog) {
  if (State().on) {
    const auto handler =
        Take(State().modals, UiTest::Kind::Modal, dialog.windowTitle(), std::function<void(QDialog&)>());
    // With nothing queued the form is neither shown nor handled, and reads as cancelled.
    if (!handler) return QDialog::Rejected;
    // Presetting Rejected means a handler that presses no button leaves the form cancelled; accept
    // or reject in the handler overwrites the result.
    dialog.setResult(QDialog::Rejected);
    handler(dialog);
    return dialog.result();
  }
  return dialog.exec();
}

void Ui::CentreOnScreen(QWidget& window) {
  // The parent's top-level window decides the screen; without one the primary screen is used, and
  // with no screen at all the window is not moved.
  const QWidget* parent = window.parentWidget() ? window.parentWidget()->window() : nullptr;
  const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // For an area centred at (960, 520), a 400 by 300 window moves to (760, 370).
  window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
}

namespace {
std::function<void(QWidget*, const QString&)>& HelpOpener() {
  // It stays empty until SetHelpOpener is called, and OpenHelpTopic does nothing while it is
  // empty.
  static std::function<void(QWidget*, const QString&)> opener;
  return opener;
}
const char* const HelpTopicProperty = "helpTopic";
}  // namespace

void Ui::SetHelpTopic(QWidget& window, const QString& topic) {
  // The property is set on any widget so HelpTopicOf works for MDI children, but only a top-level
  // window gets its own F1 shortcut.
  window.setProperty(HelpTopicProperty, topic);
  if (!window.isWindow()) return;
  auto* key = new QShortcut(QKeySequence::HelpContents, &window);
  key->setContext(Qt::WindowShortcut);
  // The shortcut is a child of `window` and the connection uses `window` as context, so both end
  // with the window and the captured reference never outlives it.
  QObject::connect(key, &QShortcut::activated, &window, [&window, topic] { OpenHelpTopic(&window, topic); });
}

QString Ui::HelpTopicOf(const QWidget* window) {
  return window ? window->property(HelpTopicProperty).toString() : QString();
}

void Ui::SetHelpOpener(std::function<void(QWidget*, const QString&)> opener) { HelpOpener() = std::move(opener); }

void Ui::OpenHelpTopic(QWidget* window, const QString& topic) {
  if (HelpOpener()) HelpOpener()(window, topic);
}

void Ui::FitOnScreen(QWidget& window, QSize wanted) {
  const QWidget* parent = window.parentWidget() ? window.parentWidget()->window() : nullptr;
  const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    // The frame is not known before the window is shown; a title bar and borders take about this much.
    const QSize room = screen->availableGeometry().size() - QSize(16, 48);
    // With 1280 by 720 available, room is 1264 by 672; a wanted 1400 by 500 becomes 1264 by 500,
    // then is raised to the minimum size hint, itself capped at room.
    wanted = wanted.boundedTo(room).expandedTo(window.minimumSizeHint().boundedTo(room));
  }
  // The window is resized before centring because CentreOnScreen uses its current size.
  window.resize(wanted);
  CentreOnScreen(window);
}

QScrollArea* Ui::Scrolling(QWidget* content) {
  auto* area = new QScrollArea;
  area->setFrameShape(QFrame::NoFrame);
  // widgetResizable lets the content follow the area's size, so scroll bars appear only when the
  // window is below the content's minimum.
  area->setWidgetResizable(true);
  area->setWidget(content);
  return area;
}

void Ui::SetShortenedText(QLabel* label, const QString& text, int most) {
  const bool shortened = text.size() > most;
  // `most` counts QChar units: with `most` 5, "Portfolio" shows "Portf..." and gets the full text
  // as its tooltip. A text that fits clears any earlier tooltip.
  label->setText(shortened ? text.left(most) + QStringLiteral("...") : text);
  label->setToolTip(shortened ? text : QString());
}

namespace {
class EscapeFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Esc presses reaching the dialog are swallowed before its own key handling, which would
    // reject it; every other event passes on unchanged.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) return true;
    return QObject::eventFilter(watched, event);
  }
};
}  // namespace

void Ui::IgnoreEnterAndEscape(QDialog& dialog) {
  // Only buttons existing at call time are changed, so this must run after the form's buttons are
  // created.
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  // The filter is parented to the dialog and is deleted with it.
  dialog.installEventFilter(new EscapeFilter(&dialog));
}

void UiTest::SetTestMode(bool on) { State().on = on; }
bool UiTest::IsTestMode() { return State().on; }

// Every queue and the record are cleared while the test-mode flag is kept.
void UiTest::Reset() {
  const bool on = State().on;
  State() = TestState{};
  State().on = on;
}

void UiTest::QueueConfirm(bool yes) { State().confirms.push_back(yes); }
void UiTest::QueueInput(std::optional<QString> text) { State().inputs.push_back(std::move(text)); }
void UiTest::QueueOpenFileName(std::optional<QString> path) { State().openFiles.push_back(std::move(path)); }
void UiTest::QueueSaveFileName(std::optional<QString> path) { State().saveFiles.push_back(std::move(path)); }
void UiTest::QueueExistingDirectory(std::optional<QString> path) { State().folders.push_back(std::move(path)); }
void UiTest::QueueColor(std::optional<QColor> color) { State().colors.push_back(color); }
void UiTest::QueuePrinterSetup(std::function<bool(QPrinter&)> answer) {
  State().printerSetups.push_back(std::move(answer));
}
void UiTest::QueueModal(std::function<void(QDialog&)> handler) { State().modals.push_back(std::move(handler)); }

const std::vector<UiTest::Shown>& UiTest::Record() { return State().record; }

std::vector<QString> UiTest::Texts(Kind kind) {
  std::vector<QString> texts;
  for (const Shown& shown : State().record) {
    if (shown.kind == kind) texts.push_back(shown.text);
  }
  return texts;
}

bool UiTest::HasUnanswered() {
  // Only entries recorded by Take with an empty queue are unanswered; messages and errors always
  // count as answered.
  for (const Shown& shown : State().record) {
    if (!shown.answered) return true;
  }
  return false;
}
