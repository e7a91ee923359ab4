/*
 * Edits how a quote source asks for past prices. Show fills the fields from an optional
 * HistoryRequest, and Request reads them back as nullopt when nothing is filled in. Problem checks
 * the request that Request builds. Two combo boxes choose between Unix seconds and written dates,
 * one for the requested window and one for the days in the answer. ShowDateChoices enables the
 * matching format field, and Request keeps a format only when dates are chosen. TextFields is the
 * one list of line edits that Show, Empty and the cursor reset all share.
 */
#include "QuoteSourceHistoryPage.h"

#include "QuoteWindowMessages.h"
#include "base/AppError.h"
#include "base/BaseMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace {

template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// Without a placeholder the field keeps its default width.
QLineEdit* LineEdit(const char* name, const QString& placeholder = {}) {
  auto* edit = Named(new QLineEdit, name);
  if (!placeholder.isEmpty()) {
    // At least as wide as its placeholder, which would otherwise be cut.
    edit->setPlaceholderText(placeholder);
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(placeholder) + 24);
  }
  return edit;
}

QComboBox* Choice(const char* name, const QStringList& items) {
  auto* box = Named(new QComboBox, name);
  box->addItems(items);
  return box;
}

// Two fields in one row of the form, the second after its label; a place takes more room than a name or a time.
QWidget* Pair(QWidget* a, const QString& second, QWidget* b, int aShare = 1, int bShare = 1) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(a, aShare);
  layout->addWidget(new QLabel(second));
  layout->addWidget(b, bShare);
  return row;
}

// HistoryAnswerShape is cast to and from these indices, so the item order must follow its values.
const QStringList ShapeItems{QStringLiteral("days beside closes (parallel arrays)"),
                             QStringLiteral("an array of objects, one a day"),
                             QStringLiteral("an object keyed by date"), QStringLiteral("CSV with a header row")};

// Splits on "|", trims each piece and drops empty ones, so " yyyy-MM-dd | | dd.MM.yyyy" gives two
// formats.
QStringList Alternatives(const QString& text) {
  QStringList alternatives;
  for (const QString& part : text.split(QLatin1Char('|'))) {
    if (!part.trimmed().isEmpty()) alternatives.append(part.trimmed());
  }
  return alternatives;
}

}  // namespace

QuoteSourceHistoryPage::QuoteSourceHistoryPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pagHistory"));
  edtHistoryUrl = LineEdit("edtHistoryUrl");
  // currentIndex is compared with UnixSeconds and Dates, so these two items must stay in that
  // order, as must those of cbxDays.
  cbxWindowDates = Choice("cbxWindowDates", {QStringLiteral("as Unix seconds"), QStringLiteral("as dates written")});
  edtWindowDateFormat = LineEdit("edtWindowDateFormat", QStringLiteral("for example yyyy-MM-dd"));
  spnMostDays = Named(new QSpinBox, "spnMostDays");
  // 0 shows as "no limit".
  spnMostDays->setRange(0, 100000);
  spnMostDays->setSpecialValueText(QStringLiteral("no limit"));
  cbxShape = Choice("cbxShape", ShapeItems);
  edtHistoryRecords = LineEdit("edtHistoryRecords", QStringLiteral("the whole answer"));
  edtDay = LineEdit("edtDay");
  edtClose = LineEdit("edtClose");
  cbxDays = Choice("cbxDays", {QStringLiteral("in Unix seconds"), QStringLiteral("as dates written")});
  edtDayFormats = LineEdit("edtDayFormats", QStringLiteral("for example yyyy-MM-dd"));
  edtTimeZoneAt = LineEdit("edtTimeZoneAt");
  edtHistoryTimeZone = LineEdit("edtHistoryTimeZone", QStringLiteral("America/New_York"));
  edtCloseTimeAt = LineEdit("edtCloseTimeAt");
  edtCloseTime = LineEdit("edtCloseTime", QStringLiteral("16:00"));
  edtRunningTimeAt = LineEdit("edtRunningTimeAt");
  edtCurrencyAt = LineEdit("edtCurrencyAt");
  edtSplits = LineEdit("edtSplits");
  edtDividends = LineEdit("edtDividends");
  chkSplitAdjusted =
      Named(new QCheckBox(QStringLiteral("The closes are divided by every later split")), "chkSplitAdjusted");
  edtNote = LineEdit("edtNote");

  auto* hint = new QLabel(QStringLiteral(
      "Leave every field empty for a source without past prices.  The URL holds {symbol}, {from} and {to} (the "
      "days asked for) and {key}.  Places in JSON are JSON Pointers such as /values; in CSV the names of columns."));
  hint->setWordWrap(true);
  auto* form = new QFormLayout(this);
  form->addRow(hint);
  form->addRow(QStringLiteral("UR&L:"), edtHistoryUrl);
  form->addRow(QStringLiteral("{from} and {to}:"),
               Pair(cbxWindowDates, QStringLiteral("format:"), edtWindowDateFormat));
  form->addRow(QStringLiteral("Days a request:"), spnMostDays);
  form->addRow(QStringLiteral("&Shape:"), cbxShape);
  form->addRow(QStringLiteral("Records (JSON):"), edtHistoryRecords);
  form->addRow(QStringLiteral("Day:"), Pair(edtDay, QStringLiteral("Close:"), edtClose));
  form->addRow(QStringLiteral("Days are written:"), Pair(cbxDays, QStringLiteral("formats:"), edtDayFormats));
  form->addRow(QStringLiteral("Time zone at:"),
               Pair(edtTimeZoneAt, QStringLiteral("or named:"), edtHistoryTimeZone, 3, 2));
  form->addRow(QStringLiteral("Close time at:"), Pair(edtCloseTimeAt, QStringLiteral("or:"), edtCloseTime, 4, 1));
  form->addRow(QStringLiteral("Last trade at:"), Pair(edtRunningTimeAt, QStringLiteral("Currency at:"), edtCurrencyAt));
  form->addRow(QStringLiteral("Splits at:"), Pair(edtSplits, QStringLiteral("Dividends at:"), edtDividends));
  form->addRow(QString(), chkSplitAdjusted);
  form->addRow(QStringLiteral("Note:"), edtNote);

  // Both combo boxes use one slot, which sets the enabled state of both format fields.
  connect(cbxWindowDates, &QComboBox::currentIndexChanged, this, &QuoteSourceHistoryPage::ShowDateChoices);
  connect(cbxDays, &QComboBox::currentIndexChanged, this, &QuoteSourceHistoryPage::ShowDateChoices);
  // Sets the enabled state for the starting indices, before any Show.
  ShowDateChoices();
}

void QuoteSourceHistoryPage::ShowDateChoices() {
  edtWindowDateFormat->setEnabled(cbxWindowDates->currentIndex() == Dates);
  edtDayFormats->setEnabled(cbxDays->currentIndex() == Dates);
}

// A new line edit must be listed here, or Empty ignores it and Show leaves its cursor where it is.
QList<QLineEdit*> QuoteSourceHistoryPage::TextFields() const {
  return {edtHistoryUrl,    edtWindowDateFormat, edtHistoryRecords,  edtDay,         edtClose,
          edtDayFormats,    edtTimeZoneAt,       edtHistoryTimeZone, edtCloseTimeAt, edtCloseTime,
          edtRunningTimeAt, edtCurrencyAt,       edtSplits,          edtDividends,   edtNote};
}

void QuoteSourceHistoryPage::Show(const std::optional<HistoryRequest>& history) {
  // An absent history shows as a default-built HistoryRequest.
  const HistoryRequest h = history.value_or(HistoryRequest());
  edtHistoryUrl->setText(h.Url);
  // The mode is read from whether a format is stored: an empty WindowDateFormat selects Unix
  // seconds, and any text selects dates.
  cbxWindowDates->setCurrentIndex(h.WindowDateFormat.isEmpty() ? UnixSeconds : Dates);
  edtWindowDateFormat->setText(h.WindowDateFormat);
  spnMostDays->setValue(h.MostDays);
  cbxShape->setCurrentIndex(int(h.Shape));
  edtHistoryRecords->setText(h.Records);
  edtDay->setText(h.Day);
  edtClose->setText(h.Close);
  cbxDays->setCurrentIndex(h.DayFormats.isEmpty() ? UnixSeconds : Dates);
  // Formats are joined with " | "; Request splits them again with Alternatives.
  edtDayFormats->setText(h.DayFormats.join(QStringLiteral(" | ")));
  edtTimeZoneAt->setText(h.TimeZoneAt);
  edtHistoryTimeZone->setText(h.TimeZone);
  edtCloseTimeAt->setText(h.CloseTimeAt);
  edtCloseTime->setText(h.CloseTime);
  edtRunningTimeAt->setText(h.RunningTimeAt);
  edtCurrencyAt->setText(h.CurrencyAt);
  edtSplits->setText(h.Splits);
  edtDividends->setText(h.Dividends);
  chkSplitAdjusted->setChecked(h.SplitAdjusted);
  edtNote->setText(h.Note);
  // A long address or place shows its beginning, where it differs from others.
  for (QLineEdit* field : TextFields()) field->setCursorPosition(0);
}

// Only the line edits, the day count and the check box count. A shape or date choice picked on its
// own still yields no history request.
bool QuoteSourceHistoryPage::Empty() const {
  for (const QLineEdit* field : TextFields()) {
    if (!field->text().trimmed().isEmpty()) return false;
  }
  return spnMostDays->value() == 0 && !chkSplitAdjusted->isChecked();
}

std::optional<HistoryRequest> QuoteSourceHistoryPage::Request() const {
  // nullopt is how the source records that it has no past prices.
  if (Empty()) return std::nullopt;
  HistoryRequest h;
  h.Url = edtHistoryUrl->text().trimmed();
  // A format typed and then Unix seconds chosen: the choice counts.
  if (cbxWindowDates->currentIndex() == Dates) h.WindowDateFormat = edtWindowDateFormat->text().trimmed();
  h.MostDays = spnMostDays->value();
  h.Note = edtNote->text().trimmed();
  h.Shape = HistoryAnswerShape(cbxShape->currentIndex());
  h.Records = edtHistoryRecords->text().trimmed();
  h.Day = edtDay->text().trimmed();
  h.Close = edtClose->text().trimmed();
  // Just as for the window format, typed day formats are dropped when Unix seconds is chosen.
  if (cbxDays->currentIndex() == Dates) h.DayFormats = Alternatives(edtDayFormats->text());
  h.TimeZoneAt = edtTimeZoneAt->text().trimmed();
  h.TimeZone = edtHistoryTimeZone->text().trimmed();
  h.CloseTimeAt = edtCloseTimeAt->text().trimmed();
  h.CloseTime = edtCloseTime->text().trimmed();
  h.RunningTimeAt = edtRunningTimeAt->text().trimmed();
  h.CurrencyAt = edtCurrencyAt->text().trimmed();
  h.Splits = edtSplits->text().trimmed();
  h.Dividends = edtDividends->text().trimmed();
  h.SplitAdjusted = chkSplitAdjusted->isChecked();
  return h;
}

// Returns an empty text when nothing is filled in or the request reads back without error, and
// otherwise the message to show.
QString QuoteSourceHistoryPage::Problem(const QString& sourceName) const {
  const auto h = Request();
  if (!h) return {};
  // Request keeps the window format only when dates are chosen, so an empty format here means
  // dates were chosen and the field was left blank.
  if (cbxWindowDates->currentIndex() == Dates && h->WindowDateFormat.isEmpty())
    return Messages::HistoryWindowFormatMissing();
  // Dates chosen, but the field holds no format once empty pieces are removed.
  if (cbxDays->currentIndex() == Dates && h->DayFormats.isEmpty()) return Messages::HistoryDayFormatsMissing();
  try {
    // Read back as the description file's reader reads it, so that what is saved can be loaded.
    HistoryRequestFromJson(HistoryRequestToJson(*h), sourceName);
    // The request read back is discarded; only whether reading it throws matters.
    return {};
  } catch (const AppError& error) {
    return Messages::ErrorReportText(error.Message());
  }
}
