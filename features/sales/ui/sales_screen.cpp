#include "features/sales/ui/sales_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

#include "app/nav/nav_icons.h"
#include "app/router/routes.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/format/page_count.h"
#include "core/platform/file_dialogs.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/date_range_dialog.h"
#include "core/ui/export_csv.h"
#include "core/ui/page_states.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/theme.h"
#include "core/ui/wrap_grid.h"
#include "features/pos/model/pos_context_controller.h"
#include "features/sales/model/sales_providers.h"
#include "features/sales/model/sales_search.h"

namespace ivrelt {

namespace {

constexpr int kCardWidth = 200;
const QDate kFirstSalesDay(2024, 1, 1);

QLabel* plainLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// As many cards of about kCardWidth as fit, all six on one row of a wide page.
// Refills a drop-down only when its entries changed, so an answer arriving while it is open
// leaves it open.
void fillChoices(QComboBox* box, const std::vector<std::pair<QString, QVariant>>& items,
                 const std::optional<QString>& chosen) {
  bool same = box->count() == static_cast<int>(items.size());
  for (int i = 0; same && i < box->count(); ++i) {
    same = box->itemText(i) == items[static_cast<std::size_t>(i)].first &&
           box->itemData(i) == items[static_cast<std::size_t>(i)].second;
  }
  if (!same) {
    box->clear();
    for (const auto& [label, value] : items) box->addItem(label, value);
  }
  box->setCurrentIndex(chosen ? std::max(0, box->findData(*chosen)) : 0);
}

int salesCardColumns(int width) { return std::clamp((width + 14) / (kCardWidth + 14), 1, 6); }

}  // namespace

SaleRowWidget::SaleRowWidget(QWidget* parent) : Live<QFrame>(parent) {
  setObjectName(QStringLiteral("saleRow"));
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 10, 8, 10);
  row->setSpacing(10);

  auto* first = new QVBoxLayout;
  number_ = plainLabel(this);
  placed_ = plainLabel(this);
  first->addWidget(number_);
  first->addWidget(placed_);
  row->addLayout(first, 3);

  auto* second = new QVBoxLayout;
  customer_ = new ElidedLabel({}, this);
  phone_ = plainLabel(this);
  second->addWidget(customer_);
  second->addWidget(phone_);
  row->addLayout(second, 3);

  items_ = plainLabel(this);
  items_->setFixedWidth(60);
  items_->setAlignment(Qt::AlignCenter);
  row->addWidget(items_);

  tenders_ = new ElidedLabel({}, this);
  row->addWidget(tenders_, 2);
  who_ = new ElidedLabel({}, this);
  row->addWidget(who_, 2);

  auto* badgeBox = new QWidget(this);
  badgeBox->setFixedWidth(110);
  auto* badgeLayout = new QHBoxLayout(badgeBox);
  badgeLayout->setContentsMargins(0, 0, 0, 0);
  status_ = new StatusBadge({}, Tone::good, badgeBox);
  badgeLayout->addWidget(status_);
  badgeLayout->addStretch(1);
  row->addWidget(badgeBox);

  auto* money = new QVBoxLayout;
  net_ = plainLabel(this);
  struck_ = plainLabel(this);
  net_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  struck_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont struckFont = struck_->font();
  struckFont.setStrikeOut(true);
  struck_->setFont(struckFont);
  money->addWidget(net_);
  money->addWidget(struck_);
  auto* moneyBox = new QWidget(this);
  moneyBox->setFixedWidth(120);
  moneyBox->setLayout(money);
  money->setContentsMargins(0, 0, 0, 0);
  row->addWidget(moneyBox);
  render();
}

void SaleRowWidget::setRow(SaleRowView row, OpenRoute open) {
  row_ = std::move(row);
  open_ = std::move(open);
  number_->setText(row_.number);
  placed_->setText(row_.placedAt);
  customer_->setFullText(row_.customer);
  phone_->setText(row_.phone.value_or(QString()));
  phone_->setVisible(row_.phone.has_value());
  items_->setText(row_.items);
  tenders_->setFullText(row_.tenders);
  who_->setFullText(row_.who);
  status_->setLabel(row_.status.label);
  status_->setTone(row_.status.tone);
  net_->setText(row_.net);
  struck_->setText(row_.struck.value_or(QString()));
  struck_->setVisible(row_.struck.has_value());
}

void SaleRowWidget::render() {
  setTextStyle(number_, &TextTheme::titleSmall);
  setTextStyle(placed_, &TextTheme::bodySmall);
  setInk(placed_, &AppColors::inkMuted);
  setTextStyle(phone_, &TextTheme::bodySmall);
  setInk(phone_, &AppColors::inkMuted);
  setTextStyle(tenders_, &TextTheme::bodySmall);
  setTextStyle(who_, &TextTheme::bodySmall);
  setInk(who_, &AppColors::inkMuted);
  setTextStyle(net_, &TextTheme::titleSmall);
  setTextStyle(struck_, &TextTheme::bodySmall);
  setInk(struck_, &AppColors::inkMuted);
  QFont struckFont = struck_->font();
  struckFont.setStrikeOut(true);
  struck_->setFont(struckFont);
}

void SaleRowWidget::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && open_) {
    open_(Routes::sale(row_.id));
  }
}

SalesScreen::SalesScreen(ProviderContainer& container, OpenRoute open, QWidget* parent)
    : Live<QWidget>(parent), container_(container), open_(std::move(open)) {
  setObjectName(QStringLiteral("salesScreen"));
  filter_ = startFilter(container_.read(salesTodayProvider)());
  debounce_ = std::make_unique<SalesSearch>(container_.read(screenSchedulerProvider),
                                            [this](const QString& text) { setFilter(withSearch(filter_, text)); });

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  auto* filters = new QHBoxLayout;
  filters->setSpacing(10);
  range_ = new QPushButton(body);
  range_->setObjectName(QStringLiteral("salesRange"));
  setUiRole(range_, UiRole::outlinedButton);
  connect(range_, &QPushButton::clicked, this, [this] { openRangePicker(); });
  filters->addWidget(range_, 0, Qt::AlignBottom);

  search_ = new QLineEdit(body);
  search_->setObjectName(QStringLiteral("salesSearch"));
  search_->setFixedWidth(280);
  search_->setClearButtonEnabled(true);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { debounce_->typed(text); });
  filters->addWidget(search_, 0, Qt::AlignBottom);

  auto labelled = [body, filters](QLabel*& label, QComboBox*& box, const char* name) {
    auto* holder = new QWidget(body);
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    label = plainLabel(holder);
    box = new QComboBox(holder);
    box->setObjectName(QString::fromLatin1(name));
    box->setFixedWidth(200);
    stack->addWidget(label);
    stack->addWidget(box);
    filters->addWidget(holder, 0, Qt::AlignBottom);
  };
  labelled(registerLabel_, registers_, "salesRegister");
  labelled(tenderLabel_, tenders_, "salesTender");
  connect(registers_, &QComboBox::currentIndexChanged, this, [this] {
    if (filling_) return;
    const QVariant data = registers_->currentData();
    setFilter(withRegister(filter_, data.isValid() ? std::optional<QString>(data.toString()) : std::nullopt));
  });
  connect(tenders_, &QComboBox::currentIndexChanged, this, [this] {
    if (filling_) return;
    const QVariant data = tenders_->currentData();
    setFilter(withTender(filter_, data.isValid() ? std::optional<QString>(data.toString()) : std::nullopt));
  });

  csv_ = new BusyButton(
      {}, [this] { return exportCsv(); }, {}, {.outlined = true}, body);
  csv_->setObjectName(QStringLiteral("salesCsv"));
  setUiRole(csv_, UiRole::textButton);
  filters->addWidget(csv_, 0, Qt::AlignBottom);
  filters->addStretch(1);
  column->addLayout(filters);

  summary_ = new WrapGrid(salesCardColumns, 14, body);
  for (int i = 0; i < 6; ++i) {
    auto* card = new StatCard({}, {});
    cardWidgets_.push_back(card);
    summary_->addWidget(card);
  }
  column->addWidget(summary_);

  empty_ = new EmptyState({}, navIcon(NavIcon::sales, Qt::black), {.body = QString()});
  auto* listPart = new QWidget;
  auto* listColumn = new QVBoxLayout(listPart);
  listColumn->setContentsMargins(0, 0, 0, 0);
  rows_ = new RowList(listPart);
  rows_->setSpacing(2);
  listColumn->addWidget(rows_);
  pager_ = new Pager(
      1, 1, [this](int page) { setFilter(withPage(filter_, page)); }, listPart);
  listColumn->addWidget(pager_, 0, Qt::AlignRight);
  list_ = new PageStates(listPart, {.onRetry = [this] { container_.invalidate(salesPageProvider); }, .empty = empty_});
  column->addWidget(new Panel(list_, {}, body));
  column->addStretch(1);

  page_ = new PageFrame({}, body, {.subtitle = QString(), .scroll = true});
  states_ = new PageStates(page_, {}, this);
  outer->addWidget(states_);

  contextWatch_ = new Watch(this, container_);
  pageWatch_ = new Watch(this, container_);
  profitWatch_ = new Watch(this, container_);
  contextWatch_->on(posContextProvider, [this](const AsyncValue<PosContext>&) { follow(); });
}

SalesScreen::~SalesScreen() = default;

QWidget* SalesScreen::exportButton() const { return csv_; }

QWidget* SalesScreen::shownPart() const {
  if (states_->state() != PageState::content) return states_->shown();
  return list_->shown();
}

void SalesScreen::pickRange(const ShopRange& range) { setFilter(withRange(filter_, range.from, range.to)); }

void SalesScreen::setFilter(const SalesFilter& filter) {
  if (filter == filter_) return;
  filter_ = filter;
  follow();
}

void SalesScreen::follow() {
  const PosContext* pos = container_.read(posContextProvider).valueOrPrevious();
  pageWatch_->clear();
  profitWatch_->clear();
  if (pos != nullptr) {
    pageWatch_->on(
        salesPageProvider(filter_), [this](const AsyncValue<api::SalePageDto>&) { render(); }, false);
    if (profitWanted(pos->isManager(), filter_)) {
      profitWatch_->on(
          salesProfitProvider(filter_.range()), [this](const AsyncValue<api::SalesReportDto>&) { render(); }, false);
    }
  }
  render();
}

void SalesScreen::openRangePicker() {
  auto* dialog = new DateRangeDialog(DayRange{filter_.from, filter_.to}, kFirstSalesDay,
                                     container_.read(salesTodayProvider)(), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<SalesScreen> self(this);
  connect(dialog, &QDialog::accepted, this, [self, dialog] {
    if (self) self->pickRange({dialog->range().first, dialog->range().last});
  });
  dialog->open();
}

QCoro::Task<> SalesScreen::exportCsv() {
  platform::PlatformServices* services = container_.read(platformServicesProvider);
  platform::FileDialogs* dialogs = services ? services->get<platform::FileDialogs>() : nullptr;
  if (dialogs == nullptr) co_return;
  const std::shared_ptr<api::AppPosClient> client = container_.read(posApiProvider);
  // The window of the range as it is now; the page of the list is not part of an export.
  const api::AppShopExportSalesQuery query = exportQuery(filter_);
  std::function<QCoro::Task<QString>()> fetch = [client, query] { return client->appShopExportSales(query); };
  co_await saveCsv(QPointer<QWidget>(this), *dialogs, std::move(fetch), QStringLiteral("counter-sales.csv"));
}

void SalesScreen::render() {
  const PosStrings strings = t(this);
  const PosContext* pos = container_.read(posContextProvider).valueOrPrevious();
  if (pos == nullptr) {
    states_->setState(PageState::blank);
    return;
  }
  const AppColors& colors = themeColorsOrLight();
  page_->setTitle(strings("sales.title"));
  page_->setSubtitle(strings("sales.description"));
  range_->setText(buttonLabel(rangeLabel(filter_.range())));
  search_->setPlaceholderText(strings("sales.search"));
  registerLabel_->setText(strings("bar.register"));
  tenderLabel_->setText(strings("sales.paidBy"));
  csv_->setLabel(strings("sf.rep.csv"));
  csv_->setVisible(!pos->posOnly);

  std::vector<std::pair<QString, QVariant>> registerItems{{strings("products.all"), QVariant()}};
  for (const api::PosRegisterDto& reg : pos->registers) registerItems.emplace_back(reg.name, reg.id);
  std::vector<std::pair<QString, QVariant>> tenderItems{{strings("products.all"), QVariant()}};
  for (const TenderChoice& choice : tenderFilterChoices(strings)) tenderItems.emplace_back(choice.label, choice.value);
  filling_ = true;
  fillChoices(registers_, registerItems, filter_.registerId);
  fillChoices(tenders_, tenderItems, filter_.tender);
  filling_ = false;

  const AsyncValue<api::SalePageDto>& page = container_.read(salesPageProvider(filter_));
  const api::SalePageDto* answer = page.hasError() ? nullptr : page.valueOrPrevious();
  cards_.clear();
  if (answer != nullptr && answer->summary.count.toInt64() > 0) {
    const api::SalesReportDto* profit = nullptr;
    if (profitWanted(pos->isManager(), filter_)) {
      const AsyncValue<api::SalesReportDto>& report = container_.read(salesProfitProvider(filter_.range()));
      if (!report.hasError() && !report.isLoading()) profit = report.valueOrPrevious();
    }
    cards_ = summaryCards(strings, answer->summary, pos->store.currency, pos->isManager(), filter_, profit);
  }
  for (std::size_t i = 0; i < cardWidgets_.size(); ++i) {
    StatCard* card = cardWidgets_[i];
    card->setVisible(i < cards_.size());
    if (i >= cards_.size()) continue;
    card->setLabel(cards_[i].label);
    card->setValue(cards_[i].value);
    card->setHint(cards_[i].hint);
    if (cards_[i].route && open_) {
      card->setOnTap([open = open_, route = *cards_[i].route] { open(route); });
    } else {
      card->setOnTap({});
    }
  }
  summary_->setVisible(!cards_.empty());
  summary_->relayout();

  if (page.hasError()) {
    list_->setState(PageState::failed, page.error());
  } else if (answer == nullptr) {
    list_->setState(PageState::loading);
  } else if (answer->data.empty()) {
    empty_->setTitle(strings("sales.none"));
    empty_->setBody(strings("sales.noneBody"));
    empty_->setIcon(navIcon(NavIcon::sales, colors.brandInk));
    list_->setState(PageState::empty);
  } else {
    QStringList ids;
    for (const api::SaleListItemDto& sale : answer->data) ids.push_back(sale.id);
    rows_->sync<SaleRowWidget>(
        ids, [this](const QString&) { return new SaleRowWidget(rows_); },
        [&](SaleRowWidget* row, qsizetype i) { row->setRow(saleRowView(strings, answer->data[i]), open_); });
    pager_->setPage(filter_.page, listPageCount(answer->total.toInt64(), answer->limit.toInt64()));
    list_->setState(PageState::content);
  }
  states_->setState(PageState::content);
}

}  // namespace ivrelt
