/*
 * Shows one page of suppliers in a table and keeps it in step with a filter made of page, search
 * text and an all-or-active choice. A change made through the pager, chips or search builds a new
 * filter and hands it to setFilter, which stores it and lets follow move the page subscription
 * before drawing again. Drawing reads the current page, access and store context from the
 * container, so a change in one of those subscribed values ends in render. A saved new supplier, a
 * refresh or a retry invalidates the page provider instead of touching the rows directly.
 */
#include "features/suppliers/ui/suppliers_screen.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "app/nav/nav_icons.h"
#include "app/router/routes.h"
#include "core/access/shop_access.h"
#include "core/async/async.h"
#include "core/state/watch.h"
#include "core/ui/list_frame.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/suppliers/model/suppliers_providers.h"
#include "features/suppliers/public/supplier_dialog.h"

namespace ivrelt {

namespace {

// False while access has not loaded, or has loaded as an empty optional, so the add button stays
// hidden until the permission is known.
bool mayManageSuppliers(ProviderContainer& container) {
  const std::optional<ShopAccess>* access = container.read(accessProvider).valueOrPrevious();
  return access != nullptr && access->has_value() && (*access)->can(QStringLiteral("purchases.manage"));
}

// Falls back to "BDT" both when no store context is known yet and when the store's currency is
// empty.
QString suppliersCurrency(ProviderContainer& container) {
  const PosContext* pos = container.read(posContextProvider).valueOrPrevious();
  return pos != nullptr && !pos->store.currency.isEmpty() ? pos->store.currency : QStringLiteral("BDT");
}

}  // namespace

SuppliersScreen::SuppliersScreen(ProviderContainer& container, OpenRoute open, QWidget* parent)
    : Live<QWidget>(parent), container_(container), open_(std::move(open)) {
  setObjectName(QStringLiteral("suppliersScreen"));
  add_ = new QPushButton;
  add_->setObjectName(QStringLiteral("suppliersAdd"));
  setUiRole(add_, UiRole::filledButton);
  connect(add_, &QPushButton::clicked, this, [this] { runDetached(add()); });
  model_ = new TableModel(suppliersColumns());
  frame_ = new ListFrame(model_,
                         {.table = {.onOpen =
                                        [this](const QString& id) {
                                          if (open_) open_(Routes::supplier(id));
                                        }},
                          .paging = ListPaging::pager,
                          .onPage = [this](int page) { setFilter(withSuppliersPage(filter_, page)); },
                          .onRefresh = [this] { container_.invalidate(suppliersPageProvider); },
                          .onRetry = [this] { container_.invalidate(suppliersPageProvider); },
                          .emptyIcon = [] { return navIcon(NavIcon::suppliers, themeColorsOrLight().brandInk); },
                          .actionsAfter = {add_}},
                         this);
  // A chip arrives as an optional: a value switches the filter to all suppliers, none switches it
  // back. render maps filter_.all the other way, so the two must agree.
  segments_ = frame_->addChips(
      [this](const std::optional<QString>& value) { setFilter(withSuppliersAll(filter_, value.has_value())); }, true);
  search_ = frame_->addSearch(container_.read(screenSchedulerProvider),
                              [this](const QString& text) { setFilter(withSuppliersSearch(filter_, text)); });
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame_);

  // Two watches are kept because follow clears pageWatch_ on each filter change; on a single watch
  // that would also drop the store and access subscriptions.
  watch_ = new Watch(this, container_);
  pageWatch_ = new Watch(this, container_);
  watch_->on(
      posContextProvider, [this](const AsyncValue<PosContext>&) { render(); }, false);
  watch_->on(
      accessProvider, [this](const auto&) { render(); }, false);
  // Subscribes to the first page and draws once. It comes last because render uses the widgets,
  // the model and the frame created above.
  follow();
}

SuppliersScreen::~SuppliersScreen() = default;

QLineEdit* SuppliersScreen::searchField() const { return search_; }

QCoro::Task<> SuppliersScreen::add() {
  // The screen can be destroyed while the dialog is open, so the guarded pointer is checked after
  // the wait, before any member is used.
  QPointer<SuppliersScreen> self(this);
  const std::optional<api::SupplierDto> saved = co_await showSupplierDialog(this, container_);
  if (!self || !saved) co_return;
  container_.invalidate(suppliersPageProvider);
}

void SuppliersScreen::setFilter(const SuppliersFilter& filter) {
  // An equal filter keeps the current subscription and drawing.
  if (filter == filter_) return;
  filter_ = filter;
  follow();
}

void SuppliersScreen::follow() {
  // The old page is dropped first; otherwise changes to a page no longer shown would still trigger
  // render.
  pageWatch_->clear();
  pageWatch_->on(
      suppliersPageProvider(filter_), [this](const AsyncValue<api::SupplierPageDto>&) { render(); }, false);
  render();
}

void SuppliersScreen::render() {
  const PosStrings strings = t(this);
  add_->setText(buttonLabel(strings("sf.sup.add")));
  add_->setVisible(mayManageSuppliers(container_));
  search_->setPlaceholderText(strings("sf.sup.search"));
  segments_->setChoices(supplierSegments(strings),
                        filter_.all ? std::optional<QString>(kSuppliersAllValue) : std::nullopt);

  const AsyncValue<api::SupplierPageDto>& page = container_.read(suppliersPageProvider(filter_));
  const QString currency = suppliersCurrency(container_);
  // After an error the model keeps the rows it had, while the frame still receives the page and
  // its error below. While a page reloads, its previous value, if there is one, fills the rows.
  if (const api::SupplierPageDto* answer = page.hasError() ? nullptr : page.valueOrPrevious()) {
    model_->setRowsOf(answer->data,
                      [&](const api::SupplierDto& supplier) { return supplierTableRow(strings, supplier, currency); });
  }
  model_->setStrings(strings);
  frame_->setView(suppliersListView(strings, filter_, &page));
}

}  // namespace ivrelt

#include "moc_suppliers_screen.cpp"
