/*
 * Shows the dues list for one filter and keeps the controls, the rows and the provider in step
 * with it. The pager, the segments and the search each derive a new filter from filter_ and pass
 * it to setFilter, which calls follow when it differs. follow moves the page watch to the provider
 * of that filter and draws; render reads the same provider, so filter_ decides everything on
 * screen.
 */
#include "features/dues/ui/dues_screen.h"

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
#include "features/dues/model/dues_providers.h"
#include "features/pos/public/pos_context_controller.h"

namespace ivrelt {

namespace {

// Falls back to BDT while the context is still loading too, so the list can be drawn before it
// arrives.
QString duesCurrency(ProviderContainer& container) {
  const PosContext* pos = container.read(posContextProvider).valueOrPrevious();
  return pos != nullptr && !pos->store.currency.isEmpty() ? pos->store.currency : QStringLiteral("BDT");
}

}  // namespace

DuesScreen::DuesScreen(ProviderContainer& container, OpenRoute open, QWidget* parent)
    : Live<QWidget>(parent), container_(container), open_(std::move(open)) {
  setObjectName(QStringLiteral("duesScreen"));
  model_ = new TableModel(duesColumns());
  frame_ = new ListFrame(model_,
                         {.table = {.onOpen =
                                        [this](const QString& id) {
                                          if (open_) open_(Routes::ledger(id));
                                        }},
                          .paging = ListPaging::pager,
                          .onPage = [this](int page) { setFilter(withDuesPage(filter_, page)); },
                          .onRefresh = [this] { container_.invalidate(duesProvider); },
                          .onRetry = [this] { container_.invalidate(duesProvider); },
                          .emptyIcon = [] { return navIcon(NavIcon::dues, themeColorsOrLight().brandInk); }},
                         this);
  // Only the presence of a value counts: none means those owing now, a value means everyone.
  // render selects the segment by the same rule.
  segments_ = frame_->addChips(
      [this](const std::optional<QString>& value) { setFilter(withDuesAll(filter_, value.has_value())); }, true);
  search_ = frame_->addSearch(container_.read(screenSchedulerProvider),
                              [this](const QString& text) { setFilter(withDuesSearch(filter_, text)); });
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame_);

  watch_ = new Watch(this, container_);
  // Kept apart from the context watch because follow clears it on each change of filter, and the
  // context must stay watched.
  pageWatch_ = new Watch(this, container_);
  watch_->on(
      posContextProvider, [this](const AsyncValue<PosContext>&) { render(); }, false);
  follow();
}

DuesScreen::~DuesScreen() = default;

QLineEdit* DuesScreen::searchField() const { return search_; }

void DuesScreen::setFilter(const DuesFilter& filter) {
  // A control that reports the filter already in force stops here, with no new watch and no
  // redraw.
  if (filter == filter_) return;
  filter_ = filter;
  follow();
}

void DuesScreen::follow() {
  // Must come before the new watch is added; otherwise pages of earlier filters would go on
  // calling render.
  pageWatch_->clear();
  pageWatch_->on(
      duesProvider(filter_), [this](const AsyncValue<api::DuePageDto>&) { render(); }, false);
  render();
}

void DuesScreen::render() {
  const PosStrings strings = t(this);
  search_->setPlaceholderText(strings("dues.search"));
  segments_->setChoices(duesSegments(strings), filter_.all ? std::optional<QString>(kDuesEveryoneValue) : std::nullopt);
  const AsyncValue<api::DuePageDto>& page = container_.read(duesProvider(filter_));
  const QString currency = duesCurrency(container_);
  // After an error the answer counts as null and the model keeps the rows it has; the error itself
  // reaches the frame through duesListView below.
  if (const api::DuePageDto* answer = page.hasError() ? nullptr : page.valueOrPrevious()) {
    model_->setRowsOf(answer->data,
                      [&](const api::DueCustomerDto& customer) { return dueTableRow(strings, customer, currency); });
  }
  model_->setStrings(strings);
  frame_->setView(duesListView(strings, filter_, &page, currency));
}

}  // namespace ivrelt

#include "moc_dues_screen.cpp"
