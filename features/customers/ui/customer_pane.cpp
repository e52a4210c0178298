/*
 * Builds the pane's widgets once and refills them with values read out of the ProviderContainer.
 * Watches on the customer, the orders page, the messages and the access call the matching render
 * method, which reads the value afresh, so no copy of the customer is kept here. The customer
 * comes first: render() places the watches for orders and messages when a customer value is first
 * there, and until then renderOrders() and renderMessages() stop after their titles. Retry, paging
 * and loading older messages go back through the container, and their results return through the
 * watches.
 */
#include "features/customers/ui/customer_pane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>
#include <utility>

#include "app/router/routes.h"
#include "core/access/shop_access.h"
#include "core/async/async.h"
#include "core/platform/platform_services.h"
#include "core/platform/url_launcher.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/attempt.h"
#include "core/ui/busy_button.h"
#include "core/ui/charts/dashboard_rows.h"
#include "core/ui/detail_frame.h"
#include "core/ui/flow_row.h"
#include "core/ui/glyphs.h"
#include "core/ui/page_states.h"
#include "core/ui/plain_text.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "features/customers/model/customers_view.h"
#include "features/customers/public/customer_data.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr int kPaneGap = 19;
constexpr int kFigureWidth = 200;
constexpr int kBodyLines = 3;

// The value shown, or what the state asks for in its place; the last value stays while a
// reload runs or after it failed.
template <class T>
PageState shownState(const AsyncValue<T>& value) {
  // A value, even an old one, wins over an error: a customer loaded once whose reload fails is
  // still content. Callers rely on content meaning that valueOrPrevious() is not null, as
  // renderOrders() and renderMessages() dereference it on that state alone.
  if (value.valueOrPrevious() != nullptr) return PageState::content;
  return value.hasError() ? PageState::failed : PageState::loading;
}

// Text and icon are left to renderContact(), so that they are made again with the current language
// and colors.
QPushButton* chipButton(QWidget* parent, const char* name) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  setUiRole(button, UiRole::outlinedButton);
  return button;
}

// The render methods set the text. The parent may be null, as it is for the button handed to the
// orders panel as an action.
QPushButton* linkButton(QWidget* parent, const char* name) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  setUiRole(button, UiRole::textButton);
  button->setFlat(true);
  return button;
}

// The customer's initial in a round mark of the brand's tint.
class AvatarMark : public QWidget {
 public:
  // Width and height must stay equal: paintEvent() fills the ellipse of the whole rect, which is a
  // circle only in a square.
  explicit AvatarMark(QWidget* parent) : QWidget(parent) { setFixedSize(48, 48); }
  void setInitial(QString initial) {
    initial_ = std::move(initial);
    update();
  }
  const QString& initial() const { return initial_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Colors and font are looked up at each paint and not cached, so a repaint is enough to show a
    // change of them.
    const AppColors& colors = themeColorsOrLight();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is off while the disc is filled, or the disc would get an outline. drawText() needs
    // a pen, so one is set again before it.
    p.setPen(Qt::NoPen);
    p.setBrush(colors.brandTint);
    p.drawEllipse(QRectF(rect()));
    p.setPen(colors.brandInk);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, initial_);
  }

 private:
  QString initial_;
};

// One message of the history: channel, kind and direction, body, failure, when, links, status.
class MessageRow : public Live<QWidget> {
 public:
  // Lays out icon, text column and badge, with only the column stretching. The texts come from
  // render(), once setItem() has given the row its message.
  MessageRow(OpenRoute open, QWidget* parent) : Live<QWidget>(parent), open_(std::move(open)) {
    setObjectName(QStringLiteral("customerMessage"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(10);
    icon_ = new QLabel(this);
    icon_->setFixedSize(18, 18);
    row->addWidget(icon_, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    first_ = new ElidedLabel({}, this);
    first_->setObjectName(QStringLiteral("messageFirstLine"));
    body_ = new WrappedLabel({}, this);
    body_->setObjectName(QStringLiteral("messageBody"));
    body_->setTextFormat(Qt::PlainText);
    error_ = new WrappedLabel({}, this);
    error_->setObjectName(QStringLiteral("messageError"));
    error_->setTextFormat(Qt::PlainText);
    auto* foot = new QWidget(this);
    auto* footRow = new QHBoxLayout(foot);
    footRow->setContentsMargins(0, 0, 0, 0);
    footRow->setSpacing(10);
    at_ = plainTextLabel(foot);
    opened_ = plainTextLabel(foot);
    openOrder_ = linkButton(foot, "messageOpenOrder");
    openThread_ = linkButton(foot, "messageOpenConversation");
    footRow->addWidget(at_);
    footRow->addWidget(opened_);
    footRow->addWidget(openOrder_);
    footRow->addWidget(openThread_);
    footRow->addStretch(1);
    column->addWidget(first_);
    column->addWidget(body_);
    column->addWidget(error_);
    column->addWidget(foot);
    row->addLayout(column, 1);
    badge_ = new StatusBadge({}, Tone::neutral, this);
    row->addWidget(badge_, 0, Qt::AlignTop);
    // The route is read from view_ at the click and not captured, so a row that was given another
    // item opens that item's order. A missing route or an empty open_ makes the click do nothing.
    connect(openOrder_, &QPushButton::clicked, this, [this] {
      if (view_.orderRoute && open_) open_(*view_.orderRoute);
    });
    connect(openThread_, &QPushButton::clicked, this, [this] {
      if (view_.threadRoute && open_) open_(*view_.threadRoute);
    });
  }

  // Takes the item by value: the row owns its message and does not point into the history, which a
  // later state may replace.
  void setItem(api::MessageHistoryItemDto item) {
    item_ = std::move(item);
    render();
  }
  const MessageRowView& view() const { return view_; }

 protected:
  // item_ is the source and view_ is derived from it on each run, so render() can be repeated to
  // make the texts again in another language. An absent body or error is both cleared and hidden,
  // because the row may have shown another message before.
  void render() override {
    const PosStrings strings = t(this);
    view_ = messageRowView(strings, item_);
    const AppColors& colors = themeColorsOrLight();
    // Direction comes before channel: an inbound e-mail gets callReceived and not mail. Only
    // outbound messages are told apart by channel, with chat for what is neither SMS nor e-mail.
    const Glyph glyph = view_.inbound                            ? Glyph::callReceived
                        : view_.channel == MessageChannel::sms   ? Glyph::sms
                        : view_.channel == MessageChannel::email ? Glyph::mail
                                                                 : Glyph::chat;
    // The device pixel ratio is passed along because 18 logical pixels are 36 device pixels on a
    // screen with a ratio of 2.
    icon_->setPixmap(glyphPixmap(glyph, 18, view_.inbound ? colors.info : colors.inkMuted, devicePixelRatioF()));
    first_->setFullText(view_.firstLine);
    setTextStyle(first_, &TextTheme::labelLarge);
    body_->setText(view_.body.value_or(QString()));
    body_->setVisible(view_.body.has_value());
    setTextStyle(body_, &TextTheme::bodyMedium);
    // At most three lines: the rest stays in the conversation.
    body_->setMaximumHeight(body_->fontMetrics().lineSpacing() * kBodyLines + 2);
    error_->setText(view_.error.value_or(QString()));
    error_->setVisible(view_.error.has_value());
    setTextStyle(error_, &TextTheme::bodySmall);
    setInk(error_, &AppColors::bad);
    at_->setText(view_.at);
    setTextStyle(at_, &TextTheme::bodySmall);
    setInk(at_, &AppColors::inkMuted);
    opened_->setText(strings("desk.customers.opened"));
    opened_->setVisible(view_.opened);
    setTextStyle(opened_, &TextTheme::bodySmall);
    setInk(opened_, &AppColors::good);
    openOrder_->setText(buttonLabel(strings("desk.customers.openOrder")));
    openOrder_->setVisible(view_.orderRoute.has_value());
    openThread_->setText(buttonLabel(strings("desk.customers.openConversation")));
    openThread_->setVisible(view_.threadRoute.has_value());
    badge_->setLabel(view_.status);
    badge_->setTone(view_.statusTone);
  }

 private:
  OpenRoute open_;
  api::MessageHistoryItemDto item_;
  MessageRowView view_;
  QLabel* icon_;
  ElidedLabel* first_;
  WrappedLabel* body_;
  WrappedLabel* error_;
  QLabel* at_;
  QLabel* opened_;
  QPushButton* openOrder_;
  QPushButton* openThread_;
  StatusBadge* badge_;
};

}  // namespace

// The cast holds because the constructor puts an AvatarMark into avatar_ and nothing replaces it.
// The header can only name it as a QWidget, as the class is local to this file.
QString CustomerPane::avatarInitial() const { return static_cast<const AvatarMark*>(avatar_)->initial(); }

// Makes all widgets, then the watches, and calls render() last, because the render methods use
// nearly all of these members without testing them for null.
CustomerPane::CustomerPane(ProviderContainer& container, QString customerId, OpenRoute open, QWidget* parent)
    : Live<QWidget>(parent), container_(container), id_(std::move(customerId)), open_(std::move(open)) {
  setObjectName(QStringLiteral("customerPane"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);

  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("customerScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  // The body follows the width of the viewport, so with the horizontal bar off its content has to
  // wrap or elide instead of scrolling sideways.
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget;
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(kPaneGap, kPaneGap, kPaneGap, kPaneGap);
  // The two-column threshold lies far beyond any real pane width, so the frame keeps one column,
  // and all three panels go into mainColumn().
  frame_ = new DetailFrame({.twoColumnsFrom = 1'000'000, .columnGap = kPaneGap}, body);
  frame_->mainColumn()->setSpacing(kPaneGap);
  bodyColumn->addWidget(frame_);
  // Takes the spare height below the frame, so a short pane keeps its panels at the top.
  bodyColumn->addStretch(1);
  scroll_->setWidget(body);

  // The contact card: avatar and figures, the contact rows, the quick actions.
  auto* contact = new QWidget;
  auto* contactColumn = new QVBoxLayout(contact);
  contactColumn->setContentsMargins(0, 0, 0, 0);
  contactColumn->setSpacing(14);
  auto* top = new QHBoxLayout;
  top->setSpacing(14);
  avatar_ = new AvatarMark(contact);
  avatar_->setObjectName(QStringLiteral("customerAvatar"));
  top->addWidget(avatar_, 0, Qt::AlignTop);
  auto* figuresBox = new QWidget(contact);
  auto* figuresRow = new FlowRow(14, figuresBox);
  figuresRow->setContentsMargins(0, 0, 0, 0);
  // Three cards are made up front and refilled on each render. A fourth figure in the view would
  // have no card and would not be shown, so this count has to grow along with contactView().
  for (int i = 0; i < 3; ++i) {
    auto* card = new StatCard({}, {}, std::nullopt, {}, std::nullopt, figuresBox);
    card->setObjectName(QStringLiteral("customerFigure"));
    card->setFixedWidth(kFigureWidth);
    figuresRow->addWidget(card);
    figures_.push_back(card);
  }
  top->addWidget(figuresBox, 1);
  contactColumn->addLayout(top);
  since_ = plainTextLabel(contact);
  since_->setObjectName(QStringLiteral("customerSince"));
  since_->hide();  // the frame's meta line carries it
  // Handled like the figures: with two entries in the view's info, rows 0 and 1 are filled and
  // rows 2 and 3 are hidden.
  for (int i = 0; i < 4; ++i) {
    auto* row = new InfoRow({}, {}, false, contact);
    row->setObjectName(QStringLiteral("customerInfo"));
    contactColumn->addWidget(row);
    info_.push_back(row);
  }
  actions_ = new QWidget(contact);
  actions_->setObjectName(QStringLiteral("customerActions"));
  auto* actionsRow = new FlowRow(10, actions_);
  actionsRow->setContentsMargins(0, 0, 0, 0);
  copy_ = chipButton(actions_, "customerCopyPhone");
  whatsapp_ = chipButton(actions_, "customerWhatsapp");
  email_ = chipButton(actions_, "customerEmail");
  actionsRow->addWidget(copy_);
  actionsRow->addWidget(whatsapp_);
  actionsRow->addWidget(email_);
  contactColumn->addWidget(actions_);
  frame_->mainColumn()->addWidget(new Panel(contact, {}, frame_));
  // The customer is read again at the click, so the phone copied is that of the latest value. The
  // pointer is null while no customer is loaded and the phone is optional, so both are tested
  // before use.
  connect(copy_, &QPushButton::clicked, this, [this] {
    if (const api::CustomerDto* c = container_.read(customerProvider(id_)).valueOrPrevious(); c && c->phone) {
      copyText(this, *c->phone);
    }
  });
  connect(whatsapp_, &QPushButton::clicked, this, [this] {
    if (const api::CustomerDto* c = container_.read(customerProvider(id_)).valueOrPrevious(); c && c->phone) {
      openUrl(whatsappUrl(*c->phone));
    }
  });
  connect(email_, &QPushButton::clicked, this, [this] {
    if (const api::CustomerDto* c = container_.read(customerProvider(id_)).valueOrPrevious(); c && c->email) {
      openUrl(mailtoUrl(*c->email));
    }
  });

  // The orders, ten a page.
  auto* ordersBody = new QWidget;
  auto* ordersColumn = new QVBoxLayout(ordersBody);
  ordersColumn->setContentsMargins(0, 0, 0, 0);
  orderLines_ = new RowList(ordersBody);
  orderLines_->setObjectName(QStringLiteral("customerOrders"));
  ordersColumn->addWidget(orderLines_);
  // The 1, 1 are placeholders until renderOrders() knows the page count. A chosen page comes back
  // through showOrdersPage(), which also moves the watch.
  pager_ = new Pager(
      1, 1, [this](int page) { showOrdersPage(page); }, ordersBody);
  pager_->setObjectName(QStringLiteral("customerOrdersPager"));
  ordersColumn->addWidget(pager_, 0, Qt::AlignRight);
  ordersEmpty_ = new EmptyState({}, glyphIcon(Glyph::document, themeColorsOrLight().brandInk));
  ordersStates_ = new PageStates(ordersBody, {.onRetry =
                                                  [this] {
                                                    // The key is built at the time of the retry, so only
                                                    // the page on screen is asked for again: on page 3
                                                    // that is {id_, 3}, while pages 1 and 2 are separate
                                                    // values and are left alone.
                                                    container_.invalidate(customerOrdersProvider({id_, ordersPage_}));
                                                  },
                                              .empty = ordersEmpty_});
  allOrders_ = linkButton(nullptr, "customerAllOrders");
  // Stays hidden until renderAccess() has found the permission to read orders, so it does not
  // flash up while the access is still loading.
  allOrders_->hide();
  connect(allOrders_, &QPushButton::clicked, this, [this] {
    if (open_) open_(QStringLiteral("/orders?customer=") + id_);
  });
  ordersPanel_ = new Panel(ordersStates_, {.title = QString(), .actions = {allOrders_}}, frame_);
  ordersPanel_->setObjectName(QStringLiteral("customerOrdersPanel"));
  frame_->mainColumn()->addWidget(ordersPanel_);

  // The messages, older ones on request.
  auto* messagesBody = new QWidget;
  auto* messagesColumn = new QVBoxLayout(messagesBody);
  messagesColumn->setContentsMargins(0, 0, 0, 0);
  messageRows_ = new RowList(messagesBody);
  messageRows_->setObjectName(QStringLiteral("customerMessages"));
  messagesColumn->addWidget(messageRows_);
  moreMessages_ = new BusyButton(
      {},
      [this]() -> QCoro::Task<> {
        // The controller is looked up at each click and not kept, so the button reaches the one
        // the container holds at that time. The older messages do not come back through the
        // returned task but as a new state, which messagesWatch_ turns into renderMessages().
        MessageHistoryController& history = container_.notifier(messageHistoryProvider(id_));
        return history.loadMore();
      },
      {}, {.outlined = true}, messagesBody);
  moreMessages_->setObjectName(QStringLiteral("customerMoreMessages"));
  messagesColumn->addWidget(moreMessages_, 0, Qt::AlignLeft);
  messagesEmpty_ = new EmptyState({}, glyphIcon(Glyph::chat, themeColorsOrLight().brandInk));
  messagesStates_ = new PageStates(
      messagesBody,
      {.onRetry = [this] { container_.invalidate(messageHistoryProvider(id_)); }, .empty = messagesEmpty_});
  messagesPanel_ = new Panel(messagesStates_, {.title = QString()}, frame_);
  messagesPanel_->setObjectName(QStringLiteral("customerMessagesPanel"));
  frame_->mainColumn()->addWidget(messagesPanel_);

  // Wraps the whole scroll area: until a customer value is there, loading or failure takes the
  // place of all three panels. The orders and messages have their own states inside, so a failure
  // of one leaves the rest readable.
  states_ = new PageStates(scroll_, {.onRetry = [this] { container_.invalidate(customerProvider(id_)); }});
  outer->addWidget(states_);

  // Four separate watches, so that watchOrders() can clear the one for the orders without losing
  // the others.
  customerWatch_ = new Watch(this, container_);
  ordersWatch_ = new Watch(this, container_);
  messagesWatch_ = new Watch(this, container_);
  accessWatch_ = new Watch(this, container_);
  // A change of access touches only the link to all orders, so it runs renderAccess() and not the
  // full render().
  accessWatch_->on(
      accessProvider, [this](const auto&) { renderAccess(); }, false);
  customerWatch_->on(
      customerProvider(id_), [this](const auto&) { render(); }, false);
  // Shows the state the customer is in now. The watch is placed before this first read because the
  // customer's value is dropped once nothing watches it.
  render();
}

void CustomerPane::showOrdersPage(int page) {
  // The page already shown is ignored, which saves a new watch and a redraw, and so are pages
  // below 1. There is no upper check here: the pager knows the page count from renderOrders().
  if (page == ordersPage_ || page < 1) return;
  // Must be set first, as watchOrders() and renderOrders() both build their key from it. For page
  // 2 both then use {id_, 2}; set later, they would watch and draw the old page.
  ordersPage_ = page;
  watchOrders();
  renderOrders();
}

void CustomerPane::watchOrders() {
  // Without the clear, each page visited would stay watched, and its changes would redraw the
  // current one. The page left behind may be dropped, and coming back to it then asks again.
  ordersWatch_->clear();
  ordersWatch_->on(
      customerOrdersProvider({id_, ordersPage_}), [this](const auto&) { renderOrders(); }, false);
}

void CustomerPane::openUrl(const QUrl& url) {
  // Either pointer can be null, when the container has no platform services or these have no
  // launcher; the click then does nothing.
  platform::PlatformServices* services = container_.read(platformServicesProvider);
  platform::UrlLauncher* launcher = services ? services->get<platform::UrlLauncher>() : nullptr;
  // Nothing is said when no application takes the link.
  if (launcher != nullptr) launcher->openUrl(url);
}

void CustomerPane::render() {
  const AsyncValue<api::CustomerDto>& customer = container_.read(customerProvider(id_));
  const PageState state = shownState(customer);
  // The error is passed on only in the failed state. After a failed reload with an earlier value
  // the state is content, so that error is not shown.
  states_->setState(state, state == PageState::failed ? customer.error() : nullptr);
  // The orders and the messages are asked for once the customer is known.
  if (state == PageState::content && !childrenWatched_) {
    // Set once and never reset, so later runs of render() do not add a second watch on the
    // messages or place the orders watch anew. It also has to be true before renderOrders() and
    // renderMessages() below, which otherwise return early.
    childrenWatched_ = true;
    watchOrders();
    messagesWatch_->on(
        messageHistoryProvider(id_), [this](const auto&) { renderMessages(); }, false);
  }
  // The parts below need a customer. While it is loading or failed, states_ covers them, so they
  // can keep what they hold.
  if (state != PageState::content) return;
  renderContact();
  renderOrders();
  renderMessages();
  renderAccess();
}

void CustomerPane::renderContact() {
  const api::CustomerDto* customer = container_.read(customerProvider(id_)).valueOrPrevious();
  if (customer == nullptr) return;
  const PosStrings strings = t(this);
  const ContactView view = contactView(strings, *customer, container_.read(currencyProvider));
  DetailFrameView frameView;
  frameView.title = view.name;
  if (view.guest) frameView.badge = BadgeText{strings("m.segmentGuest"), Tone::neutral};
  frameView.meta = view.since;
  frame_->setView(frameView);
  const AppColors& colors = themeColorsOrLight();
  static_cast<AvatarMark*>(avatar_)->setInitial(view.initial);
  // AvatarMark draws with its own font(), so the style set here decides how the initial looks.
  setTextStyle(avatar_, &TextTheme::titleLarge);
  // Runs over the cards and not the figures, so that leftover cards get hidden. With two figures,
  // cards 0 and 1 are filled and card 2 disappears with its old text.
  for (std::size_t i = 0; i < figures_.size(); ++i) {
    const bool shown = i < view.figures.size();
    figures_[i]->setVisible(shown);
    if (shown) {
      figures_[i]->setLabel(view.figures[i].label);
      figures_[i]->setValue(view.figures[i].value);
    }
  }
  for (std::size_t i = 0; i < info_.size(); ++i) {
    const bool shown = i < view.info.size();
    info_[i]->setVisible(shown);
    if (shown) {
      info_[i]->setLabel(view.info[i].label);
      info_[i]->setValue(view.info[i].value);
    }
  }
  // The whole row is hidden when there is neither phone nor e-mail, so it leaves no empty strip in
  // the card.
  actions_->setVisible(view.phone || view.email);
  copy_->setVisible(view.phone.has_value());
  whatsapp_->setVisible(view.phone.has_value());
  email_->setVisible(view.email.has_value());
  copy_->setText(buttonLabel(strings("desk.customers.copyPhone")));
  copy_->setIcon(glyphIcon(Glyph::copy, colors.inkSoft, 18));
  whatsapp_->setText(buttonLabel(strings("m.whatsapp")));
  whatsapp_->setIcon(glyphIcon(Glyph::chat, colors.inkSoft, 18));
  email_->setText(buttonLabel(strings("m.emailAction")));
  email_->setIcon(glyphIcon(Glyph::mail, colors.inkSoft, 18));
}

void CustomerPane::renderAccess() {
  const std::optional<ShopAccess>* access = container_.read(accessProvider).valueOrPrevious();
  // Three cases hide the link: the access has no value yet, the value is none, or it lacks
  // orders.read. The order of the tests matters, as each one makes the next dereference valid. A
  // previous value counts, so the link does not flicker during a reload.
  const bool may = access != nullptr && access->has_value() && (*access)->can(QStringLiteral("orders.read"));
  allOrders_->setVisible(may);
  allOrders_->setText(buttonLabel(t(this)("desk.customers.openInOrders")));
}

void CustomerPane::renderOrders() {
  const PosStrings strings = t(this);
  ordersPanel_->setTitle(strings("m.tabOrders"));
  ordersEmpty_->setTitle(strings("m.noOrdersTitle"));
  // The titles above are set in any case, but the provider is not read before render() has placed
  // its watch.
  if (!childrenWatched_) return;
  const AsyncValue<api::AppOrderPageDto>& value = container_.read(customerOrdersProvider({id_, ordersPage_}));
  PageState state = shownState(value);
  const api::AppOrderPageDto* page = value.valueOrPrevious();
  // Only content can become empty, and content guarantees that page is not null, which makes the
  // dereference valid. Loading and failed pass through unchanged.
  if (state == PageState::content && page->data.empty()) state = PageState::empty;
  ordersStates_->setState(state, state == PageState::failed ? value.error() : nullptr);
  // A page still without a value leaves the old lines in place, hidden behind the loading or
  // failed state.
  if (page == nullptr) return;
  // keys and rows are filled in step, so the index i handed to the second callback below finds the
  // order that belongs to the key at i.
  QStringList keys;
  std::vector<OrderRow> rows;
  for (const api::AppOrderRowDto& order : page->data) {
    keys << order.id;
    rows.push_back(customerOrderRow(order));
  }
  orderLines_->sync<DashboardOrderLine>(
      keys, [this](const QString&) { return new DashboardOrderLine({}, open_, orderLines_); },
      [&](DashboardOrderLine* line, qsizetype i) {
        line->setOrder(rows[static_cast<std::size_t>(i)]);
        // The first line gets no divider, so lines are separated without a rule under the panel's
        // title.
        line->setDividerAbove(i > 0);
      });
  const int pages = page->meta.totalPages.toInt();
  // An empty list may report 0 pages; the pager then still gets 1 of 1 and is hidden. With 3 pages
  // it is shown, with a single page it is not.
  pager_->setPage(ordersPage_, std::max(1, pages));
  pager_->setVisible(pages > 1);
}

void CustomerPane::renderMessages() {
  const PosStrings strings = t(this);
  messagesPanel_->setTitle(strings("desk.customers.messages"));
  messagesEmpty_->setTitle(strings("desk.customers.noMessages"));
  if (!childrenWatched_) return;
  const AsyncValue<MessageHistoryState>& value = container_.read(messageHistoryProvider(id_));
  PageState state = shownState(value);
  const MessageHistoryState* history = value.valueOrPrevious();
  if (state == PageState::content && history->items.empty()) state = PageState::empty;
  messagesStates_->setState(state, state == PageState::failed ? value.error() : nullptr);
  if (history == nullptr) return;
  // The history is not de-duplicated: a row is known by its place as well as its id.
  QStringList keys;
  for (std::size_t i = 0; i < history->items.size(); ++i) {
    // The second message with id "a7" gets the key "1:a7". Older pages are appended, so loading
    // more leaves the keys of the rows above unchanged, while a new message at the front shifts
    // them all.
    keys << QString::number(i) + QLatin1Char(':') + history->items[i].id;
  }
  messageRows_->sync<MessageRow>(
      keys, [this](const QString&) { return new MessageRow(open_, messageRows_); },
      [&](MessageRow* row, qsizetype i) { row->setItem(history->items[static_cast<std::size_t>(i)]); });
  // No nextBefore means the history is complete, so there is nothing more to ask for. After a
  // failed attempt the rows stay and the button turns into a retry, which calls the same
  // loadMore().
  moreMessages_->setVisible(history->nextBefore.has_value());
  moreMessages_->setLabel(buttonLabel(strings(history->loadMoreFailed ? "m.retry" : "m.showMore")));
}

}  // namespace ivrelt

#include "moc_customer_pane.cpp"
