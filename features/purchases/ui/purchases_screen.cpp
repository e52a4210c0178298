/*
 * Keeps one filter value and the widgets of the list in step with each other. A page turn, a
 * status chip or a search text makes a changed copy of the filter and hands it to setFilter, which
 * stores it and calls follow. There the page watch moves to the provider of that filter and render
 * draws everything from the container. Changes of the shop context or of access rights also end in
 * render, so it reads its inputs afresh and may run at any moment after construction.
 */
#include "features/purchases/ui/purchases_screen.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "app/nav/nav_icons.h"
#include "app/router/routes.h"
#include "core/access/shop_access.h"
#include "core/state/watch.h"
#include "core/ui/list_frame.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/purchases/model/purchases_providers.h"

namespace ivrelt {

namespace {

// Two absences are checked: the provider may have no value yet, and its value may hold no shop
// access. Both count as no permission, so the button for a new order stays hidden until the right
// is known.
bool mayManagePurchases(ProviderContainer& container) {
  const std::optional<ShopAccess>* access = container.read(accessProvider).valueOrPrevious();
  return access != nullptr && access->has_value() && (*access)->can(QStringLiteral("purchases.manage"));
}

// Falls back to BDT while the shop context has not arrived or names no currency, so that amounts
// can be formatted from the first render.
QString shopCurrency(ProviderContainer& container) {
  const PosContext* pos = container.read(posContextProvider).valueOrPrevious();
  return pos != nullptr && !pos->store.currency.isEmpty() ? pos->store.currency : QStringLiteral("BDT");
}

}  // namespace

PurchasesScreen::PurchasesScreen(ProviderContainer& container, std::optional<QString> supplierId, OpenRoute open,
                                 QWidget* parent)
    : Live<QWidget>(parent), container_(container), open_(std::move(open)), filter_(startPurchasesFilter(supplierId)) {
  setObjectName(QStringLiteral("purchasesScreen"));
  new_ = new QPushButton;
  new_->setObjectName(QStringLiteral("purchasesNew"));
  setUiRole(new_, UiRole::filledButton);
  connect(new_, &QPushButton::clicked, this, [this] {
    // The filter is read at the click, not when the button is made, so the route follows what is
    // selected by then.
    if (open_) open_(newPurchaseRoute(filter_));
  });
  // Stays empty when the starting filter has no back route. Otherwise the route is copied into the
  // closure here, so later changes of the filter do not alter where back leads.
  std::function<void()> back;
  if (const std::optional<QString> route = purchasesBackRoute(filter_)) {
    back = [this, to = *route] {
      if (open_) open_(to);
    };
  }
  model_ = new TableModel(purchasesColumns());
  frame_ = new ListFrame(model_,
                         {.table = {.onOpen =
                                        [this](const QString& id) {
                                          if (open_) open_(Routes::purchase(id));
                                        }},
                          .paging = ListPaging::pager,
                          .onPage = [this](int page) { setFilter(withPurchasePage(filter_, page)); },
                          .onRefresh = [this] { container_.invalidate(purchasesPageProvider); },
                          .onRetry = [this] { container_.invalidate(purchasesPageProvider); },
                          .emptyIcon = [] { return navIcon(NavIcon::purchases, themeColorsOrLight().brandInk); },
                          .actionsAfter = {new_},
                          .onBack = std::move(back)},
                         this);
  chips_ = frame_->addChips(
      [this](const std::optional<QString>& status) { setFilter(withPurchaseStatus(filter_, status)); });
  search_ = frame_->addSearch(container_.read(screenSchedulerProvider),
                              [this](const QString& text) { setFilter(withPurchaseSearch(filter_, text)); });
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame_);

  // Two watches, because follow clears one of them on a filter change. The subscriptions to the
  // shop context and access rights must outlive that, so they sit on their own.
  watch_ = new Watch(this, container_);
  pageWatch_ = new Watch(this, container_);
  watch_->on(
      posContextProvider, [this](const AsyncValue<PosContext>&) { render(); }, false);
  watch_->on(
      accessProvider, [this](const auto&) { render(); }, false);
  // Comes last because it renders, and render uses the button, model, frame, chips and search
  // field created above.
  follow();
}

PurchasesScreen::~PurchasesScreen() = default;

QLineEdit* PurchasesScreen::searchField() const { return search_; }

void PurchasesScreen::setFilter(const PurchasesFilter& filter) {
  // An equal filter stops here, so choosing what is already shown neither subscribes again nor
  // redraws.
  if (filter == filter_) return;
  filter_ = filter;
  follow();
}

void PurchasesScreen::follow() {
  // The old page's subscription goes first; otherwise answers for filters left behind would keep
  // causing renders.
  pageWatch_->clear();
  pageWatch_->on(
      purchasesPageProvider(filter_), [this](const AsyncValue<api::PurchasePageDto>&) { render(); }, false);
  // Renders at once instead of waiting for the answer, so the chips and the state of the new page
  // show straight away.
  render();
}

void PurchasesScreen::render() {
  const PosStrings strings = t(this);
  new_->setText(buttonLabel(strings("sf.po.new")));
  new_->setVisible(mayManagePurchases(container_));
  search_->setPlaceholderText(strings("sf.po.search"));
  chips_->setChoices(purchaseStatusChoices(strings), filter_.status);

  const AsyncValue<api::PurchasePageDto>& page = container_.read(purchasesPageProvider(filter_));
  const QString currency = shopCurrency(container_);
  // During a reload the previous answer still fills the rows. After an error, or before a first
  // answer, the model's rows are left alone and the view set below tells the frame what to show.
  if (const api::PurchasePageDto* answer = page.hasError() ? nullptr : page.valueOrPrevious()) {
    model_->setRowsOf(answer->data,
                      [&](const api::PurchaseOrderDto& order) { return purchaseTableRow(strings, order, currency); });
  }
  model_->setStrings(strings);
  frame_->setView(purchasesListView(strings, filter_, {.canManage = mayManagePurchases(container_), .page = &page}));
}

}  // namespace ivrelt

#include "moc_purchases_screen.cpp"
