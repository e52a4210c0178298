// The one-day picker: it opens on the chosen day within its bounds, answers the day picked, and
// a cancel answers nothing so the caller keeps what it had.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QPushButton>
#include <QWidget>

#include <optional>

#include "core/async/async.h"
#include "core/ui/day_picker_dialog.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

using test::spinUntil;

DayPickerDialog* shownDayPicker(QWidget& over) {
  DayPickerDialog* found = nullptr;
  spinUntil([&] {
    for (DayPickerDialog* d : over.findChildren<DayPickerDialog*>())
      if (d->isVisible()) found = d;
    return found != nullptr;
  });
  return found;
}

TEST(DayPickerTest, AnswersThePickedDayWithinItsBoundsAndNothingOnCancel) {
  QWidget over;
  over.show();
  const QDate today(2026, 12, 17);
  struct Case {
    const char* name;
    bool apply;
    std::optional<QDate> want;
  };
  const Case cases[] = {
      {"picked", true, QDate(2026, 12, 20)},
      {"cancelled", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::optional<QDate>> answer;
    auto ask = [&]() -> QCoro::Task<> {
      answer = co_await pickDay(&over, QDate(2026, 12, 13), today.addDays(-365), today.addDays(365));
    };
    runDetached(ask());
    DayPickerDialog* dialog = shownDayPicker(over);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->calendar()->selectedDate(), QDate(2026, 12, 13));
    EXPECT_EQ(dialog->calendar()->minimumDate(), QDate(2025, 12, 17));
    EXPECT_EQ(dialog->calendar()->maximumDate(), QDate(2027, 12, 17));
    // A day outside the bounds cannot be chosen.
    dialog->calendar()->setSelectedDate(QDate(2030, 1, 1));
    EXPECT_EQ(dialog->calendar()->selectedDate(), QDate(2027, 12, 17));
    dialog->calendar()->setSelectedDate(QDate(2026, 12, 20));
    if (c.apply) {
      dialog->findChild<QPushButton*>(QStringLiteral("dayPickerApply"))->click();
    } else {
      dialog->reject();
    }
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, c.want);
  }
}

}  // namespace
}  // namespace ivrelt
