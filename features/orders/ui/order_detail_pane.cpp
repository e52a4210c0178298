/*
 * Ties one order's loader to its header, menu, banners and cards, and runs the flows started from
 * them. A change in the loader leads to render(), and with an order to fill(), which works out a
 * view, keeps it in view_ and hands it to the widgets. A press goes the other way: a flow copies
 * what it needs from order(), asks a dialog where one is needed, and writes through OrderActions.
 * Those writes report to PaneRefresh, which can start the loader again. Parcels load separately
 * and redraw the pane when they arrive. The pane can be deleted during an await, so flows test a
 * QPointer before using it again.
 */
#include "features/orders/ui/order_detail_pane.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/money/money.h"
#include "core/orders/order_labels.h"
#include "core/orders/order_money.h"
#include "core/ui/action_menu.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/flow_row.h"
#include "core/ui/glyphs.h"
#include "core/ui/image_loader.h"
#include "core/ui/page_states.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/orders/model/order_cards.h"
#include "features/orders/ui/order_cards.h"
#include "features/orders/ui/order_serials_card.h"
#include "l10n/mobile_strings.h"
#include "l10n/strings.h"

namespace ivrelt {

// Forwards every reload to the area's wiring and reloads what this pane shows of its order.
class PaneRefresh : public OrderRefresh {
 public:
  // `inner` may be null, in which case nothing is forwarded. The pane is held weakly because
  // actions keep a share of this object and can finish after the pane is gone; the reload then
  // still reaches the area.
  PaneRefresh(std::shared_ptr<OrderRefresh> inner, OrderDetailPane* pane) : inner_(std::move(inner)), pane_(pane) {}
  void publishRow(const api::AppOrderDetailDto& order) override {
    if (inner_) inner_->publishRow(order);
  }
  void invalidateDetail(const QString& id) override {
    if (inner_) inner_->invalidateDetail(id);
    // The reload is skipped for another order's id, since this pane's loader knows only the order
    // it was made for.
    if (pane_ && pane_->orderId_ == id) pane_->loader_->reload();
  }
  void invalidateShipments(const QString& id) override {
    if (inner_) inner_->invalidateShipments(id);
    if (pane_ && pane_->orderId_ == id) pane_->reloadParcels();
  }
  void invalidateCounts() override {
    if (inner_) inner_->invalidateCounts();
  }
  void invalidateLists() override {
    if (inner_) inner_->invalidateLists();
  }
  void invalidateHome() override {
    if (inner_) inner_->invalidateHome();
  }

 private:
  std::shared_ptr<OrderRefresh> inner_;
  QPointer<OrderDetailPane> pane_;
};

namespace {

// An order's few line pictures, 44 px squares: a small budget of the pane's own.
constexpr ImageLoaderLimits kItemPictures{.budgetBytes = qsizetype(2) * 1024 * 1024, .inFlight = 4, .queued = 32};

// Plain text keeps an order number or banner from being read as markup.
QLabel* paneLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QToolButton* iconButton(QWidget* parent, const QString& objectName) {
  auto* button = new QToolButton(parent);
  button->setObjectName(objectName);
  button->setAutoRaise(true);
  button->setIconSize(QSize(20, 20));
  return button;
}

// A printer: the paper, its body and the sheet coming out.
const char* const kPrintPath = "M7 9 L7 3 L17 3 L17 9 R3 9 18 8 2 M7 14 L7 21 L17 21 L17 14 Z";

// The color is painted into the pixmap and cannot follow the theme later, so fill() makes the icon
// again on each redraw.
QIcon pathIcon(const char* path, const QColor& color) {
  return QIcon(
      paintedPixmap(20, 2.0, [path, color](QPainter& p, const QRectF& box) { paintGlyphPath(p, path, box, color); }));
}

// An order write as the pane's dialogs send it: the stored order is read as an order, and a
// reused key's order is fetched.
KeyedWrite orderWrite(const OrderActions& act, const QString& orderId) {
  KeyedWrite write;
  write.send = act.sender();
  // The action and the id are captured by value, so the write works without the pane. The argument
  // is not needed: whatever it carries, the order to read is already known.
  write.fetch = [act, orderId](std::optional<QString>) { return act.fetchOrder(orderId); };
  // Parsing serves as the test. The parsed order is dropped, and any exception becomes false, so
  // an answer that is not an order is reported as unreadable instead of breaking off the send.
  write.readable = [](const Json& answer) {
    try {
      (void)api::AppOrderDetailDto::fromJson(answer);
      return true;
    } catch (...) {
      return false;
    }
  };
  return write;
}

// A task that is finished at once, for button actions that must return one though there is nothing
// to do.
QCoro::Task<> nothing() { co_return; }

}  // namespace

OrderBannerStrip::OrderBannerStrip(QWidget* parent) : Live<QWidget>(parent) {
  // render() uses this name as the selector of its style sheet; under another name the strip would
  // lose its background and text color.
  setObjectName(QStringLiteral("orderBanner"));
  // A QWidget subclass does not paint a style sheet's background unless this attribute is set.
  setAttribute(Qt::WA_StyledBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 10, 14, 10);
  text_ = paneLabel(this);
  text_->setWordWrap(true);
  chevron_ = paneLabel(this);
  row->addWidget(text_, 1);
  row->addWidget(chevron_);
  render();
}

// One value decides whether the strip acts as a button. With an empty onTap it has a plain cursor,
// no keyboard focus and no chevron, and both event handlers ignore it.
void OrderBannerStrip::set(const OrderBanner& banner, std::function<void()> onTap) {
  banner_ = banner;
  onTap_ = std::move(onTap);
  text_->setText(banner.text);
  setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setFocusPolicy(onTap_ ? Qt::StrongFocus : Qt::NoFocus);
  render();
}

// Works only from banner_ and onTap_, so it can be repeated at any time, for instance after a
// theme change. Colors are written with their alpha: half transparent red becomes "#80ff0000".
void OrderBannerStrip::render() {
  const ToneColors colors = toneColors(banner_.tone, themeColorsOrLight());
  setStyleSheet(
      QStringLiteral("#orderBanner { background: %1; border-radius: 10px; } #orderBanner QLabel { color: %2; }")
          .arg(colors.background.name(QColor::HexArgb), colors.foreground.name(QColor::HexArgb)));
  chevron_->setPixmap(onTap_ ? glyphPixmap(Glyph::chevronRight, 18, colors.foreground) : QPixmap());
  chevron_->setVisible(static_cast<bool>(onTap_));
}

void OrderBannerStrip::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  // Only a left release inside the strip counts, so dragging off it before letting go cancels the
  // tap.
  if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap_();
}

void OrderBannerStrip::keyPressEvent(QKeyEvent* event) {
  // Return, the keypad's Enter and Space match the mouse tap. Other keys go to the base class,
  // which leaves them for the parent.
  if (onTap_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
    onTap_();
    return;
  }
  QWidget::keyPressEvent(event);
}

OrderDetailPane::OrderDetailPane(OrderDetailDeps deps, QString orderId, QWidget* parent)
    : Live<QWidget>(parent), deps_(std::move(deps)), orderId_(std::move(orderId)) {
  setObjectName(QStringLiteral("orderDetailPane"));
  // Wrapped before anything calls actions(), which copies deps_.refresh. The shipment card takes
  // such a copy below and would otherwise never reload this pane. The default link opener is also
  // set before the cards copy it.
  deps_.refresh = std::make_shared<PaneRefresh>(deps_.refresh, this);
  if (!deps_.openLink) deps_.openLink = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  loader_ = new OrderDetailLoader(deps_.source, orderId_, this);

  auto* content = new QWidget;
  auto* outer = new QVBoxLayout(content);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  // Header: the number and its badges at the left, the controls at the right.
  auto* header = new QWidget(content);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(20, 16, 20, 12);
  auto* left = new QVBoxLayout;
  left->setSpacing(6);
  number_ = paneLabel(header);
  number_->setObjectName(QStringLiteral("orderNumber"));
  number_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  left->addWidget(number_);
  auto* badges = new QWidget(header);
  auto* badgeRow = new FlowRow(8, badges);
  status_ = new StatusBadge(QString(), Tone::neutral, badges);
  payment_ = new StatusBadge(QString(), Tone::neutral, badges);
  placed_ = paneLabel(badges);
  cloud_ = paneLabel(badges);
  cloud_->setObjectName(QStringLiteral("staleMark"));
  for (QWidget* w : std::initializer_list<QWidget*>{status_, payment_, placed_, cloud_}) badgeRow->addWidget(w);
  left->addWidget(badges);
  headerRow->addLayout(left, 1);

  auto* controls = new QHBoxLayout;
  controls->setSpacing(6);
  refresh_ = iconButton(header, QStringLiteral("orderRefresh"));
  connect(refresh_, &QToolButton::clicked, this, [this] { refresh(); });
  print_ = iconButton(header, QStringLiteral("orderPrint"));
  connect(print_, &QToolButton::clicked, this, [this] { runDetached(printFlow()); });
  more_ = new MenuButton(header);
  more_->setObjectName(QStringLiteral("orderMore"));
  menu_ = new ActionMenu(more_);
  more_->setMenu(menu_);
  // Filled or outlined is fixed when a button is made, so there are two with one name and action,
  // and fill() shows the one that suits the move.
  primaryFilled_ = new BusyButton({}, {}, {}, {}, header);
  primaryFilled_->setObjectName(QStringLiteral("orderMainMove"));
  primaryOutlined_ = new BusyButton({}, {}, {}, {.outlined = true}, header);
  primaryOutlined_->setObjectName(QStringLiteral("orderMainMove"));
  for (BusyButton* b : {primaryFilled_, primaryOutlined_}) {
    // The move is read from view_ when pressed, so a redraw needs no new action. Between orders,
    // or when no main move is offered, the press does nothing.
    b->setAction([this] {
      if (!view_ || !view_->primary) return nothing();
      return moveFlow(*view_->primary);
    });
  }
  for (QWidget* w : std::initializer_list<QWidget*>{refresh_, print_, more_, primaryFilled_, primaryOutlined_}) {
    controls->addWidget(w);
  }
  headerRow->addLayout(controls);
  outer->addWidget(header);
  auto* divider = new QFrame(content);
  divider->setFrameShape(QFrame::HLine);
  outer->addWidget(divider);

  // The scrolling area: banners, then the cards.
  auto* scrolled = new QWidget;
  auto* column = new QVBoxLayout(scrolled);
  column->setContentsMargins(20, 16, 20, 20);
  column->setSpacing(0);
  bannersBox_ = new QWidget(scrolled);
  auto* bannerColumn = new QVBoxLayout(bannersBox_);
  bannerColumn->setContentsMargins(0, 0, 0, 16);
  bannerColumn->setSpacing(8);
  // The strips are made once and reused: with two banners the first two are filled and the others
  // hidden. Their number is also the most that can be shown.
  for (int i = 0; i < 4; ++i) {
    auto* strip = new OrderBannerStrip(bannersBox_);
    bannerColumn->addWidget(strip);
    banners_.push_back(strip);
  }
  column->addWidget(bannersBox_);
  columnsHost_ = new QWidget(scrolled);
  auto* columns = new QHBoxLayout(columnsHost_);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(16);
  auto* mainBox = new QWidget(columnsHost_);
  main_ = new QVBoxLayout(mainBox);
  main_->setContentsMargins(0, 0, 0, 0);
  main_->setSpacing(16);
  sideBox_ = new QWidget(columnsHost_);
  side_ = new QVBoxLayout(sideBox_);
  side_->setContentsMargins(0, 0, 0, 0);
  side_->setSpacing(16);
  // The columns share the width 3 to 2: of 1016 pixels, 16 are the gap and about 600 and 400 go to
  // the main and side columns if their contents allow it.
  columns->addWidget(mainBox, 3, Qt::AlignTop);
  columns->addWidget(sideBox_, 2, Qt::AlignTop);
  column->addWidget(columnsHost_);
  column->addStretch(1);

  // The cards start out under mainBox, but that is not their final place: arrange() adds them to a
  // column's layout, which also gives them that column's parent.
  customer_ = new OrderCustomerCard(deps_.open, deps_.openLink, mainBox);
  fraud_ = new OrderFraudCard([this](bool isFraud) { return fraudFeedback(isFraud); }, mainBox);
  // The callback holds its own OrderActions and order id instead of the pane, so a parcel change
  // reported late still refreshes the lists.
  shipment_ = new OrderShipmentCard(
      [this] { return bookFlow(); },
      {.client = deps_.source.client,
       .onChanged = [act = actions(), id = orderId_](const api::ShipmentDto&) { act.refreshAll(id); },
       .openLink = deps_.openLink},
      mainBox);
  parcels_ = new OrderParcelsCard(mainBox);
  items_ = new OrderItemsCard(new ImageLoader(kItemPictures, this), mainBox);
  payments_ = new OrderPaymentsCard([this] { return paymentFlow(); }, [this] { return refundFlow(); },
                                    [this](api::PaymentDto p) { return gatewayRefund(std::move(p)); }, mainBox);
  notes_ = new OrderNotesCard([this](QString text) { return saveNote(std::move(text)); }, mainBox);
  timeline_ = new OrderTimelineCard(mainBox);

  scroll_ = new QScrollArea(content);
  scroll_->setObjectName(QStringLiteral("orderScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  scrolled->setAutoFillBackground(false);
  scroll_->setWidget(scrolled);
  // The viewport is watched rather than the pane because its width is what the cards really get.
  scroll_->viewport()->installEventFilter(this);
  outer->addWidget(scroll_, 1);

  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(0, 0, 0, 0);
  states_ = new PageStates(content, {.onRetry = [this] { loader_->reload(); }}, this);
  top->addWidget(states_);

  arrange();
  // Connected before the first reload so that no change is missed; the render() at the end shows
  // the loader's present state without waiting for a signal. While no access is known
  // reloadParcels() returns at once, and setAccess() starts that load later.
  connect(loader_, &OrderDetailLoader::changed, this, [this] { render(); });
  loader_->reload();
  reloadParcels();
  render();
}

OrderDetailPane::~OrderDetailPane() = default;

void OrderDetailPane::setAccess(std::optional<ShopAccess> access) {
  // Worked out before access_ is replaced. Parcels load only when the right to read them is
  // gained, so handing over the same access again redraws but sends no request.
  const bool couldReadParcels = access_ && access_->can(QStringLiteral("shipments.read"));
  access_ = std::move(access);
  if (!couldReadParcels && access_ && access_->can(QStringLiteral("shipments.read"))) reloadParcels();
  render();
}

// The order, its parcels and its serials are loaded independently, so each has to be asked for.
// The serials card does not exist until an order has been shown.
void OrderDetailPane::refresh() {
  loader_->reload();
  reloadParcels();
  if (serials_) serials_->reload();
}

const OrderDetailState& OrderDetailPane::state() const { return loader_->state(); }

QWidget* OrderDetailPane::shownPart() const { return states_->shown(); }

BusyButton* OrderDetailPane::mainMove() const {
  // isVisibleTo asks whether the button would show if the pane did, so the answer is right even
  // while the pane itself is hidden.
  if (primaryFilled_->isVisibleTo(this)) return primaryFilled_;
  if (primaryOutlined_->isVisibleTo(this)) return primaryOutlined_;
  return nullptr;
}

// Points into the loader's state, which a reload can replace. Copy what is needed before a
// co_await; the pointer must not be used after one.
const api::AppOrderDetailDto* OrderDetailPane::order() const {
  const OrderDetailState& s = loader_->state();
  return s.order ? &*s.order : nullptr;
}

// Made anew for each use, with its own copies of the dependencies, so an action already running
// does not rely on the pane. It must be taken before an await, while the pane is known to exist.
OrderActions OrderDetailPane::actions() const {
  OrderActionsDeps deps;
  deps.client = deps_.source.client;
  deps.database = deps_.source.database;
  deps.activeShop = deps_.source.activeShop;
  deps.refresh = deps_.refresh;
  return OrderActions(std::move(deps));
}

std::vector<OrderBannerStrip*> OrderDetailPane::shownBanners() const {
  std::vector<OrderBannerStrip*> out;
  for (OrderBannerStrip* b : banners_) {
    if (b->isVisibleTo(this)) out.push_back(b);
  }
  return out;
}

// Lists the visible cards as they are read, the main column before the side one. In one column all
// the cards are in the main layout.
std::vector<QWidget*> OrderDetailPane::cardOrder() const {
  std::vector<QWidget*> out;
  for (QVBoxLayout* layout : {main_, side_}) {
    for (int i = 0; i < layout->count(); ++i) {
      QWidget* w = layout->itemAt(i)->widget();
      if (w != nullptr && w->isVisibleTo(this)) out.push_back(w);
    }
  }
  return out;
}

bool OrderDetailPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
    const bool wide = scroll_->viewport()->width() >= kOrderTwoColumnsFrom;
    // The cards are moved only when the width crosses the limit, not at each step of a resize. The
    // event is then passed on, as the scroll area needs it too.
    if (wide != twoColumns_) {
      twoColumns_ = wide;
      arrange();
    }
  }
  return Live<QWidget>::eventFilter(watched, event);
}

void OrderDetailPane::arrange() {
  std::vector<QWidget*> mainCards{items_, serials_.data(), payments_, notes_, timeline_};
  std::vector<QWidget*> sideCards{customer_, fraud_, shipment_, parcels_};
  // Deleting a layout item does not delete its widget. The cards survive this emptying and are
  // added again below, perhaps to the other column.
  for (QVBoxLayout* layout : {main_, side_}) {
    while (QLayoutItem* item = layout->takeAt(0)) delete item;
  }
  auto put = [](QVBoxLayout* layout, QWidget* card) {
    // The serials card is null until the first order is filled in; it is skipped until then, and
    // remakeSerials() calls arrange() once it exists.
    if (card != nullptr) layout->addWidget(card);
  };
  if (twoColumns_) {
    for (QWidget* card : mainCards) put(main_, card);
    for (QWidget* card : sideCards) put(side_, card);
  } else {
    // One column: who and what first, then the rest of the side, then the rest of the main.
    put(main_, customer_);
    put(main_, items_);
    // Both loops start at 1 because customer_ and items_, the first of each list, are already
    // placed. The column reads customer, items, fraud, shipment, parcels, serials, payments,
    // notes, timeline.
    for (std::size_t i = 1; i < sideCards.size(); ++i) put(main_, sideCards[i]);
    for (std::size_t i = 1; i < mainCards.size(); ++i) put(main_, mainCards[i]);
  }
  sideBox_->setVisible(twoColumns_);
}

void OrderDetailPane::remakeSerials(const api::AppOrderDetailDto& order, bool canUpdate) {
  // A move can change what may still be scanned: a new status loads the card again.
  if (serials_ && serialsStatus_ == order.status) return;
  // The old card lives on until control returns to the event loop, so a redraw set off by its own
  // callback does not destroy it while that callback runs.
  if (serials_) serials_->deleteLater();
  // The card's callback holds the shared refresh and the order id, not the pane, and so works
  // whichever of them goes first.
  serials_ = new OrderSerialsCard(
      deps_.source.client, order.id, order.status, canUpdate,
      [refresh = deps_.refresh, id = order.id] { refresh->invalidateDetail(id); }, columnsHost_);
  serialsStatus_ = order.status;
  arrange();
}

// Without an order view_ is dropped too, so the main move, payment and refund have nothing to act
// on. Once there is an order it stays on screen even if a later reload fails; fill() marks it as a
// saved copy instead of showing the error page.
void OrderDetailPane::render() {
  const OrderDetailState& s = loader_->state();
  if (!s.order) {
    view_.reset();
    states_->setState(s.failure ? PageState::failed : PageState::loading, s.failure);
    return;
  }
  fill(*s.order);
  states_->setState(PageState::content);
}

void OrderDetailPane::fill(const api::AppOrderDetailDto& order) {
  const MobileStrings m = l10n(this);
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  OrderDetailView v = orderDetailView(m, order, access_ ? &*access_ : nullptr);
  // Without a booking hook the pane cannot book, so the right is withdrawn from the view before it
  // is stored and passed to the shipment card.
  if (!deps_.bookCourier) v.canBook = false;
  view_ = v;
  const OrderDetailState& s = loader_->state();

  number_->setText(v.number);
  setTextStyle(number_, &TextTheme::titleLarge);
  status_->setLabel(v.status.label);
  status_->setTone(v.status.tone);
  payment_->setLabel(v.payment.label);
  payment_->setTone(v.payment.tone);
  placed_->setText(v.placed);
  setTextStyle(placed_, &TextTheme::bodySmall);
  setInk(placed_, &AppColors::inkMuted);
  // The mark shows only for a stale order. Its picture tells the two cases apart: a crossed cloud
  // after a failed load, a refresh sign while a newer copy is still on its way.
  cloud_->setVisible(s.stale());
  if (s.failure) {
    cloud_->setPixmap(glyphPixmap(Glyph::cloudOff, 18, colors.warn));
    cloud_->setToolTip(strings("desk.orders.savedCopy").toHtmlEscaped());
  } else {
    cloud_->setPixmap(glyphPixmap(Glyph::refresh, 18, colors.inkMuted));
    cloud_->setToolTip(strings("desk.loading").toHtmlEscaped());
  }

  refresh_->setIcon(glyphIcon(Glyph::refresh, colors.inkMuted));
  refresh_->setToolTip(strings("desk.refresh").toHtmlEscaped());
  print_->setIcon(pathIcon(kPrintPath, colors.inkMuted));
  print_->setToolTip(strings("desk.orders.printInvoice").toHtmlEscaped());
  more_->setToolTip(m.moreActions().toHtmlEscaped());
  fillMenu(v);
  primaryFilled_->setLabel(v.primaryLabel);
  primaryOutlined_->setLabel(v.primaryLabel);
  // A busy button keeps showing until its move ends, even if the order moved meanwhile.
  primaryFilled_->setVisible((v.primary && !v.primaryOutlined) || primaryFilled_->busy());
  primaryOutlined_->setVisible((v.primary && v.primaryOutlined) || primaryOutlined_->busy());

  for (std::size_t i = 0; i < banners_.size(); ++i) {
    OrderBannerStrip* strip = banners_[i];
    if (i >= v.banners.size()) {
      strip->hide();
      continue;
    }
    const OrderBanner& banner = v.banners[i];
    // A strip can be tapped only if its banner names another order and the pane can open one: id
    // "42" opens "/orders/42". The handler copies both values, as the banner belongs to this
    // call's view.
    std::function<void()> tap;
    if (banner.openOrderId && deps_.open)
      tap = [open = deps_.open, id = *banner.openOrderId] { open(QStringLiteral("/orders/") + id); };
    strip->set(banner, tap);
    strip->show();
  }
  bannersBox_->setVisible(!v.banners.empty());

  remakeSerials(order, v.canUpdate);
  customer_->show(order, v.canReadCustomers);
  fraud_->setVisible(v.fraudCard);
  // The flag from the view decides whether the card is visible; its contents are touched only when
  // the order carries a fraud decision.
  if (order.fraud) fraud_->show(*order.fraud, v.canUpdate);
  shipment_->show(order, v.canBook,
                  access_ ? std::optional<bool>(access_->can(QStringLiteral("shipments.manage"))) : std::nullopt);
  // Visibility is set before show(), which hides the card again when the list is missing or empty.
  // In the other order an empty card would appear.
  parcels_->setVisible(v.parcelsCard);
  if (v.parcelsCard) parcels_->show(parcelList_);
  items_->show(order);
  // show() sets the card's visibility itself, so hiding it for the view's sake has to come
  // afterwards.
  payments_->show(order, v.paymentFlow, v.refundFlow, v.canRefundThroughGateway);
  if (!v.paymentsCard) payments_->hide();
  notes_->show(order, v.canUpdate);
  timeline_->setVisible(v.timelineCard);
  if (v.timelineCard) timeline_->show(order);
}

void OrderDetailPane::fillMenu(const OrderDetailView& view) {
  // The menu is rebuilt on each redraw. Clearing deletes the old actions with their connections,
  // so handlers do not pile up.
  menu_->clear();
  for (const OrderMenuEntry& entry : view.menu) {
    if (entry.dividerBefore) menu_->addSeparator();
    QAction* action = menu_->addAction(buttonLabel(entry.label));
    // Entries that carry a status are named after it, such as "menu-SHIPPED"; the others get the
    // number of their flow, which changes if the enum is reordered.
    action->setObjectName(QStringLiteral("menu-") +
                          (entry.status.isEmpty() ? QString::number(int(entry.flow)) : entry.status));
    if (entry.danger) ActionMenu::markDanger(action);
    // Copied because `entry` refers to a view that is gone by the time the action is triggered.
    const OrderFlow flow = entry.flow;
    const QString status = entry.status;
    connect(action, &QAction::triggered, this, [this, flow, status] {
      switch (flow) {
        case OrderFlow::move:
          runDetached(moveFlow(status));
          break;
        case OrderFlow::book:
          runDetached(bookFlow());
          break;
        case OrderFlow::payment:
          runDetached(paymentFlow());
          break;
        case OrderFlow::refund:
          runDetached(refundFlow());
          break;
        case OrderFlow::cancel:
          runDetached(cancelFlow());
          break;
      }
    });
  }
  more_->setVisible(!view.menu.empty());
}

QCoro::Task<> OrderDetailPane::moveFlow(QString status) {
  const api::AppOrderDetailDto* shown = order();
  if (shown == nullptr) co_return;
  QPointer<OrderDetailPane> self(this);
  const QString id = shown->id;
  const QString number = shown->orderNumber;
  // Only these two moves ask first; any other status is sent at once. The id and number were
  // copied above because the order may be replaced while the dialog is open.
  if (status == u"SHIPPED" || status == u"DELIVERED") {
    const bool confirmed = co_await deps_.dialogs.confirmMove(this, number, status);
    if (!self || !confirmed) co_return;
  }
  co_await runAction(this, doMove(id, status, number));
}

QCoro::Task<> OrderDetailPane::doMove(QString id, QString status, QString number) {
  QPointer<OrderDetailPane> self(this);
  const OrderActions act = actions();
  // A move whose outcome is unknown goes again as it went, under its key, whichever was pressed.
  const KeyedRequest request = moveKey_.take(OrderActions::moveRequest(id, status));
  // Read after take(), so that the key belongs to the request just chosen.
  const QString key = moveKey_.value();
  const KeyedWrite write = orderWrite(act, id);
  const KeyedAttempt attempt = co_await sendAttempt(write, request, key);
  // Settled before the failure is thrown, so the next press knows whether to repeat this request
  // or start a new one. The key lives in the pane, hence the test.
  if (self) self->moveKey_.settle(attempt.outcome);
  // Throwing hands the failure to runAction and skips the success steps below. An attempt that
  // brought neither a record nor a problem is reported as unknown.
  if (!attempt.record) throw attempt.outcome.problem.value_or(ApiProblem(ApiProblemKind::unknown, ApiProblemFields{}));
  const Json record = *attempt.record;
  // Runs even when the pane is gone, since `act` holds what it needs; only the toast after it
  // requires the pane.
  co_await act.settled(id, record);
  if (!self) co_return;
  // The status is read from what was sent, not from the button. If SHIPPED got no answer and
  // DELIVERED is pressed next, SHIPPED goes out again and the toast must say so. A body that
  // cannot be parsed gives no object, and the pressed status is used.
  const Json sent = Json::parse(request.body.toStdString(), nullptr, false);
  const QString moved = sent.is_object() && sent.contains("status") && sent["status"].is_string()
                            ? QString::fromStdString(sent["status"].get<std::string>())
                            : status;
  const MobileStrings m = l10n(this);
  showToast(this, m.statusUpdated(number, orderStatusLabel(m, moved)), ToastTone::good);
}

QCoro::Task<> OrderDetailPane::cancelFlow() {
  const api::AppOrderDetailDto* shown = order();
  if (shown == nullptr) co_return;
  QPointer<OrderDetailPane> self(this);
  const QString id = shown->id;
  const OrderActions act = actions();
  CancelRequest request;
  // The dialog sends the cancel itself and stays open until its outcome is known.
  request.request = [id](const QString& reason) { return OrderActions::cancelRequest(id, reason); };
  request.write = orderWrite(act, id);
  // Shared between the dialog's callback and this flow, because the record arrives through the
  // copy of the request that the dialog holds.
  auto stored = std::make_shared<std::optional<Json>>();
  request.stored = [stored](const Json& record) { *stored = record; };
  const std::optional<QString> reason = co_await deps_.dialogs.confirmCancel(this, request);
  // None means the dialog was dismissed. An empty reason is still a confirmed cancel, and is sent
  // below as no reason at all.
  if (!self || !reason) co_return;
  // A filled record means the cancel is already stored, so only the follow-up is left; going on to
  // doCancel would send it a second time.
  if (*stored) {
    const Json record = **stored;
    co_await runAction(this, act.settled(id, record));
    co_return;
  }
  // A dialog that only asked leaves the cancel to be sent here.
  // Named first: g++ 12 freed a conditional's copy made inside the co_await twice.
  std::optional<QString> sent;
  if (!reason->isEmpty()) sent = *reason;
  co_await runAction(this, doCancel(id, sent));
}

// The parameters and the action live in this coroutine's frame, so after the first await nothing
// here depends on the pane. doPayment and doRefund work the same way.
QCoro::Task<> OrderDetailPane::doCancel(QString id, std::optional<QString> reason) {
  const OrderActions act = actions();
  co_await act.cancel(id, reason);
}

QCoro::Task<> OrderDetailPane::paymentFlow() {
  const api::AppOrderDetailDto* shown = order();
  if (shown == nullptr || !view_) co_return;
  QPointer<OrderDetailPane> self(this);
  const QString id = shown->id;
  const MobileStrings m = l10n(this);
  AmountRequest request;
  request.currency = shown->currency;
  // The balance due is both the upper limit and the suggested amount, so paying in full needs no
  // typing: a balance of 120.5 is offered as "120.50".
  request.largest = view_->balanceDue;
  request.tooMuch = m.paymentTooMuch();
  request.title = m.recordPayment();
  request.initial = view_->balanceDue.toStringFixed(2);
  const OrderActions act = actions();
  request.request = [id](const AmountEntry& typed) { return OrderActions::paymentRequest(id, typed); };
  request.write = orderWrite(act, id);
  const std::optional<AmountEntry> entry = co_await deps_.dialogs.askAmount(this, request);
  if (!self || !entry) co_return;
  // An entry with a record was sent by the dialog and needs only its follow-up; one without a
  // record was merely typed and goes to doPayment.
  if (entry->record) {
    const Json record = *entry->record;
    co_await runAction(this, act.settled(id, record));
    co_return;
  }
  co_await runAction(this, doPayment(id, *entry));
}

QCoro::Task<> OrderDetailPane::doPayment(QString id, AmountEntry entry) {
  const OrderActions act = actions();
  co_await act.payment(id, entry);
}

QCoro::Task<> OrderDetailPane::refundFlow() {
  const api::AppOrderDetailDto* shown = order();
  if (shown == nullptr || !view_) co_return;
  QPointer<OrderDetailPane> self(this);
  const QString id = shown->id;
  const MobileStrings m = l10n(this);
  AmountRequest request;
  request.currency = shown->currency;
  // The limit here is what can still be refunded, not the balance. Unlike a payment, no amount is
  // suggested, and the note is asked for as a reason.
  request.largest = view_->refundable;
  request.tooMuch = m.refundTooMuch();
  request.title = m.recordRefund();
  request.noteLabel = m.reasonLabel();
  request.hint = t(this)("desk.orders.recordRefundHint");
  const OrderActions act = actions();
  request.request = [id](const AmountEntry& typed) { return OrderActions::refundRequest(id, typed); };
  request.write = orderWrite(act, id);
  const std::optional<AmountEntry> entry = co_await deps_.dialogs.askAmount(this, request);
  if (!self || !entry) co_return;
  if (entry->record) {
    const Json record = *entry->record;
    co_await runAction(this, act.settled(id, record));
    co_return;
  }
  co_await runAction(this, doRefund(id, *entry));
}

QCoro::Task<> OrderDetailPane::doRefund(QString id, AmountEntry entry) {
  const OrderActions act = actions();
  co_await act.refund(id, entry);
}

QCoro::Task<> OrderDetailPane::bookFlow() {
  const api::AppOrderDetailDto* shown = order();
  if (shown == nullptr || !deps_.bookCourier) co_return;
  QPointer<OrderDetailPane> self(this);
  // The whole order is copied, as the booking may stay open long after the loader has replaced its
  // own.
  const api::AppOrderDetailDto copy = *shown;
  const OrderActions act = actions();
  const bool booked = co_await deps_.bookCourier(this, copy);
  // A parcel booked while the pane went away still reaches the lists and the order.
  if (!booked) co_return;
  act.refreshAll(copy.id);
}

QCoro::Task<> OrderDetailPane::printFlow() {
  const api::AppOrderDetailDto* shown = order();
  if (shown == nullptr || !deps_.printInvoice) co_return;
  co_await runAction(this, doPrint(*shown));
}

QCoro::Task<> OrderDetailPane::doPrint(api::AppOrderDetailDto order) {
  // The hook is copied into this frame so that the function being awaited outlives a pane closed
  // during printing.
  const auto print = deps_.printInvoice;
  co_await print(this, std::move(order));
}

QCoro::Task<> OrderDetailPane::fraudFeedback(bool isFraud) {
  const api::AppOrderDetailDto* shown = order();
  if (shown == nullptr) co_return;
  // Failures are shown over the fraud card, where the button was pressed, rather than over the
  // pane.
  co_await runAction(fraud_, doFraudFeedback(shown->id, isFraud));
}

QCoro::Task<> OrderDetailPane::doFraudFeedback(QString id, bool isFraud) {
  // The card is tracked on its own, as it alone is needed once the feedback has been stored.
  QPointer<OrderFraudCard> card(fraud_);
  const OrderActions act = actions();
  co_await act.fraudFeedback(id, isFraud);
  if (card) showToast(card, l10n(card).feedbackSaved(), ToastTone::good);
}

QCoro::Task<bool> OrderDetailPane::saveNote(QString text) {
  const api::AppOrderDetailDto* shown = order();
  if (shown == nullptr) co_return false;
  QPointer<OrderDetailPane> self(this);
  QPointer<OrderNotesCard> card(notes_);
  const OrderActions act = actions();
  const QString id = shown->id;
  // While a save's outcome is unknown the card is frozen and the retry sends what went out.
  const KeyedRequest request = noteKey_.take(OrderActions::noteRequest(id, text));
  const QString key = noteKey_.value();
  const KeyedWrite write = orderWrite(act, id);
  const KeyedAttempt attempt = co_await sendAttempt(write, request, key);
  if (self) self->noteKey_.settle(attempt.outcome);
  // Any known outcome, success or refusal, unlocks the note; only an unknown one freezes it, so
  // that the text on screen stays the text the retry sends.
  if (card) card->setFrozen(attempt.outcome.unknown());
  // The failure is shown here and answered with false instead of being thrown, because the card
  // awaits a plain yes or no and keeps the typed text on a no.
  if (!attempt.record) {
    if (card && card->isVisible() && attempt.outcome.problem)
      showProblem(card, std::make_exception_ptr(*attempt.outcome.problem));
    co_return false;
  }
  const Json record = *attempt.record;
  // The follow-up runs before the answer, so a redraw it causes can reach the card while the note
  // still counts as unsaved.
  co_await act.settled(id, record);
  co_return true;
}

QCoro::Task<> OrderDetailPane::gatewayRefund(api::PaymentDto payment) {
  const api::AppOrderDetailDto* shown = order();
  if (shown == nullptr || !deps_.gatewayRefund) co_return;
  QPointer<OrderDetailPane> self(this);
  GatewayRefundRequest request;
  request.provider = payment.provider;
  request.gatewayName = paymentProviderLabel(l10n(this), payment.provider);
  request.currency = shown->currency;
  request.orderId = shown->id;
  // The limit belongs to this one payment and is worked out from it and the order together, before
  // the dialog opens.
  request.most = gatewayRefundable(*shown, payment);
  const OrderActions act = actions();
  const bool refunded = co_await deps_.gatewayRefund(this, request);
  if (!self || !refunded) co_return;
  act.refreshAll(request.orderId);
}

void OrderDetailPane::reloadParcels() {
  if (!access_ || !access_->can(QStringLiteral("shipments.read"))) return;
  // Each load gets the next number, which makes the latest request the only one whose answer is
  // accepted.
  runDetached(loadParcels(++parcelsGeneration_));
}

QCoro::Task<> OrderDetailPane::loadParcels(int generation) {
  QPointer<OrderDetailPane> self(this);
  const std::shared_ptr<api::AppClient> client = deps_.source.client;
  const QString id = orderId_;
  try {
    std::vector<api::ShipmentDto> list = co_await fetchOrderShipments(client, id);
    // If load 1 is slow and load 2 answers first, load 1 later finds 1 against a counter of 2 and
    // is dropped, so older parcels never replace newer ones.
    if (!self || generation != parcelsGeneration_) co_return;
    parcelList_ = std::move(list);
  } catch (const ApiProblem&) {
    // The same test applies to failures; an old request failing late would otherwise wipe the list
    // a newer one has already brought.
    if (!self || generation != parcelsGeneration_) co_return;
    // The card shows no error of its own: a failed load leaves it out.
    parcelList_.reset();
  }
  // Draws the whole pane again. If the order itself has not arrived, the page stays on loading or
  // failed, and the parcels wait in parcelList_ for the first fill().
  render();
}

}  // namespace ivrelt

#include "moc_order_detail_pane.cpp"
