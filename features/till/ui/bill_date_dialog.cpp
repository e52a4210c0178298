/*
 * Lets the cashier pick the day a bill is dated, from chips or from a calendar in a second dialog.
 * Both ways end in choose(), which stores the day and accepts the dialog. pickBillDate() opens it
 * without blocking and hands the stored day to its callback once the dialog has finished. The
 * chips are created once, and render() fills in their texts and selection.
 */
#include "features/till/ui/bill_date_dialog.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/till/model/bill_date_model.h"
#include "features/till/ui/till_widgets.h"

namespace ivrelt {

// Today is read once here, so chips and calendar agree even if midnight passes while the dialog is
// open.
BillDateDialog::BillDateDialog(std::optional<QString> current, QWidget* parent)
    : Live<QDialog>(parent), current_(std::move(current)), today_(QDate::currentDate()) {
  setObjectName(QStringLiteral("billDateDialog"));
  setMinimumWidth(380);
  auto* column = new QVBoxLayout(this);
  description_ = plainLabel(this);
  description_->setWordWrap(true);
  column->addWidget(description_);
  auto* grid = new QGridLayout;
  const QList<DayChip> chips = dayChips(today_, current_);
  for (qsizetype i = 0; i < chips.size(); ++i) {
    auto* chip = new ChoiceTile(this);
    const QString value = chips[i].value;
    connect(chip, &QPushButton::clicked, this, [this, value] { choose(value); });
    chips_.append(chip);
    // Two chips to a row: the third, i = 2, lands in row 1, column 0.
    grid->addWidget(chip, int(i) / 2, int(i) % 2);
  }
  column->addLayout(grid);
  other_ = new QPushButton(this);
  other_->setObjectName(QStringLiteral("billDateOther"));
  // Push buttons in a QDialog are auto-default unless told otherwise; without this, Enter could
  // press it.
  other_->setAutoDefault(false);
  connect(other_, &QPushButton::clicked, this, &BillDateDialog::openCalendar);
  column->addWidget(other_, 0, Qt::AlignLeft);
  cancel_ = new QPushButton(this);
  cancel_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  column->addWidget(cancel_, 0, Qt::AlignRight);
  render();
}

void BillDateDialog::choose(const QString& day) {
  // Stored before accept(), because accept() emits finished and the handler in pickBillDate()
  // reads it there.
  chosen_ = day;
  accept();
}

void BillDateDialog::openCalendar() {
  const BillDayRange range = dayRange(today_, current_);
  auto* picker = new QDialog(this);
  picker->setObjectName(QStringLiteral("billDateCalendar"));
  picker->setAttribute(Qt::WA_DeleteOnClose);
  auto* column = new QVBoxLayout(picker);
  auto* calendar = new QCalendarWidget(picker);
  calendar->setMinimumDate(range.earliest);
  calendar->setMaximumDate(range.latest);
  calendar->setSelectedDate(range.initial);
  column->addWidget(calendar);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, picker);
  column->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, picker, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, picker, &QDialog::reject);
  connect(calendar, &QCalendarWidget::activated, picker, &QDialog::accept);
  QPointer<BillDateDialog> self(this);
  connect(picker, &QDialog::accepted, this, [this, self, calendar] {
    // The picked day counts only while this dialog is still open. The calendar belongs to the
    // picker, which still exists while its accepted signal runs.
    if (self && isVisible()) choose(chosenDay(calendar->selectedDate(), today_));
  });
  picker->open();
}

void BillDateDialog::render() {
  const PosStrings s = t(this);
  setWindowTitle(s("date.title"));
  description_->setText(s("date.description"));
  // The same two inputs as in the constructor, so the entries line up with chips_ by index.
  const QList<DayChip> chips = dayChips(today_, current_);
  for (qsizetype i = 0; i < chips.size(); ++i) {
    chips_[i]->setText(s(chips[i].key, {{QStringLiteral("n"), chips[i].days}}));
    chips_[i]->setSelected(chips[i].selected);
  }
  other_->setText(buttonLabel(QStringLiteral("📅  ") + s("date.other")));
  cancel_->setText(buttonLabel(s("desk.cancel")));
}

void pickBillDate(QWidget* parent, const std::optional<QString>& current,
                  std::function<void(const std::optional<QString>&)> done) {
  auto* dialog = new BillDateDialog(current, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)] {
    // Cancel leaves chosen() unset, so the callback is not run at all.
    if (!dialog->chosen()) return;
    const QString day = *dialog->chosen();
    // An empty day stands for today and reaches the callback as no date.
    done(day.isEmpty() ? std::nullopt : std::optional(day));
  });
  dialog->open();
}

}  // namespace ivrelt

#include "moc_bill_date_dialog.cpp"
