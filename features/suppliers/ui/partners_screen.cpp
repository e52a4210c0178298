/*
 * Shows a paged, searchable table of trade partners that is driven by one filter. Typing in the
 * search and turning the page both build a new filter and hand it to setFilter, which calls follow
 * to move the page subscription to that filter's provider. Every answer from the provider then
 * leads to render, which reads the same provider back and fills the model and the frame. A
 * separate subscription to the shop context redraws the amounts when the currency may have
 * changed.
 */
#include "features/suppliers/ui/partners_screen.h"

#include <QVBoxLayout>

#include <utility>

#include "app/nav/nav_icons.h"
#include "app/router/routes.h"
#include "core/state/watch.h"
#include "core/ui/list_frame.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "features/pos/public/pos_context_controller.h"

namespace ivrelt {

namespace {

// Falls back to BDT both when no shop context has loaded and when the loaded store has an empty
// currency, so rows have a currency to format with from the first draw.
QString partnersCurrency(ProviderContainer& container) {
  const PosContext* pos = container.read(posContextProvider).valueOrPrevious();
  return pos != nullptr && !pos->store.currency.isEmpty() ? pos->store.currency : QStringLiteral("BDT");
}

}  // namespace

PartnersScreen::PartnersScreen(ProviderContainer& container, OpenRoute open, QWidget* parent)
    : Live<QWidget>(parent), container_(container), open_(std::move(open)) {
  setObjectName(QStringLiteral("partnersScreen"));
  model_ = new TableModel(partnersColumns());
  frame_ = new ListFrame(model_,
                         {.table = {.onOpen =
                                        [this](const QString& id) {
                                          if (open_) open_(Routes::partner(id));
                                        }},
                          .paging = ListPaging::pager,
                          .onPage = [this](int page) { setFilter(withPartnersPage(filter_, page)); },
                          .onRefresh = [this] { container_.invalidate(partnersPageProvider); },
                          .onRetry = [this] { container_.invalidate(partnersPageProvider); },
                          .emptyIcon = [] { return navIcon(NavIcon::partners, themeColorsOrLight().brandInk); }},
                         this);
  search_ = frame_->addSearch(container_.read(screenSchedulerProvider),
                              [this](const QString& text) { setFilter(withPartnersSearch(filter_, text)); });
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame_);

  // Two watches because follow clears pageWatch_ whenever the filter changes; with a single watch
  // that would also drop the subscription to the shop context.
  watch_ = new Watch(this, container_);
  pageWatch_ = new Watch(this, container_);
  watch_->on(
      posContextProvider, [this](const AsyncValue<PosContext>&) { render(); }, false);
  follow();
}

PartnersScreen::~PartnersScreen() = default;

QLineEdit* PartnersScreen::searchField() const { return search_; }

void PartnersScreen::setFilter(const PartnersFilter& filter) {
  // An equal filter stops here, so repeated search text or a click on the current page does not
  // resubscribe.
  if (filter == filter_) return;
  filter_ = filter;
  follow();
}

void PartnersScreen::follow() {
  // The old filter's subscription goes first; otherwise answers for a page no longer shown would
  // keep redrawing the screen.
  pageWatch_->clear();
  pageWatch_->on(
      partnersPageProvider(filter_), [this](const AsyncValue<api::TradePartnerPageDto>&) { render(); }, false);
  // Drawn at once, so the frame reflects the new filter without waiting for the provider's next
  // change.
  render();
}

void PartnersScreen::render() {
  const PosStrings strings = t(this);
  search_->setPlaceholderText(strings("tp.search"));
  const AsyncValue<api::TradePartnerPageDto>& page = container_.read(partnersPageProvider(filter_));
  const QString currency = partnersCurrency(container_);
  // Rows are replaced only when there is an answer without an error. On an error, or before a
  // first answer to this filter, the model keeps the rows it had, and the frame's view below is
  // built from the full async state.
  if (const api::TradePartnerPageDto* answer = page.hasError() ? nullptr : page.valueOrPrevious()) {
    model_->setRowsOf(answer->data,
                      [&](const api::TradePartnerDto& p) { return partnerTableRow(strings, p, currency); });
  }
  model_->setStrings(strings);
  frame_->setView(partnersListView(strings, filter_, &page));
}

}  // namespace ivrelt

#include "moc_partners_screen.cpp"
