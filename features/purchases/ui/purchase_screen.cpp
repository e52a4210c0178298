/*
 * Shows one purchase order with its items, payments, money and details, and offers the actions its
 * state allows. The constructor builds the widgets once, without titles or labels, and then
 * watches four providers. A change in one of them leads to render(), which chooses between failed,
 * loading and content, and for content lets fill() rewrite the texts, rows and button visibility.
 * Button presses go the other way: they read the order and currency at that moment and pass them
 * to the commands object.
 */
#include "features/purchases/ui/purchase_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/router/routes.h"
#include "core/access/shop_access.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/detail_frame.h"
#include "core/ui/feedback.h"
#include "core/ui/page_states.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/purchases/model/purchases_list.h"
#include "features/purchases/public/purchase_providers.h"

namespace ivrelt {

namespace {

// A label and its value on one line; the value in equal-width digits, larger when strong.
class PurchaseInfoRow : public QWidget {
 public:
  explicit PurchaseInfoRow(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    label_ = plainTextLabel(this);
    value_ = plainTextLabel(this);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value_->setWordWrap(true);
    // Equal stretch gives label and value the same claim on the width, so the values line up from
    // row to row.
    row->addWidget(label_, 1);
    row->addWidget(value_, 1);
  }
  // The font is set on each call because strong belongs to the data shown, not to the row widget.
  void set(const PurchaseMoneyRow& view) {
    label_->setText(view.label);
    setTextStyle(label_, &TextTheme::bodyMedium);
    setInk(label_, &AppColors::inkMuted);
    value_->setText(view.value);
    value_->setFont(figureFont(view.strong));
  }
  // Joins both texts for moneyTexts(): label "Total" and value "50" give "Total=50".
  QString text() const { return label_->text() + QLatin1Char('=') + value_->text(); }

 private:
  QLabel* label_;
  QLabel* value_;
};

// Pressed while no order is shown: nothing to act on.
QCoro::Task<> nothingShown() { co_return; }

// Keys are positions: a count of 3 gives "0", "1", "2", and 0 gives an empty list. A key therefore
// says nothing about the content, and a row inserted at the top moves the others to new keys, so
// set() has to rewrite the whole row.
QStringList purchaseRowKeys(std::size_t count) {
  QStringList keys;
  for (std::size_t i = 0; i < count; ++i) keys.push_back(QString::number(i));
  return keys;
}

// Takes just the layout of the columns. The header text stays empty until fill() sets it through
// headersOf().
std::vector<SfColumn> sfColumnsOf(const std::vector<ColumnSpec>& specs) {
  std::vector<SfColumn> out;
  for (const ColumnSpec& column : specs) out.push_back({QString(), column.layout.flex, column.layout.numeric});
  return out;
}

// Gives one label per column in the order of the specs, so it must get the same specs that
// sfColumnsOf() got for that table.
QStringList headersOf(const PosStrings& strings, const std::vector<ColumnSpec>& specs) {
  QStringList out;
  for (const ColumnSpec& column : specs) out.push_back(strings(column.headerKey));
  return out;
}

// The filling callback refers to the caller's rows without copying them, so it may run only while
// they exist. Its index matches the key at that position, so it also finds the right entry in
// rows.
void syncRows(RowList* list, const std::vector<PurchaseMoneyRow>& rows) {
  list->sync<PurchaseInfoRow>(
      purchaseRowKeys(rows.size()), [list](const QString&) { return new PurchaseInfoRow(list); },
      [&rows](PurchaseInfoRow* row, qsizetype i) { row->set(rows[static_cast<std::size_t>(i)]); });
}

}  // namespace

// The id is moved into id_ here, so the body must use id_. The invalidator is also made here
// because the commands object in the body takes it.
PurchaseScreen::PurchaseScreen(ProviderContainer& container, QString id, Setup setup, QWidget* parent)
    : Live<QWidget>(parent),
      container_(container),
      id_(std::move(id)),
      open_(std::move(setup.open)),
      invalidator_(std::make_unique<ContainerInvalidator>(container)) {
  setObjectName(QStringLiteral("purchaseScreen"));
  // Feedback is optional in the setup. Without one the screen makes its own and owns it through
  // ownFeedback_; one that was passed in stays the caller's.
  Feedback* feedback = setup.feedback;
  if (feedback == nullptr) {
    ownFeedback_ = std::make_unique<WidgetFeedback>(this);
    feedback = ownFeedback_.get();
  }
  commands_ = new PurchaseCommands({.client = container.read(posApiProvider),
                                    .invalidator = *invalidator_,
                                    .feedback = *feedback,
                                    .launchers = std::move(setup.launchers),
                                    .over = this},
                                   id_, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QWidget;
  auto* column = new QVBoxLayout(scroll);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(14);

  // The open callback may be empty, and calling an empty std::function throws, so it is checked
  // first. Without it the back and edit buttons do nothing.
  frame_ = new DetailFrame({.onBack =
                                [this] {
                                  if (open_) open_(QStringLiteral("/shop/purchases"));
                                },
                            .twoColumnsFrom = 900},
                           scroll);
  edit_ = new QPushButton(scroll);
  edit_->setObjectName(QStringLiteral("purchaseEdit"));
  setUiRole(edit_, UiRole::outlinedButton);
  connect(edit_, &QPushButton::clicked, this, [this] {
    if (open_) open_(Routes::purchase(id_) + QStringLiteral("/edit"));
  });
  // Each action takes the order as shown when it was pressed.
  place_ = new BusyButton(
      {},
      [this]() -> QCoro::Task<> {
        // The lambda is a plain function that returns the command's task, not a coroutine itself,
        // so the task does not depend on the lambda's captures. order() is null while loading or
        // after an error, and the press then gets a task that ends at once.
        if (const api::PurchaseOrderDetailDto* shown = order()) return commands_->place(*shown);
        return nothingShown();
      },
      {}, {}, scroll);
  place_->setObjectName(QStringLiteral("purchasePlace"));
  receive_ = new BusyButton(
      {},
      [this]() -> QCoro::Task<> {
        if (const api::PurchaseOrderDetailDto* shown = order()) return commands_->receive(*shown, currency());
        return nothingShown();
      },
      {}, {}, scroll);
  receive_->setObjectName(QStringLiteral("purchaseReceive"));
  // Takes the currency but no order, so unlike its neighbours it needs no null check.
  review_ = new BusyButton(
      {}, [this] { return commands_->reviewPrices(currency()); }, {}, {.outlined = true}, scroll);
  review_->setObjectName(QStringLiteral("purchaseReview"));
  return_ = new BusyButton(
      {},
      [this]() -> QCoro::Task<> {
        if (const api::PurchaseOrderDetailDto* shown = order()) return commands_->returnGoods(*shown, currency());
        return nothingShown();
      },
      {}, {.outlined = true}, scroll);
  return_->setObjectName(QStringLiteral("purchaseReturn"));
  cancel_ = new BusyButton(
      {},
      [this]() -> QCoro::Task<> {
        if (const api::PurchaseOrderDetailDto* shown = order()) return commands_->cancel(*shown);
        return nothingShown();
      },
      {}, {.outlined = true}, scroll);
  cancel_->setObjectName(QStringLiteral("purchaseCancel"));
  setUiRole(cancel_, UiRole::textButton);
  // The list type is spelled out because the buttons have different classes, from which no common
  // element type could be deduced.
  for (QWidget* action : std::initializer_list<QWidget*>{edit_, place_, receive_, review_, return_, cancel_}) {
    frame_->addAction(action);
  }
  column->addWidget(frame_);

  items_ = new SfTable(sfColumnsOf(purchaseItemColumns()));
  itemsPanel_ = new Panel(items_, {.title = QString()}, scroll);
  frame_->mainColumn()->addWidget(itemsPanel_);
  payments_ = new SfTable(sfColumnsOf(purchasePaymentColumns()));
  paymentsPanel_ = new Panel(payments_, {.title = QString()}, scroll);
  frame_->mainColumn()->addWidget(paymentsPanel_);
  frame_->mainColumn()->addStretch(1);
  money_ = new RowList;
  moneyPanel_ = new Panel(money_, {.title = QString()}, scroll);
  frame_->sideColumn()->addWidget(moneyPanel_);
  details_ = new RowList;
  detailsPanel_ = new Panel(details_, {.title = QString()}, scroll);
  frame_->sideColumn()->addWidget(detailsPanel_);
  frame_->sideColumn()->addStretch(1);
  column->addStretch(1);

  auto* scrolling = new QScrollArea;
  scrolling->setWidgetResizable(true);
  scrolling->setFrameShape(QFrame::NoFrame);
  scrolling->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrolling->viewport()->setAutoFillBackground(false);
  scroll->setAutoFillBackground(false);
  // The scroll area takes ownership of the content widget, which was created without a parent for
  // this reason.
  scrolling->setWidget(scroll);
  states_ = new PageStates(scrolling, {.onRetry = [this] { commands_->refresh(); }}, this);
  outer->addWidget(states_);

  // The callbacks ignore the value they are given, as render() reads the current state from the
  // container. They are set up last because render() uses the widgets built above.
  watch_ = new Watch(this, container_);
  watch_->on(
      posContextProvider, [this](const AsyncValue<PosContext>&) { render(); }, false);
  watch_->on(
      accessProvider, [this](const auto&) { render(); }, false);
  watch_->on(
      purchaseProvider(id_), [this](const AsyncValue<api::PurchaseOrderDetailDto>&) { render(); }, false);
  watch_->on(
      purchaseReturnsProvider(id_), [this](const AsyncValue<std::vector<api::PurchaseReturnDto>>&) { render(); },
      false);
  // Draws the first state by hand, whatever the providers hold at this point, so the page does not
  // wait for a change.
  render();
}

PurchaseScreen::~PurchaseScreen() = default;

QWidget* PurchaseScreen::shownPart() const { return states_->shown(); }

// Reads the texts back from the row widgets, so it gives what the last fill() put there and not
// the newest data. The cast skips rows of another class.
QStringList PurchaseScreen::moneyTexts() const {
  QStringList out;
  for (qsizetype i = 0; i < money_->count(); ++i) {
    if (auto* info = dynamic_cast<PurchaseInfoRow*>(money_->rowAt(i))) out.push_back(info->text());
  }
  return out;
}

// Follows the same rule as render(): an error hides even an earlier value, while a reload without
// an error still gives the previous one. The pointer leads into the provider's value, so use it at
// once and do not store it.
const api::PurchaseOrderDetailDto* PurchaseScreen::order() const {
  const AsyncValue<api::PurchaseOrderDetailDto>& loaded = container_.read(purchaseProvider(id_));
  return loaded.hasError() ? nullptr : loaded.valueOrPrevious();
}

// Falls back to "BDT" when the context has no value yet or the store's currency is empty. Errors
// are not checked here, so an earlier context still counts if one is kept.
QString PurchaseScreen::currency() const {
  const PosContext* pos = container_.read(posContextProvider).valueOrPrevious();
  return pos != nullptr && !pos->store.currency.isEmpty() ? pos->store.currency : QStringLiteral("BDT");
}

// The error is tested first, so a failed reload shows the failure even if an older order is still
// held. Both early exits clear actions_, since no action applies while no order is shown.
void PurchaseScreen::render() {
  const AsyncValue<api::PurchaseOrderDetailDto>& loaded = container_.read(purchaseProvider(id_));
  if (loaded.hasError()) {
    actions_.reset();
    states_->setState(PageState::failed, loaded.error());
    return;
  }
  if (loaded.valueOrPrevious() == nullptr) {
    actions_.reset();
    states_->setState(PageState::loading);
    return;
  }
  // Fill first, then switch: the content must not appear with empty or outdated texts.
  fill(t(this), *loaded.valueOrPrevious());
  states_->setState(PageState::content);
}

void PurchaseScreen::fill(const PosStrings& strings, const api::PurchaseOrderDetailDto& order) {
  const QString money = currency();
  const QString status = purchaseStatusValue(order.status);
  // This is a pointer to an optional, so there are two ways to have no access yet: no value from
  // the provider, or a value that is empty. Both count as not allowed, just like a missing
  // permission.
  const std::optional<ShopAccess>* access = container_.read(accessProvider).valueOrPrevious();
  const bool canManage = access != nullptr && access->has_value() && (*access)->can(QStringLiteral("purchases.manage"));
  // Returns that have not come, or failed, count as none.
  const AsyncValue<std::vector<api::PurchaseReturnDto>>& returnsRead = container_.read(purchaseReturnsProvider(id_));
  // Static, so that the reference below always has a living vector to bind to and neither branch
  // makes a copy.
  static const std::vector<api::PurchaseReturnDto> kNoReturns;
  const std::vector<api::PurchaseReturnDto>& returns =
      returnsRead.hasError() || returnsRead.valueOrPrevious() == nullptr ? kNoReturns : *returnsRead.valueOrPrevious();

  const PurchaseHeader header = purchaseHeader(strings, order);
  frame_->setView({.title = header.title, .badge = poStatus(strings, status), .meta = header.meta});
  // Decided anew on each fill, since status, items, received total and permission can all change
  // while the page is open. Every button below takes its visibility from this one result.
  actions_ = purchaseActions(status, order.items, order.receivedTotal, canManage);
  edit_->setText(buttonLabel(strings("sf.po.edit")));
  edit_->setVisible(actions_->edit);
  place_->setLabel(strings("sf.po.place"));
  place_->setVisible(actions_->place);
  receive_->setLabel(strings("sf.po.receive"));
  receive_->setVisible(actions_->receive);
  review_->setLabel(strings("sf.po.reviewPrices"));
  review_->setVisible(actions_->reviewPrices);
  return_->setLabel(strings("tp.return"));
  return_->setVisible(actions_->returnGoods);
  cancel_->setLabel(strings("sf.po.cancel"));
  cancel_->setVisible(actions_->cancel);

  itemsPanel_->setTitle(strings("sf.po.items"));
  // Uses the same column specs as the constructor, which keeps labels and columns in step.
  items_->setColumnLabels(headersOf(strings, purchaseItemColumns()));
  std::vector<TableRow> lines;
  for (const api::PurchaseItemDto& item : order.items) lines.push_back(purchaseItemRow(strings, item, status, money));
  items_->setRows(std::move(lines));

  paymentsPanel_->setTitle(strings("sf.po.payments"));
  // An order without payments hides the whole panel. The table is still given its empty rows
  // below, so old payments do not stay in it.
  paymentsPanel_->setVisible(!order.payments.empty());
  payments_->setColumnLabels(headersOf(strings, purchasePaymentColumns()));
  std::vector<TableRow> paid;
  for (const api::SupplierPaymentDto& p : order.payments) paid.push_back(purchasePaymentRow(strings, p, money));
  payments_->setRows(std::move(paid));

  moneyPanel_->setTitle(strings("sf.po.money"));
  // The returns enter the money rows but not the details, so a change in them can alter just this
  // list of the two.
  syncRows(money_, moneyRows(strings, order, returns, money));
  detailsPanel_->setTitle(strings("sf.po.details"));
  syncRows(details_, detailRows(strings, order));
}

}  // namespace ivrelt

#include "moc_purchase_screen.cpp"
