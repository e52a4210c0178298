/*
 * Builds the cards' labels, buttons and lists in their constructors and fills them in show(),
 * often by way of a view struct worked out from the order. Click handlers that need the order's
 * data read the stored view_ when pressed, so they act on the order shown last. Work beyond the
 * card, such as booking a courier or refunding, goes out through callbacks handed to the
 * constructors, and the card then waits for another show() to display the result. Lists are
 * refilled through RowList::sync with positions as keys, so the function that fills a row has to
 * set the whole row.
 */
#include "features/orders/ui/order_cards.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/form/form_draft.h"
#include "core/orders/order_labels.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/picture_thumb.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "l10n/mobile_strings.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// The draft knows the note by this name. addField, setText, text and the Json given to load must
// agree on it, or the draft would compare and restore a different field.
const QString kNoteField = QStringLiteral("internalNote");

// Plain text is forced because QLabel otherwise guesses the format: a customer name typed as
// "<b>Ali</b>" would be drawn bold instead of shown as typed. Wrapping is on by default; callers
// that need a single line turn it off afterwards.
QLabel* cardLabel(QWidget* parent, bool selectable = false) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  if (selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// A missing text and an empty one come out the same: the label is cleared and hidden, and a hidden
// label takes no room in the layout. Callers can therefore pass a joined list without testing
// whether it was empty.
void setLine(QLabel* label, const std::optional<QString>& text) {
  label->setText(text.value_or(QString()));
  label->setVisible(text.has_value() && !text->isEmpty());
}

// For a count of 3 the keys are "0", "1" and "2". They name positions, not records, so after a
// refresh the row at key "1" may stand for another payment or item than before.
QStringList indexKeys(std::size_t count) {
  QStringList keys;
  for (std::size_t i = 0; i < count; ++i) keys.push_back(QString::number(i));
  return keys;
}

// Copies plain text and says so while the card stands.
void copyText(QWidget* card, const QString& text) {
  QGuiApplication::clipboard()->setText(text);
  showToast(card, l10n(card).copied(), ToastTone::good);
}

// Tooltips are escaped since Qt treats a tip that looks like markup as rich text. Cards that pass
// an empty tip here set the real one in show().
QToolButton* copyButton(QWidget* parent, const QString& tip) {
  auto* button = new QToolButton(parent);
  button->setText(QStringLiteral("⧉"));
  button->setToolTip(tip.toHtmlEscaped());
  button->setAutoRaise(true);
  return button;
}

QPushButton* textButton(QWidget* parent, const QString& objectName) {
  auto* button = new QPushButton(parent);
  button->setObjectName(objectName);
  setUiRole(button, UiRole::textButton);
  return button;
}

// One line of a card's list: a title over a muted line, an amount at the right.
class CardRow : public QWidget {
 public:
  explicit CardRow(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    title_ = cardLabel(this);
    sub_ = cardLabel(this);
    extra_ = cardLabel(this);
    texts->addWidget(title_);
    texts->addWidget(sub_);
    texts->addWidget(extra_);
    row->addLayout(texts, 1);
    amount_ = cardLabel(this);
    // The amount stays on one line and takes only the width it needs; the texts beside it have the
    // stretch and wrap in what is left.
    amount_->setWordWrap(false);
    amount_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    row->addWidget(amount_);
  }
  // Sets all four labels and their styles on each call, including the plain style when `strong` is
  // false. A row that held a bold total and now holds an ordinary line would otherwise stay bold.
  void set(const QString& title, const std::optional<QString>& sub, const std::optional<QString>& extra,
           const QString& amount, bool strong = false) {
    title_->setText(title);
    setTextStyle(title_, strong ? &TextTheme::titleSmall : &TextTheme::bodyMedium);
    setLine(sub_, sub);
    setTextStyle(sub_, &TextTheme::bodySmall);
    setInk(sub_, &AppColors::inkMuted);
    setLine(extra_, extra);
    setTextStyle(extra_, &TextTheme::bodySmall);
    setInk(extra_, &AppColors::inkMuted);
    amount_->setText(amount);
    setTextStyle(amount_, strong ? &TextTheme::titleSmall : &TextTheme::bodyMedium);
  }
  QString title() const { return title_->text(); }
  QString amount() const { return amount_->text(); }

 private:
  QLabel* title_;
  QLabel* sub_;
  QLabel* extra_;
  QLabel* amount_;
};

// One ordered item: its picture at the left and a CardRow for the words and the total.
class ItemRow : public QWidget {
 public:
  ItemRow(ImageLoader* pictures, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(12);
    thumb_ = new PictureThumb(pictures, 44, this);
    thumb_->setObjectName(QStringLiteral("orderItemPicture"));
    row->addWidget(thumb_, 0, Qt::AlignTop);
    line_ = new CardRow(this);
    row->addWidget(line_, 1);
  }
  void set(const ItemRowView& view) {
    thumb_->setUrl(view.imageUrl);
    // The names cross here: the view's `detail` becomes the row's second line and the view's `sub`
    // its third. Swapping them to match by name would change the order of the lines on screen.
    line_->set(view.name, view.detail, view.sub, view.total);
  }

 private:
  PictureThumb* thumb_;
  CardRow* line_;
};

}  // namespace

// The column exists before the panel is made around it, and subclasses add their widgets to it
// afterwards. Header widgets have to be handed in at this point, which is why subclasses with a
// badge or button there look it up again through panel_.
OrderCard::OrderCard(QWidget* parent, const QList<QWidget*>& headerActions) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  body_ = new QWidget;
  column_ = new QVBoxLayout(body_);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(6);
  panel_ = new Panel(body_, {.title = QString(), .actions = headerActions}, this);
  outer->addWidget(panel_);
}

// Lines appear from top to bottom in the order of these calls, so the sequence in a subclass's
// constructor is the layout of its card. The label belongs to body_; the pointer returned is only
// for filling it later.
QLabel* OrderCard::addLine(bool selectable) {
  QLabel* label = cardLabel(body_, selectable);
  column_->addWidget(label);
  return label;
}

void OrderCard::setTitle(const QString& title) { panel_->setTitle(title); }

OrderCustomerCard::OrderCustomerCard(std::function<void(const QString&)> open,
                                     std::function<void(const QUrl&)> openLink, QWidget* parent)
    : OrderCard(parent, {}), open_(std::move(open)), openLink_(std::move(openLink)) {
  setObjectName(QStringLiteral("orderCustomerCard"));
  customer_ = textButton(body_, QStringLiteral("customerPage"));
  column_->addWidget(customer_, 0, Qt::AlignLeft);
  // An id of "42" opens "/customers/42". Without an id or an `open` callback the press does
  // nothing.
  connect(customer_, &QPushButton::clicked, this, [this] {
    if (view_.customerId && open_) open_(QStringLiteral("/customers/") + *view_.customerId);
  });
  name_ = addLine(true);
  auto* phoneRow = new QHBoxLayout;
  phone_ = cardLabel(body_, true);
  phone_->setWordWrap(false);
  copyPhone_ = copyButton(body_, QString());
  phoneRow->addWidget(phone_);
  phoneRow->addWidget(copyPhone_);
  phoneRow->addStretch(1);
  column_->addLayout(phoneRow);
  connect(copyPhone_, &QToolButton::clicked, this, [this] { copyText(this, view_.phone); });
  alt_ = addLine(true);
  email_ = addLine(true);
  delivery_ = new StatusBadge(QString(), Tone::neutral, body_);
  column_->addWidget(delivery_, 0, Qt::AlignLeft);
  address_ = addLine(true);
  area_ = addLine();
  source_ = addLine();
  visitor_ = addLine(true);
  auto* buttons = new QHBoxLayout;
  copyAddress_ = textButton(body_, QStringLiteral("copyAddress"));
  chat_ = textButton(body_, QStringLiteral("whatsapp"));
  buttons->addWidget(copyAddress_);
  buttons->addWidget(chat_);
  buttons->addStretch(1);
  column_->addLayout(buttons);
  connect(copyAddress_, &QPushButton::clicked, this, [this] {
    if (view_.copyText) copyText(this, *view_.copyText);
  });
  connect(chat_, &QPushButton::clicked, this, [this] {
    if (view_.chat && openLink_) openLink_(*view_.chat);
  });
}

// The view is stored first because the rest of this method and the click handlers read it. Words
// are looked up on each call rather than in the constructor, so a redraw also picks up a changed
// language.
void OrderCustomerCard::show(const api::AppOrderDetailDto& order, bool canReadCustomers) {
  const MobileStrings m = l10n(this);
  view_ = customerCardView(m, order, canReadCustomers);
  setTitle(m.customer());
  customer_->setText(buttonLabel(m.openCustomer()));
  customer_->setVisible(view_.customerId.has_value());
  name_->setText(view_.name);
  setTextStyle(name_, &TextTheme::titleSmall);
  phone_->setText(view_.phone);
  phone_->setVisible(!view_.phone.isEmpty());
  copyPhone_->setVisible(!view_.phone.isEmpty());
  copyPhone_->setToolTip(t(this)("desk.orders.copyPhone").toHtmlEscaped());
  setLine(alt_, view_.altPhone ? std::optional<QString>(m.altPhoneLabel() + QStringLiteral(": ") + *view_.altPhone)
                               : std::nullopt);
  setLine(email_, view_.email);
  // The badge is hidden without a delivery view, and its old label and tone are left in place;
  // they are overwritten before it is shown again.
  delivery_->setVisible(view_.delivery.has_value());
  if (view_.delivery) {
    delivery_->setLabel(view_.delivery->label);
    delivery_->setTone(view_.delivery->tone);
  }
  setLine(address_, view_.address);
  setLine(area_, view_.deliveryArea);
  setLine(source_, view_.sourceLine);
  setTextStyle(source_, &TextTheme::bodySmall);
  setInk(source_, &AppColors::inkMuted);
  // Several facts share one label, one to a line. An empty list joins to an empty text, which
  // setLine hides.
  setLine(visitor_, view_.visitor.join(u'\n'));
  setTextStyle(visitor_, &TextTheme::bodySmall);
  setInk(visitor_, &AppColors::inkMuted);
  copyAddress_->setText(buttonLabel(m.copyAddress()));
  copyAddress_->setVisible(view_.copyText.has_value());
  chat_->setText(buttonLabel(m.whatsapp()));
  chat_->setVisible(view_.chat.has_value());
}

OrderFraudCard::OrderFraudCard(std::function<QCoro::Task<>(bool)> feedback, QWidget* parent)
    : OrderCard(parent, {new StatusBadge(QString(), Tone::good)}) {
  setObjectName(QStringLiteral("orderFraudCard"));
  // The header badge was created inside the base constructor's arguments, so it is found again
  // here. This has to happen before feedback_ is made: until then the card has one StatusBadge,
  // afterwards the search could return the wrong one.
  classification_ = panel_->findChild<StatusBadge*>();
  score_ = addLine();
  rules_ = addLine();
  feedback_ = new StatusBadge(QString(), Tone::neutral, body_);
  column_->addWidget(feedback_, 0, Qt::AlignLeft);
  auto* buttons = new QHBoxLayout;
  // The two buttons run the same callback and differ only in the answer they pass: false here,
  // true for fraud. Each keeps its own copy of the callback.
  genuine_ = new BusyButton(
      {}, [feedback] { return feedback(false); }, {}, {.outlined = true}, body_);
  genuine_->setObjectName(QStringLiteral("fraudGenuine"));
  fraud_ = new BusyButton(
      {}, [feedback] { return feedback(true); }, {}, {.outlined = true}, body_);
  fraud_->setObjectName(QStringLiteral("fraudMark"));
  buttons->addWidget(genuine_);
  buttons->addWidget(fraud_);
  buttons->addStretch(1);
  column_->addLayout(buttons);
}

void OrderFraudCard::show(const api::FraudDecisionDto& fraud, bool canUpdate) {
  const MobileStrings m = l10n(this);
  const FraudCardView v = fraudCardView(m, fraud, canUpdate);
  setTitle(m.fraudShield());
  // findChild answers null when the panel holds no such badge, and the card then goes without its
  // classification instead of crashing.
  if (classification_ != nullptr) {
    classification_->setLabel(v.classification.label);
    classification_->setTone(v.classification.tone);
  }
  score_->setText(v.score);
  setLine(rules_, v.rules.join(u'\n'));
  // The label is set even when there is no feedback, to an empty text, so an earlier order's
  // answer does not linger in the hidden badge.
  feedback_->setVisible(v.feedback.has_value());
  feedback_->setLabel(v.feedback.value_or(QString()));
  genuine_->setLabel(m.looksGenuine());
  fraud_->setLabel(m.markAsFraud());
  genuine_->setVisible(v.buttons);
  fraud_->setVisible(v.buttons);
}

// Booking and booking again run the same flow. The callback is copied into both buttons and so
// must not be moved into the first; `parcel` has one user and is moved.
OrderShipmentCard::OrderShipmentCard(CardFlow book, ParcelActionsDeps parcel, QWidget* parent)
    : OrderCard(parent, {new StatusBadge(QString(), Tone::info)}) {
  setObjectName(QStringLiteral("orderShipmentCard"));
  // Looked up while the header's badge is the only one this constructor has put in the card,
  // before the parcel's actions add widgets of their own.
  status_ = panel_->findChild<StatusBadge*>();
  none_ = addLine();
  book_ = new BusyButton({}, book, {}, {}, body_);
  book_->setObjectName(QStringLiteral("bookCourier"));
  column_->addWidget(book_, 0, Qt::AlignLeft);
  courier_ = addLine();
  auto* trackingRow = new QHBoxLayout;
  tracking_ = cardLabel(body_, true);
  tracking_->setWordWrap(false);
  copyTracking_ = copyButton(body_, QString());
  trackingRow->addWidget(tracking_);
  trackingRow->addWidget(copyTracking_);
  trackingRow->addStretch(1);
  column_->addLayout(trackingRow);
  connect(copyTracking_, &QToolButton::clicked, this, [this] {
    if (view_.tracking) copyText(this, *view_.tracking);
  });
  cod_ = new InfoRow({}, {}, false, body_);
  booked_ = new InfoRow({}, {}, false, body_);
  column_->addWidget(cod_);
  column_->addWidget(booked_);
  actions_ = new ParcelActions(std::move(parcel), body_);
  column_->addWidget(actions_);
  rebook_ = new BusyButton({}, book, {}, {.outlined = true}, body_);
  rebook_->setObjectName(QStringLiteral("rebookCourier"));
  column_->addWidget(rebook_, 0, Qt::AlignLeft);
}

void OrderShipmentCard::show(const api::AppOrderDetailDto& order, bool canBook, std::optional<bool> canManage) {
  const MobileStrings m = l10n(this);
  view_ = shipmentCardView(m, order, canBook);
  // The card decides for itself whether it is on screen. A caller that wants it hidden regardless
  // would have to hide it after this call.
  setVisible(view_.shown);
  setTitle(m.shipment());
  if (status_ != nullptr) {
    status_->setVisible(view_.status.has_value());
    if (view_.status) {
      status_->setLabel(view_.status->label);
      status_->setTone(view_.status->tone);
    }
  }
  // This line and the courier line are opposites: hasShipment false shows the first and hides the
  // second, true the reverse.
  setLine(none_, view_.hasShipment ? std::nullopt : std::optional<QString>(t(this)("desk.orders.noParcel")));
  setInk(none_, &AppColors::inkMuted);
  book_->setLabel(m.bookCourier());
  book_->setVisible(view_.book);
  setLine(courier_, view_.hasShipment ? std::optional<QString>(view_.courier) : std::nullopt);
  // What is shown and what is copied are separate values: the label gets trackingLine, while the
  // copy button depends on `tracking` and puts only that on the clipboard.
  setLine(tracking_, view_.trackingLine);
  copyTracking_->setVisible(view_.tracking.has_value());
  copyTracking_->setToolTip(m.copy().toHtmlEscaped());
  cod_->setVisible(view_.cod.has_value());
  cod_->setLabel(m.codAmount());
  cod_->setValue(view_.cod.value_or(QString()));
  booked_->setVisible(view_.booked.has_value());
  booked_->setLabel(t(this)("desk.shipments.booked"));
  booked_->setValue(view_.booked.value_or(QString()));
  // The parcel's actions need a real shipment to work on, so they are filled only when the order
  // carries one and are hidden otherwise.
  if (order.shipment) {
    actions_->show(parcelFromSummary(*order.shipment), canManage);
  } else {
    actions_->hide();
  }
  rebook_->setLabel(m.rebookCourier());
  rebook_->setVisible(view_.rebook);
}

OrderParcelsCard::OrderParcelsCard(QWidget* parent) : OrderCard(parent, {}) {
  setObjectName(QStringLiteral("orderParcelsCard"));
  lines_ = new RowList(body_);
  column_->addWidget(lines_);
}

void OrderParcelsCard::show(const std::optional<std::vector<api::ShipmentDto>>& parcels) {
  // No list and an empty list both take the card out, and the return below keeps the list from
  // being read when there is none. Hiding comes first so that an earlier order's parcels do not
  // stay visible.
  setVisible(parcels && !parcels->empty());
  if (!parcels || parcels->empty()) return;
  setTitle(t(this)("desk.orders.parcels", {{QStringLiteral("count"), static_cast<qint64>(parcels->size())}}));
  // The filling function borrows `parcels` by reference, so it may be used only while this call
  // runs. The making function captures the card and parents new lines to the list.
  lines_->sync<ParcelLine>(
      indexKeys(parcels->size()), [this](const QString&) { return new ParcelLine(lines_); },
      [&parcels](ParcelLine* line, qsizetype i) { line->show((*parcels)[static_cast<std::size_t>(i)]); });
}

// The loader is borrowed: the card keeps the pointer for rows made later and never deletes it, so
// its owner must keep it alive as long as the card can still be filled.
OrderItemsCard::OrderItemsCard(ImageLoader* pictures, QWidget* parent) : OrderCard(parent, {}), pictures_(pictures) {
  setObjectName(QStringLiteral("orderItemsCard"));
  rows_ = new RowList(body_);
  column_->addWidget(rows_);
  auto* divider = new QFrame(body_);
  divider->setFrameShape(QFrame::HLine);
  column_->addWidget(divider);
  totals_ = new RowList(body_);
  column_->addWidget(totals_);
}

void OrderItemsCard::show(const api::AppOrderDetailDto& order) {
  const ItemsCardView v = itemsCardView(l10n(this), order);
  setTitle(v.title);
  rows_->sync<ItemRow>(
      indexKeys(v.rows.size()), [this](const QString&) { return new ItemRow(pictures_, rows_); },
      [&v](ItemRow* row, qsizetype i) { row->set(v.rows[static_cast<std::size_t>(i)]); });
  // The totals reuse CardRow with both muted lines left out, so only a label and a value show.
  // `strong` picks out the rows to be emphasized.
  totals_->sync<CardRow>(
      indexKeys(v.totals.size()), [this](const QString&) { return new CardRow(totals_); },
      [&v](CardRow* row, qsizetype i) {
        const MoneyRow& r = v.totals[static_cast<std::size_t>(i)];
        row->set(r.label, std::nullopt, std::nullopt, r.value, r.strong);
      });
}

OrderPaymentsCard::OrderPaymentsCard(CardFlow recordPayment, CardFlow recordRefund,
                                     std::function<QCoro::Task<>(api::PaymentDto)> gatewayRefund, QWidget* parent)
    : OrderCard(parent, {}) {
  setObjectName(QStringLiteral("orderPaymentsCard"));
  none_ = addLine();
  payments_ = new RowList(body_);
  column_->addWidget(payments_);
  refundsHeading_ = addLine();
  refunds_ = new RowList(body_);
  column_->addWidget(refunds_);
  auto* buttons = new QHBoxLayout;
  payment_ = new BusyButton({}, recordPayment, {}, {.outlined = true}, body_);
  payment_->setObjectName(QStringLiteral("cardRecordPayment"));
  refund_ = new BusyButton({}, recordRefund, {}, {.outlined = true}, body_);
  refund_->setObjectName(QStringLiteral("cardRecordRefund"));
  gateway_ = new BusyButton(
      {},
      [this, gatewayRefund]() -> QCoro::Task<> {
        // The payment is looked up when pressed. The button needs a task in either case, so with
        // no gateway payment it gets one that ends at once; that small coroutine captures nothing
        // and so depends on nothing that is gone when it returns.
        if (!view_.gateway) return []() -> QCoro::Task<> { co_return; }();
        // The payment is passed by value, so a redraw that replaces view_ during the refund does
        // not change which payment is being refunded.
        return gatewayRefund(*view_.gateway);
      },
      {}, {.outlined = true}, body_);
  gateway_->setObjectName(QStringLiteral("gatewayRefund"));
  for (QWidget* b :
       {static_cast<QWidget*>(payment_), static_cast<QWidget*>(refund_), static_cast<QWidget*>(gateway_)}) {
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  column_->addLayout(buttons);
}

void OrderPaymentsCard::show(const api::AppOrderDetailDto& order, bool paymentFlow, bool refundFlow,
                             bool canRefundThroughGateway) {
  const MobileStrings m = l10n(this);
  view_ = paymentsCardView(m, order, paymentFlow, refundFlow, canRefundThroughGateway);
  setVisible(view_.shown);
  setTitle(m.paymentsTitle());
  setLine(none_, view_.noPayments ? std::optional<QString>(t(this)("desk.orders.noPayments")) : std::nullopt);
  setInk(none_, &AppColors::inkMuted);
  payments_->sync<CardRow>(
      indexKeys(view_.payments.size()), [this](const QString&) { return new CardRow(payments_); },
      [this](CardRow* row, qsizetype i) {
        const PaymentRowView& p = view_.payments[static_cast<std::size_t>(i)];
        row->set(p.title, p.sub, std::nullopt, p.amount);
      });
  // The heading goes with its list: no refunds, no heading.
  setLine(refundsHeading_, view_.refunds.empty() ? std::nullopt : std::optional<QString>(m.refundsTitle()));
  setTextStyle(refundsHeading_, &TextTheme::labelMedium);
  refunds_->sync<CardRow>(
      indexKeys(view_.refunds.size()), [this](const QString&) { return new CardRow(refunds_); },
      [this](CardRow* row, qsizetype i) {
        const PaymentRowView& r = view_.refunds[static_cast<std::size_t>(i)];
        row->set(r.title, r.sub, std::nullopt, r.amount);
      });
  payment_->setLabel(m.recordPayment());
  payment_->setVisible(view_.recordPayment);
  refund_->setLabel(m.recordRefund());
  refund_->setVisible(view_.recordRefund);
  gateway_->setLabel(t(this)("desk.transactions.refundThrough", {{QStringLiteral("gateway"), view_.gatewayLabel}}));
  gateway_->setVisible(view_.gateway.has_value());
}

OrderNotesCard::OrderNotesCard(std::function<QCoro::Task<bool>(QString)> save, QWidget* parent)
    : OrderCard(parent, {new BusyButton({}, {}, {}, {}, nullptr)}), onSave_(std::move(save)) {
  setObjectName(QStringLiteral("orderNotesCard"));
  save_ = panel_->findChild<BusyButton*>();
  save_->setObjectName(QStringLiteral("saveNote"));
  // The action needs `this` and is therefore set here; the button itself was made in the base
  // constructor's arguments, before this card's members existed.
  save_->setAction([this] { return saveNote(); });
  customerHeading_ = addLine();
  customerNote_ = addLine(true);
  field_ = new QPlainTextEdit(body_);
  field_->setObjectName(QStringLiteral("internalNote"));
  // The field is between two and six lines high, plus 16 pixels. With a line spacing of 20 that is
  // 56 to 136 pixels; longer notes scroll.
  const int line = field_->fontMetrics().lineSpacing();
  field_->setMinimumHeight(line * 2 + 16);
  field_->setMaximumHeight(line * 6 + 16);
  column_->addWidget(field_);
  draft_ = new FormDraft(this);
  draft_->addField(kNoteField, Json(""));
  // Acts only when a change leaves the draft clean while the card still counts as unsaved. The
  // field is rewritten only if it differs, since setPlainText moves the cursor to the start and
  // clears the undo history.
  connect(draft_, &FormDraft::changed, this, [this] {
    // Discarded (the guard's answer): the stored note shows again.
    if (!unsaved_ || draft_->dirty()) return;
    unsaved_ = false;
    save_->setVisible(false);
    if (field_->toPlainText() == draft_->text(kNoteField)) return;
    // setPlainText emits textChanged just as typing does. Without this flag the restored note
    // would be taken for new typing and marked unsaved again.
    filling_ = true;
    field_->setPlainText(draft_->text(kNoteField));
    filling_ = false;
  });
  connect(field_, &QPlainTextEdit::textChanged, this, [this] {
    if (filling_) return;
    // The service keeps at most 2000 characters; a paste beyond them is cut here.
    if (field_->toPlainText().size() > 2000) {
      filling_ = true;
      field_->setPlainText(field_->toPlainText().left(2000));
      // Replacing the text put the cursor at the start; it goes to the end so that typing
      // continues where the paste stopped.
      field_->moveCursor(QTextCursor::End);
      filling_ = false;
    }
    // Set, and Save shown, before the draft is told. If the text is back to the stored note, the
    // draft's handler can then clear both again; done afterwards, these lines would undo that.
    unsaved_ = true;
    save_->setVisible(true);
    draft_->setText(kNoteField, field_->toPlainText());
  });
}

void OrderNotesCard::show(const api::AppOrderDetailDto& order, bool canUpdate) {
  const MobileStrings m = l10n(this);
  setTitle(m.internalNote());
  save_->setVisible(unsaved_);
  const bool hasCustomerNote = order.customerNote && !order.customerNote->isEmpty();
  setLine(customerHeading_, hasCustomerNote ? std::optional<QString>(m.customerNote()) : std::nullopt);
  setTextStyle(customerHeading_, &TextTheme::labelMedium);
  setLine(customerNote_, hasCustomerNote ? order.customerNote : std::nullopt);
  field_->setPlaceholderText(m.internalNoteHint());
  canUpdate_ = canUpdate;
  showLocks();
  // shownNote_ has two levels: the outer one is empty until the first show(), the inner one when
  // the order has no note. The first order's note is taken as it is; later ones are weighed
  // against the typed text and the note shown before.
  const QString text = shownNote_ ? noteAfterRefresh(field_->toPlainText(), unsaved_, *shownNote_, order.internalNote)
                                  : order.internalNote.value_or(QString());
  shownNote_ = order.internalNote;
  // An equal text is left alone, so a background refresh does not throw the cursor back to the
  // start.
  if (text != field_->toPlainText()) {
    filling_ = true;
    field_->setPlainText(text);
    filling_ = false;
  }
  // What is stored is what a discard goes back to; a note being typed stays the draft's.
  const QString stored = order.internalNote.value_or(QString());
  if (!unsaved_) {
    draft_->load(Json{{kNoteField.toStdString(), stored.toStdString()}}, FormDraft::Load::always);
  }
}

void OrderNotesCard::setFrozen(bool frozen) {
  frozen_ = frozen;
  showLocks();
}

// Two independent reasons lock the field, and both callers pass through here so that neither lifts
// the other's lock: a refresh with canUpdate true leaves a frozen note read-only. Save is not
// disabled, because the retry is pressed there.
void OrderNotesCard::showLocks() {
  field_->setReadOnly(!canUpdate_ || frozen_);
  save_->setLabel(frozen_ ? t(this)("form.tryAgain") : l10n(this).save());
}

// The note is trimmed for sending only; the field keeps what was typed. The card may be deleted
// while the save runs, so `self` is tested before any member is touched.
QCoro::Task<> OrderNotesCard::saveNote() {
  QPointer<OrderNotesCard> self(this);
  const QString text = field_->toPlainText().trimmed();
  const bool saved = co_await onSave_(text);
  // After a failed save the text, the unsaved mark and the button stay as they were, ready for
  // another press.
  if (!self || !saved) co_return;
  // Cleared before markSaved, so that a change signal from the draft ends at its handler's first
  // test.
  unsaved_ = false;
  save_->setVisible(false);
  self->draft_->markSaved();
  showToast(this, l10n(this).noteSaved(), ToastTone::good);
}

OrderTimelineCard::OrderTimelineCard(QWidget* parent) : OrderCard(parent, {}) {
  setObjectName(QStringLiteral("orderTimelineCard"));
  rows_ = new RowList(body_);
  column_->addWidget(rows_);
}

void OrderTimelineCard::show(const api::AppOrderDetailDto& order) {
  const MobileStrings m = l10n(this);
  setTitle(m.timeline());
  const std::vector<TimelineRowView> rows = timelineRows(m, order.history);
  rows_->sync<CardRow>(
      indexKeys(rows.size()), [this](const QString&) { return new CardRow(rows_); },
      [&rows](CardRow* row, qsizetype i) {
        const TimelineRowView& r = rows[static_cast<std::size_t>(i)];
        // The note fills the muted line and the time takes the place of the amount at the right; a
        // missing note leaves just the title.
        row->set(QStringLiteral("• ") + r.title, r.note, std::nullopt, r.when);
      });
}

}  // namespace ivrelt

#include "moc_order_cards.cpp"
