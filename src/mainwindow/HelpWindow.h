#pragma once

#include <QString>
#include <QWidget>

class QKeyEvent;
class QTextBrowser;
class QTreeWidget;

// One entry of a help contents file: a heading (empty topic) or a topic, at a nesting level from 1.
struct HelpContentsEntry {
  int Level = 1;
  QString Title;
  QString Topic;
};

// Reads the entries of a contents file (":Base", ":Title" and other directives are passed over).
QList<HelpContentsEntry> ParseHelpContents(const QString& text);

// The help window: the contents on the left, the topic on the right.
class THelpWindow : public QWidget {
  Q_OBJECT

 public:
  THelpWindow(const QString& helpFile, const QString& contentsFile, QWidget* parent = nullptr);
  // Shows the topic and highlights its entry in the contents.
  void ShowTopic(const QString& topic);
  QString CurrentTopic() const { return currentTopic_; }

  QTreeWidget* tvContents = nullptr;
  QTextBrowser* txtTopic = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void HighlightTopic(const QString& topic);

  QString helpFile_;
  QString currentTopic_;
};

// Opens the help file (found ignoring letter case) at a topic, in the one help window of the program.
// Shows a message when the help file is missing.
void ShowHelp(QWidget* parent, const QString& helpFile, const QString& topic);
// The help window shown last, or null.
THelpWindow* CurrentHelpWindow();
