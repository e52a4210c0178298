/*
 * Shows one payment in a scrolling panel and runs its two actions, asking the gateway again and
 * refunding. The constructor builds a fixed set of widgets once; render then fills, shows or hides
 * them from a view computed out of the payment, the gateway names and the user's access. Changes
 * of the payment arrive through a watch and are gathered into one queued render, while a change of
 * access renders at once. The actions work from the last computed view and do nothing without one.
 * After a refund, the commands object is told which order was affected.
 */
#include "features/transactions/ui/payment_detail_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "app/router/routes.h"
#include "core/async/async.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/state/watch.h"
#include "core/ui/attempt.h"
#include "core/ui/busy_button.h"
#include "core/ui/data_table.h"
#include "core/ui/detail_frame.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/page_states.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "features/transactions/model/payment_commands.h"
#include "features/transactions/public/gateway_refund.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// A reference with its copy button, or a plain row when there is nothing to copy.
class ReferenceRow : public QWidget {
 public:
  // Builds the row without texts; set fills it and may be called again for another reference.
  explicit ReferenceRow(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    label_ = plainTextLabel(this);
    setInk(label_, &AppColors::inkMuted);
    value_ = plainTextLabel(this);
    value_->setObjectName(QStringLiteral("referenceValue"));
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value_->setWordWrap(true);
    copy_ = new QToolButton(this);
    copy_->setObjectName(QStringLiteral("referenceCopy"));
    copy_->setAutoRaise(true);
    // Reads the label at the moment of the click, so a row that was refilled copies the reference
    // it shows now.
    connect(copy_, &QToolButton::clicked, this, [this] { copyText(this, value_->text()); });
    row->addWidget(label_);
    row->addStretch(1);
    row->addWidget(value_);
    row->addWidget(copy_);
    iconInk_ = themeColorsOrLight().inkMuted;
    copy_->setIcon(glyphIcon(Glyph::copy, iconInk_, 16));
  }
  void set(const DetailReference& reference, const PosStrings& strings) {
    label_->setText(reference.label);
    value_->setText(reference.value);
    copy_->setVisible(reference.copyable);
    const QColor ink = themeColorsOrLight().inkMuted;
    // The glyph is painted again only when the theme's ink differs from the one last used, as set
    // runs on every render.
    if (ink != iconInk_) copy_->setIcon(glyphIcon(Glyph::copy, ink, 16));
    iconInk_ = ink;
    setPlainTip(copy_, strings("m.copy"));
  }

 private:
  QLabel* label_;
  QLabel* value_;
  QToolButton* copy_;
  QColor iconInk_;
};

}  // namespace

PaymentDetailPanel::PaymentDetailPanel(ProviderContainer& container, QString paymentId, PaymentPanelSetup setup,
                                       QWidget* parent)
    : Live<QWidget>(parent), container_(container), id_(std::move(paymentId)), setup_(std::move(setup)) {
  setObjectName(QStringLiteral("paymentDetail"));
  // Has to exist before the commands object, whose setup dereferences it.
  feedback_ = std::make_unique<WidgetFeedback>(this);
  // The client and order callbacks capture the container instead of the panel, so the refresh
  // callback is the only one that reaches into the panel's own members.
  ProviderContainer* owner = &container_;
  commands_ = new PaymentCommands({.client = [owner] { return owner->read(apiProvider); },
                                   .feedback = *feedback_,
                                   .refresh =
                                       [this] {
                                         if (setup_.refresh) setup_.refresh();
                                       },
                                   .orderChanged =
                                       [owner](const std::optional<QString>& orderId) {
                                         // The hook is set from outside and may be empty; calling
                                         // an empty std::function would throw.
                                         if (transactionsHooks().orderChanged)
                                           transactionsHooks().orderChanged(*owner, orderId);
                                       }},
                                  this);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget(scroll_);
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(20, 16, 20, 20);
  // The threshold is far wider than a real window, which keeps the frame's content in a single
  // column.
  frame_ = new DetailFrame({.twoColumnsFrom = 1'000'000}, body);
  bodyColumn->addWidget(frame_);
  bodyColumn->addStretch(1);
  scroll_->setWidget(body);

  openOrder_ = new QPushButton(frame_);
  openOrder_->setObjectName(QStringLiteral("paymentOpenOrder"));
  setUiRole(openOrder_, UiRole::textButton);
  connect(openOrder_, &QPushButton::clicked, this, [this] {
    // Looks at the view when clicked, not when connected: render replaces the view, and resets it
    // when there is no payment, so both the view and its order id are checked.
    if (view_ && view_->openOrderId && setup_.open) setup_.open(Routes::order(*view_->openOrderId));
  });
  frame_->addAction(openOrder_);

  QVBoxLayout* column = frame_->mainColumn();
  badgeRow_ = new QWidget(frame_);
  auto* badges = new QHBoxLayout(badgeRow_);
  badges->setContentsMargins(0, 0, 0, 0);
  badges->setSpacing(6);
  // The badges are created once and filled by position in render. Three is the most that can
  // appear, since entries beyond the last widget have nowhere to go.
  for (int i = 0; i < 3; ++i) {
    auto* badge = new StatusBadge({}, Tone::neutral, badgeRow_);
    badges->addWidget(badge);
    badges_.push_back(badge);
  }
  badges->addStretch(1);
  column->addWidget(badgeRow_);

  auto* factsBody = new QWidget(frame_);
  auto* factsColumn = new QVBoxLayout(factsBody);
  factsColumn->setContentsMargins(0, 0, 0, 0);
  facts_ = new QWidget(factsBody);
  facts_->setObjectName(QStringLiteral("paymentFacts"));
  auto* factsList = new QVBoxLayout(facts_);
  factsList->setContentsMargins(0, 0, 0, 0);
  factsList->setSpacing(6);
  // Creates one row per fact kind, in enum order, so that a row's index equals the kind's numeric
  // value; render depends on this. PaymentFact::amount is 3, so the fourth row is the one built
  // with the flag set. A new kind placed after payer also needs kPaymentFactKinds adjusted, or it
  // gets no row.
  for (int i = 0; i < kPaymentFactKinds; ++i) {
    auto* row = new InfoRow({}, {}, static_cast<PaymentFact>(i) == PaymentFact::amount, facts_);
    row->hide();
    factsList->addWidget(row);
    factRows_.push_back(row);
  }
  factsColumn->addWidget(facts_);
  gatewaySaid_ = plainTextLabel(factsBody);
  gatewaySaid_->setObjectName(QStringLiteral("paymentGatewaySaid"));
  gatewaySaid_->setWordWrap(true);
  setInk(gatewaySaid_, &AppColors::bad);
  factsColumn->addWidget(gatewaySaid_);
  column->addWidget(new Panel(factsBody, {}, frame_));

  references_ = new QWidget(frame_);
  references_->setObjectName(QStringLiteral("paymentReferences"));
  auto* referencesList = new QVBoxLayout(references_);
  referencesList->setContentsMargins(0, 0, 0, 0);
  // The gateway's reference and ours: a payment has two at most.
  for (int i = 0; i < 2; ++i) {
    auto* row = new ReferenceRow(references_);
    row->hide();
    referencesList->addWidget(row);
    referenceRows_.push_back(row);
  }
  column->addWidget(new Panel(references_, {}, frame_));

  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  // The button is handed the coroutine's task, not just a click handler, so it can follow the
  // action until it ends.
  requery_ = new BusyButton(
      {}, [this] { return requery(); }, {}, {.outlined = true}, frame_);
  requery_->setObjectName(QStringLiteral("paymentRequery"));
  refund_ = new BusyButton(
      {}, [this] { return refund(); }, {}, {.outlined = true}, frame_);
  refund_->setObjectName(QStringLiteral("paymentRefund"));
  actions->addWidget(requery_);
  actions->addWidget(refund_);
  actions->addStretch(1);
  column->addLayout(actions);

  auto* refundsBody = new QWidget(frame_);
  auto* refundsColumn = new QVBoxLayout(refundsBody);
  refundsColumn->setContentsMargins(0, 0, 0, 0);
  // The table model belongs to the panel and is kept for its lifetime; render only replaces its
  // rows.
  refunds_ = new DataTable(new TableModel(detailRefundColumns(), this),
                           {.fitRows = true, .rowHeight = 64, .header = false}, refundsBody);
  refunds_->setObjectName(QStringLiteral("paymentRefunds"));
  refundsColumn->addWidget(refunds_);
  processing_ = plainTextLabel(refundsBody);
  processing_->setObjectName(QStringLiteral("paymentProcessingNote"));
  processing_->setWordWrap(true);
  setTextStyle(processing_, &TextTheme::bodySmall);
  setInk(processing_, &AppColors::inkMuted);
  refundsColumn->addWidget(processing_);
  refundsPanel_ = new Panel(refundsBody, {.title = QString()}, frame_);
  column->addWidget(refundsPanel_);

  auto* eventsBody = new QWidget(frame_);
  auto* eventsColumn = new QVBoxLayout(eventsBody);
  eventsColumn->setContentsMargins(0, 0, 0, 0);
  events_ = new DataTable(new TableModel(eventColumns(), this), {.fitRows = true, .rowHeight = 52, .header = false},
                          eventsBody);
  events_->setObjectName(QStringLiteral("paymentEvents"));
  eventsColumn->addWidget(events_);
  noEvents_ = plainTextLabel(eventsBody);
  setInk(noEvents_, &AppColors::inkMuted);
  eventsColumn->addWidget(noEvents_);
  eventsPanel_ = new Panel(eventsBody, {.title = QString()}, frame_);
  column->addWidget(eventsPanel_);

  // Retry only invalidates the payment's provider. The new state comes back through the watch
  // below, which leads to the next render.
  states_ = new PageStates(scroll_, {.onRetry = [this] { container_.invalidate(paymentDetailProvider(id_)); }}, this);
  outer->addWidget(states_);

  renderIcons();

  // The watches come after all the widgets because their callbacks end in render, which touches
  // nearly everything built above.
  watch_ = new Watch(this, container_);
  watch_->on(
      paymentDetailProvider(id_), [this](const auto&) { renderSoon(); }, false);
  watch_->on(
      accessProvider,
      [this](const AsyncValue<std::optional<ShopAccess>>& access) {
        const std::optional<ShopAccess>* value = access.valueOrPrevious();
        // An earlier access value is kept while a new one loads. With none at all access_ becomes
        // empty, and the view is computed without knowing the user's rights.
        access_ = value != nullptr ? *value : std::nullopt;
        render();
      },
      true);
}

PaymentDetailPanel::~PaymentDetailPanel() = default;

// Gathers several changes into one render: the first call sets the flag and posts the work, and
// further calls return until a render clears it. If the payment changes three times before the
// event loop runs, the panel is rendered once.
void PaymentDetailPanel::renderSoon() {
  if (renderQueued_) return;
  renderQueued_ = true;
  // Posted to the panel, so it is dropped with it; a render in between takes its place.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (renderQueued_) render();
      },
      Qt::QueuedConnection);
}

void PaymentDetailPanel::renderIcons() {
  const AppColors& colors = themeColorsOrLight();
  // Painting a glyph costs more than the rest of a render; they change with the theme only.
  const QString iconsFor = colors.brandInk.name() + colors.inkSoft.name();
  if (iconsFor == iconsFor_) return;
  iconsFor_ = iconsFor;
  openOrder_->setIcon(glyphIcon(Glyph::document, colors.brandInk, 18));
  requeryIcon_ = glyphIcon(Glyph::refresh, colors.inkSoft, 18);
  refundIcon_ = glyphIcon(Glyph::repeat, colors.inkSoft, 18);
}

void PaymentDetailPanel::render() {
  // Cleared first, so a queued render that is still pending finds nothing left to do, and a change
  // arriving from now on can queue a new one.
  renderQueued_ = false;
  const PosStrings strings = t(this);
  const AsyncValue<api::PaymentDetailDto>& value = container_.read(paymentDetailProvider(id_));
  // The previous payment stays on screen while a reload runs or after it fails. The loading and
  // failed states therefore appear only when no payment was ever received.
  const api::PaymentDetailDto* payment = value.valueOrPrevious();
  if (payment == nullptr) {
    // Dropping the view disables the actions too, as the open, requery and refund handlers all
    // check it.
    view_.reset();
    states_->setState(value.hasError() ? PageState::failed : PageState::loading, value.error());
    return;
  }
  // Without a label function from the setup, names come from gatewayLabelOf with no catalogue
  // given.
  const GatewayLabel label = setup_.gatewayLabel ? setup_.gatewayLabel() : gatewayLabelOf(strings, nullptr);
  view_ = paymentDetailView(strings, *payment, label, access_);
  const PaymentDetailView& v = *view_;

  // The frame styles its texts anew on every view it is given.
  if (frame_->view().title != v.title) frame_->setView({.title = v.title});
  openOrder_->setText(buttonLabel(strings("desk.shipments.openOrder")));
  renderIcons();
  openOrder_->setVisible(v.openOrderId.has_value());
  for (std::size_t i = 0; i < badges_.size(); ++i) {
    badges_[i]->setVisible(i < v.badges.size());
    if (i >= v.badges.size()) continue;
    badges_[i]->setLabel(v.badges[i].label);
    badges_[i]->setTone(v.badges[i].tone);
  }

  // Sorts the facts into slots by kind, so their order in the view does not matter here. A payment
  // with only an amount and a fee fills slots 3 and 5, and the other rows are hidden. The pointers
  // refer into the view, which stays unchanged until render ends.
  std::vector<const DetailFact*> byKind(factRows_.size(), nullptr);
  for (const DetailFact& fact : v.facts) byKind[static_cast<std::size_t>(fact.kind)] = &fact;
  for (std::size_t i = 0; i < factRows_.size(); ++i) {
    factRows_[i]->setVisible(byKind[i] != nullptr);
    if (byKind[i] == nullptr) continue;
    factRows_[i]->setLabel(byKind[i]->label);
    factRows_[i]->setValue(byKind[i]->value);
  }
  gatewaySaid_->setText(v.gatewaySaid.value_or(QString()));
  gatewaySaid_->setVisible(v.gatewaySaid.has_value());

  for (std::size_t i = 0; i < referenceRows_.size(); ++i) {
    // The cast holds because the constructor puts nothing but ReferenceRow objects into this list.
    auto* row = static_cast<ReferenceRow*>(referenceRows_[i]);
    row->setVisible(i < v.references.size());
    if (i < v.references.size()) row->set(v.references[i], strings);
  }

  requery_->setLabel(buttonLabel(strings("desk.transactions.requery")));
  // Set again only when it is not the one shown: a busy button clears its icon.
  if (requery_->icon().cacheKey() != requeryIcon_.cacheKey()) requery_->setIcon(requeryIcon_);
  requery_->setVisible(v.requery);
  refund_->setLabel(buttonLabel(strings("desk.transactions.refund")));
  if (refund_->icon().cacheKey() != refundIcon_.cacheKey()) refund_->setIcon(refundIcon_);
  refund_->setVisible(v.refund);

  refundsPanel_->setTitle(strings("desk.transactions.refundsAgainst"));
  // The panel also contains the processing note, so without refunds the note is hidden too,
  // whatever its own flag says.
  refundsPanel_->setVisible(!v.refunds.empty());
  refunds_->tableModel()->setRows(v.refunds);
  processing_->setText(strings("desk.transactions.processingNote"));
  processing_->setVisible(v.processingNote);

  eventsPanel_->setTitle(strings("desk.transactions.whatHappened"));
  events_->tableModel()->setRows(v.events);
  // The events panel itself always stays; the table and the line saying there are none take turns
  // inside it.
  events_->setVisible(!v.events.empty());
  noEvents_->setText(strings("desk.shipments.noEvents"));
  noEvents_->setVisible(v.events.empty());
  // Shown once filled: each row shown inside a shown panel lays out the whole window again, at once.
  states_->setState(PageState::content);
}

QCoro::Task<> PaymentDetailPanel::requery() {
  if (!view_) co_return;
  // A copy, because a render during the wait can replace or reset view_ while the command still
  // uses the gateway's name.
  const PaymentDetailView shown = *view_;
  const api::PaymentDetailDto* payment = container_.read(paymentDetailProvider(id_)).valueOrPrevious();
  // Taken from the payment and not from the view's openOrderId, which is set only for users who
  // may read orders. The order is thus passed on even when the button that opens it is hidden.
  const std::optional<QString> orderId =
      payment && payment->order ? std::optional<QString>(payment->order->id) : std::nullopt;
  co_await commands_->requery(id_, shown.gateway, orderId);
}

QCoro::Task<> PaymentDetailPanel::refund() {
  if (!view_) co_return;
  QPointer<PaymentDetailPanel> self(this);
  const PaymentDetailView shown = *view_;
  const api::PaymentDetailDto* payment = container_.read(paymentDetailProvider(id_)).valueOrPrevious();
  // A refund is tied to an order, so a payment without one ends here before any dialog opens.
  if (payment == nullptr || !payment->order) co_return;
  // Copied before the wait, since the payment belongs to the provider and a reload while the
  // dialog is open may replace it.
  const QString orderId = payment->order->id;
  const QString currency = payment->currency;
  const std::optional<api::RefundResponseDto> reply =
      co_await refundThroughGateway(this, container_, shown.providerCode, currency, orderId, shown.refundable);
  // Stops when the panel is gone or no refund was made. self is tested first, because commands_ is
  // a member of the panel and would be gone with it.
  if (!self || !reply) co_return;
  commands_->refunded(orderId);
}

}  // namespace ivrelt

#include "moc_payment_detail_panel.cpp"
