#pragma once

#include <QLabel>

// A one-line label that shows as much of its text as its width allows, ending in "...", and the whole
// text as its tooltip while it is cut. A long stock name then neither widens its window beyond the screen
// nor runs out of sight; text() stays the whole text.
class ElidedLabel : public QLabel {
 public:
  explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

  QSize minimumSizeHint() const override;
  // The text as it shows at the label's width.
  QString ShownText() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};
