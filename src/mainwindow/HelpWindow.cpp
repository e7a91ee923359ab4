/*
 * Shows the program's help as an HTML document in a text browser, beside a tree built from a
 * contents file with the same base name and the extension .cnt. ParseHelpContents turns that
 * file's numbered lines into entries, and the constructor nests them by level. Clicking a topic
 * entry, or following a link, loads the help file at that topic's anchor and highlights the
 * matching entry. ShowHelp keeps one help window for the whole program through a guarded pointer,
 * which turns null when the window deletes itself on close.
 */
#include "HelpWindow.h"

#include "Dialogs.h"
#include "files/TextFile.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>

#include <algorithm>

namespace {

QPointer<THelpWindow>& OpenHelpWindow() {
  // A guarded pointer: it becomes null once the window deletes itself on close, so the next
  // ShowHelp builds a new window.
  static QPointer<THelpWindow> window;
  return window;
}

// The help file's path with the folder and the file found ignoring letter case.
QString ResolveHelpPath(const QString& helpFile) {
  const QFileInfo info(helpFile);
  const QFileInfo folder(info.path());
  const QString resolvedFolder = ResolvePathIgnoringCase(folder.path(), folder.fileName());
  return ResolvePathIgnoringCase(resolvedFolder, info.fileName());
}

QString ContentsFileOf(const QString& helpPath) {
  const QFileInfo info(helpPath);
  // The contents file shares the help file's complete base name, so a.b.hlp gives a.b.cnt, and it
  // too is found ignoring case.
  return ResolvePathIgnoringCase(info.path(), info.completeBaseName() + QStringLiteral(".cnt"));
}

}  // namespace

QList<HelpContentsEntry> ParseHelpContents(const QString& text) {
  QList<HelpContentsEntry> entries;
  for (const QString& rawLine : SplitLines(text)) {
    const QString line = rawLine.trimmed();
    // Blank lines, directives starting with a colon and lines starting with a semicolon are
    // skipped.
    if (line.isEmpty() || line.startsWith(QLatin1Char(':')) || line.startsWith(QLatin1Char(';'))) continue;
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    bool ok = false;
    const int level = line.left(blank).toInt(&ok);
    // A line needs a positive level followed by a blank. For example, "2 Buying=Buy" gives level
    // 2, title Buying and topic Buy, while "Intro" alone has no blank, fails as a number and is
    // dropped.
    if (blank < 0 || !ok || level < 1) continue;
    const QString rest = line.mid(blank + 1);
    const qsizetype equals = rest.indexOf(QLatin1Char('='));
    HelpContentsEntry entry;
    entry.Level = level;
    entry.Title = equals < 0 ? rest : rest.left(equals);
    // A topic may name another file or window after "@" or ">"; this help has only its own.
    entry.Topic =
        equals < 0 ? QString() : rest.mid(equals + 1).section(QLatin1Char('@'), 0, 0).section(QLatin1Char('>'), 0, 0);
    entries.append(entry);
  }
  return entries;
}

THelpWindow::THelpWindow(const QString& helpFile, const QString& contentsFile, QWidget* parent)
    : QWidget(parent, Qt::Window), helpFile_(helpFile) {
  setObjectName(QStringLiteral("HelpWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Zelmoor Stocks Help"));
  setWindowIcon(QIcon(QStringLiteral(":/icons/MAINICON.png")));
  Ui::SetHelpTopic(*this, QStringLiteral("AboutHelp"));

  tvContents = new QTreeWidget;
  tvContents->setObjectName(QStringLiteral("tvContents"));
  tvContents->setHeaderHidden(true);
  txtTopic = new QTextBrowser;
  txtTopic->setObjectName(QStringLiteral("txtTopic"));
  txtTopic->setOpenExternalLinks(true);

  if (QFileInfo::exists(contentsFile)) {
    QList<QTreeWidgetItem*> parents;
    for (const HelpContentsEntry& entry : ParseHelpContents(Ansi::Decode(ReadFileBytes(contentsFile)))) {
      while (parents.size() >= entry.Level) parents.removeLast();
      auto* item = parents.isEmpty() ? new QTreeWidgetItem(tvContents) : new QTreeWidgetItem(parents.back());
      item->setText(0, entry.Title);
      item->setData(0, Qt::UserRole, entry.Topic);
      if (entry.Topic.isEmpty()) parents.append(item);
    }
    tvContents->expandAll();
  }
  connect(tvContents, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    const QString topic = item->data(0, Qt::UserRole).toString();
    if (!topic.isEmpty()) ShowTopic(topic);
  });
  // A link followed inside a topic moves the highlight along.
  connect(txtTopic, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
    currentTopic_ = url.fragment();
    HighlightTopic(currentTopic_);
  });

  auto* splitter = new QSplitter;
  splitter->addWidget(tvContents);
  splitter->addWidget(txtTopic);
  // The contents are as wide as their longest title, so that none is cut short.
  const QAbstractItemView* contents = tvContents;
  // At least 220 pixels: the column's width, plus both frames, plus room for a vertical scroll
  // bar.
  const int contentsWidth = std::max(220, contents->sizeHintForColumn(0) + 2 * tvContents->frameWidth() +
                                              tvContents->verticalScrollBar()->sizeHint().width());
  splitter->setSizes({contentsWidth, 560});
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);
  Ui::FitOnScreen(*this, {contentsWidth + 600, 600});
}

void THelpWindow::keyPressEvent(QKeyEvent* event) {
  // Escape closes the help as it closes every dialog.
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void THelpWindow::ShowTopic(const QString& topic) {
  currentTopic_ = topic;
  QUrl url = QUrl::fromLocalFile(helpFile_);
  url.setFragment(topic);
  // The fragment is the topic's anchor, so the browser loads the file and scrolls to that place.
  txtTopic->setSource(url, QTextDocument::HtmlResource);
  HighlightTopic(topic);
}

void THelpWindow::HighlightTopic(const QString& topic) {
  for (QTreeWidgetItemIterator it(tvContents); *it; ++it) {
    // Topics match ignoring case; an empty topic matches nothing and so ends in the cleared
    // selection below.
    if (!topic.isEmpty() && (*it)->data(0, Qt::UserRole).toString().compare(topic, Qt::CaseInsensitive) == 0) {
      tvContents->setCurrentItem(*it);
      tvContents->scrollToItem(*it);
      return;
    }
  }
  // A topic the contents do not list: nothing in the tree stands for it.
  tvContents->setCurrentItem(nullptr);
  tvContents->clearSelection();
}

void ShowHelp(QWidget* parent, const QString& helpFile, const QString& topic) {
  const QString path = ResolveHelpPath(helpFile);
  if (!QFileInfo(path).isFile()) {
    Ui::ShowMessage(parent,
                    QStringLiteral("Cannot find the help file \"%1\".").arg(QDir::toNativeSeparators(helpFile)));
    return;
  }
  QPointer<THelpWindow>& window = OpenHelpWindow();
  // Built only when no window is open, so the contents file is read once per window and not once
  // per call.
  if (!window) window = new THelpWindow(path, ContentsFileOf(path), parent);
  THelpWindow* help = window.data();
  if (!help) return;
  // Asked for from a modal dialog, the help goes with that dialog, or the dialog would keep it from the user.
  if (parent && parent == QApplication::activeModalWidget() && help->parentWidget() != parent)
    help->setParent(parent, help->windowFlags());
  help->ShowTopic(topic);
  help->show();
  help->raise();
  help->activateWindow();
}

THelpWindow* CurrentHelpWindow() { return OpenHelpWindow().data(); }
