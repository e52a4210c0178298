/*
 * Shows one customer's due ledger and runs the payment, correction and print started from its
 * heading. The constructor builds the widgets without texts and watches two providers, the first
 * page of the ledger and the POS context; a change in either calls render, which fills the widgets
 * from both. The three actions are coroutines that read the same providers again when clicked.
 * After a recorded write, refetchAfterWrite invalidates the providers, and the new figures come
 * back through the watch and render.
 */
#include "features/dues/ui/due_ledger_screen.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "core/async/async.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/detail_frame.h"
#include "core/ui/feedback.h"
#include "core/ui/flow_row.h"
#include "core/ui/glyphs.h"
#include "core/ui/page_states.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/dues/model/due_ledger.h"
#include "features/dues/model/due_statement.h"
#include "features/dues/model/dues_list.h"
#include "features/dues/model/dues_providers.h"
#include "features/dues/ui/due_dialogs.h"
#include "features/ledgers/public/party_ledger_panel.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/printing/public/print_output.h"

namespace ivrelt {

namespace {

// Fixed for each figure card, so the cards stay equally wide whatever the length of their texts.
constexpr int kDueFigureWidth = 240;

// Gives BDT both for a null context and for a store whose currency is empty, so the money texts
// have a code to work with in either case.
QString dueScreenCurrency(const PosContext* pos) {
  return pos != nullptr && !pos->store.currency.isEmpty() ? pos->store.currency : QStringLiteral("BDT");
}

}  // namespace

DueLedgerScreen::DueLedgerScreen(ProviderContainer& container, QString customerId, OpenRoute open, QWidget* parent)
    : Live<QWidget>(parent), container_(container), customerId_(std::move(customerId)), open_(std::move(open)) {
  setObjectName(QStringLiteral("dueLedgerScreen"));
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget(scroll);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(14);
  // Two columns would begin at a width of 100000, which no ordinary window reaches, so the figures
  // and the statement stay in one column.
  frame_ = new DetailFrame({.onBack =
                                [this] {
                                  if (open_) open_(QStringLiteral("/pos/dues"));
                                },
                            .twoColumnsFrom = 100000},
                           body);
  column->addWidget(frame_);
  // This button is given the task itself, while the two plain buttons below have to detach theirs
  // from the click.
  print_ = new BusyButton(
      QString(), [this] { return printStatement(); }, {}, {.outlined = true}, body);
  print_->setObjectName(QStringLiteral("duePrint"));
  adjust_ = new QPushButton(body);
  adjust_->setObjectName(QStringLiteral("dueAdjust"));
  setUiRole(adjust_, UiRole::outlinedButton);
  connect(adjust_, &QPushButton::clicked, this, [this] { runDetached(adjustNow()); });
  receive_ = new QPushButton(body);
  receive_->setObjectName(QStringLiteral("dueReceive"));
  setUiRole(receive_, UiRole::filledButton);
  connect(receive_, &QPushButton::clicked, this, [this] { runDetached(receiveNow()); });
  frame_->addAction(print_);
  frame_->addAction(adjust_);
  frame_->addAction(receive_);

  auto* figuresBox = new QWidget(body);
  auto* figuresFlow = new FlowRow(14, figuresBox);
  // The cards are made once and kept in figures_; render only rewrites their label, value and
  // hint.
  for (int i = 0; i < 3; ++i) {
    auto* card = new StatCard(QString(), QString(), std::nullopt, {}, std::nullopt, figuresBox);
    card->setFixedWidth(kDueFigureWidth);
    figuresFlow->addWidget(card);
    figures_.push_back(card);
  }
  frame_->mainColumn()->addWidget(figuresBox);
  // Stays empty until render has a ledger and a context, because the panel put in it needs the
  // customer's name and the currency.
  ledgerHost_ = new QWidget(body);
  auto* ledgerColumn = new QVBoxLayout(ledgerHost_);
  ledgerColumn->setContentsMargins(0, 0, 0, 0);
  frame_->mainColumn()->addWidget(ledgerHost_);
  frame_->mainColumn()->addStretch(1);
  column->addStretch(1);
  scroll->setWidget(body);

  states_ = new PageStates(scroll,
                           {.onRetry =
                                [this] {
                                  // Uses the same key as the watch, customer and page 1, so a
                                  // retry asks again for exactly the page this screen shows.
                                  container_.invalidate(dueLedgerProvider(DueLedgerKey{customerId_, 1}));
                                }},
                           this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(states_);

  watch_ = new Watch(this, container_);
  watch_->on(
      dueLedgerProvider(DueLedgerKey{customerId_, 1}), [this](const auto&) { render(); }, false);
  watch_->on(
      posContextProvider, [this](const auto&) { render(); }, false);
  // Drawn once by hand, so that a ledger the container already holds appears without waiting for a
  // change.
  render();
}

DueLedgerScreen::~DueLedgerScreen() = default;

// Null while there is no value at all; during a reload the previous value is still given. The
// pointer is borrowed from the provider's state, so don't keep it in a member.
const api::DueLedgerDto* DueLedgerScreen::ledger() const {
  return container_.read(dueLedgerProvider(DueLedgerKey{customerId_, 1})).valueOrPrevious();
}

// The providers are named without a key, so this reaches beyond the one page that the retry above
// invalidates: a write changes the balance that other pages and lists show too.
void DueLedgerScreen::refetchAfterWrite() {
  container_.invalidate(dueLedgerProvider);
  container_.invalidate(partyLedgerProvider);
  // The list is kept while away: back on it, the customer's balance must be the new one.
  container_.invalidate(duesProvider);
}

QCoro::Task<> DueLedgerScreen::printStatement() {
  QPointer<DueLedgerScreen> self(this);
  const api::DueLedgerDto* shown = ledger();
  const PosContext* pos = container_.read(posContextProvider).valueOrPrevious();
  if (shown == nullptr || pos == nullptr) co_return;
  try {
    (void)co_await printDueStatement(container_, *pos, *shown);
  } catch (...) {
    // The screen may have been closed while the statement was being printed. The QPointer is null
    // then, and the error is dropped because there is no widget to show it over.
    if (self) showProblem(self, std::current_exception());
  }
}

QCoro::Task<> DueLedgerScreen::receiveNow() {
  QPointer<DueLedgerScreen> self(this);
  const api::DueLedgerDto* shown = ledger();
  const PosContext* pos = container_.read(posContextProvider).valueOrPrevious();
  // The payment dialog needs the context as well as the customer, so a click before both are there
  // does nothing.
  if (shown == nullptr || pos == nullptr) co_return;
  const bool recorded = co_await showDuePayment(this, container_, shown->customer, *pos);
  // self is tested before anything else, since the screen may be destroyed while the dialog is
  // awaited and the refetch uses its members. A dialog closed without a record leaves the
  // providers as they are.
  if (!self || !recorded) co_return;
  refetchAfterWrite();
}

// Unlike the payment, this needs only the ledger: without a context the currency falls back to
// BDT.
QCoro::Task<> DueLedgerScreen::adjustNow() {
  QPointer<DueLedgerScreen> self(this);
  const api::DueLedgerDto* shown = ledger();
  if (shown == nullptr) co_return;
  const QString currency = dueScreenCurrency(container_.read(posContextProvider).valueOrPrevious());
  const bool recorded = co_await showDueAdjust(this, container_, shown->customer, currency);
  if (!self || !recorded) co_return;
  refetchAfterWrite();
}

void DueLedgerScreen::render() {
  const PosStrings s = t(this);
  const PosContext* pos = container_.read(posContextProvider).valueOrPrevious();
  const AsyncValue<api::DueLedgerDto>& value = container_.read(dueLedgerProvider(DueLedgerKey{customerId_, 1}));
  const PageStateOf<api::DueLedgerDto> state = pageStateOf(value);
  // A missing context keeps the page blank even when the ledger has arrived, because the currency
  // and the permitted actions come from it.
  states_->setState(pos == nullptr ? PageState::blank : state.state, state.error);
  // The page state is already set by now, so a load or an error shows even though the widgets
  // below are left untouched.
  if (state.value == nullptr || pos == nullptr) return;
  const api::DueCustomerDto& customer = state.value->customer;
  const QString currency = dueScreenCurrency(pos);
  const DueCustomerName name = dueCustomerName(customer);
  frame_->setView({.title = name.title, .meta = name.phoneLine.value_or(QString())});
  // Which write buttons appear depends on both the context and the balance, so it is worked out
  // again on each render, also after a payment has changed the balance.
  const DueLedgerActions actions = dueLedgerActions(*pos, customer.dueBalance);
  print_->setText(buttonLabel(s("ledger.print")));
  print_->setIcon(glyphIcon(Glyph::printer, themeColorsOrLight().ink, 18));
  adjust_->setText(buttonLabel(s("sf.due.trigger")));
  adjust_->setVisible(actions.adjust);
  receive_->setText(buttonLabel(s("duePay.trigger")));
  receive_->setVisible(actions.receive);
  const std::vector<DueFigure> figures = dueLedgerFigures(s, customer, currency);
  // Bounded by both lists, so a different number of figures cannot run past the end of either.
  for (std::size_t i = 0; i < figures_.size() && i < figures.size(); ++i) {
    figures_[i]->setLabel(figures[i].label);
    figures_[i]->setValue(figures[i].value);
    // An empty hint is passed as no hint, so the card doesn't get an empty string to show.
    figures_[i]->setHint(figures[i].hint.isEmpty() ? std::nullopt : std::optional<QString>(figures[i].hint));
  }
  // One height for the three, so that a card without a hint lines up with the others.
  int tallest = 0;
  for (StatCard* card : figures_) {
    // The minimum of the last render is cleared before measuring, so the row can also become lower
    // again. Cards that ask for 96, 96 and 78 all get 96.
    card->setMinimumHeight(0);
    tallest = std::max(tallest, card->sizeHint().height());
  }
  for (StatCard* card : figures_) card->setMinimumHeight(tallest);
  // Made on the first render that gets this far and kept from then on; without the test, each
  // later render would add another panel to the host.
  if (ledger_ == nullptr) {
    ledger_ = new PartyLedgerPanel(container_,
                                   {.party = LedgerParty::customer,
                                    .partyId = customerId_,
                                    .currency = currency,
                                    .partyName = name.title,
                                    .open = open_},
                                   ledgerHost_);
    ledgerHost_->layout()->addWidget(ledger_);
  }
}

}  // namespace ivrelt

#include "moc_due_ledger_screen.cpp"
