/*
 * Builds the page for one sale from the container's point-of-sale context and sale providers and
 * redraws it when either changes. The constructor lays out empty widgets, and two watches lead
 * into render, which picks the blank, failed, loading or content state. For content, fill turns
 * the sale into view structs and writes them into rows, tiles and buttons, so text and visibility
 * are decided there. Button presses read the providers again when they happen and go to the
 * command object or the return sheet. An accepted return invalidates the sale provider, which both
 * watch and render use, so the change comes back by the same path.
 */
#include "features/sales/ui/sale_screen.h"

#include "app/router/routes.h"
#include "core/ui/detail_frame.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/page_states.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/printing/public/print_output.h"
#include "features/printing/public/receipt_printing.h"
#include "features/sales/model/sale_commands.h"
#include "features/sales/model/sales_providers.h"
#include "features/sales/ui/return_sheet.h"
#include "features/till/public/till_controller.h"

namespace ivrelt {

namespace {

// Plain text format keeps names, notes and reasons that look like markup from being rendered as
// rich text, which a QLabel would otherwise detect by itself.
QLabel* detailLabel(QWidget* parent, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(align);
  return label;
}

constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// One sold item in five columns with stretches 3, 1, 1, 1, 1, so the name column gets three
// sevenths of the spare width. The constructor only builds the labels; a row shows nothing useful
// until set has run.
class SaleItemRow : public QWidget {
 public:
  explicit SaleItemRow(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    auto* first = new QVBoxLayout;
    first->setSpacing(2);
    name_ = detailLabel(this);
    name_->setWordWrap(true);
    sub_ = detailLabel(this);
    note_ = detailLabel(this);
    first->addWidget(name_);
    first->addWidget(sub_);
    first->addWidget(note_);
    row->addLayout(first, 3);
    unit_ = detailLabel(this, kRight);
    row->addWidget(unit_, 1);
    auto* third = new QVBoxLayout;
    third->setSpacing(2);
    quantity_ = detailLabel(this, kRight);
    returned_ = detailLabel(this, kRight);
    third->addWidget(quantity_);
    third->addWidget(returned_);
    row->addLayout(third, 1);
    discount_ = detailLabel(this, kRight);
    row->addWidget(discount_, 1);
    total_ = detailLabel(this, kRight);
    row->addWidget(total_, 1);
  }

  // Writes every label on each call, including the optional ones, because the same row may be
  // given another item later. A missing note or returned quantity both empties and hides its
  // label, so no text from an earlier item stays behind and no gap is left in the column.
  void set(const SaleItemView& view) {
    setTextStyle(name_, &TextTheme::titleSmall);
    name_->setText(view.name);
    sub_->setText(view.sub);
    sub_->setVisible(!view.sub.isEmpty());
    setTextStyle(sub_, &TextTheme::bodySmall);
    setInk(sub_, &AppColors::inkMuted);
    note_->setText(view.note.value_or(QString()));
    note_->setVisible(view.note.has_value());
    setTextStyle(note_, &TextTheme::bodySmall);
    // The italic flag is added to a copy of the label's current font, so this has to follow the
    // text style above; done first, a style that assigns a font would wipe it out.
    QFont italic = note_->font();
    italic.setItalic(true);
    note_->setFont(italic);
    unit_->setText(view.unitPrice);
    quantity_->setText(view.quantity);
    returned_->setText(view.returned.value_or(QString()));
    returned_->setVisible(view.returned.has_value());
    setTextStyle(returned_, &TextTheme::bodySmall);
    setInk(returned_, &AppColors::bad);
    discount_->setText(view.discount);
    total_->setText(view.total);
    setTextStyle(total_, &TextTheme::titleSmall);
  }

 private:
  QLabel* name_;
  QLabel* sub_;
  QLabel* note_;
  QLabel* unit_;
  QLabel* quantity_;
  QLabel* returned_;
  QLabel* discount_;
  QLabel* total_;
};

// A refund on one line. The fixed width of the time column makes the reasons of successive rows
// start at the same place, and the reason takes the stretch, so a long one is shortened instead of
// pushing the amount out.
class SaleRefundRow : public QWidget {
 public:
  explicit SaleRefundRow(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    when_ = detailLabel(this);
    when_->setFixedWidth(150);
    reason_ = new ElidedLabel({}, this);
    amount_ = detailLabel(this, kRight);
    row->addWidget(when_);
    row->addWidget(reason_, 1);
    row->addWidget(amount_);
  }
  void set(const SaleRefundView& view) {
    when_->setText(view.when);
    reason_->setFullText(view.reason);
    amount_->setText(view.amount);
  }

 private:
  QLabel* when_;
  ElidedLabel* reason_;
  QLabel* amount_;
};

// A label and an amount with an optional rule below. The rule belongs to the row above it, so a
// separator between two groups needs no row of its own and the row index stays equal to the index
// in the money lines.
class SaleMoneyRow : public QWidget {
 public:
  explicit SaleMoneyRow(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 3, 0, 3);
    auto* row = new QHBoxLayout;
    label_ = detailLabel(this);
    value_ = detailLabel(this, kRight);
    row->addWidget(label_, 1);
    row->addWidget(value_);
    column->addLayout(row);
    divider_ = new QFrame(this);
    divider_->setFrameShape(QFrame::HLine);
    column->addWidget(divider_);
  }
  void set(const MoneyLineView& view) {
    label_->setText(view.label);
    value_->setText(view.value);
    setTextStyle(label_, view.emphasised ? &TextTheme::titleSmall : &TextTheme::bodyMedium);
    setTextStyle(value_, view.emphasised ? &TextTheme::titleSmall : &TextTheme::bodyMedium);
    if (!view.emphasised) setInk(label_, &AppColors::inkMuted);
    divider_->setVisible(view.dividerAfter);
  }
  QString label() const { return label_->text(); }
  QString value() const { return value_->text(); }

 private:
  QLabel* label_;
  QLabel* value_;
  QFrame* divider_;
};

// Started and handed over at once: the container outlives every screen.
QCoro::Task<> printSale(ProviderContainer& container, PosContext context, QString saleId) {
  // The context and id are parameters by value, so they live in this coroutine's frame and can be
  // moved on without depending on the caller's variables.
  co_await printSaleReceipt(container, std::move(context), std::move(saleId));
}

// Keys rows by position: a count of 3 gives "0", "1", "2", and 0 gives an empty list. Rows
// therefore stand for places in the list and not for particular items, which is why each row's set
// must overwrite whatever it showed before.
QStringList indexKeys(std::size_t count) {
  QStringList keys;
  for (std::size_t i = 0; i < count; ++i) keys.push_back(QString::number(i));
  return keys;
}

}  // namespace

SaleTile::SaleTile(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(1);
  title_ = detailLabel(this);
  subtitle_ = detailLabel(this);
  subtitle_->setWordWrap(true);
  column->addWidget(title_);
  column->addWidget(subtitle_);
}

// Whether a tap handler is given decides the whole look: with one, the tile gets the hand cursor,
// keyboard focus and link ink; with an empty function it is plain text that focus skips. Calling
// it again with an empty function takes the tappable state away.
void SaleTile::set(const QString& title, const QString& subtitle, std::function<void()> onTap) {
  title_->setText(title);
  setTextStyle(title_, &TextTheme::bodySmall);
  setInk(title_, &AppColors::inkMuted);
  subtitle_->setText(subtitle);
  setTextStyle(subtitle_, &TextTheme::bodyMedium);
  // The checks below test the member, not the parameter, because the parameter has been moved from
  // here and its state can no longer be relied on.
  onTap_ = std::move(onTap);
  setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setFocusPolicy(onTap_ ? Qt::StrongFocus : Qt::NoFocus);
  setInk(subtitle_, onTap_ ? &AppColors::brandInk : &AppColors::ink);
}

QString SaleTile::subtitle() const { return subtitle_->text(); }

void SaleTile::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  // A tap counts on release and only inside the tile, so pressing and then dragging off before
  // letting go cancels it.
  if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap_();
}

void SaleTile::keyPressEvent(QKeyEvent* event) {
  // Gives a focused tile the keyboard equivalent of a click. A handled key returns without
  // reaching the base class, which would ignore the event and let it travel on to the parent; a
  // tile without a handler passes these keys on like the others.
  if (onTap_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
    onTap_();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Feedback and invalidator are created in the initializer list because the command object in the
// body is built from them. Their place among the members matters too, since members are
// initialised in declaration order.
SaleScreen::SaleScreen(ProviderContainer& container, QString id, OpenRoute open, QWidget* parent)
    : Live<QWidget>(parent),
      container_(container),
      id_(std::move(id)),
      open_(std::move(open)),
      feedback_(std::make_unique<WidgetFeedback>(this)),
      invalidator_(std::make_unique<ContainerInvalidator>(container)) {
  setObjectName(QStringLiteral("saleScreen"));
  // The print callback captures this pointer and not the screen, so a receipt job started from
  // here does not reach back into the widget.
  ProviderContainer* store = &container;
  commands_ = new SaleCommands(
      {.client = container.read(posApiProvider),
       .invalidator = *invalidator_,
       .feedback = *feedback_,
       .till = container.notifier(tillProvider),
       .printReceipt = [store](PosContext context,
                               QString saleId) { return printSale(*store, std::move(context), std::move(saleId)); }},
      id_, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);

  auto* scroll = new QWidget;
  auto* column = new QVBoxLayout(scroll);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(19);

  frame_ = new DetailFrame({.onBack =
                                [this] {
                                  if (open_) open_(QStringLiteral("/pos/sales"));
                                },
                            .onStep = [this](int by) { step(by); },
                            .twoColumnsFrom = 900},
                           scroll);
  // The buttons start without labels; fill supplies them with the current strings. Each handler
  // returns its task instead of dropping it, which hands the button the running work.
  print_ = new BusyButton(
      {}, [this] { return reprint(); }, {}, {.outlined = true}, scroll);
  print_->setObjectName(QStringLiteral("salePrint"));
  release_ = new BusyButton(
      {}, [this] { return releaseDue(); }, {}, {}, scroll);
  release_->setObjectName(QStringLiteral("saleRelease"));
  add_ = new BusyButton(
      {}, [this] { return addItems(); }, {}, {.outlined = true}, scroll);
  add_->setObjectName(QStringLiteral("saleAddItems"));
  // A plain button is enough here, since openReturn only shows the sheet and returns at once, with
  // no task to follow.
  return_ = new QPushButton(scroll);
  return_->setObjectName(QStringLiteral("saleReturn"));
  setUiRole(return_, UiRole::filledButton);
  connect(return_, &QPushButton::clicked, this, [this] { openReturn(); });
  for (QWidget* action : std::initializer_list<QWidget*>{print_, release_, add_, return_}) frame_->addAction(action);
  column->addWidget(frame_);

  QVBoxLayout* left = frame_->mainColumn();
  items_ = new RowList;
  itemsPanel_ = new Panel(items_, {.title = QString()}, scroll);
  left->addWidget(itemsPanel_);
  refunds_ = new RowList;
  refundsPanel_ = new Panel(refunds_, {.title = QString()}, scroll);
  left->addWidget(refundsPanel_);
  left->addStretch(1);

  QVBoxLayout* right = frame_->sideColumn();
  money_ = new RowList;
  moneyPanel_ = new Panel(money_, {.title = QString()}, scroll);
  right->addWidget(moneyPanel_);
  auto* details = new QWidget;
  auto* detailColumn = new QVBoxLayout(details);
  detailColumn->setContentsMargins(0, 0, 0, 0);
  customer_ = new SaleTile(details);
  customer_->setObjectName(QStringLiteral("saleCustomer"));
  owes_ = new InfoRow({}, {}, false, details);
  cashier_ = new InfoRow({}, {}, false, details);
  counter_ = new SaleTile(details);
  counter_->setObjectName(QStringLiteral("saleCounter"));
  note_ = detailLabel(details);
  note_->setWordWrap(true);
  for (QWidget* w : std::initializer_list<QWidget*>{customer_, owes_, cashier_, counter_, note_}) {
    detailColumn->addWidget(w);
  }
  detailsPanel_ = new Panel(details, {.title = QString()}, scroll);
  right->addWidget(detailsPanel_);
  right->addStretch(1);
  column->addStretch(1);

  auto* scrolling = new QScrollArea;
  // The page follows the viewport's width, which suits the disabled horizontal bar: wrapped labels
  // and the column layout adapt and only height scrolls.
  scrolling->setWidgetResizable(true);
  scrolling->setFrameShape(QFrame::NoFrame);
  scrolling->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrolling->viewport()->setAutoFillBackground(false);
  scroll->setAutoFillBackground(false);
  scrolling->setWidget(scroll);
  // Retry invalidates the sale provider and leaves the state alone; the page changes when the
  // watch below calls render.
  states_ = new PageStates(scrolling, {.onRetry = [this] { container_.invalidate(saleProvider(id_)); }}, this);
  outer->addWidget(states_);

  contextWatch_ = new Watch(this, container_);
  saleWatch_ = new Watch(this, container_);
  // Both callbacks ignore the value they are handed, because render reads the two providers
  // itself. Context and sale can therefore arrive in either order.
  contextWatch_->on(
      posContextProvider, [this](const AsyncValue<PosContext>&) { render(); }, false);
  saleWatch_->on(
      saleProvider(id_), [this](const AsyncValue<api::SaleDetailDto>&) { render(); }, false);
  // Draws the first state, and must stay last because render and fill touch nearly every widget
  // created above.
  render();
}

QWidget* SaleScreen::shownPart() const { return states_->shown(); }

void SaleScreen::step(int by) {
  // Through the rows the list showed last, as the cashier saw them there.
  const QStringList shown = container_.read(salesShownProvider);
  const qsizetype at = shown.indexOf(id_);
  // Stops at the ends without wrapping. With 5 rows and this sale at index 4, a step of 1 gives 5
  // and is refused, as is -1 from index 0. A sale not in the list has index -1 and cannot step at
  // all.
  if (at < 0 || at + by < 0 || at + by >= shown.size() || !open_) return;
  open_(Routes::sale(shown[at + by]));
}

// Returns null after a failed load even if an older value is still held, matching render, which
// shows the failure page in that case. Callers must check for null.
const api::SaleDetailDto* SaleScreen::sale() const {
  const AsyncValue<api::SaleDetailDto>& loaded = container_.read(saleProvider(id_));
  return loaded.hasError() ? nullptr : loaded.valueOrPrevious();
}

void SaleScreen::openReturn() {
  const PosContext* pos = container_.read(posContextProvider).valueOrPrevious();
  const api::SaleDetailDto* loaded = sale();
  // Needs both context and sale, and refuses a second sheet while one exists. The sheet deletes
  // itself on close, which clears the QPointer, so the button works again afterwards without any
  // reset.
  if (pos == nullptr || loaded == nullptr || sheet_) return;
  auto* sheet = new ReturnSheet(container_, *loaded, *pos, this);
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  sheet_ = sheet;
  QPointer<SaleScreen> self(this);
  connect(sheet, &QDialog::accepted, this, [self] {
    if (self) self->container_.invalidate(saleProvider(self->id_));
  });
  // Shows the dialog modally without a nested event loop and returns immediately, so the sheet has
  // to be on the heap and its result arrives through the accepted signal.
  sheet->open();
}

// Defined here, where the feedback and invalidator types are complete; the header only declares
// them, and their unique_ptr members need the full types to delete them.
SaleScreen::~SaleScreen() = default;

QCoro::Task<> SaleScreen::reprint() {
  const PosContext* pos = container_.read(posContextProvider).valueOrPrevious();
  if (pos == nullptr) co_return;
  co_await commands_->reprint(*pos);
}

QCoro::Task<> SaleScreen::releaseDue() {
  const api::SaleDetailDto* loaded = sale();
  if (loaded == nullptr) co_return;
  co_await commands_->releaseDue(*loaded);
}

// The screen may be destroyed while the command is awaited, so the guard is made beforehand and
// tested first; open_ is a member and may be read only once the guard holds. When the command
// reports that nothing was started, the cashier stays on this page.
QCoro::Task<> SaleScreen::addItems() {
  QPointer<SaleScreen> self(this);
  const bool started = co_await commands_->addItems();
  if (self && started && open_) open_(QStringLiteral("/pos/sell"));
}

// Tests in a fixed order: no context gives blank, an error gives the failure page, no value gives
// loading, and the rest is content. The error comes before the value, so a failed reload is not
// hidden behind an older sale. The early exits clear the actions so that actions() does not report
// those of a sale no longer on show.
void SaleScreen::render() {
  const PosStrings strings = t(this);
  const PosContext* pos = container_.read(posContextProvider).valueOrPrevious();
  if (pos == nullptr) {
    actions_.reset();
    states_->setState(PageState::blank);
    return;
  }
  const AsyncValue<api::SaleDetailDto>& loaded = container_.read(saleProvider(id_));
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
  // Filling comes before the switch to content, so the page appears with this sale's data already
  // in it.
  fill(strings, *pos, *loaded.valueOrPrevious());
  states_->setState(PageState::content);
}

void SaleScreen::fill(const PosStrings& strings, const PosContext& pos, const api::SaleDetailDto& sale) {
  const SaleHeaderView header = saleHeaderView(strings, sale);
  const QStringList shown = container_.read(salesShownProvider);
  const qsizetype at = shown.indexOf(id_);
  // The arrows use the same list and limits as step. With 5 rows, index 0 allows only forward and
  // index 4 only back; index -1, a sale outside the list, allows neither.
  frame_->setView({.title = header.title,
                   .badge = BadgeText{header.status.label, header.status.tone},
                   .meta = header.placedAt,
                   .canStepBack = at > 0,
                   .canStepForward = at >= 0 && at + 1 < shown.size()});

  // Kept as a member so that the visibility below and the actions() accessor come from one
  // decision. Printing is not among the conditions, so that button stays visible.
  actions_ = saleActions(pos, sale);
  print_->setLabel(strings("done.print"));
  release_->setLabel(strings("sales.releaseDue"));
  release_->setVisible(actions_->releaseDue);
  add_->setLabel(strings("addTo.button"));
  add_->setVisible(actions_->addItems);
  return_->setText(buttonLabel(strings("ret.trigger")));
  return_->setVisible(actions_->returnItems);

  itemsPanel_->setTitle(strings("sale.itemsSold"));
  const std::vector<SaleItemView> items = saleItemViews(strings, sale);
  // The fill callback refers to the local vector by reference and is good only during this call.
  // The keys are made from the same vector's size, which keeps the index within its range.
  items_->sync<SaleItemRow>(
      indexKeys(items.size()), [this](const QString&) { return new SaleItemRow(items_); },
      [&items](SaleItemRow* row, qsizetype i) { row->set(items[static_cast<std::size_t>(i)]); });

  const std::vector<SaleRefundView> refunds = saleRefundViews(sale);
  refundsPanel_->setTitle(strings("receipt.refunded"));
  // A sale without refunds loses the whole panel, title included, while the items and money panels
  // stay.
  refundsPanel_->setVisible(!refunds.empty());
  refunds_->sync<SaleRefundRow>(
      indexKeys(refunds.size()), [this](const QString&) { return new SaleRefundRow(refunds_); },
      [&refunds](SaleRefundRow* row, qsizetype i) { row->set(refunds[static_cast<std::size_t>(i)]); });

  moneyPanel_->setTitle(strings("sale.money"));
  const std::vector<MoneyLineView> lines = saleMoneyLines(strings, sale);
  money_->sync<SaleMoneyRow>(
      indexKeys(lines.size()), [this](const QString&) { return new SaleMoneyRow(money_); },
      [&lines](SaleMoneyRow* row, qsizetype i) { row->set(lines[static_cast<std::size_t>(i)]); });

  detailsPanel_->setTitle(strings("sale.details"));
  const SaleDetailsView details = saleDetailsView(strings, sale);
  std::function<void()> toLedger;
  // The handler copies the opener and the route, so it depends on neither the screen nor the local
  // view struct, which is gone once fill returns. Without a route or an opener the function stays
  // empty, and the tile shows the customer as plain text.
  if (details.customerRoute && open_) toLedger = [open = open_, route = *details.customerRoute] { open(route); };
  customer_->set(strings("receipt.customer"), details.customer, toLedger);
  owes_->setVisible(details.owesNow.has_value());
  owes_->setLabel(strings("sale.owesNow"));
  owes_->setValue(details.owesNow.value_or(QString()));
  cashier_->setVisible(details.cashier.has_value());
  cashier_->setLabel(strings("receipt.cashier"));
  cashier_->setValue(details.cashier.value_or(QString()));
  std::function<void()> toShift;
  if (details.counterRoute && open_) toShift = [open = open_, route = *details.counterRoute] { open(route); };
  // A sale without a counter hides this tile, unlike the customer tile, which is shown in every
  // case. The shift link follows the same rule as the ledger link above.
  counter_->setVisible(details.counter.has_value());
  counter_->set(strings("receipt.counter"), details.counter.value_or(QString()), toShift);
  note_->setVisible(details.note.has_value());
  note_->setText(details.note.value_or(QString()));
  setTextStyle(note_, &TextTheme::bodySmall);
}

}  // namespace ivrelt

#include "moc_sale_screen.cpp"
