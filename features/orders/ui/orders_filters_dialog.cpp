/*
 * Lets the user change a copy of the orders query and hands back a result when the dialog closes.
 * Each control builds a small change, edit merges it into the copy, and render sets the controls
 * again from that copy, so the copy is the single source of what is shown. The query as it was at
 * opening is kept beside it for the clear button. The result is written just before the dialog is
 * accepted, so a dialog dismissed in another way ends without one.
 */
#include "features/orders/ui/orders_filters_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/api/generated/models/orders.h"
#include "core/orders/order_labels.h"
#include "core/ui/date_range_dialog.h"
#include "core/ui/dialog_frames.h"
#include "core/ui/glyphs.h"
#include "core/ui/list_frame.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "l10n/mobile_strings.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// The first day given to the range picker; the last is today.
const QDate kFirstPickable(2020, 1, 1);

// Codes in the order of their chips. A code is both the value stored in the query and the key to
// its label; the chip for any payment is added in render.
const char* const kPayments[] = {"UNPAID", "PENDING", "PAID", "PARTIALLY_REFUNDED", "REFUNDED", "FAILED"};

// One sort chip: its label key and the two query fields it sets together.
struct SortPair {
  const char* labelKey;
  const char* sortBy;
  bool ascending;
};
const SortPair kSorts[] = {{"m.sortNewest", "placedAt", false},
                           {"m.sortOldest", "placedAt", true},
                           {"m.sortHighestTotal", "grandTotal", false}};

// The chip without a value means all days, so it gives OrdersRange::all. None is kept for a value
// to ignore: the caller then leaves the query alone.
std::optional<OrdersRange> rangeOfChip(const std::optional<QString>& value) {
  if (!value) return OrdersRange::all;
  return ordersRangeNamed(*value);
}

// The kit's dialog; an initial range outside the days offered is moved inside them.
std::optional<DayRange> pickWithKit(QWidget* parent, const std::optional<DayRange>& initial, const QDate& first,
                                    const QDate& last) {
  // Without an initial range the picker starts on the last day offered. The end is clamped from
  // the already clamped start, so the range cannot turn round: with days 1 to 10 offered, 8 to 15
  // becomes 8 to 10, and 12 to 15 becomes 10 to 10. std::clamp requires first to be no later than
  // last.
  DayRange start{last, last};
  if (initial) {
    start.first = std::clamp(initial->first, first, last);
    start.last = std::clamp(initial->last, start.first, last);
  }
  DateRangeDialog dialog(start, first, last, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.range();
}

// Makes the label without text and records it. render fills the labels by position, so the order
// of these calls must match its list of titles.
QLabel* sectionTitle(QVBoxLayout* column, QWidget* parent, std::vector<QLabel*>& sections) {
  auto* label = plainTextLabel(parent);
  setTextStyle(label, &TextTheme::labelLarge);
  column->addWidget(label);
  sections.push_back(label);
  return label;
}

}  // namespace

// Both directions depend on this one spelling: render marks the selected chip with it, and the
// sort handler compares against it to find the pair behind a pressed chip.
QString sortChoiceValue(const QString& sortBy, bool ascending) {
  return sortBy + (ascending ? QStringLiteral(":asc") : QStringLiteral(":desc"));
}

// opened_ is declared before edited_, so it is copied from query before edited_ moves the query
// away. Swapping the two members would leave opened_ with a moved-from query.
OrdersFiltersDialog::OrdersFiltersDialog(OrdersQuery query, std::function<QDate()> today, QWidget* parent,
                                         PickDays pickDays)
    : Live<QDialog>(parent),
      opened_(query),
      edited_(std::move(query)),
      today_(std::move(today)),
      pickDays_(std::move(pickDays)) {
  setObjectName(QStringLiteral("ordersFilters"));
  setModal(true);
  // The default picker is set here and not as a default argument because it needs this dialog as
  // its parent.
  if (!pickDays_) {
    pickDays_ = [this](const std::optional<DayRange>& initial, const QDate& first, const QDate& last) {
      return pickWithKit(this, initial, first, last);
    };
  }
  frame_ = new ScrollDialogFrame(this, {.width = 560 + 48, .spacing = 10, .maxBodyHeight = 620});
  QVBoxLayout* column = frame_->bodyColumn();
  QWidget* body = frame_->body();

  sectionTitle(column, body, sections_);
  auto* dateRow = new QWidget(body);
  auto* dateLine = new QHBoxLayout(dateRow);
  dateLine->setContentsMargins(0, 0, 0, 0);
  date_ = new ChoiceRow(
      false,
      [this](const std::optional<QString>& value) {
        const std::optional<OrdersRange> range = rangeOfChip(value);
        if (!range) return;
        OrdersQueryEdit e;
        e.range = *range;
        edit(e);
      },
      dateRow, true);
  date_->setObjectName(QStringLiteral("filtersDate"));
  custom_ = new QPushButton(dateRow);
  custom_->setObjectName(QStringLiteral("filtersCustomRange"));
  custom_->setCheckable(true);
  // Listens to clicked, which setChecked does not emit, so render can set the check mark without
  // opening the picker. A press flips the mark by itself; the render at the end of pickDays puts
  // it right.
  connect(custom_, &QPushButton::clicked, this, [this] { this->pickDays(); });
  dateLine->addWidget(date_, 1);
  column->addWidget(dateRow);
  column->addWidget(custom_, 0, Qt::AlignLeft);

  sectionTitle(column, body, sections_);
  payment_ = new ChoiceRow(
      false,
      [this](const std::optional<QString>& value) {
        OrdersQueryEdit e;
        e.paymentStatus = value;
        edit(e);
      },
      body, true);
  payment_->setObjectName(QStringLiteral("filtersPayment"));
  column->addWidget(payment_);

  sectionTitle(column, body, sections_);
  fraud_ = new ChoiceRow(
      false,
      [this](const std::optional<QString>& value) {
        OrdersQueryEdit e;
        e.fraudClass = value;
        edit(e);
      },
      body, true);
  fraud_->setObjectName(QStringLiteral("filtersFraud"));
  column->addWidget(fraud_);

  sectionTitle(column, body, sections_);
  shipment_ = new ChoiceRow(
      false,
      [this](const std::optional<QString>& value) {
        OrdersQueryEdit e;
        e.shipmentStatus = value;
        edit(e);
      },
      body, true);
  shipment_->setObjectName(QStringLiteral("filtersShipment"));
  column->addWidget(shipment_);

  flagged_ = new QCheckBox(body);
  flagged_->setObjectName(QStringLiteral("filtersFlagged"));
  // toggled fires for setChecked too, which is why render blocks the signals of both check boxes.
  connect(flagged_, &QCheckBox::toggled, this, [this](bool on) {
    OrdersQueryEdit e;
    e.flagged = on;
    edit(e);
  });
  column->addWidget(flagged_);
  repeats_ = new QCheckBox(body);
  repeats_->setObjectName(QStringLiteral("filtersRepeats"));
  connect(repeats_, &QCheckBox::toggled, this, [this](bool on) {
    OrdersQueryEdit e;
    e.duplicate = on;
    edit(e);
  });
  column->addWidget(repeats_);
  repeatsHint_ = plainTextLabel(body);
  repeatsHint_->setWordWrap(true);
  column->addWidget(repeatsHint_);

  sectionTitle(column, body, sections_);
  sort_ = new ChoiceRow(
      false,
      [this](const std::optional<QString>& value) {
        if (!value) return;
        // Turns the chip's value back into its pair. The three values differ, so edit runs at most
        // once; a value that matches no pair changes nothing.
        for (const SortPair& pair : kSorts) {
          if (sortChoiceValue(QString::fromLatin1(pair.sortBy), pair.ascending) != *value) continue;
          OrdersQueryEdit e;
          e.sortBy = QString::fromLatin1(pair.sortBy);
          e.ascending = pair.ascending;
          edit(e);
        }
      },
      body, true);
  sort_->setObjectName(QStringLiteral("filtersSort"));
  column->addWidget(sort_);

  clear_ = new QPushButton(this);
  clear_->setObjectName(QStringLiteral("filtersClear"));
  setUiRole(clear_, UiRole::textButton);
  connect(clear_, &QPushButton::clicked, this, [this] {
    // The form the dialog opened with, cleared: edits made here are dropped with the filters.
    result_ = opened_.cleared();
    accept();
  });
  cancel_ = new QPushButton(this);
  cancel_->setObjectName(QStringLiteral("filtersCancel"));
  setUiRole(cancel_, UiRole::outlinedButton);
  // Escape reaches reject without this handler and still ends with no result, as result_ is not
  // set until clear or apply is pressed.
  connect(cancel_, &QPushButton::clicked, this, [this] {
    result_.reset();
    reject();
  });
  apply_ = new QPushButton(this);
  apply_->setObjectName(QStringLiteral("filtersApply"));
  setUiRole(apply_, UiRole::filledButton);
  // Enter applies the edits.
  apply_->setDefault(true);
  connect(apply_, &QPushButton::clicked, this, [this] {
    result_ = edited_;
    accept();
  });
  frame_->addButton(clear_);
  frame_->addButton(cancel_);
  frame_->addButton(apply_);
  // The labels and buttons have no text or choices until this first render.
  render();
}

// Changes edited_ alone; the query in opened_ stays as it came.
void OrdersFiltersDialog::edit(const OrdersQueryEdit& change) {
  edited_ = edited_.copyWith(change);
  render();
}

// Opens the range picker and takes its answer into the copy. Without a today function the
// computer's own date is the last day offered.
void OrdersFiltersDialog::pickDays() {
  const QDate today = today_ ? today_() : QDate::currentDate();
  std::optional<DayRange> initial;
  // The picker starts from the query's range just when that is a custom one with both days known;
  // a preset such as the last 7 days starts it with none.
  if (edited_.range == OrdersRange::custom && edited_.firstDay && edited_.lastDay) {
    initial = DayRange{*edited_.firstDay, *edited_.lastDay};
  }
  const std::optional<DayRange> picked = pickDays_(initial, kFirstPickable, today);
  if (picked) {
    OrdersQueryEdit e;
    e.range = OrdersRange::custom;
    e.firstDay = std::optional<QDate>(picked->first);
    e.lastDay = std::optional<QDate>(picked->last);
    // Merged directly and not through edit, because the render below runs for a dismissed picker
    // as well.
    edited_ = edited_.copyWith(e);
  }
  // Dismissed: the range stays as it was, the custom chip's own check mark included.
  render();
}

void OrdersFiltersDialog::render() {
  const PosStrings strings = t(this);
  const MobileStrings m(strings);
  frame_->setTitle(strings("m.filters"));
  // One title per sectionTitle call, in the same order: date, payment, fraud, shipment, sort. The
  // loop runs over the labels, so a sixth section needs a sixth title here or the read goes past
  // the array.
  const char* const titles[] = {"m.dateLabel", "m.paymentLabel", "m.fraudCheckLabel", "m.shipment", "m.sortLabel"};
  for (std::size_t i = 0; i < sections_.size(); ++i) sections_[i]->setText(strings(titles[i]));

  // All days maps to none, the value of the first chip. A custom range keeps its name, which no
  // chip in this row carries, so the button below shows it instead.
  std::optional<QString> range;
  if (edited_.range != OrdersRange::all) range = ordersRangeName(edited_.range);
  date_->setChoices({{strings("m.anyLabel"), std::nullopt},
                     {strings("m.today"), ordersRangeName(OrdersRange::today)},
                     {strings("m.last7Days"), ordersRangeName(OrdersRange::week)},
                     {strings("m.last30Days"), ordersRangeName(OrdersRange::month)}},
                    range);
  const bool custom = edited_.range == OrdersRange::custom;
  // With a custom range the button shows the range itself and is filled; otherwise it invites the
  // user to pick dates.
  custom_->setText(buttonLabel(custom ? rangeLabel(strings, edited_) : strings("desk.orders.pickDates")));
  custom_->setIcon(glyphIcon(Glyph::calendar, themeColorsOrLight().inkMuted, 18));
  custom_->setChecked(custom);
  setUiRole(custom_, custom ? UiRole::filledButton : UiRole::outlinedButton);

  std::vector<Choice> payments{{strings("m.anyLabel"), std::nullopt}};
  for (const char* code : kPayments)
    payments.push_back({paymentStatusLabel(m, QString::fromLatin1(code)), QString::fromLatin1(code)});
  payment_->setChoices(payments, edited_.paymentStatus);

  fraud_->setChoices({{strings("m.anyLabel"), std::nullopt},
                      {strings("m.fraudReal"), QStringLiteral("REAL")},
                      {strings("m.fraudReview"), QStringLiteral("REVIEW")},
                      {strings("m.fraudFraud"), QStringLiteral("FRAUD")}},
                     edited_.fraudClass);

  std::vector<Choice> shipments{{strings("m.anyLabel"), std::nullopt}};
  // Built from the generated list of statuses, so a status added there gets a chip without a
  // change here. Draft is left out. The JSON text of the status serves as the query value and as
  // the key to its label.
  for (const api::ShipmentStatusFilter& status : api::ShipmentStatusFilter::valuesDefined()) {
    if (status == api::ShipmentStatusFilter::draft) continue;
    const QString code = QString::fromStdString(status.toJson().get<std::string>());
    shipments.push_back({shipmentStatusLabel(m, code), code});
  }
  shipment_->setChoices(shipments, edited_.shipmentStatus);

  {
    // Without the blockers a setChecked that changes a box would emit toggled and call edit, and
    // so render, from inside this render.
    const QSignalBlocker a(flagged_);
    const QSignalBlocker b(repeats_);
    flagged_->setText(buttonLabel(strings("m.flaggedOnly")));
    flagged_->setChecked(edited_.flagged);
    repeats_->setText(buttonLabel(strings("m.repeatsOnly")));
    repeats_->setChecked(edited_.duplicate);
  }
  repeatsHint_->setText(strings("m.repeatsOnlyHint"));
  setTextStyle(repeatsHint_, &TextTheme::bodySmall);
  setInk(repeatsHint_, &AppColors::inkMuted);

  std::vector<Choice> sorts;
  for (const SortPair& pair : kSorts) {
    sorts.push_back({strings(pair.labelKey), sortChoiceValue(QString::fromLatin1(pair.sortBy), pair.ascending)});
  }
  // A sort from an address that no chip stands for leaves every chip unselected.
  sort_->setChoices(sorts, sortChoiceValue(edited_.sortBy, edited_.ascending));

  clear_->setText(buttonLabel(strings("m.clearFilters")));
  cancel_->setText(buttonLabel(strings("m.cancel")));
  apply_->setText(buttonLabel(strings("m.apply")));
}

}  // namespace ivrelt

#include "moc_orders_filters_dialog.cpp"
