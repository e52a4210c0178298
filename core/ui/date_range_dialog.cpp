/*
 * Shows two calendars side by side and hands back the pair of days selected in them. The calendars
 * themselves hold the state: range() reads them, and each one's selectionChanged handler pushes
 * the other along when the order would break, then calls render() to rewrite the summary. A caller
 * reads range() after the dialog is accepted, while it still exists.
 */
#include "core/ui/date_range_dialog.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/theme.h"
#include "l10n/strings.h"

namespace ivrelt {

DateRangeDialog::DateRangeDialog(const DayRange& current, const QDate& first, const QDate& last, QWidget* parent)
    : Live<QDialog>(parent) {
  setObjectName(QStringLiteral("dateRangeDialog"));
  setModal(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(12);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(16);
  fromLabel_ = new QLabel(this);
  toLabel_ = new QLabel(this);
  from_ = new QCalendarWidget(this);
  to_ = new QCalendarWidget(this);
  from_->setObjectName(QStringLiteral("rangeFrom"));
  to_->setObjectName(QStringLiteral("rangeTo"));
  for (QCalendarWidget* calendar : {from_, to_}) {
    calendar->setDateRange(first, last);
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Fixed to Saturday, since Qt would otherwise take the first weekday from the locale.
    calendar->setFirstDayOfWeek(Qt::Saturday);
  }
  // Set before the selectionChanged handlers are connected: they call render(), which uses
  // summary_ and the buttons, and those don't exist yet.
  from_->setSelectedDate(current.first);
  to_->setSelectedDate(current.last);
  fromLabel_->setBuddy(from_);
  toLabel_->setBuddy(to_);
  grid->addWidget(fromLabel_, 0, 0);
  grid->addWidget(toLabel_, 0, 1);
  grid->addWidget(from_, 1, 0);
  grid->addWidget(to_, 1, 1);
  column->addLayout(grid);
  summary_ = new QLabel(this);
  summary_->setTextFormat(Qt::PlainText);
  column->addWidget(summary_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancel_ = new QPushButton(this);
  apply_ = new QPushButton(this);
  apply_->setObjectName(QStringLiteral("rangeApply"));
  setUiRole(cancel_, UiRole::textButton);
  setUiRole(apply_, UiRole::filledButton);
  apply_->setDefault(true);
  buttons->addWidget(cancel_);
  buttons->addWidget(apply_);
  column->addLayout(buttons);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(apply_, &QPushButton::clicked, this, &QDialog::accept);
  // Enter on a calendar picks the day and applies, as a double click does.
  connect(from_, &QCalendarWidget::activated, this, &QDialog::accept);
  connect(to_, &QCalendarWidget::activated, this, &QDialog::accept);
  // Moving the first day from 3 to 10 while the last is 7 sets the last to 10. That call fires the
  // other handler, which finds 10 < 10 false and moves nothing back, so the two can't chase each
  // other.
  connect(from_, &QCalendarWidget::selectionChanged, this, [this] {
    if (from_->selectedDate() > to_->selectedDate()) to_->setSelectedDate(from_->selectedDate());
    render();
  });
  connect(to_, &QCalendarWidget::selectionChanged, this, [this] {
    if (to_->selectedDate() < from_->selectedDate()) from_->setSelectedDate(to_->selectedDate());
    render();
  });
  render();
  from_->setFocus();
}

// After a cancel this still returns whatever was selected, so the dialog's result has to be
// checked first.
DayRange DateRangeDialog::range() const { return {from_->selectedDate(), to_->selectedDate()}; }

void DateRangeDialog::render() {
  const PosStrings strings = t(this);
  setWindowTitle(strings("sf.range.dialog"));
  fromLabel_->setText(strings("sf.range.from"));
  toLabel_->setText(strings("sf.range.to"));
  summary_->setText(dayRangeText(range()));
  cancel_->setText(buttonLabel(strings("desk.cancel")));
  apply_->setText(buttonLabel(strings("sf.range.apply")));
}

}  // namespace ivrelt

#include "moc_date_range_dialog.cpp"
