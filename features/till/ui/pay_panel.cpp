/*
 * Runs the payment step of a sale from one PayPanelState, which clicks and edits replace or change
 * before render() draws the panel again. render() derives a PayView from that state and the
 * current till and copies it into the widgets, so the display rules sit in the model. The
 * constructor builds the fixed widgets, draws once and starts price(), which stores the quote;
 * submit() later sends the payment and hands a finished sale to onPaid_. Both coroutines can
 * resume after the panel is gone, so they check a QPointer before touching members. Amount fields
 * hold a second copy of the row amounts that render() does not write, which is the work of
 * syncFields() and setAmount().
 */
#include "features/till/ui/pay_panel.h"

#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "core/async/async.h"
#include "core/format/money_input.h"
#include "core/money/money.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/glyphs.h"
#include "core/ui/own_style_sheet.h"
#include "core/ui/problem_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/till/model/bill_math.h"
#include "features/till/model/counter_calls.h"
#include "features/till/model/payment_submission.h"
#include "features/till/model/till_controller.h"
#include "features/till/ui/scan_guard.h"
#include "features/till/ui/till_widgets.h"

namespace ivrelt {

namespace {

// The order is the layout: entry i goes to row i / 3, column i % 3, so "00" at index 9 starts the
// fourth row. The same text is handed to keyedAmount(), so changing a label also changes what the
// key enters.
const QStringList kPadKeys{"7", "8", "9", "4", "5", "6", "1", "2", "3", "00", "0", QStringLiteral("⌫")};

api::SaleQuoteInputDto quoteInputOf(const CartState& cart) {
  api::SaleQuoteInputDto body;
  body.lines = toSaleLines(cart);
  if (cart.discount) body.discount = toDto(*cart.discount);
  return body;
}

// The object name lets a style rule such as QFrame#payRow reach this frame alone. A bare QFrame
// rule would also match the labels inside it, since QLabel is a QFrame.
QFrame* boxFrame(QWidget* parent, const char* name) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QString::fromLatin1(name));
  return frame;
}

}  // namespace

// The widgets of one tender row, kept in rows_ under the row's id. The pointers own nothing: the
// frame belongs to tenderBox_ and the rest sit under the frame, so Qt deletes them. An entry stays
// in rows_ after its row has left the state, with its frame hidden.
struct PayPanel::RowWidgets {
  QFrame* frame = nullptr;
  QLabel* name = nullptr;
  QLabel* symbol = nullptr;
  QLineEdit* amount = nullptr;
  // Shares a grid cell with the amount field; render() shows one or the other, depending on
  // whether the row is a due row.
  QWidget* dueBox = nullptr;
  QLabel* dueAmount = nullptr;
  QLabel* dueNote = nullptr;
  QLineEdit* reference = nullptr;
  QToolButton* remove = nullptr;
};

// The container is held by reference and must outlive the panel. Widgets that render() uses
// without a null check must be made before the first render() near the end; the exchange, refund
// and pad parts may still be null then.
PayPanel::PayPanel(ProviderContainer& container, PosContext context, QString registerId, Paid onPaid, QWidget* parent)
    : Live<QWidget>(parent),
      container_(container),
      context_(std::move(context)),
      registerId_(std::move(registerId)),
      onPaid_(std::move(onPaid)) {
  setObjectName(QStringLiteral("payPanel"));
  // Set only here, so a second try after a problem goes through the same submission object, with
  // the key taken from the till as it was when the panel opened.
  submission_ =
      std::make_shared<PaymentSubmission>(container_, payKeyFor(container_.read(tillProvider)), PosStrings(t(this)));

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 16, 16, 16);
  outer->setSpacing(12);

  auto* header = new QHBoxLayout;
  title_ = plainLabel(this);
  setTextStyle(title_, &TextTheme::titleLarge);
  back_ = new QPushButton(this);
  back_->setObjectName(QStringLiteral("payBack"));
  setUiRole(back_, UiRole::textButton);
  connect(back_, &QPushButton::clicked, this, guarded([this] {
            // Leaving is refused while a payment is on its way: once the panel is gone, submit()
            // drops the answer and onPaid_ is not called. Escape follows the same rule in
            // keyPressEvent().
            if (!state_.busy) container_.notifier(tillProvider).backToBill();
          }));
  header->addWidget(title_, 1);
  header->addWidget(back_);
  outer->addLayout(header);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Holds what lies between header and footer, so long content scrolls here while the title, the
  // footer amount and the pay button stay in view.
  auto* body = new QWidget(scroll);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  scroll->setWidget(body);
  outer->addWidget(scroll, 1);

  problem_ = new ToneBox(Tone::bad, body);
  problem_->setObjectName(QStringLiteral("toneBox"));
  column->addWidget(problem_);
  // The bill is no longer the one priced: nothing below holds for it.
  billChanged_ = new ToneBox(Tone::bad, body);
  column->addWidget(billChanged_);
  offline_ = new ToneBox(Tone::warn, body);
  column->addWidget(offline_);

  totals_ = boxFrame(body, "payTotals");
  totalsGrid_ = new QGridLayout(totals_);
  totalsGrid_->setContentsMargins(14, 12, 14, 12);
  totalLabel_ = plainLabel(totals_);
  totalAmount_ = plainLabel(totals_);
  totalAmount_->setObjectName(QStringLiteral("payTotal"));
  setTextStyle(totalAmount_, &TextTheme::headlineSmall);
  totalAmount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  vatLabel_ = plainLabel(totals_);
  vatAmount_ = plainLabel(totals_);
  vatAmount_->setAlignment(Qt::AlignRight);
  totalsGrid_->addWidget(totalLabel_, 0, 0);
  totalsGrid_->addWidget(totalAmount_, 0, 1);
  totalsGrid_->addWidget(vatLabel_, 1, 0);
  totalsGrid_->addWidget(vatAmount_, 1, 1);
  column->addWidget(totals_);
  column_ = column;

  tenderBox_ = new QWidget(body);
  tenderColumn_ = new QVBoxLayout(tenderBox_);
  QVBoxLayout* tenderColumn = tenderColumn_;
  tenderColumn->setContentsMargins(0, 0, 0, 0);
  tenderColumn->setSpacing(10);
  auto* tileGrid = new QGridLayout;
  tileGrid->setSpacing(6);
  // Counts grid places, three to a row. With five main tenders the last tile is cell 4, at row 1,
  // column 1, and the button for the further tenders takes cell 5, at row 1, column 2.
  int cell = 0;
  for (const QString& code : mainTenders()) {
    auto* tile = new ChoiceTile(tenderBox_);
    tile->setProperty("tender", code);
    connect(tile, &QPushButton::clicked, this, [this, code] { pick(code); });
    tiles_[code] = tile;
    tileGrid->addWidget(tile, cell / 3, cell % 3);
    ++cell;
  }
  more_ = new QToolButton(tenderBox_);
  more_->setObjectName(QStringLiteral("payMore"));
  more_->setPopupMode(QToolButton::InstantPopup);
  more_->setMinimumHeight(44);
  more_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* moreMenu = new QMenu(more_);
  for (const QString& code : moreTenders()) {
    QAction* action = moreMenu->addAction(code);
    // The code is kept as data because render() replaces the action's text with the tender's
    // translated name and needs the code again on each run.
    action->setData(code);
    connect(action, &QAction::triggered, this, [this, code] { pick(code); });
  }
  more_->setMenu(moreMenu);
  tileGrid->addWidget(more_, cell / 3, cell % 3);
  tenderColumn->addLayout(tileGrid);

  rowsLayout_ = new QVBoxLayout;
  rowsLayout_->setSpacing(8);
  tenderColumn->addLayout(rowsLayout_);

  quickBox_ = new QWidget(tenderBox_);
  auto* quickRow = new QHBoxLayout(quickBox_);
  quickRow->setContentsMargins(0, 0, 0, 0);
  exact_ = new QPushButton(quickBox_);
  connect(exact_, &QPushButton::clicked, this, [this] {
    const TillState& till = container_.read(tillProvider);
    // Fills the first cash row and does nothing when there is none. Returning at once matters:
    // setAmount() replaces state_, whose rows this loop is walking.
    for (const TenderRow& r : state_.rows)
      if (r.tender == QStringLiteral("CASH")) return setAmount(r.id, plain(payMathOf(state_, till).afterWallets()));
  });
  quickRow->addWidget(exact_);
  for (int i = 0; i < 3; ++i) {
    auto* button = new QPushButton(quickBox_);
    connect(button, &QPushButton::clicked, this, [this, i] {
      // The suggestions are worked out afresh on the click, since the list may have changed since
      // the button was drawn. The bounds check covers a list that is now shorter.
      const PayView v = payViewOf(state_, container_.read(tillProvider), context_);
      if (i >= v.suggestions.size()) return;
      for (const TenderRow& r : state_.rows)
        if (r.tender == QStringLiteral("CASH")) return setAmount(r.id, plain(v.suggestions[i]));
    });
    suggestions_.append(button);
    quickRow->addWidget(button);
  }
  quickRow->addStretch(1);
  tenderColumn->addWidget(quickBox_);

  showPad_ = new QPushButton(tenderBox_);
  setUiRole(showPad_, UiRole::textButton);
  connect(showPad_, &QPushButton::clicked, this, [this] {
    state_.padShown = true;
    render();
  });
  tenderColumn->addWidget(showPad_, 0, Qt::AlignLeft);
  column->addWidget(tenderBox_);
  column->addStretch(1);

  auto* footer = new QHBoxLayout;
  footerLabel_ = plainLabel(this);
  footerAmount_ = plainLabel(this);
  footerAmount_->setObjectName(QStringLiteral("payFooterAmount"));
  setTextStyle(footerAmount_, &TextTheme::titleLarge);
  footer->addWidget(footerLabel_);
  footer->addStretch(1);
  footer->addWidget(footerAmount_);
  outer->addLayout(footer);
  // Made without a parent; adding it to the panel's own layout below gives it one. The callback
  // returns the task of submit(), so the button's busy state spans the whole payment.
  pay_ = new BusyButton(QString(), [this] { return submit(); });
  pay_->setObjectName(QStringLiteral("payComplete"));
  pay_->setMinimumHeight(48);
  pay_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  outer->addWidget(pay_);
  sending_ = plainLabel(this);
  sending_->setObjectName(QStringLiteral("paySending"));
  sending_->setWordWrap(true);
  sending_->setAlignment(Qt::AlignCenter);
  setTextStyle(sending_, &TextTheme::bodySmall);
  outer->addWidget(sending_);

  watch_ = new Watch(this, container_);
  // The view depends on the till as well as on state_, and the till can change while the panel is
  // open, for example when price() marks it offline. The value passed in is ignored because
  // render() reads the container itself.
  watch_->on(
      tillProvider, [this](const TillState&) { render(); }, false);
  render();
  // Must stay last. A QCoro task starts running when it is called, so with the till offline
  // price() runs through to its end inside this constructor and needs the widgets in place.
  runDetached(price());
}

// Defined here because the header only declares RowWidgets, and the unique_ptr entries in rows_
// need the complete type to destroy it.
PayPanel::~PayPanel() = default;

// render() calls this whenever there is a credit, and the null check makes the box only once. It
// fills row 2 of the totals grid across both columns, below the total and the VAT; render()
// supplies the texts.
void PayPanel::buildExchange() {
  if (exchangeBox_ != nullptr) return;
  exchangeBox_ = new QWidget(totals_);
  auto* exchangeGrid = new QGridLayout(exchangeBox_);
  exchangeGrid->setContentsMargins(0, 4, 0, 0);
  creditLabel_ = plainLabel(exchangeBox_);
  creditAmount_ = plainLabel(exchangeBox_);
  creditAmount_->setAlignment(Qt::AlignRight);
  auto* divider = new QFrame(exchangeBox_);
  divider->setFrameShape(QFrame::HLine);
  balanceLabel_ = plainLabel(exchangeBox_);
  balanceAmount_ = plainLabel(exchangeBox_);
  balanceAmount_->setAlignment(Qt::AlignRight);
  setTextStyle(balanceAmount_, &TextTheme::titleLarge);
  exchangeGrid->addWidget(creditLabel_, 0, 0);
  exchangeGrid->addWidget(creditAmount_, 0, 1);
  exchangeGrid->addWidget(divider, 1, 0, 1, 2);
  exchangeGrid->addWidget(balanceLabel_, 2, 0);
  exchangeGrid->addWidget(balanceAmount_, 2, 1);
  totalsGrid_->addWidget(exchangeBox_, 2, 0, 1, 2);
}

// Made once, on the first refund choice. The two tiles write a tender code into
// state_.refundTender, which submit() passes on with the payment.
void PayPanel::buildRefund() {
  if (refundBox_ != nullptr) return;
  refundBox_ = new QWidget(totals_->parentWidget());
  auto* refundColumn = new QVBoxLayout(refundBox_);
  refundColumn->setContentsMargins(0, 0, 0, 0);
  refundAs_ = plainLabel(refundBox_);
  refundColumn->addWidget(refundAs_);
  auto* refundRow = new QHBoxLayout;
  refundCash_ = new ChoiceTile(refundBox_);
  refundDue_ = new ChoiceTile(refundBox_);
  refundCash_->setObjectName(QStringLiteral("choiceTile"));
  connect(refundCash_, &QPushButton::clicked, this, [this] {
    state_.refundTender = QStringLiteral("CASH");
    render();
  });
  connect(refundDue_, &QPushButton::clicked, this, [this] {
    state_.refundTender = QStringLiteral("DUE");
    render();
  });
  refundRow->addWidget(refundCash_, 1);
  refundRow->addWidget(refundDue_, 1);
  refundColumn->addLayout(refundRow);
  // Placed by the position of the totals, not appended: the totals are at index 3, after the three
  // message boxes, so this goes in at 4 and pushes the tender part down.
  column_->insertWidget(column_->indexOf(totals_) + 1, refundBox_);
}

void PayPanel::buildPad() {
  if (pad_ != nullptr) return;
  pad_ = new QWidget(tenderBox_);
  auto* padGrid = new QGridLayout(pad_);
  padGrid->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < kPadKeys.size(); ++i) {
    auto* key = new QPushButton(kPadKeys[i], pad_);
    key->setMinimumHeight(44);
    // A pad key must not take the focus, or each press would pull it out of the amount being
    // entered.
    key->setFocusPolicy(Qt::NoFocus);
    const QString text = kPadKeys[i];
    // keyedAmount() names the row and its new text, or gives nothing, in which case the press
    // changes nothing.
    connect(key, &QPushButton::clicked, this, [this, text] {
      if (const auto typed = keyedAmount(state_, text)) setAmount(typed->first, typed->second);
    });
    padGrid->addWidget(key, i / 3, i % 3);
  }
  tenderColumn_->insertWidget(tenderColumn_->indexOf(showPad_), pad_);
}

// Makes labels until the index exists and keeps them for reuse. With one label present, index 2
// adds two more, and the loop stops at a size of three.
QLabel* PayPanel::warningLine(qsizetype index) {
  while (warnings_.size() <= index) {
    QLabel* warning = plainLabel(tenderBox_);
    warning->setWordWrap(true);
    warnings_.append(warning);
    // The last of the tender part, in order.
    tenderColumn_->addWidget(warning);
  }
  return warnings_[index];
}

void PayPanel::setScanSink(std::function<void(const QString& code)> sink) {
  scanSink_ = std::move(sink);
  for (const auto& [id, w] : rows_) {
    guardFromScans(w->amount, scanSink_);
    guardFromScans(w->reference, scanSink_);
  }
}

const QString& PayPanel::idempotencyKey() const { return submission_->key(); }

QLabel* PayPanel::billChangedLine() const { return billChanged_; }

// Null only for an id that never had widgets. A removed row's entry stays in rows_, so its hidden
// field is still found.
QLineEdit* PayPanel::referenceField(int rowId) const {
  const auto it = rows_.find(rowId);
  return it == rows_.end() ? nullptr : it->second->reference;
}

QLineEdit* PayPanel::amountField(int rowId) const {
  const auto it = rows_.find(rowId);
  return it == rows_.end() ? nullptr : it->second->amount;
}

// Online, the server prices the bill. A network or timeout problem marks the till offline and
// falls back to a local quote, while another ApiProblem is shown and leaves the panel without a
// new quote.
QCoro::Task<> PayPanel::price() {
  QPointer<PayPanel> self(this);
  const TillState till = container_.read(tillProvider);
  std::optional<api::SaleQuoteDto> quote;
  if (!till.online) {
    quote = localQuote(till.cart);
  } else {
    // Carried out of the catch block so that the check for a closed panel comes first, after
    // success and failure alike.
    std::optional<ApiProblem> problem;
    try {
      quote = co_await quoteBill(container_, quoteInputOf(till.cart));
    } catch (const ApiProblem& p) {
      problem = p;
    }
    if (!self) co_return;
    if (problem) {
      if (problem->kind() != ApiProblemKind::network && problem->kind() != ApiProblemKind::timeout) {
        state_.problem = *problem;
        render();
        co_return;
      }
      container_.notifier(tillProvider).markOffline();
      // Prices the cart as it is now, not the copy taken before the wait.
      quote = localQuote(container_.read(tillProvider).cart);
    }
  }
  if (!self) co_return;
  state_ = withQuote(state_, *quote, container_.read(tillProvider));
  // The new state may hold amounts that nobody typed, so the fields are filled before drawing and
  // before the active one is focused.
  syncFields();
  render();
  focusActive();
}

QCoro::Task<> PayPanel::submit() {
  QPointer<PayPanel> self(this);
  const TillState till = container_.read(tillProvider);
  // The ready rule is tested again at the moment of sending, because the till may have changed
  // since the last draw. The same copy of the till then feeds payMathOf(), so what was tested is
  // what is sent.
  if (state_.busy || !payReady(state_, till, context_)) co_return;
  // Set before the first co_await, so a second call made during the wait returns at the check
  // above.
  state_.busy = true;
  state_.problem.reset();
  render();
  // The submission outlives a panel closed under it; its answer is then dropped.
  std::shared_ptr<PaymentSubmission> submission = submission_;
  PaymentOutcome outcome;
  std::exception_ptr error;
  try {
    outcome = co_await submission->submit(payMathOf(state_, till), registerId_, state_.refundTender, state_.priced);
  } catch (...) {
    // Held back so that the busy flag is cleared first; letting it escape here would leave the
    // panel refusing both payment and leaving.
    error = std::current_exception();
  }
  // From here on only locals may be used, as the members are gone. An error still reaches whoever
  // awaits the task.
  if (!self) {
    if (error) std::rethrow_exception(error);
    co_return;
  }
  state_.busy = false;
  if (outcome.problem) state_.problem = outcome.problem;
  render();
  // The button leaves its busy state after this returns; the ready rule then decides again.
  QTimer::singleShot(0, this, [this] { render(); });
  if (error) std::rethrow_exception(error);
  // Last: the callback shows the done panel, which ends this one.
  if (outcome.done) onPaid_(*outcome.done, outcome.cash);
}

// Shared by the tiles and the menu. The fields are synced before the focus moves, so that the
// selection made by focusActive() covers the final amount.
void PayPanel::pick(const QString& code) {
  state_ = withTender(state_, code, container_.read(tillProvider));
  syncFields();
  render();
  focusActive();
}

// For amounts that come from a button or the pad instead of typing, so the field has to be written
// too.
void PayPanel::setAmount(int rowId, const QString& text) {
  state_ = withRowText(state_, rowId, text);
  RowWidgets& w = rowWidgets(rowId);
  // Writing the same text again would still move the cursor and drop the selection, hence the
  // comparison.
  if (w.amount->text() != text) w.amount->setText(text);
  render();
}

// Finds the row's widgets or makes them on first use. The frame is not put in the layout here;
// render() places it. The handlers capture the id and not the row, because state_ and its rows are
// replaced on each change.
PayPanel::RowWidgets& PayPanel::rowWidgets(int rowId) {
  auto& slot = rows_[rowId];
  if (slot) return *slot;
  slot = std::make_unique<RowWidgets>();
  RowWidgets& w = *slot;
  w.frame = boxFrame(tenderBox_, "payRow");
  auto* grid = new QGridLayout(w.frame);
  grid->setContentsMargins(12, 8, 8, 8);
  w.name = plainLabel(w.frame);
  w.name->setMinimumWidth(90);
  grid->addWidget(w.name, 0, 0);
  auto* field = new QHBoxLayout;
  w.symbol = plainLabel(w.frame);
  w.amount = new QLineEdit(w.frame);
  w.amount->setObjectName(QStringLiteral("payAmount"));
  w.amount->setAlignment(Qt::AlignRight);
  w.amount->setValidator(moneyInput(w.amount));
  // textEdited fires for the user's edits but not for setText(), so syncFields() and setAmount()
  // can write the field without coming back through here.
  connect(w.amount, &QLineEdit::textEdited, this, [this, rowId](const QString& text) {
    state_ = withRowText(state_, rowId, text);
    render();
  });
  w.amount->installEventFilter(this);
  // A scanner's burst is no amount: a code typed in with its Enter would pay the sale with it.
  guardFromScans(w.amount, [this](const QString& code) {
    // scanSink_ is read when a code arrives, so a row made before the sink was set still delivers
    // to it. Without a sink the code is dropped.
    if (scanSink_) scanSink_(code);
  });
  field->addWidget(w.symbol);
  field->addWidget(w.amount, 1);
  grid->addLayout(field, 0, 1);
  w.dueBox = new QWidget(w.frame);
  auto* dueColumn = new QVBoxLayout(w.dueBox);
  dueColumn->setContentsMargins(0, 0, 0, 0);
  w.dueAmount = plainLabel(w.dueBox);
  w.dueAmount->setAlignment(Qt::AlignRight);
  w.dueNote = plainLabel(w.dueBox);
  w.dueNote->setAlignment(Qt::AlignRight);
  setTextStyle(w.dueNote, &TextTheme::bodySmall);
  dueColumn->addWidget(w.dueAmount);
  dueColumn->addWidget(w.dueNote);
  grid->addWidget(w.dueBox, 0, 1);
  w.remove = new QToolButton(w.frame);
  w.remove->setAutoRaise(true);
  // Keeps the focus in the amount field when a row is removed by a click.
  w.remove->setFocusPolicy(Qt::NoFocus);
  // Only the state loses the row; render() then hides its frame. Deleting the frame here would
  // destroy the button in the middle of its own click signal.
  connect(w.remove, &QToolButton::clicked, this, [this, rowId] {
    state_ = withoutRow(state_, rowId);
    render();
  });
  grid->addWidget(w.remove, 0, 2);
  w.reference = new QLineEdit(w.frame);
  w.reference->setMaxLength(120);
  connect(w.reference, &QLineEdit::textEdited, this, [this, rowId](const QString& text) {
    state_ = withRowText(state_, rowId, std::nullopt, text);
    render();
  });
  // A reference is typed, never scanned: a burst here is a scan, and its Enter pays nothing.
  guardFromScans(w.reference, [this](const QString& code) {
    if (scanSink_) scanSink_(code);
  });
  grid->addWidget(w.reference, 1, 1);
  w.frame->setProperty("rowId", rowId);
  // eventFilter() reads this to learn which row was touched, and ignores a watched widget without
  // it.
  w.amount->setProperty("rowId", rowId);
  return w;
}

// Copies amounts from the state into the fields. A reference is copied only when its field has
// just been made; after that it flows from the field to the state.
void PayPanel::syncFields() {
  for (const TenderRow& row : state_.rows) {
    // Must be asked before rowWidgets(), which creates the entry and would make the answer true
    // for a new row.
    const bool made = rows_.count(row.id) > 0;
    RowWidgets& w = rowWidgets(row.id);
    if (w.amount->text() != row.amount) w.amount->setText(row.amount);
    if (!made) w.reference->setText(row.reference);
  }
}

void PayPanel::showEvent(QShowEvent* event) {
  Live<QWidget>::showEvent(event);
  // A quote in before the panel first showed focused nothing: a hidden field takes no focus.
  if (shownOnce_) return;
  // Keeps a later hide and show from moving the focus away from where the cashier left it.
  shownOnce_ = true;
  focusActive();
}

// Waits for the event loop, so that the click or draw in progress finishes first. The row is
// looked up again when the timer fires, and with the panel as context the call is dropped if the
// panel is destroyed.
void PayPanel::focusActive() {
  if (!state_.activeRow) return;
  const int id = *state_.activeRow;
  QTimer::singleShot(0, this, [this, id] {
    const auto it = rows_.find(id);
    if (it == rows_.end() || !isVisible()) return;
    it->second->amount->setFocus(Qt::OtherFocusReason);
    it->second->amount->selectAll();
  });
}

// Watches without consuming: the event goes on to the base class, so the field still gets its
// click or focus.
bool PayPanel::eventFilter(QObject* watched, QEvent* event) {
  // Only the cashier's own move makes a row active: the panel's focusing of the active row, and
  // a window getting its focus back, must not undo a pick made since.
  const auto byCashier = [](const QFocusEvent* e) {
    return e->reason() == Qt::MouseFocusReason || e->reason() == Qt::TabFocusReason ||
           e->reason() == Qt::BacktabFocusReason;
  };
  // A press counts by itself, because clicking a field that already has the focus brings no
  // FocusIn.
  const bool tapped = event->type() == QEvent::MouseButtonPress;
  if (tapped || (event->type() == QEvent::FocusIn && byCashier(static_cast<QFocusEvent*>(event)))) {
    const QVariant id = watched->property("rowId");
    // The comparison also holds when no row is active, so the first touch sets one. Touching the
    // row that is already active skips the redraw.
    if (id.isValid() && state_.activeRow != id.toInt()) {
      state_.activeRow = id.toInt();
      render();
    }
  }
  return Live<QWidget>::eventFilter(watched, event);
}

// Gets the keys that the focused child did not consume. Escape and Enter are used up here even
// when they do nothing, so they do not travel on to the parent.
void PayPanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (!state_.busy) container_.notifier(tillProvider).backToBill();
    return;
  }
  // Repeats of a held key are ignored, so holding Enter cannot pay as soon as the button becomes
  // ready again.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Through the button, so that Enter shows the same spinner and disabled button as a click.
    if (!event->isAutoRepeat() && pay_->isEnabled() && !pay_->busy()) pay_->click();
    return;
  }
  Live<QWidget>::keyPressEvent(event);
}

// Runs after each change, so it must be repeatable and must leave the text of the amount fields
// alone, or typing would lose its cursor. Labels and colours are looked up on every run, not fixed
// in the constructor.
void PayPanel::render() {
  const PosStrings s = t(this);
  const TillState& till = container_.read(tillProvider);
  const PayView v = payViewOf(state_, till, context_);
  const AppColors& colors = themeColorsOrLight();
  const QString currency = context_.store.currency;
  const auto show = [&](const Decimal& amount) { return money(amount, currency); };

  title_->setText(s("pay.title"));
  back_->setText(buttonLabel(QStringLiteral("← ") + s("pay.back") + QStringLiteral(" (Esc)")));
  back_->setEnabled(v.backEnabled);

  problem_->setVisible(v.problem);
  if (state_.problem) problem_->setText(describeProblem(s, *state_.problem));
  billChanged_->setVisible(v.billChanged);
  billChanged_->setText(s("pay.billChanged"));
  offline_->setVisible(v.offline);
  offline_->setText(s("pay.offline"));

  setOwnStyleSheet(
      findChild<QFrame*>(QStringLiteral("payTotals")),
      QStringLiteral("QFrame#payTotals { background: %1; border-radius: 10px; }").arg(colors.surfaceAlt.name()));
  totalLabel_->setText(s("pay.total"));
  totalAmount_->setText(v.priced ? show(v.total) : s("pay.pricing"));
  vatLabel_->setVisible(v.vat.has_value());
  vatAmount_->setVisible(v.vat.has_value());
  if (v.vat) {
    vatLabel_->setText(s(v.vat->key));
    vatAmount_->setText(show(v.vat->amount));
  }
  // The box is made on the first credit, then shown or hidden. The balance is read without a
  // check, so payViewOf() has to set it whenever it sets a credit.
  if (v.credit) buildExchange();
  if (exchangeBox_ != nullptr) exchangeBox_->setVisible(v.credit.has_value());
  if (v.credit) {
    creditLabel_->setText(s("pay.credit"));
    creditAmount_->setText(QStringLiteral("−") + show(*v.credit));
    setToneInk(creditAmount_, Tone::good);
    balanceLabel_->setText(s(v.balance->key));
    balanceAmount_->setText(show(v.balance->amount));
    setToneInk(balanceAmount_, v.balance->tone);
  }

  if (v.refundChoice) buildRefund();
  if (refundBox_ != nullptr) {
    refundBox_->setVisible(v.refundChoice);
    refundAs_->setText(s("pay.refundAs"));
    refundCash_->setText(s("pay.refundCash"));
    refundDue_->setText(s("pay.refundDue"));
    refundCash_->setSelected(state_.refundTender == QStringLiteral("CASH"));
    refundDue_->setSelected(state_.refundTender == QStringLiteral("DUE"));
    refundDue_->setEnabled(v.refundDueEnabled);
  }

  tenderBox_->setVisible(v.tenders);
  for (const TenderTile& tile : v.tiles) {
    // at() throws for a code without a tile, so the view's tiles must use codes that mainTenders()
    // gave the constructor.
    ChoiceTile* w = tiles_.at(tile.code);
    w->setText(s.tender(tile.code));
    w->setSelected(tile.selected);
    w->setEnabled(tile.enabled);
    w->setToolTip(tile.tooltipKey ? s(*tile.tooltipKey) : QString());
  }
  more_->setText(s("pay.more") + QStringLiteral(" ▾"));
  more_->setToolTip(s("pay.more"));
  for (QAction* action : more_->menu()->actions()) action->setText(s.tender(action->data().toString()));
  const QColor moreInk = v.moreAccent ? colors.brand : colors.ink;
  setOwnStyleSheet(more_,
                   QStringLiteral("QToolButton#payMore { color: %1; border: 1px solid %2; border-radius: 10px; }")
                       .arg(moreInk.name(), v.moreAccent ? colors.brand.name() : colors.border.name()));

  // Only rows that are gone are hidden: hiding a shown row, even for a moment, would take the
  // focus out of the amount the cashier is typing.
  std::set<int> shown;
  for (const PayRowView& row : v.rows) shown.insert(row.id);
  // Takes the frames of gone rows out of the layout first, which lets the rows below move up and
  // already match their place in the next loop.
  for (const auto& [id, w] : rows_) {
    if (shown.count(id) != 0) continue;
    rowsLayout_->removeWidget(w->frame);
    w->frame->hide();
  }
  // The position the next row should have. If row 2 of rows 1, 2 and 3 is gone, row 3 already sits
  // at index 1 and is not touched. A new frame has index -1, never matches, and is inserted.
  int place = 0;
  for (const PayRowView& row : v.rows) {
    RowWidgets& w = rowWidgets(row.id);
    if (rowsLayout_->indexOf(w.frame) != place) {
      rowsLayout_->removeWidget(w.frame);
      rowsLayout_->insertWidget(place, w.frame);
    }
    ++place;
    // isHidden() asks about this frame's own state, while isVisible() would also be false whenever
    // the panel itself is not on screen.
    if (w.frame->isHidden()) w.frame->show();
    setOwnStyleSheet(w.frame, QStringLiteral("QFrame#payRow { border: %1px solid %2; border-radius: 10px; }")
                                  .arg(row.active ? 2 : 1)
                                  .arg(row.active ? colors.brand.name() : colors.border.name()));
    w.name->setText(s.tender(row.tender));
    w.symbol->setVisible(!row.due);
    w.amount->setVisible(!row.due);
    w.dueBox->setVisible(row.due);
    w.symbol->setText(currencySymbol(currency));
    w.amount->setPlaceholderText(s(row.hintKey));
    if (row.due) {
      w.dueAmount->setText(show(row.dueAmount));
      setToneInk(w.dueAmount, Tone::warn);
      w.dueNote->setText(s("pay.restOnDue"));
    }
    w.remove->setIcon(glyphIcon(Glyph::close, colors.inkMuted));
    w.remove->setToolTip(s("pay.remove"));
    w.reference->setVisible(row.referenceHintKey.has_value());
    if (row.referenceHintKey) w.reference->setPlaceholderText(s(*row.referenceHintKey));
  }

  quickBox_->setVisible(v.quickAmounts);
  exact_->setText(buttonLabel(s("pay.exact")));
  // With two suggestions, buttons 0 and 1 get amounts and button 2 is hidden. Suggestions beyond
  // the buttons made in the constructor are not drawn.
  for (int i = 0; i < suggestions_.size(); ++i) {
    suggestions_[i]->setVisible(i < v.suggestions.size());
    if (i < v.suggestions.size()) suggestions_[i]->setText(buttonLabel(show(v.suggestions[i])));
  }
  if (v.pad) buildPad();
  if (pad_ != nullptr) pad_->setVisible(v.pad);
  showPad_->setVisible(v.padButton);
  showPad_->setText(buttonLabel(s("pay.showPad")));
  // Runs to the larger of the two counts, to make labels that are lacking and hide those left
  // over. With three labels and one warning, the first gets the text and the other two are hidden.
  for (qsizetype i = 0; i < std::max(warnings_.size(), qsizetype(v.warnings.size())); ++i) {
    QLabel* warning = warningLine(i);
    warning->setVisible(i < qsizetype(v.warnings.size()));
    if (i >= qsizetype(v.warnings.size())) continue;
    warning->setText(s(v.warnings[i].key));
    setToneInk(warning, v.warnings[i].tone);
  }

  footerLabel_->setVisible(v.footer.has_value());
  footerAmount_->setVisible(v.footer.has_value());
  if (v.footer) {
    footerLabel_->setText(s(v.footer->key));
    footerAmount_->setText(show(v.footer->amount));
    setToneInk(footerAmount_, v.footer->tone);
  }
  pay_->setLabel(s(v.payKey) + QStringLiteral("  ·  Enter"));
  // The button's own busy state counts as well, since it may outlast state_.busy for a moment; the
  // queued render() in submit() enables it afterwards.
  pay_->setEnabled(v.ready && !pay_->busy());
  sending_->setVisible(state_.busy);
  sending_->setText(s("pay.sending"));
  setUiRole(pay_, UiRole::filledButton);
}

}  // namespace ivrelt

#include "moc_pay_panel.cpp"
