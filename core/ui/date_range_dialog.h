#pragma once
// Picks a range of shop days: a calendar for the first day and one for the last, kept in order
// (moving one past the other moves the other along). Arrow keys move the day, Enter applies.
#include <QDate>
#include <QDialog>

#include <optional>

#include "core/format/day_range.h"
#include "core/ui/live.h"

class QCalendarWidget;
class QLabel;
class QPushButton;

namespace ivrelt {

class DateRangeDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  // Days from `first` to `last` can be chosen.
  DateRangeDialog(const DayRange& current, const QDate& first, const QDate& last, QWidget* parent = nullptr);

  DayRange range() const;
  QCalendarWidget* fromCalendar() const { return from_; }
  QCalendarWidget* toCalendar() const { return to_; }

 protected:
  void render() override;

 private:
  QLabel* fromLabel_;
  QLabel* toLabel_;
  QCalendarWidget* from_;
  QCalendarWidget* to_;
  QLabel* summary_;
  QPushButton* cancel_;
  QPushButton* apply_;
};

}  // namespace ivrelt
