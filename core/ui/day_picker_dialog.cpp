/*
 * Offers one calendar limited to the given days and returns the selected day through a coroutine.
 * The dialog keeps no copy of the day: day() asks the calendar. pickDay() opens it, suspends until
 * the finished handler emits answered, and returns what that handler stored; a cancel stores
 * nothing, so the result is empty.
 */
#include "core/ui/day_picker_dialog.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <memory>

#include "core/ui/feedback.h"
#include "core/ui/theme.h"
#include "l10n/strings.h"

namespace ivrelt {

DayPickerDialog::DayPickerDialog(const QDate& chosen, const QDate& first, const QDate& last, QWidget* parent)
    : Live<QDialog>(parent) {
  setObjectName(QStringLiteral("dayPickerDialog"));
  setModal(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(12);
  calendar_ = new QCalendarWidget(this);
  calendar_->setObjectName(QStringLiteral("dayPickerCalendar"));
  calendar_->setDateRange(first, last);
  calendar_->setGridVisible(false);
  calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar_->setFirstDayOfWeek(Qt::Saturday);
  calendar_->setSelectedDate(chosen);
  column->addWidget(calendar_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancel_ = new QPushButton(this);
  apply_ = new QPushButton(this);
  apply_->setObjectName(QStringLiteral("dayPickerApply"));
  setUiRole(cancel_, UiRole::textButton);
  setUiRole(apply_, UiRole::filledButton);
  apply_->setDefault(true);
  buttons->addWidget(cancel_);
  buttons->addWidget(apply_);
  column->addLayout(buttons);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(apply_, &QPushButton::clicked, this, &QDialog::accept);
  // The activated day is already the selected one when this fires, so day() returns it once the
  // dialog is accepted.
  connect(calendar_, &QCalendarWidget::activated, this, &QDialog::accept);
  // The title and button labels are set just in render(), which has to run after both buttons
  // exist.
  render();
  calendar_->setFocus();
}

QDate DayPickerDialog::day() const { return calendar_->selectedDate(); }

void DayPickerDialog::render() {
  const PosStrings strings = t(this);
  setWindowTitle(strings("form.pickDay"));
  cancel_->setText(buttonLabel(strings("desk.cancel")));
  apply_->setText(buttonLabel(strings("form.pickDayApply")));
}

QCoro::Task<std::optional<QDate>> pickDay(QWidget* over, QDate chosen, QDate first, QDate last) {
  if (over == nullptr) co_return std::nullopt;
  auto answer = std::make_unique<DialogAnswer>();
  auto* dialog = new DayPickerDialog(chosen, first, last, over);
  // Qt defers this deletion to the event loop, so the finished handler below can still read the
  // dialog, while code after the wait can't count on it.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<DialogAnswer> carrier(answer.get());
  // Holds the day past the dialog's life.
  auto picked = std::make_shared<std::optional<QDate>>();
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, picked, carrier](int result) {
    if (result == QDialog::Accepted) *picked = dialog->day();
    if (carrier) emit carrier->answered(result == QDialog::Accepted);
  });
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return std::optional<QDate>(*picked);
}

}  // namespace ivrelt

#include "moc_day_picker_dialog.cpp"
