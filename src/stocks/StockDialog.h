#pragma once

// What the stock dialogs share: their look, their buttons, and the stock they work on.

#include "portfolio/Portfolio.h"
#include "portfolio/PositionArithmetic.h"

#include <QString>

class MainServices;
class QDialog;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace StockDialog {

// A control with its name, so that the program and its tests find it by name.
QLabel* NamedLabel(const QString& name, const QString& caption, QWidget* parent);
QLineEdit* NamedEdit(const QString& name, QWidget* parent);
QPushButton* NamedButton(const QString& name, const QString& caption, QWidget* parent);
// The stock's name, `lblStockName`, cut to the room there is: a long name does not widen the dialog.
QLabel* StockNameLabel(const QString& stockName, QWidget* parent);

// The fields above, OK and Cancel at the bottom right; Cancel closes the dialog without changes.
void LayOut(QDialog& dialog, QGridLayout* fields, QPushButton* ok, QPushButton* cancel);

// Caption, font and a size that fits the contents, fixed; the dialog opens in the middle of the screen.
void Finish(QDialog& dialog, const QString& caption);

// The stock at SelectedStockIndex; the dialog keeps the record itself, so the stock it changes is the one
// it showed whatever happens to the list meanwhile.
StockPtr SelectedStock(MainServices& main);

// Stores a split or purchase into the stock and closes the dialog; a result that cannot be stored is
// refused with a message, and then nothing changes and the dialog stays open.
void ApplyAdjustment(QDialog& dialog, MainServices& main, TStock& stock, const Adjustment& adjustment);

}  // namespace StockDialog
