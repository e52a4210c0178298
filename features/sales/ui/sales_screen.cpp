/*
 * Keeps one filter and lets the whole screen follow from it. A control's callback builds a changed
 * filter and hands it to setFilter(), which stores it and calls follow(); that moves the provider
 * subscriptions to the new filter and calls render(). A provider's answer comes back through the
 * same render(), which reads the state afresh rather than taking the value passed to the callback.
 * The context comes first: until it has a value, no page or profit is watched and the frame gets
 * an empty view.
 */
#include "features/sales/ui/sales_screen.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

#include "app/nav/nav_icons.h"
#include "app/router/routes.h"
#include "core/list/shop_floor_providers.h"
#include "core/platform/file_dialogs.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/export_csv.h"
#include "core/ui/list_frame.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/sales/model/sales_providers.h"

namespace ivrelt {

SalesScreen::SalesScreen(ProviderContainer& container, OpenRoute open, QWidget* parent)
    : Live<QWidget>(parent), container_(container), open_(std::move(open)) {
  setObjectName(QStringLiteral("salesScreen"));
  const std::function<QDate()> today = container_.read(shopTodayProvider);
  // Set before the controls are made, because the range control below takes its first days from
  // filter_.
  filter_ = startFilter(today());

  model_ = new TableModel(salesColumns());
  // Refresh and retry just invalidate the page provider; the new answer reaches the list through
  // pageWatch_ and render().
  frame_ = new ListFrame(model_,
                         {.table = {.onOpen =
                                        [this](const QString& id) {
                                          if (open_) open_(Routes::sale(id));
                                        },
                                    .rowHeight = 52},
                          .paging = ListPaging::pager,
                          .onPage = [this](int page) { setFilter(withPage(filter_, page)); },
                          .onRefresh = [this] { container_.invalidate(salesPageProvider); },
                          .onRetry = [this] { container_.invalidate(salesPageProvider); },
                          .onExport = [this] { return exportCsv(); },
                          .emptyIcon = [] { return navIcon(NavIcon::sales, themeColorsOrLight().brandInk); }},
                         this);
  range_ = frame_->addRange(
      DayRange{filter_.from, filter_.to}, [this](const DayRange& range) { pickRange(range); }, today);
  search_ = frame_->addSearch(container_.read(screenSchedulerProvider),
                              [this](const QString& text) { setFilter(withSearch(filter_, text)); });
  registers_ = frame_->addDropDown(
      &registerLabel_, [this](const std::optional<QString>& value) { setFilter(withRegister(filter_, value)); });
  tenders_ = frame_->addDropDown(
      &tenderLabel_, [this](const std::optional<QString>& value) { setFilter(withTender(filter_, value)); });
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame_);

  contextWatch_ = new Watch(this, container_);
  pageWatch_ = new Watch(this, container_);
  profitWatch_ = new Watch(this, container_);
  // Subscribed last: follow() uses the other two watches and render() the controls, so they must
  // exist before a context answer can arrive.
  contextWatch_->on(posContextProvider, [this](const AsyncValue<PosContext>&) { follow(); });
}

SalesScreen::~SalesScreen() = default;

QLineEdit* SalesScreen::searchField() const { return search_; }

QWidget* SalesScreen::exportButton() const { return frame_->exportButton(); }

const std::vector<ListStat>& SalesScreen::cards() const { return frame_->view().stats; }

DataTable* SalesScreen::table() const { return frame_->table(); }

// Null until there is a context, since render() then gives the frame an empty view and its state
// says nothing about the sales.
QWidget* SalesScreen::shownPart() const {
  if (container_.read(posContextProvider).valueOrPrevious() == nullptr) return nullptr;
  return frame_->states()->shown();
}

void SalesScreen::pickRange(const DayRange& range) { setFilter(withRange(filter_, range.first, range.last)); }

// The equality test stops a change that changes nothing, so a control that reports the value it
// was just given starts no second round of subscribing and painting.
void SalesScreen::setFilter(const SalesFilter& filter) {
  if (filter == filter_) return;
  filter_ = filter;
  follow();
}

// Drops the subscriptions of the old filter before taking new ones, so a late answer for the old
// filter no longer repaints the screen. The closing render() paints the new filter without waiting
// for its answer, and empties the view when there is no context.
void SalesScreen::follow() {
  const PosContext* pos = container_.read(posContextProvider).valueOrPrevious();
  pageWatch_->clear();
  profitWatch_->clear();
  if (pos != nullptr) {
    pageWatch_->on(
        salesPageProvider(filter_), [this](const AsyncValue<api::SalePageDto>&) { render(); }, false);
    // render() puts the same question with the same arguments before it reads the profit. The two
    // conditions must stay alike, or render() would read a report whose answer repaints nothing.
    if (profitWanted(pos->isManager(), filter_)) {
      profitWatch_->on(
          salesProfitProvider(filter_.range()), [this](const AsyncValue<api::SalesReportDto>&) { render(); }, false);
    }
  }
  render();
}

QCoro::Task<> SalesScreen::exportCsv() {
  platform::PlatformServices* services = container_.read(platformServicesProvider);
  platform::FileDialogs* dialogs = services ? services->get<platform::FileDialogs>() : nullptr;
  // Without platform services or file dialogs there is nowhere to save to, so the export ends
  // before it is even set up.
  if (dialogs == nullptr) co_return;
  // The window of the range as it is now; the page of the list is not part of an export.
  std::function<QCoro::Task<QString>()> fetch = salesExport(container_.read(posApiProvider), filter_);
  // Turns null if the screen is destroyed while the export is awaited, where a plain pointer would
  // dangle.
  const QPointer<QWidget> screen(this);
  const QString name = QStringLiteral("counter-sales.csv");
  co_await saveCsv(screen, *dialogs, std::move(fetch), name);
}

void SalesScreen::render() {
  const PosStrings strings = t(this);
  const PosContext* pos = container_.read(posContextProvider).valueOrPrevious();
  if (pos == nullptr) {
    frame_->setView({});
    return;
  }
  range_->setValue(DayRange{filter_.from, filter_.to});
  search_->setPlaceholderText(strings("sales.search"));
  registerLabel_->setText(strings("bar.register"));
  tenderLabel_->setText(strings("sales.paidBy"));

  // The first entry carries no value and lifts the filter. A store with two registers thus gets
  // three entries.
  std::vector<Choice> registerItems{{strings("products.all"), std::nullopt}};
  for (const api::PosRegisterDto& reg : pos->registers) registerItems.push_back({reg.name, reg.id});
  std::vector<Choice> tenderItems{{strings("products.all"), std::nullopt}};
  for (const TenderChoice& choice : tenderFilterChoices(strings)) tenderItems.push_back({choice.label, choice.value});
  ListFrame::setChoices(registers_, registerItems, filter_.registerId);
  ListFrame::setChoices(tenders_, tenderItems, filter_.tender);

  // The same key as in follow(), so what is read here is what pageWatch_ watches. input holds a
  // pointer to it until salesListView() below.
  const AsyncValue<api::SalePageDto>& page = container_.read(salesPageProvider(filter_));
  SalesListInput input;
  input.manager = pos->isManager();
  input.posOnly = pos->posOnly;
  input.currency = pos->store.currency;
  input.page = &page;
  if (profitWanted(pos->isManager(), filter_)) {
    const AsyncValue<api::SalesReportDto>& report = container_.read(salesProfitProvider(filter_.range()));
    // A failed or still loading report is not passed on, so a figure from an earlier load does not
    // appear as the current one.
    if (!report.hasError() && !report.isLoading()) input.profit = report.valueOrPrevious();
  }
  // After an error, or while there is no answer yet, the model keeps its earlier rows and
  // salesShownProvider its earlier ids; the frame's view is renewed in either case. The ids are
  // taken from the model, so the rows must be set first.
  if (const api::SalePageDto* answer = page.hasError() ? nullptr : page.valueOrPrevious()) {
    model_->setRowsOf(answer->data,
                      [&](const api::SaleListItemDto& sale) { return saleTableRow(saleRowView(strings, sale)); });
    container_.notifier(salesShownProvider).show(model_->ids());
  }
  frame_->setView(salesListView(strings, filter_, input, open_));
}

}  // namespace ivrelt

#include "moc_sales_screen.cpp"
