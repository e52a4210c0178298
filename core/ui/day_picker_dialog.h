#pragma once
// Picks one shop day between a first and a last selectable day, starting on the chosen one.
// Enter or a double click picks; cancelling keeps what was there.
#include <QDate>
#include <QDialog>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/ui/live.h"

class QCalendarWidget;
class QPushButton;

namespace ivrelt {

class DayPickerDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  DayPickerDialog(const QDate& chosen, const QDate& first, const QDate& last, QWidget* parent = nullptr);

  QDate day() const;
  QCalendarWidget* calendar() const { return calendar_; }

 protected:
  void render() override;

 private:
  QCalendarWidget* calendar_;
  QPushButton* cancel_;
  QPushButton* apply_;
};

// The day picked over `over`, or none when cancelled or when `over` went away meanwhile.
QCoro::Task<std::optional<QDate>> pickDay(QWidget* over, QDate chosen, QDate first, QDate last);

}  // namespace ivrelt
