#pragma once
// Picks a date and a 24-hour time on the shop's clock (UTC+6, no daylight saving), whatever
// this computer's time zone: the dialog opens on the shop's wall-clock reading of the current
// instant, and the answer is the instant at which the chosen date and time occur in the shop.
#include <QDate>
#include <QDialog>
#include <QString>
#include <QTime>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/time/instant.h"
#include "core/ui/live.h"

class QCalendarWidget;
class QPushButton;
class QTimeEdit;

namespace ivrelt {

// The days a picker offers.
inline const QDate kShopDateTimeFirst{2020, 1, 1};
inline const QDate kShopDateTimeLast{2100, 1, 1};

// The instant of that date and time on the shop's clock.
Instant shopInstant(const QDate& day, const QTime& time);

class ShopDateTimeDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  ShopDateTimeDialog(const Instant& shown, QString title, QWidget* parent = nullptr);

  Instant instant() const;
  QCalendarWidget* calendar() const { return calendar_; }
  QTimeEdit* timeField() const { return time_; }
  QPushButton* applyButton() const { return apply_; }

 protected:
  void render() override;

 private:
  QString title_;
  QCalendarWidget* calendar_;
  QTimeEdit* time_;
  QPushButton* cancel_;
  QPushButton* apply_;
};

// The instant picked over `over`, starting on `current` (now when none); none when cancelled or
// when `over` went away meanwhile.
QCoro::Task<std::optional<Instant>> pickShopDateTime(QWidget* over, std::optional<Instant> current, QString title);

}  // namespace ivrelt
