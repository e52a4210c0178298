/*
 * Converts between an instant and a date and time on the Dhaka clock, and lets the user choose one
 * in a dialog. The constructor splits the given instant into the calendar and the time field, and
 * instant() joins them again through shopInstant(). pickShopDateTime() wraps this in a coroutine:
 * it opens the dialog without blocking, waits for an answered signal, and returns the instant that
 * the finished handler left in shared storage.
 */
#include "core/ui/date_time_dialog.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "core/format/dates.h"
#include "core/ui/feedback.h"
#include "core/ui/theme.h"
#include "l10n/strings.h"

namespace ivrelt {

Instant shopInstant(const QDate& day, const QTime& time) {
  // Seconds of the time are ignored. 14:30 gives 52,200 s, or 52,200,000,000 microseconds, which
  // is past 32 bits, hence the 64-bit casts. Adding to the day's start is enough because the
  // shop's clock has no daylight saving.
  const std::int64_t seconds = std::int64_t(time.hour()) * 3600 + std::int64_t(time.minute()) * 60;
  return Instant::fromUtcMicros(dhakaDayStart(day).utcMicros() + seconds * 1'000'000);
}

ShopDateTimeDialog::ShopDateTimeDialog(const Instant& shown, QString title, QWidget* parent)
    : Live<QDialog>(parent), title_(std::move(title)) {
  setObjectName(QStringLiteral("shopDateTimeDialog"));
  setModal(true);
  const ShopDateTime wall = inDhaka(shown);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(12);
  calendar_ = new QCalendarWidget(this);
  calendar_->setObjectName(QStringLiteral("shopDateTimeCalendar"));
  calendar_->setDateRange(kShopDateTimeFirst, kShopDateTimeLast);
  calendar_->setGridVisible(false);
  calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar_->setFirstDayOfWeek(Qt::Saturday);
  // A reading outside the offered days opens on the nearest one: 2019-12-31 becomes 2020-01-01,
  // with its time of day kept.
  calendar_->setSelectedDate(std::clamp(wall.date, kShopDateTimeFirst, kShopDateTimeLast));
  column->addWidget(calendar_);
  time_ = new QTimeEdit(this);
  time_->setObjectName(QStringLiteral("shopDateTimeTime"));
  // Always the 24-hour clock, whatever the computer's locale would show.
  time_->setDisplayFormat(QStringLiteral("HH:mm"));
  // Whole minutes, as the field shows: applying 10:15:42 unchanged yields 10:15:00.
  time_->setTime(QTime(wall.time.hour(), wall.time.minute()));
  column->addWidget(time_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancel_ = new QPushButton(this);
  cancel_->setObjectName(QStringLiteral("shopDateTimeCancel"));
  apply_ = new QPushButton(this);
  apply_->setObjectName(QStringLiteral("shopDateTimeApply"));
  setUiRole(cancel_, UiRole::textButton);
  setUiRole(apply_, UiRole::filledButton);
  apply_->setDefault(true);
  buttons->addWidget(cancel_);
  buttons->addWidget(apply_);
  column->addLayout(buttons);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(apply_, &QPushButton::clicked, this, &QDialog::accept);
  render();
  calendar_->setFocus();
}

Instant ShopDateTimeDialog::instant() const { return shopInstant(calendar_->selectedDate(), time_->time()); }

void ShopDateTimeDialog::render() {
  const PosStrings strings = t(this);
  setWindowTitle(title_.isEmpty() ? strings("form.pickDay") : title_);
  cancel_->setText(buttonLabel(strings("desk.cancel")));
  apply_->setText(buttonLabel(strings("form.pickDayApply")));
}

QCoro::Task<std::optional<Instant>> pickShopDateTime(QWidget* over, std::optional<Instant> current, QString title) {
  if (over == nullptr) co_return std::nullopt;
  auto answer = std::make_unique<DialogAnswer>();
  auto* dialog = new ShopDateTimeDialog(current.value_or(Instant::nowUtc()), std::move(title), over);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The answer object dies with the coroutine; this guarded pointer then reads null, so a dialog
  // deleted afterwards emits nothing through it.
  QPointer<DialogAnswer> carrier(answer.get());
  QPointer<QWidget> shown(over);
  // Shared, because the dialog may be deleted before the coroutine reads the value.
  auto picked = std::make_shared<std::optional<Instant>>();
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, picked, carrier](int result) {
    // Stored before the emit, which wakes the coroutine that reads it.
    if (result == QDialog::Accepted) *picked = dialog->instant();
    if (carrier) emit carrier->answered(result == QDialog::Accepted);
  });
  // A dialog taken down with its window answers nothing rather than never.
  QObject::connect(dialog, &QObject::destroyed, answer.get(), [carrier] {
    if (carrier) emit carrier->answered(false);
  });
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  // Even an accepted instant is dropped once the widget it was picked over is gone.
  if (!shown) co_return std::nullopt;
  co_return std::optional<Instant>(*picked);
}

}  // namespace ivrelt

#include "moc_date_time_dialog.cpp"
