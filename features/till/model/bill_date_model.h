#pragma once
// The bill date: the days a manager may date a bill to (today and the 31 days before it), as
// "yyyy-MM-dd" texts on this computer's own calendar.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace ivrelt {

inline constexpr int kBillDaysBack = 31;

// The date-time's own calendar day, with no time-zone shift.
QString localDay(const QDateTime& moment);
QString dayBack(const QDate& today, int days);

// "5 Mar", month names of the language ("bn" or English).
QString shortBillDay(const QString& day, const QString& locale);

// A chip of the dialog; the value is empty for today.
struct DayChip {
  QString key;
  int days = 0;  // the {n} of "n days ago"
  QString value;
  bool selected = false;
  friend bool operator==(const DayChip&, const DayChip&) = default;
};
QList<DayChip> dayChips(const QDate& today, const std::optional<QString>& current);

// The calendar's bounds and the day it opens on: the bill's day, else today, kept within the
// bounds (a held bill resumed weeks later opens on the earliest day).
struct BillDayRange {
  QDate earliest;
  QDate latest;
  QDate initial;
};
BillDayRange dayRange(const QDate& today, const std::optional<QString>& current);

// What the dialog hands on for a day picked in the calendar: empty text for today.
QString chosenDay(const QDate& picked, const QDate& today);

// The bill's moment for its papers: now, or its day at the current time of day.
QDateTime billMoment(const std::optional<QString>& billDate, const QDateTime& now);

}  // namespace ivrelt
