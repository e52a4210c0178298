/*
 * Shows a searchable, filterable page of quotations in a list frame. Search, chips and pager each
 * build a changed filter and hand it to setFilter(), which stores it and calls follow() to move
 * the watch to that filter's page provider. Each answer from the provider leads back to render(),
 * which reads the page again through the container and pushes chips, rows, page count and state
 * into the frame. filter_ is the one state they share, so the provider key, the chosen chip and
 * the pager position must come from it.
 */
#include "features/quotations/ui/quotations_screen.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "app/nav/nav_icons.h"
#include "app/router/routes.h"
#include "core/format/page_count.h"
#include "core/state/watch.h"
#include "core/ui/list_frame.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "features/quotations/model/quotation_providers.h"

namespace ivrelt {

namespace {

// A chip's value is its index in this array, so the order here sets both the order on screen and
// how a click is decoded. render() walks exactly four entries; its loop bound must change along
// with the array.
const api::QuotationStatus::Member kChipStatuses[] = {api::QuotationStatus::open, api::QuotationStatus::expired,
                                                      api::QuotationStatus::converted, api::QuotationStatus::cancelled};

}  // namespace

QuotationsScreen::QuotationsScreen(ProviderContainer& container, OpenRoute open, QWidget* parent)
    : Live<QWidget>(parent), container_(container), open_(std::move(open)) {
  setObjectName(QStringLiteral("quotationsScreen"));
  model_ = new TableModel(quotationColumns());
  frame_ = new ListFrame(model_,
                         {.table = {.onOpen =
                                        [this](const QString& id) {
                                          if (open_) open_(Routes::quotation(id));
                                        },
                                    .rowHeight = 52},
                          .paging = ListPaging::pager,
                          .onPage = [this](int page) { choosePage(page); },
                          .onRefresh = [this] { container_.invalidate(quotationsPageProvider); },
                          .onRetry = [this] { container_.invalidate(quotationsPageProvider); },
                          .emptyIcon = [] { return navIcon(NavIcon::quotations, themeColorsOrLight().brandInk); }},
                         this);
  search_ = frame_->addSearch(container_.read(screenSchedulerProvider),
                              [this](const QString& text) { setFilter(withSearch(filter_, text)); });
  // The "all" chip carries no value and leaves the status unset. Otherwise the text is an index:
  // "2" gives kChipStatuses[2], which is converted.
  chips_ = frame_->addChips([this](const std::optional<QString>& value) {
    std::optional<api::QuotationStatus> status;
    if (value) status = api::QuotationStatus(kChipStatuses[value->toInt()]);
    setFilter(withStatus(filter_, status));
  });
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame_);

  pageWatch_ = new Watch(this, container_);
  follow();
}

QuotationsScreen::~QuotationsScreen() = default;

QLineEdit* QuotationsScreen::searchField() const { return search_; }

const std::vector<QPushButton*>& QuotationsScreen::chips() const { return chips_->buttons(); }

DataTable* QuotationsScreen::table() const { return frame_->table(); }

Pager* QuotationsScreen::pager() const { return frame_->pager(); }

QWidget* QuotationsScreen::shownPart() const { return frame_->states()->shown(); }

void QuotationsScreen::choosePage(int page) { setFilter(withPage(filter_, page)); }

void QuotationsScreen::setFilter(const QuotationsFilter& filter) {
  // Choosing what is already chosen, such as the current chip, stops here without renewing the
  // watch or drawing again.
  if (filter == filter_) return;
  filter_ = filter;
  follow();
}

// The old subscription is cleared first, otherwise answers for earlier filters would keep
// triggering draws. The closing render() shows the new filter's current state at once, without
// waiting for an answer.
void QuotationsScreen::follow() {
  pageWatch_->clear();
  pageWatch_->on(
      quotationsPageProvider(filter_), [this](const AsyncValue<api::QuotationPageDto>&) { render(); }, false);
  render();
}

void QuotationsScreen::render() {
  const PosStrings strings = t(this);
  search_->setPlaceholderText(strings("quote.search"));
  // The chips' values are their places among the statuses.
  std::vector<Choice> chips{{strings("quote.allStatuses"), std::nullopt}};
  // Stays empty when the filter has no status, which matches the value of the "all" chip.
  std::optional<QString> chosen;
  for (int i = 0; i < 4; ++i) {
    const api::QuotationStatus status(kChipStatuses[i]);
    chips.push_back({quotationStatus(strings, status).label, QString::number(i)});
    if (filter_.status == status.index()) chosen = QString::number(i);
  }
  chips_->setChoices(chips, chosen);

  const AsyncValue<api::QuotationPageDto>& page = container_.read(quotationsPageProvider(filter_));
  const PageStateOf<api::QuotationPageDto> state =
      pageStateOf(page, [](const api::QuotationPageDto& answer) { return answer.data.empty(); });
  ListFrameView view;
  view.title = strings("quote.openTitle");
  view.subtitle = strings("quote.openBody");
  view.state = state.state;
  view.error = state.error;
  view.emptyTitle = strings("quote.none");
  view.emptyBody = strings("quote.saveBody");
  view.page = filter_.page;
  // Without a value, as in a first load or a failure, the model keeps its earlier rows and the
  // view's page count stays at its default.
  if (state.value != nullptr) {
    model_->setRowsOf(state.value->data, [&](const api::QuotationDto& quotation) {
      return quotationTableRow(quotationRowView(strings, quotation));
    });
    // The ids are taken from the model, so this has to follow setRowsOf() to report the rows of
    // this page.
    container_.notifier(quotationsShownProvider).show(model_->ids());
    view.pages = listPageCount(state.value->total.toInt64(), state.value->limit.toInt64());
  }
  frame_->setView(view);
}

}  // namespace ivrelt

#include "moc_quotations_screen.cpp"
