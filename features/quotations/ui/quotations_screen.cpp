#include "features/quotations/ui/quotations_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <utility>

#include "app/nav/nav_icons.h"
#include "app/router/routes.h"
#include "core/format/page_count.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/page_states.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/theme.h"
#include "features/quotations/model/quotation_providers.h"
#include "features/quotations/model/quotation_search.h"
#include "features/till/ui/till_widgets.h"

namespace ivrelt {

namespace {

QLabel* quotationsListLabel(QWidget* parent, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(align);
  return label;
}

// The chips' statuses after "All", in their order.
const api::QuotationStatus::Member kChipStatuses[] = {api::QuotationStatus::open, api::QuotationStatus::expired,
                                                      api::QuotationStatus::converted, api::QuotationStatus::cancelled};

}  // namespace

QuotationRowWidget::QuotationRowWidget(QWidget* parent) : Live<QFrame>(parent) {
  setObjectName(QStringLiteral("quotationRow"));
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 10, 10, 10);
  row->setSpacing(10);

  auto* first = new QVBoxLayout;
  number_ = quotationsListLabel(this);
  created_ = quotationsListLabel(this);
  first->addWidget(number_);
  first->addWidget(created_);
  row->addLayout(first, 2);

  auto* second = new QVBoxLayout;
  customer_ = new ElidedLabel({}, this);
  phone_ = quotationsListLabel(this);
  second->addWidget(customer_);
  second->addWidget(phone_);
  row->addLayout(second, 3);

  until_ = quotationsListLabel(this);
  row->addWidget(until_, 2);

  auto* badgeBox = new QWidget(this);
  badgeBox->setFixedWidth(110);
  auto* badgeLayout = new QHBoxLayout(badgeBox);
  badgeLayout->setContentsMargins(0, 0, 0, 0);
  status_ = new StatusBadge({}, Tone::info, badgeBox);
  badgeLayout->addWidget(status_);
  badgeLayout->addStretch(1);
  row->addWidget(badgeBox);

  total_ = quotationsListLabel(this, Qt::AlignRight | Qt::AlignVCenter);
  total_->setFixedWidth(120);
  row->addWidget(total_);
  render();
}

void QuotationRowWidget::setRow(QuotationRowView row, OpenRoute open) {
  row_ = std::move(row);
  open_ = std::move(open);
  number_->setText(row_.number);
  created_->setText(row_.createdAt);
  customer_->setFullText(row_.customer);
  phone_->setText(row_.phone.value_or(QString()));
  phone_->setVisible(row_.phone.has_value());
  until_->setText(row_.until);
  status_->setLabel(row_.status.label);
  status_->setTone(row_.status.tone);
  total_->setText(row_.total);
}

void QuotationRowWidget::render() {
  setTextStyle(number_, &TextTheme::titleSmall);
  setTextStyle(created_, &TextTheme::bodySmall);
  setInk(created_, &AppColors::inkMuted);
  setTextStyle(phone_, &TextTheme::bodySmall);
  setInk(phone_, &AppColors::inkMuted);
  setTextStyle(until_, &TextTheme::bodySmall);
  setTextStyle(total_, &TextTheme::titleSmall);
}

void QuotationRowWidget::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && open_) {
    open_(Routes::quotation(row_.id));
  }
}

QuotationsScreen::QuotationsScreen(ProviderContainer& container, OpenRoute open, QWidget* parent)
    : Live<QWidget>(parent), container_(container), open_(std::move(open)) {
  setObjectName(QStringLiteral("quotationsScreen"));
  debounce_ = std::make_unique<QuotationPause>(container_.read(screenSchedulerProvider), kQuotationListPause,
                                               [this](const QString& text) { setFilter(withSearch(filter_, text)); });

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  auto* filters = new QHBoxLayout;
  filters->setSpacing(10);
  search_ = new QLineEdit(body);
  search_->setObjectName(QStringLiteral("quotationsSearch"));
  search_->setFixedWidth(280);
  search_->setClearButtonEnabled(true);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { debounce_->typed(text); });
  filters->addWidget(search_);
  for (int i = 0; i < 5; ++i) {
    auto* chip = new ChoiceTile(body);
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    const std::optional<api::QuotationStatus> status =
        i == 0 ? std::nullopt : std::optional<api::QuotationStatus>(kChipStatuses[i - 1]);
    connect(chip, &QPushButton::clicked, this, [this, status] { setFilter(withStatus(filter_, status)); });
    chips_.push_back(chip);
    filters->addWidget(chip);
  }
  filters->addStretch(1);
  column->addLayout(filters);

  empty_ = new EmptyState({}, navIcon(NavIcon::quotations, Qt::black), {.body = QString()});
  auto* listPart = new QWidget;
  auto* listColumn = new QVBoxLayout(listPart);
  listColumn->setContentsMargins(0, 0, 0, 0);
  rows_ = new RowList(listPart);
  rows_->setSpacing(2);
  listColumn->addWidget(rows_);
  pager_ = new Pager(
      1, 1, [this](int page) { choosePage(page); }, listPart);
  listColumn->addWidget(pager_, 0, Qt::AlignRight);
  list_ =
      new PageStates(listPart, {.onRetry = [this] { container_.invalidate(quotationsPageProvider); }, .empty = empty_});
  column->addWidget(new Panel(list_, {}, body));
  column->addStretch(1);

  page_ = new PageFrame({}, body, {.subtitle = QString(), .scroll = true}, this);
  outer->addWidget(page_);

  pageWatch_ = new Watch(this, container_);
  follow();
}

QuotationsScreen::~QuotationsScreen() = default;

QWidget* QuotationsScreen::shownPart() const { return list_->shown(); }

void QuotationsScreen::choosePage(int page) { setFilter(withPage(filter_, page)); }

void QuotationsScreen::setFilter(const QuotationsFilter& filter) {
  if (filter == filter_) return;
  filter_ = filter;
  follow();
}

void QuotationsScreen::follow() {
  pageWatch_->clear();
  pageWatch_->on(
      quotationsPageProvider(filter_), [this](const AsyncValue<api::QuotationPageDto>&) { render(); }, false);
  render();
}

void QuotationsScreen::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  page_->setTitle(strings("quote.openTitle"));
  page_->setSubtitle(strings("quote.openBody"));
  search_->setPlaceholderText(strings("quote.search"));
  for (std::size_t i = 0; i < chips_.size(); ++i) {
    const bool all = i == 0;
    const api::QuotationStatus status = all ? api::QuotationStatus() : api::QuotationStatus(kChipStatuses[i - 1]);
    chips_[i]->setText(buttonLabel(all ? strings("quote.allStatuses") : quotationStatus(strings, status).label));
    chips_[i]->setSelected(all ? !filter_.status.has_value() : filter_.status == status.index());
  }

  const AsyncValue<api::QuotationPageDto>& page = container_.read(quotationsPageProvider(filter_));
  const api::QuotationPageDto* answer = page.hasError() ? nullptr : page.valueOrPrevious();
  if (page.hasError()) {
    list_->setState(PageState::failed, page.error());
  } else if (answer == nullptr) {
    list_->setState(PageState::loading);
  } else if (answer->data.empty()) {
    empty_->setTitle(strings("quote.none"));
    empty_->setBody(strings("quote.saveBody"));
    empty_->setIcon(navIcon(NavIcon::quotations, colors.brandInk));
    list_->setState(PageState::empty);
  } else {
    QStringList ids;
    for (const api::QuotationDto& quotation : answer->data) ids.push_back(quotation.id);
    rows_->sync<QuotationRowWidget>(
        ids, [this](const QString&) { return new QuotationRowWidget(rows_); },
        [&](QuotationRowWidget* row, qsizetype i) {
          row->setRow(quotationRowView(strings, answer->data[static_cast<std::size_t>(i)]), open_);
        });
    pager_->setPage(filter_.page, listPageCount(answer->total.toInt64(), answer->limit.toInt64()));
    list_->setState(PageState::content);
  }
}

}  // namespace ivrelt
