/*
 * Shows the bill with its banners, lines, totals and buttons, and passes what the cashier does on
 * to the till controller. Data goes one way: a command changes the till's state, the watch on
 * tillProvider calls render(), and render() derives everything shown from that state through
 * billViewOf(). A command the controller turns down ends in refused(), which tells the cashier.
 * Parts that a plain bill does not need are built by render() the first time they show, then kept
 * and only hidden. Their place in the column is found from the parts that already exist.
 */
#include "features/till/ui/bill_panel.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/async/async.h"
#include "core/money/money.h"
#include "core/state/watch.h"
#include "core/ui/glyphs.h"
#include "core/ui/own_style_sheet.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/till/model/bill_date_model.h"
#include "features/till/model/bill_panel_model.h"
#include "features/till/model/till_controller.h"
#include "features/till/ui/bill_date_dialog.h"
#include "features/till/ui/bill_lines.h"
#include "features/till/ui/bill_preview_dialog.h"
#include "features/till/ui/inline_discount.h"
#include "features/till/ui/line_editor_dialog.h"
#include "features/till/ui/scan_guard.h"
#include "features/till/ui/till_widgets.h"

namespace ivrelt {

namespace {

// The object name ties the frame to the sheet set in render(). QLabel is a QFrame too, so a
// selector without the name would also give the labels inside a background and round corners.
QFrame* bannerFrame(QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QStringLiteral("billBanner"));
  return frame;
}

QLabel* amountLabel(QWidget* parent) {
  QLabel* label = plainLabel(parent);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

}  // namespace

// The container is kept by reference and must outlive the panel. Either callback may be empty; the
// handlers test for that before they call, since calling an empty std::function throws.
BillPanel::BillPanel(ProviderContainer& container, PosContext context, std::function<void()> onCustomer,
                     QWidget* parent, std::function<void()> onUpdateQuotation)
    : Live<QWidget>(parent),
      container_(container),
      context_(std::move(context)),
      onCustomer_(std::move(onCustomer)),
      onUpdateQuotation_(std::move(onUpdateQuotation)) {
  setObjectName(QStringLiteral("billPanel"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(16, 16, 16, 16);
  column_->setSpacing(10);

  auto* header = new QHBoxLayout;
  title_ = plainLabel(this);
  setTextStyle(title_, &TextTheme::titleLarge);
  pending_ = new StatusBadge(QString(), Tone::good, this);
  dateChip_ = new QToolButton(this);
  dateChip_->setObjectName(QStringLiteral("billDateChip"));
  dateChip_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  connect(dateChip_, &QToolButton::clicked, this, [this] {
    // The date is read at the click, so the dialog starts from the bill as it is then. The
    // callback receives no date when today was chosen, and that is passed on as it is.
    pickBillDate(this, container_.read(tillProvider).cart.billDate, [this](const std::optional<QString>& day) {
      if (!container_.notifier(tillProvider).setBillDate(day)) refused();
    });
  });
  customerChip_ = new QToolButton(this);
  customerChip_->setObjectName(QStringLiteral("billCustomerChip"));
  customerChip_->setMaximumWidth(200);
  customerChip_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  connect(customerChip_, &QToolButton::clicked, this, [this] {
    if (onCustomer_) onCustomer_();
  });
  header->addWidget(title_);
  header->addWidget(pending_);
  header->addStretch(1);
  header->addWidget(dateChip_);
  header->addWidget(customerChip_);
  column_->addLayout(header);

  // The date strip and the drafts' banners come here, above the lines, once they show.
  empty_ = plainLabel(this);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setWordWrap(true);
  // Takes the same stretch as the list below; render() shows just one of the two, and that one
  // fills the space.
  column_->addWidget(empty_, 1);

  model_ = new BillLinesModel(this);
  lines_ = new QListView(this);
  lines_->setObjectName(QStringLiteral("billLines"));
  lines_->setFrameShape(QFrame::NoFrame);
  lines_->setSelectionMode(QAbstractItemView::NoSelection);
  lines_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Rows are painted to the view's width; a sideways scroll bar only showed up beside the
  // vertical one.
  lines_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lines_->setUniformItemSizes(false);
  lines_->setModel(model_);
  // The part travels as an int and linePressed() turns it back into a LinePart.
  delegate_ = new BillLineDelegate(
      model_, context_.store.currency, [this](int row, LinePart part) { linePressed(row, int(part)); }, lines_);
  lines_->setItemDelegate(delegate_);
  column_->addWidget(lines_, 1);
  // The bill discount's editor comes here, under the lines.

  totals_ = new QGridLayout;
  totals_->setVerticalSpacing(4);
  subtotalLabel_ = plainLabel(this);
  subtotal_ = amountLabel(this);
  discountLabel_ = plainLabel(this);
  discountAmount_ = amountLabel(this);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  totalLabel_ = plainLabel(this);
  setTextStyle(totalLabel_, &TextTheme::titleMedium);
  total_ = amountLabel(this);
  total_->setObjectName(QStringLiteral("billTotal"));
  setTextStyle(total_, &TextTheme::headlineSmall);
  totals_->addWidget(subtotalLabel_, 0, 0);
  totals_->addWidget(subtotal_, 0, 1);
  totals_->addWidget(discountLabel_, 1, 0);
  totals_->addWidget(discountAmount_, 1, 1);
  // Row 2 is an exchange's credit.
  totals_->addWidget(divider, 3, 0, 1, 2);
  totals_->addWidget(totalLabel_, 4, 0);
  totals_->addWidget(total_, 4, 1);
  column_->addLayout(totals_);
  // The line saying the bill is past the cashier's discount cap comes here.

  buttons_ = new QHBoxLayout;
  previewButton_ = new QPushButton(this);
  previewButton_->setObjectName(QStringLiteral("billPreview"));
  previewButton_->setMinimumHeight(48);
  connect(previewButton_, &QPushButton::clicked, this, [this] { preview(); });
  pay_ = new QPushButton(this);
  pay_->setObjectName(QStringLiteral("billProcess"));
  pay_->setMinimumHeight(48);
  setUiRole(pay_, UiRole::filledButton);
  connect(pay_, &QPushButton::clicked, this, guarded([this] { pay(); }));
  buttons_->addWidget(previewButton_, 1);
  buttons_->addWidget(pay_, 2);
  column_->addLayout(buttons_);

  // From here on a change of the till's state renders the panel again; the direct call below fills
  // it the first time.
  watch_ = new Watch(this, container_);
  watch_->on(
      tillProvider, [this](const TillState&) { render(); }, false);
  render();
}

// Puts a part in front of the first widget of the list that has been built. For the quotation the
// list is addTo_, exchange_, empty_: with no add-to banner yet but an exchange showing, it goes
// above the exchange. Callers name the parts in their order from top to bottom and end with
// empty_, which the constructor always makes, so a place is always found.
void BillPanel::insertPart(QWidget* part, std::initializer_list<QWidget*> later) {
  for (QWidget* next : later) {
    if (next == nullptr) continue;
    column_->insertWidget(column_->indexOf(next), part);
    return;
  }
}

// The strip is the topmost of these parts, so it names all the others as coming later.
void BillPanel::buildDateStrip() {
  dateStrip_ = new ToneBox(Tone::warn, this);
  insertPart(dateStrip_, {quotation_, addTo_, exchange_, empty_});
}

// Stands below the date strip and above the other two banners.
void BillPanel::buildQuotation() {
  quotation_ = bannerFrame(this);
  auto* quotationColumn = new QVBoxLayout(quotation_);
  quotationTitle_ = plainLabel(quotation_);
  quotationNote_ = plainLabel(quotation_);
  quotationNote_->setWordWrap(true);
  auto* quotationButtons = new QHBoxLayout;
  quotationUpdate_ = new QPushButton(quotation_);
  connect(quotationUpdate_, &QPushButton::clicked, this, [this] {
    if (onUpdateQuotation_) onUpdateQuotation_();
  });
  quotationCancel_ = new QPushButton(quotation_);
  connect(quotationCancel_, &QPushButton::clicked, this, guarded([this] {
            if (!container_.notifier(tillProvider).dropQuotation()) refused();
          }));
  quotationButtons->addWidget(quotationUpdate_);
  quotationButtons->addWidget(quotationCancel_);
  quotationButtons->addStretch(1);
  quotationColumn->addWidget(quotationTitle_);
  quotationColumn->addWidget(quotationNote_);
  quotationColumn->addLayout(quotationButtons);
  insertPart(quotation_, {addTo_, exchange_, empty_});
}

void BillPanel::buildAddTo() {
  addTo_ = bannerFrame(this);
  auto* addToGrid = new QGridLayout(addTo_);
  addToTitle_ = plainLabel(addTo_);
  addToCancel_ = new QPushButton(addTo_);
  connect(addToCancel_, &QPushButton::clicked, this, guarded([this] {
            if (!container_.notifier(tillProvider).cancelAddTo()) refused();
          }));
  addToAlready_ = plainLabel(addTo_);
  addToGrid->addWidget(addToTitle_, 0, 0);
  addToGrid->addWidget(addToCancel_, 0, 1);
  addToGrid->addWidget(addToAlready_, 1, 0, 1, 2);
  insertPart(addTo_, {exchange_, empty_});
}

// Row 0 holds the title and the cancel button; render() adds the returned items from row 1 on.
void BillPanel::buildExchange() {
  exchange_ = bannerFrame(this);
  auto* exchangeGrid = new QGridLayout(exchange_);
  exchangeTitle_ = plainLabel(exchange_);
  exchangeCancel_ = new QPushButton(exchange_);
  connect(exchangeCancel_, &QPushButton::clicked, this, guarded([this] {
            if (!container_.notifier(tillProvider).cancelExchange()) refused();
          }));
  exchangeGrid->addWidget(exchangeTitle_, 0, 0);
  exchangeGrid->addWidget(exchangeCancel_, 0, 1);
  insertPart(exchange_, {empty_});
}

void BillPanel::buildDiscount() {
  discount_ = new InlineDiscount(
      [this](const std::optional<CartDiscount>& d) {
        if (!container_.notifier(tillProvider).setBillDiscount(d)) refused();
      },
      this);
  // Placed by the list's position at this moment, because the banners above may have moved it
  // since the panel was made.
  column_->insertWidget(column_->indexOf(lines_) + 1, discount_);
  // A code scanned while the cursor is in the discount field goes to scanSink_. The sink is looked
  // up when the scan comes, so it can be set after the field was built.
  guardFromScans(discount_->field(), [this](const QString& code) {
    if (scanSink_) scanSink_(code);
  });
}

void BillPanel::buildCredit() {
  creditLabel_ = plainLabel(this);
  credit_ = amountLabel(this);
  // Row 2 was left free by the constructor, between the discount and the divider.
  totals_->addWidget(creditLabel_, 2, 0);
  totals_->addWidget(credit_, 2, 1);
}

void BillPanel::buildCapped() {
  // The bill as it stands is past the cashier's discount cap: it cannot be paid until it is not.
  capped_ = plainLabel(this);
  capped_->setObjectName(QStringLiteral("billCapped"));
  capped_->setWordWrap(true);
  setTextStyle(capped_, &TextTheme::bodySmall);
  // Goes directly above the row of buttons.
  column_->insertWidget(column_->indexOf(buttons_), capped_);
}

void BillPanel::linePressed(int row, int part) {
  if (row < 0 || row >= model_->rowCount()) return;
  // A copy, because the row may be gone or hold another line by the time the delayed part runs.
  // The changes below go by variantId for the same reason, not by row number.
  const CartLine line = model_->row(row).line;
  // The till's change re-renders the list: leave the view's event first.
  QTimer::singleShot(0, this, [this, line, part] {
    TillController& till = container_.notifier(tillProvider);
    // Stays true for edit and for none, so the cashier is told only about a change the till turned
    // down.
    bool taken = true;
    switch (LinePart(part)) {
      case LinePart::edit:
        openEditor(line);
        break;
      case LinePart::remove:
        taken = till.removeLine(line.variantId);
        break;
      case LinePart::minus:
        // No lower limit is applied here: at quantity 1 the controller is asked for 0.
        taken = till.setQuantity(line.variantId, line.quantity - 1);
        break;
      case LinePart::plus:
        taken = till.setQuantity(line.variantId, line.quantity + 1);
        break;
      case LinePart::none:
        break;
    }
    if (!taken) refused();
  });
}

// Shared by the pay button and the preview. An action set from outside takes the place of the
// till's own step to payment.
void BillPanel::pay() {
  if (payAction_) {
    payAction_();
  } else {
    container_.notifier(tillProvider).goPay();
  }
}

void BillPanel::setPayBusy(bool busy) {
  // Skips a full render when nothing changes.
  if (busy == payBusy_) return;
  payBusy_ = busy;
  render();
}

// Reads the state again after the refusal, so the message is based on the bill as it stands now.
void BillPanel::refused() { sayBillRefused(this, container_.read(tillProvider)); }

void BillPanel::openEditor(const CartLine& line) {
  openLineEditor(this, container_, line, context_, false, scanSink_, [this] {
    // Looked up when the editor reports back, so the hook in force at that time is the one that
    // runs.
    if (afterEditor_) afterEditor_();
  });
}

void BillPanel::preview() {
  const TillState& till = container_.read(tillProvider);
  showBillPreview(this, container_, till.cart, context_, registerNameOf(till, context_), totalOf(till.cart),
                  [self = QPointer<BillPanel>(this)](bool pay) {
                    // The panel may be destroyed while the preview is open; the QPointer is then
                    // null and the answer is dropped.
                    if (self && pay) self->pay();
                  });
}

// Safe to repeat with the same state, as nothing is carried over but the built parts and the last
// icon colour. Each optional part follows the same three steps: build it if it is needed and
// missing, set its visibility if it exists, and fill it only while it shows. The order matters,
// since the filling relies on the part having been built just before.
void BillPanel::render() {
  const PosStrings s = t(this);
  const AppColors& c = themeColorsOrLight();
  const TillState& till = container_.read(tillProvider);
  const BillView v = billViewOf(till, context_);
  const QString currency = context_.store.currency;
  const auto show = [&](const Decimal& amount) { return money(amount, currency); };

  title_->setText(s("bill.title"));
  pending_->setLabel(s("bill.pending"));
  pending_->setVisible(v.pending);

  dateChip_->setVisible(v.dateChip);
  if (v.dateChip) {
    // A bill dated to a chosen day stands out in the warning colour, in text, icon and border; one
    // for today stays muted.
    const QColor dateInk = v.billDate ? c.warn : c.inkSoft;
    dateChip_->setText(v.billDate ? shortBillDay(*v.billDate, s.locale()) : s("date.today"));
    dateChip_->setToolTip(s("date.title"));
    // Painted again only when its colour changed: a render comes with every scan.
    if (dateInk.name() != dateInk_) {
      dateInk_ = dateInk.name();
      dateChip_->setIcon(calendarIcon(dateInk));
    }
    setOwnStyleSheet(dateChip_, QStringLiteral("QToolButton { color: %1; border: 1px solid %2; border-radius: 14px; "
                                               "padding: 3px 10px; }")
                                    .arg(dateInk.name(), v.billDate ? c.warn.name() : c.border.name()));
  }
  customerChip_->setVisible(v.customer.has_value());
  if (v.customer) {
    const QFontMetrics metrics(customerChip_->font());
    // The name is cut at 150 pixels while the chip may be 200 wide, which leaves room for the icon
    // and the padding. The tooltip carries the full name.
    customerChip_->setText(metrics.elidedText(*v.customer, Qt::ElideRight, 150));
    customerChip_->setIcon(personIcon(c.inkSoft));
    setPlainTip(customerChip_, *v.customer);
  }
  if (v.dateStrip && dateStrip_ == nullptr) buildDateStrip();
  if (dateStrip_ != nullptr) dateStrip_->setVisible(v.dateStrip);
  if (v.dateStrip && v.billDate)
    dateStrip_->setText(s("date.billedTo", {{QStringLiteral("date"), shortBillDay(*v.billDate, s.locale())}}));

  // A banner's sheet is set once it shows: a sheet makes a style for the banner and each child,
  // which a banner nobody sees does not need.
  const QString bannerStyle = QStringLiteral("QFrame#billBanner { background: %1; border-radius: 10px; }");
  if (v.quotation && quotation_ == nullptr) buildQuotation();
  if (quotation_ != nullptr) quotation_->setVisible(v.quotation);
  if (v.quotation) setOwnStyleSheet(quotation_, bannerStyle.arg(c.infoSoft.name()));
  // The view's flag decides whether the banner shows, but the texts come from the cart, so its
  // quotation is checked before it is dereferenced.
  if (v.quotation && till.cart.quotation) {
    const CartQuotation& q = *till.cart.quotation;
    quotationTitle_->setText(s("quote.banner", {{QStringLiteral("number"), q.number}}));
    const QString day = quotationDay(q.validUntil);
    quotationNote_->setText(q.held ? s("quote.held", {{QStringLiteral("day"), day}})
                                   : s("quote.expired", {{QStringLiteral("day"), day}}));
    // A held quotation keeps the ordinary text colour; one past its day gets the warning tone.
    setToneInk(quotationNote_, q.held ? std::nullopt : std::optional(Tone::warn));
    quotationUpdate_->setText(buttonLabel(s("quote.update")));
    // Without a handler the button would do nothing, so it is enabled only when one was given.
    quotationUpdate_->setEnabled(v.quotationUpdate && onUpdateQuotation_);
    quotationCancel_->setText(buttonLabel(s("quote.cancel")));
  }
  if (till.addTo && addTo_ == nullptr) buildAddTo();
  if (addTo_ != nullptr) addTo_->setVisible(till.addTo.has_value());
  if (till.addTo) {
    setOwnStyleSheet(addTo_, bannerStyle.arg(c.brandTint.name()));
    addToTitle_->setText(QStringLiteral("+ ") +
                         s("addTo.banner", {{QStringLiteral("number"), till.addTo->orderNumber}}));
    addToCancel_->setText(buttonLabel(s("addTo.cancel")));
    addToAlready_->setText(s("addTo.already", {{QStringLiteral("amount"), show(till.addTo->grandTotal)}}));
    setToneInk(addToAlready_, Tone::neutral);
  }
  if (till.exchange && exchange_ == nullptr) buildExchange();
  if (exchange_ != nullptr) exchange_->setVisible(till.exchange.has_value());
  if (till.exchange) {
    setOwnStyleSheet(exchange_, bannerStyle.arg(c.goodSoft.name()));
    exchangeTitle_->setText(QStringLiteral("⇄ ") +
                            s("exchange.from", {{QStringLiteral("number"), till.exchange->orderNumber}}));
    exchangeCancel_->setText(buttonLabel(s("exchange.cancel")));
    // The cast holds because buildExchange() gives this frame a QGridLayout.
    auto* grid = static_cast<QGridLayout*>(exchange_->layout());
    // Label pairs are added but not removed. After an exchange with three returned items, one with
    // a single item reuses the first pair and hides the other two. The + 1 skips the title's row.
    while (returns_.size() < till.exchange->returns.size()) {
      auto* name = new ElidedLabel(QString(), exchange_);
      QLabel* credit = amountLabel(exchange_);
      grid->addWidget(name, int(returns_.size()) + 1, 0);
      grid->addWidget(credit, int(returns_.size()) + 1, 1);
      returns_.append({name, credit});
    }
    for (qsizetype i = 0; i < returns_.size(); ++i) {
      const bool shown = i < till.exchange->returns.size();
      returns_[i].first->setVisible(shown);
      returns_[i].second->setVisible(shown);
      if (!shown) continue;
      const ExchangeReturn& r = till.exchange->returns[i];
      // The first label of each pair is created as an ElidedLabel above, which is what makes this
      // cast valid.
      static_cast<ElidedLabel*>(returns_[i].first)
          ->setFullText(r.name + QStringLiteral(" × ") + QString::number(r.quantity));
      returns_[i].second->setText(QStringLiteral("−") + show(r.credit));
      setToneInk(returns_[i].second, Tone::good);
    }
  }

  // A pending bill shows its lines; otherwise the hint takes their place.
  empty_->setVisible(!v.pending);
  empty_->setText(s(v.emptyKey));
  setToneInk(empty_, Tone::neutral);
  lines_->setVisible(v.pending);
  QList<BillLineRow> rows;
  for (const BillLineView& l : v.lines)
    rows.append({*l.line, l.unitPrice, l.overridden, l.discount, l.total, l.shortOnShelf, l.scanSerials});
  delegate_->setCurrency(currency);
  // The model compares the new rows with the old ones and announces only those it finds changed.
  model_->setRows(std::move(rows));
  // Currency and theme colours are not part of that comparison, so the visible rows are repainted
  // in any case.
  lines_->viewport()->update();

  if (v.discountEditor && discount_ == nullptr) buildDiscount();
  if (discount_ != nullptr) {
    discount_->setVisible(v.discountEditor);
    // Runs for a hidden editor too, so that it holds the current bill when it shows again.
    discount_->setBill(currency, v.discountBase, v.cap, till.cart.discount);
  }

  subtotalLabel_->setText(s("bill.subtotal") + QStringLiteral(" (") + QString::number(v.units) + QStringLiteral(")"));
  subtotal_->setText(show(v.subtotal));
  setToneInk(subtotal_, Tone::neutral);
  discountLabel_->setText(s("bill.discount"));
  const bool discounted = v.discount > Decimal();
  // The minus sign is put only before an amount above zero, so a bill without a discount does not
  // read as minus zero.
  discountAmount_->setText(discounted ? QStringLiteral("−") + show(v.discount) : show(v.discount));
  setToneInk(discountAmount_, discounted ? std::optional(Tone::good) : std::optional(Tone::neutral));
  // The credit row appears only when the view has a credit; its amount is shown as a deduction,
  // with a minus sign.
  if (v.credit && credit_ == nullptr) buildCredit();
  if (credit_ != nullptr) {
    creditLabel_->setVisible(v.credit.has_value());
    credit_->setVisible(v.credit.has_value());
  }
  if (v.credit) {
    creditLabel_->setText(s("exchange.credit"));
    credit_->setText(QStringLiteral("−") + show(*v.credit));
    setToneInk(credit_, Tone::good);
  }
  totalLabel_->setText(s(v.totalKey));
  total_->setText(show(v.total));

  previewButton_->setText(buttonLabel(QStringLiteral("👁  ") + s("bill.preview")));
  previewButton_->setEnabled(v.buttons);
  pay_->setText(buttonLabel(s("bill.process") + QStringLiteral("   Enter / F4  ›")));
  // Two conditions must hold: the bill can be paid, and no payment is marked busy through
  // setPayBusy().
  pay_->setEnabled(v.canPay && !payBusy_);
  if (v.capped && capped_ == nullptr) buildCapped();
  if (capped_ != nullptr) capped_->setVisible(v.capped.has_value());
  // The cap is present only while the bill exceeds it, so the line goes away with the first render
  // after the discount is lowered.
  if (v.capped) {
    capped_->setText(s("line.capped", {{QStringLiteral("cap"), QString::number(*v.capped)}}));
    setToneInk(capped_, Tone::bad);
  }
}

}  // namespace ivrelt

#include "moc_bill_panel.cpp"
