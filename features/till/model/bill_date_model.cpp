/*
 * Turns calendar days into "yyyy-MM-dd" texts and back, and works out from a given day the
 * dialog's chips, the calendar's bounds and the moment a bill carries. The present day or moment
 * is passed in by the caller, so nothing here reads the clock. A text that is no valid date never
 * fails: it is shown as it stands, or the present day or moment is used instead.
 */
#include "features/till/model/bill_date_model.h"

#include <QLocale>

#include <algorithm>

namespace ivrelt {

namespace {

const QString kDayFormat = QStringLiteral("yyyy-MM-dd");

QDate dayOf(const QString& text) { return QDate::fromString(text, kDayFormat); }

}  // namespace

QString localDay(const QDateTime& moment) { return moment.date().toString(kDayFormat); }

QString dayBack(const QDate& today, int days) { return today.addDays(-days).toString(kDayFormat); }

QString shortBillDay(const QString& day, const QString& locale) {
  const QDate date = dayOf(day);
  if (!date.isValid()) return day;
  const QLocale language(locale == QStringLiteral("bn") ? QLocale::Bengali : QLocale::English,
                         locale == QStringLiteral("bn") ? QLocale::Bangladesh : QLocale::UnitedKingdom);
  return language.toString(date, QStringLiteral("d MMM"));
}

QList<DayChip> dayChips(const QDate& today, const std::optional<QString>& current) {
  const QString now = current.value_or(QString());
  // The chip for today has an empty value, so a bill without a date selects it. A date more than
  // three days back selects no chip.
  QList<DayChip> chips{{QStringLiteral("date.today"), 0, QString(), false},
                       {QStringLiteral("date.yesterday"), 1, dayBack(today, 1), false},
                       {QStringLiteral("date.daysAgo"), 2, dayBack(today, 2), false},
                       {QStringLiteral("date.daysAgo"), 3, dayBack(today, 3), false}};
  for (DayChip& chip : chips) chip.selected = chip.value == now;
  return chips;
}

BillDayRange dayRange(const QDate& today, const std::optional<QString>& current) {
  BillDayRange r{today.addDays(-kBillDaysBack), today, today};
  if (current) {
    const QDate day = dayOf(*current);
    if (day.isValid()) r.initial = std::clamp(day, r.earliest, r.latest);
  }
  return r;
}

QString chosenDay(const QDate& picked, const QDate& today) {
  return picked == today ? QString() : picked.toString(kDayFormat);
}

QDateTime billMoment(const std::optional<QString>& billDate, const QDateTime& now) {
  if (!billDate) return now;
  const QDate day = dayOf(*billDate);
  if (!day.isValid()) return now;
  // With now at 14:30 on 10 March and a bill day of 7 March, daysTo gives 3, and the result is
  // 14:30 on 7 March.
  return now.addDays(-day.daysTo(now.date()));
}

}  // namespace ivrelt
