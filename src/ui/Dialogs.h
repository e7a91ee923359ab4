#pragma once

// Every message box, question, input box, file, colour and printer dialog of the program goes through
// here, and every modal form is run through RunModal. Tests switch the seam into test mode, queue the
// answers, and read back what the program showed.

#include <QColor>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QDialog;
class QLabel;
class QPrinter;
class QScrollArea;
class QWidget;

namespace Ui {

// The three message boxes show their text as plain text, never as markup: it may hold a server's
// answer, a file name or a symbol.

// A plain message box with an OK button, titled with the application's title.
void ShowMessage(QWidget* parent, const QString& text);
// A question with Yes and No, titled "Confirm"; true for Yes.
bool Confirm(QWidget* parent, const QString& text);
// The general error report: error icon, the application's title, the text with a full stop added after a
// final letter or digit.
void ShowError(QWidget* parent, const QString& message);
// An input box; std::nullopt when cancelled.
std::optional<QString> InputBox(QWidget* parent, const QString& caption, const QString& prompt, const QString& text);
// File dialogs; std::nullopt when cancelled. `defaultSuffix` is added to a name without an extension.
std::optional<QString> GetOpenFileName(QWidget* parent, const QString& directory, const QString& filter);
std::optional<QString> GetSaveFileName(QWidget* parent, const QString& directory, const QString& filter,
                                       const QString& defaultSuffix, const QString& caption = {});
// A folder chooser opened at `directory`; std::nullopt when cancelled.
std::optional<QString> GetExistingDirectory(QWidget* parent, const QString& directory);
// The colour dialog, opened with `initial`; std::nullopt when cancelled.
std::optional<QColor> GetColor(QWidget* parent, const QColor& initial);
// The printer setup dialog (which also offers printing to a PDF file); false when cancelled.
bool PrinterSetup(QWidget* parent, QPrinter& printer);
// Shows a modal form and returns its result (QDialog::Accepted or Rejected).
int RunModal(QDialog& dialog);

// Puts a window in the middle of the screen it will open on; call once its size is set.
void CentreOnScreen(QWidget& window);
// Gives a window the size it asks for, or less where the screen it opens on has less room (its frame
// counted), and centres it there. Its contents must then scroll or shrink: see Scrolling.
void FitOnScreen(QWidget& window, QSize wanted);
// `content` in a frameless scroll area that grows with the window and scrolls when the window is smaller.
QScrollArea* Scrolling(QWidget* content);
// A label's text cut to `most` characters with "..." when longer; the whole text is its tooltip then.
void SetShortenedText(QLabel* label, const QString& text, int most);
// The help topic of a window, which F1 opens there. A dialog answers F1 itself; for an MDI child window
// the main window's F1 asks the active child for its topic.
void SetHelpTopic(QWidget& window, const QString& topic);
QString HelpTopicOf(const QWidget* window);
// What opens the help at a topic, over a window; set by the main window.
void SetHelpOpener(std::function<void(QWidget*, const QString&)> opener);
void OpenHelpTopic(QWidget* window, const QString& topic);

// For forms whose buttons answer neither Enter nor Esc: no button is the default, and Esc does not close
// the form (its close box still does, as Cancel).
void IgnoreEnterAndEscape(QDialog& dialog);

}  // namespace Ui

// The test side of the seam.
namespace UiTest {

enum class Kind { Message, Confirm, Error, Input, OpenFile, SaveFile, Color, PrinterSetup, Modal, Folder };

struct Shown {
  Kind kind;
  QString text;   // message text, or the caption of an input box or modal form
  bool answered;  // false when nothing was queued for it (the dialog then counts as cancelled)
};

// In test mode no dialog is ever shown: each takes the next queued answer of its kind, or counts as
// cancelled ("No" for a question) and is recorded as unanswered.
void SetTestMode(bool on);
bool IsTestMode();
void Reset();  // drops queued answers and the record

void QueueConfirm(bool yes);
void QueueInput(std::optional<QString> text);
void QueueOpenFileName(std::optional<QString> path);
void QueueSaveFileName(std::optional<QString> path);
void QueueExistingDirectory(std::optional<QString> path);
void QueueColor(std::optional<QColor> color);
void QueuePrinterSetup(std::function<bool(QPrinter&)> answer);
// The next modal form is handed to `handler` instead of being shown; the handler fills it, presses its
// buttons, and the form's result is returned.
void QueueModal(std::function<void(QDialog&)> handler);

const std::vector<Shown>& Record();
// The texts of the shown items of one kind, in order.
std::vector<QString> Texts(Kind kind);
// True when something was shown that no queued answer covered.
bool HasUnanswered();

}  // namespace UiTest
