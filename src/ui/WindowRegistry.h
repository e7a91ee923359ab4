#pragma once

// The open child windows that count against the limit of 20, by caption, in the order they were opened.
// The captions are the items of the main window's "Open Windows" list.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QListWidget;

class WindowRegistry : public QObject {
  Q_OBJECT

 public:
  static constexpr int Limit = 20;

  // `list` shows the captions; it may be null.
  explicit WindowRegistry(QListWidget* list = nullptr, QObject* parent = nullptr);

  int Count() const { return static_cast<int>(items_.size()); }
  bool IsFull() const { return Count() >= Limit; }
  // Index of the item whose caption equals `caption` ignoring letter case, or -1.
  int IndexOf(const QString& caption) const;
  QString Caption(int index) const { return items_.at(size_t(index)).caption; }
  // The window of an item; null once that window is gone.
  QWidget* Window(int index) const { return items_.at(size_t(index)).window.data(); }

  void RegisterWindow(const QString& caption, QWidget* window);
  // Removes the item with that caption; a caption that is not registered is ignored.
  void UnregisterWindow(const QString& caption);
  // Closes every registered window, the first item each time, as often as there were items.
  void CloseAll();

  // The registered windows of one class, in registry order.
  template <typename T>
  std::vector<T*> WindowsOfType() const {
    std::vector<T*> windows;
    for (const Item& item : items_) {
      if (auto* window = qobject_cast<T*>(item.window.data())) windows.push_back(window);
    }
    return windows;
  }

 private:
  struct Item {
    QString caption;
    QPointer<QWidget> window;
  };
  std::vector<Item> items_;
  QPointer<QListWidget> list_;
};
