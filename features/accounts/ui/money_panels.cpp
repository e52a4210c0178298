/*
 * Builds the panels for courier cash and for transfers between money accounts, and the dialog that
 * records a courier's payout. Each panel copies the values it is given, and a row list keyed by
 * provider or transfer id brings its rows in step. The dialog keeps its input in a PayoutDraft:
 * ticks, typing and the account choice go into the draft, refresh() shows what follows from it,
 * and save() sends the body made from it. While a request runs or its outcome is unknown the draft
 * is held, so it still matches what was sent.
 */
#include "features/accounts/ui/money_panels.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QSet>

#include "core/money/money.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/data_table.h"
#include "core/ui/feedback.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "features/accounts/model/accounts_commands.h"
#include "features/accounts/model/accounts_providers.h"
#include "features/accounts/model/accounts_view.h"
#include "features/accounts/ui/accounts_icons.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Qt guesses the format of a label's text by default; plain text keeps a name that contains markup
// characters showing as written.
QLabel* textLabel(QWidget* parent = nullptr) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// Shared by the courier's box and the payout dialog. The titles are empty because both tables are
// built without a header.
std::vector<ColumnSpec> parcelColumns() { return {{"", {.flex = 3}}, {"", {.flex = 2, .numeric = true}}}; }

TableRow parcelRow(const CourierParcelLine& line) { return {line.id, {{line.title, line.subtitle}, {line.due}}}; }

// One courier: its balance in the title, "Record payout" for a manager, its parcels.
class CourierBox : public Live<QWidget> {
 public:
  CourierBox(ProviderContainer& container, AccountsCommands* commands, QWidget* parent = nullptr)
      : Live<QWidget>(parent), container_(container), commands_(commands) {
    setObjectName(QStringLiteral("courierPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    payout_ = new QPushButton;
    payout_->setObjectName(QStringLiteral("recordPayout"));
    connect(payout_, &QPushButton::clicked, this, [this] { openPayout(); });
    model_ = new TableModel(parcelColumns(), this);
    table_ = new DataTable(model_, {.fitRows = true, .rowHeight = 48, .header = false});
    table_->setObjectName(QStringLiteral("courierParcels"));
    panel_ = new Panel(table_, {.title = QString(), .actions = {payout_}}, this);
    layout->addWidget(panel_);
  }

  // Keeps copies and then renders, so render() can run again later without being given the values
  // anew.
  void setCourier(const api::CourierCashDto& courier, const QString& currency, bool mayManage) {
    courier_ = courier;
    currency_ = currency;
    mayManage_ = mayManage;
    render();
  }

 protected:
  void render() override {
    const PosStrings strings = t(this);
    payout_->setText(buttonLabel(strings("m.acctRecordPayout")));
    payout_->setIcon(accountsIcon(AccountsIcon::payments, themeColorsOrLight().brandInk, 18));
    // Both conditions count: a manager looking at a courier with no unsettled parcels gets no
    // button, as there would be nothing to pick.
    payout_->setVisible(mayManage_ && !courier_.unsettled.empty());
    panel_->setTitle(courierTitle(courier_, currency_));
    model_->setRowsOf(courier_.unsettled, [&](const api::CourierParcelDto& parcel) {
      return parcelRow(parcelLine(strings, parcel, currency_));
    });
    // Only the table goes when there are no parcels; the panel's title still tells the courier's
    // balance.
    table_->setVisible(!courier_.unsettled.empty());
  }

 private:
  // The dialog takes its own copy of the courier, so new data reaching this box does not change a
  // payout being entered. open() returns at once, and the dialog deletes itself on closing, so no
  // pointer to it is kept.
  void openPayout() {
    auto* dialog = new PayoutDialog(container_, commands_, courier_, currency_, window());
    dialog->open();
  }

  ProviderContainer& container_;
  AccountsCommands* commands_;
  api::CourierCashDto courier_;
  QString currency_;
  bool mayManage_ = false;
  QPushButton* payout_;
  TableModel* model_;
  DataTable* table_;
  Panel* panel_;
};

// One transfer: names, date and details, amount, and "Reverse" or the reversed chip.
class TransferRow : public Live<QWidget> {
 public:
  TransferRow(AccountsCommands* commands, QWidget* parent = nullptr) : Live<QWidget>(parent), commands_(commands) {
    setObjectName(QStringLiteral("transferRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(14);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = textLabel(this);
    title_->setObjectName(QStringLiteral("transferTitle"));
    subtitle_ = new WrappedLabel({}, this);
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setObjectName(QStringLiteral("transferDetails"));
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    amount_ = textLabel(this);
    amount_->setObjectName(QStringLiteral("transferAmount"));
    auto* slot = new QWidget(this);
    // A fixed width keeps the amounts of all rows in one line, whether the slot holds the chip,
    // the button or neither.
    slot->setFixedWidth(132);
    auto* slotRow = new QHBoxLayout(slot);
    slotRow->setContentsMargins(0, 0, 0, 0);
    slotRow->addStretch(1);
    chip_ = new StatusBadge({}, Tone::neutral, slot);
    chip_->setObjectName(QStringLiteral("transferReversed"));
    reverse_ = new BusyButton({}, {}, {}, {.outlined = true}, slot);
    reverse_->setObjectName(QStringLiteral("transferReverse"));
    reverse_->setAction([this]() -> QCoro::Task<> { return reverse(); });
    slotRow->addWidget(chip_);
    slotRow->addWidget(reverse_);
    row->addLayout(texts, 1);
    row->addWidget(amount_);
    row->addWidget(slot);
  }

  // The view holds the texts ready to show; the transfer, both names and the currency are kept
  // only for reverse(), which hands them to the command.
  void setTransfer(const api::MoneyTransferDto& transfer, const TransferRowView& view, QString fromName, QString toName,
                   QString currency) {
    transfer_ = transfer;
    view_ = view;
    fromName_ = std::move(fromName);
    toName_ = std::move(toName);
    currency_ = std::move(currency);
    render();
  }

 protected:
  void render() override {
    const PosStrings strings = t(this);
    title_->setText(view_.title);
    subtitle_->setText(view_.subtitle);
    amount_->setText(view_.amount);
    setTextStyle(title_, &TextTheme::titleSmall);
    setTextStyle(amount_, &TextTheme::titleSmall);
    setTextStyle(subtitle_, &TextTheme::bodySmall);
    setInk(subtitle_, &AppColors::inkMuted);
    for (QLabel* label : {title_, amount_}) {
      // The font is taken after setTextStyle() has run, so the strike-out is laid over that style.
      // The flag is set both ways, which clears the line again if the row is later given a
      // transfer that is not reversed.
      QFont font = label->font();
      font.setStrikeOut(view_.reversed);
      label->setFont(font);
    }
    chip_->setLabel(strings("m.acctReversed"));
    chip_->setVisible(view_.reversed);
    reverse_->setLabel(strings("m.acctReverse"));
    // The button follows its own flag and not the opposite of the chip's, so a row can show
    // neither of them.
    reverse_->setVisible(view_.offersReverse);
  }

 private:
  QCoro::Task<> reverse() {
    QPointer<AccountsCommands> commands(commands_);
    if (!commands) co_return;
    co_await commands->reverseTransfer(transfer_, fromName_, toName_, currency_);
  }

  AccountsCommands* commands_;
  api::MoneyTransferDto transfer_;
  TransferRowView view_;
  QString fromName_;
  QString toName_;
  QString currency_;
  QLabel* title_;
  QLabel* subtitle_;
  QLabel* amount_;
  StatusBadge* chip_;
  BusyButton* reverse_;
};

// A thin rule between two transfers.
class RuledRow : public QWidget {
 public:
  // Made inside the list, so that its row finds the screen's language from its first render.
  RuledRow(QWidget* list, AccountsCommands* commands) : QWidget(list) {
    row_ = new TransferRow(commands, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    rule_ = new QFrame(this);
    rule_->setFrameShape(QFrame::HLine);
    column->addWidget(rule_);
    column->addWidget(row_);
    // Hidden until the list gives the row its position; the first row stays without a rule above
    // it.
    rule_->setVisible(false);
  }
  QWidget* row() const { return row_; }
  void setRule(bool rule) { rule_->setVisible(rule); }

 private:
  QWidget* row_;
  QFrame* rule_;
};

}  // namespace

// ---- courier cash

CouriersPanel::CouriersPanel(ProviderContainer& container, AccountsCommands* commands, QWidget* parent)
    : Live<QWidget>(parent), container_(container), commands_(commands) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  empty_ = new EmptyState({}, {}, {}, this);
  empty_->setObjectName(QStringLiteral("couriersNone"));
  rows_ = new RowList(this);
  rows_->setSpacing(14);
  layout->addWidget(empty_);
  layout->addWidget(rows_);
  render();
}

void CouriersPanel::setValue(const std::vector<api::CourierCashDto>& couriers, const QString& currency,
                             bool mayManage) {
  // The fields are stored before the sync because its update callback reads them.
  couriers_ = couriers;
  currency_ = currency;
  mayManage_ = mayManage;
  QStringList keys;
  // The provider identifies a courier's box. The keys follow the order of couriers_, so that index
  // i in the update callback finds the courier of that box.
  for (const api::CourierCashDto& courier : couriers_) keys << courier.provider;
  rows_->sync<CourierBox>(
      keys, [this](const QString&) { return new CourierBox(container_, commands_, rows_); },
      [this](CourierBox* box, qsizetype i) {
        box->setCourier(couriers_[static_cast<std::size_t>(i)], currency_, mayManage_);
      });
  render();
}

void CouriersPanel::render() {
  const PosStrings strings = t(this);
  empty_->setTitle(strings("m.acctNoCourierCash"));
  empty_->setIcon(accountsIcon(AccountsIcon::van, themeColorsOrLight().brandInk));
  // Exactly one of the two shows: the empty state without couriers, the rows otherwise.
  empty_->setVisible(couriers_.empty());
  rows_->setVisible(!couriers_.empty());
}

// ---- the payout dialog

PayoutDialog::PayoutDialog(ProviderContainer& container, AccountsCommands* commands, api::CourierCashDto courier,
                           QString currency, QWidget* parent)
    : FormDialog(parent), commands_(commands), currency_(std::move(currency)), draft_(std::move(courier)) {
  setObjectName(QStringLiteral("payoutDialog"));
  // The dialog frees itself once closed, which is why save() must check that it still exists after
  // waiting.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 20, 24, 20);
  outer->setSpacing(14);
  header_ = new DialogHeader(this);
  outer->addWidget(header_);

  auto* content = new QWidget;
  content->setFixedWidth(520);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  intoLabel_ = textLabel();
  accounts_ = new QComboBox;
  accounts_->setObjectName(QStringLiteral("payoutInto"));
  amountLabel_ = textLabel();
  amount_ = new QLineEdit;
  amount_->setObjectName(QStringLiteral("payoutAmount"));
  expected_ = textLabel();
  expected_->setObjectName(QStringLiteral("payoutExpected"));
  referenceLabel_ = textLabel();
  reference_ = new QLineEdit;
  reference_->setObjectName(QStringLiteral("payoutReference"));
  pickCaption_ = textLabel();
  model_ = new TableModel(parcelColumns(), this);
  // Opening a row toggles its tick, so the whole row works like its tick box. The callback reads
  // table_ only when run, by which time the pointer has been assigned.
  table_ = new DataTable(model_, {.onOpen = [this](const QString& id) { table_->toggleTick(id); },
                                  .rowHeight = 40,
                                  .tickable = true,
                                  .header = false});
  table_->setObjectName(QStringLiteral("payoutParcels"));
  table_->setMinimumHeight(220);
  for (QWidget* part : std::initializer_list<QWidget*>{intoLabel_, accounts_, amountLabel_, amount_, expected_,
                                                       referenceLabel_, reference_, pickCaption_})
    column->addWidget(part);
  column->addWidget(table_, 1);
  auto* scroll = new QScrollArea;
  scroll->setWidget(content);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setMinimumWidth(540);
  // The fields and a few parcels in view, also after the dialog fits itself to a problem line.
  scroll->setMinimumHeight(560);
  // The dialog's own background shows through.
  scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  outer->addWidget(scroll, 1);

  // The failure shows over the buttons; the close is refused while a request runs and asks while
  // an outcome is unknown.
  tail_ = new DialogTail(this, QStringLiteral("payoutCancel"), QStringLiteral("payoutSave"));
  outer->addWidget(tail_);
  guardClose(nullptr, tail_);
  tail_->triggerOnEnter(amount_);
  tail_->triggerOnEnter(reference_);

  // Every parcel picked at first, its rows made once.
  const PosStrings strings = t(parent);
  std::vector<TableRow> rows;
  rows.reserve(draft_.courier().unsettled.size());
  for (const api::CourierParcelDto& parcel : draft_.courier().unsettled) {
    rows.push_back({parcel.shipmentId, {{QStringLiteral("#") + parcel.orderNumber}, {money(parcel.due, currency_)}}});
    // The draft picked the same parcels in the same order when it was built, so table and draft
    // agree from the start and followTicks() need not run for this fill.
    table_->ticks().set(parcel.shipmentId, true);
  }
  model_->setRows(std::move(rows));
  table_->ticksReset();
  amount_->setText(draft_.amount());

  // Connected after the first fill, so setting up the ticks does not pass through followTicks().
  connect(table_, &DataTable::ticksChanged, this, [this] { followTicks(); });
  // textEdited comes only from the user's typing, not from setText(), so writing the draft's
  // amount back into the field does not loop into the draft.
  connect(amount_, &QLineEdit::textEdited, this, [this](const QString& text) { draft_.setAmount(text); });
  connect(reference_, &QLineEdit::textEdited, this, [this](const QString& text) { draft_.setReference(text); });
  // activated likewise comes only from the user, so clearing and refilling the list in
  // fillAccounts() does not touch the draft's choice through this connection.
  connect(accounts_, &QComboBox::activated, this, [this](int index) {
    const QVariant id = accounts_->itemData(index);
    // An item without data stands for no account, which leaves the draft not ready.
    draft_.chooseAccount(id.isValid() ? std::optional<QString>(id.toString()) : std::nullopt);
    refresh();
  });
  watch_ = new Watch(this, container);
  watch_->on(accountsMoneyAccountsProvider, [this](const AsyncValue<std::vector<api::MoneyAccountDto>>& value) {
    // No list yet means an empty box, and the draft then has no account to be ready with.
    const std::vector<api::MoneyAccountDto>* accounts = value.valueOrPrevious();
    fillAccounts(accounts ? payoutAccounts(*accounts) : std::vector<api::MoneyAccountDto>());
  });
  render();
}

PayoutDialog::~PayoutDialog() = default;

BusyButton* PayoutDialog::saveButton() const { return tail_->actionButton(); }

void PayoutDialog::followTicks() {
  // The table's ticks in the order ticked stand for the picked parcels; bring the draft in step.
  const RowSelection& ticks = table_->ticks();
  // Taken as its own list, because setPicked() changes the draft's selection while the loop runs.
  const QStringList picked = draft_.picked().all();
  for (const QString& id : picked)
    if (!ticks.contains(id)) draft_.setPicked(id, false);
  // With A and B picked and A and C ticked, the first loop drops B and this one adds C. Ticks that
  // are already picked are passed over, so they keep their place in the order.
  for (const QString& id : ticks.all())
    if (!draft_.isPicked(id)) draft_.setPicked(id, true);
  // Each changed pick has put the expected sum over the draft's amount, so the field must show it
  // in place of what was typed.
  amount_->setText(draft_.amount());
  refresh();
}

// Refills the box and finds the draft's account again by id, so a new list from the service keeps
// the choice. If the account is no longer offered the choice is dropped, except while the draft is
// held, when chooseAccount() changes nothing.
void PayoutDialog::fillAccounts(const std::vector<api::MoneyAccountDto>& accounts) {
  offered_ = accounts;
  accounts_->clear();
  int chosen = -1;
  for (const api::MoneyAccountDto& account : offered_) {
    accounts_->addItem(account.name, account.id);
    // The item was just added, so its index is the count less one: a match on the third account
    // gives 3 - 1 = 2. Without a match chosen stays -1, which leaves the box with nothing
    // selected.
    if (draft_.account() == account.id) chosen = accounts_->count() - 1;
  }
  accounts_->setCurrentIndex(chosen);
  if (chosen < 0) draft_.chooseAccount(std::nullopt);
  refresh();
}

// Brings what depends on the draft up to date: the expected sum, whether ticks can be changed and
// whether the button has an action. Call it after any change to the draft's picks, account or held
// state.
void PayoutDialog::refresh() {
  const PosStrings strings = t(this);
  const std::optional<Decimal> expected = draft_.expected();
  expected_->setText(strings("m.acctPayoutExpected") + QStringLiteral(": ") +
                     (expected ? money(*expected, currency_) : QStringLiteral("\u2014")));
  // The kit freezes the fields; the ticks are the dialog's own, held with the bytes they made.
  table_->setEnabled(!draft_.held());
  // A frozen form keeps its action whatever the draft says, or an attempt with an unknown outcome
  // could not be sent again.
  if (draft_.ready() || frozen()) {
    tail_->setAction([this]() -> QCoro::Task<> { return save(); });
  } else {
    tail_->setAction({});
  }
}

// Makes the body, holds the draft, waits for the write and closes only when an answer was
// recorded. The draft must be held before the wait, since the user can still act on the dialog
// while the request runs.
QCoro::Task<> PayoutDialog::save() {
  QPointer<PayoutDialog> self(this);
  QPointer<AccountsCommands> commands(commands_);
  if (!commands) co_return;
  const std::optional<api::CreateSettlementDto> body = draft_.bodyFor(commands->today());
  // An amount that does not read, such as "abc", ends here before anything is held or sent. A
  // frozen form goes on even without a body, because the earlier bytes are what it sends.
  if (!body && !frozen()) co_return;
  // While an earlier attempt's outcome is unknown the kit sends its bytes, whatever is made here.
  const KeyedRequest made = body ? payoutRequest(*body) : KeyedRequest{};
  draft_.setHeld(true);
  refresh();
  const std::optional<Json> record = co_await attemptWrite(commands->payoutWrite(), made);
  // The dialog may have been destroyed during the wait, and no member may be touched after that.
  if (!self) co_return;
  // Still held if the outcome is unknown, so the retry matches the fields; released otherwise, so
  // the user can correct the input.
  draft_.setHeld(frozen());
  // What the draft held is what went: a key pressed while the request ran is not shown as sent.
  amount_->setText(draft_.amount());
  reference_->setText(draft_.reference());
  refresh();
  // Without a record the dialog stays open with its input.
  if (!record) co_return;
  // The commands are checked a second time because they too may have gone during the wait. The
  // flag is true only for a result of recorded; another result that came with a record passes
  // false.
  if (commands) commands->payoutRecorded(lastResult() == WriteOutcome::Result::recorded);
  accept();
}

void PayoutDialog::render() {
  const PosStrings strings = t(this);
  header_->setTitle(strings("m.acctRecordPayout") + QStringLiteral(" \u00b7 ") + draft_.courier().name);
  intoLabel_->setText(strings("m.acctPayoutInto"));
  amountLabel_->setText(strings("m.acctPayoutAmount"));
  referenceLabel_->setText(strings("m.acctPayoutReference"));
  pickCaption_->setText(strings("m.acctPayoutPickParcels"));
  setInk(expected_, &AppColors::inkMuted);
  // The button's label tells a first attempt from a repeat of one whose outcome is unknown.
  tail_->setLabels(strings("desk.cancel"), frozen() ? strings("form.tryAgain") : strings("m.acctRecordPayout"));
  refresh();
}

// ---- transfers

TransfersPanel::TransfersPanel(AccountsCommands* commands, QWidget* parent)
    : Live<QWidget>(parent), commands_(commands) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  onWeb_ = new WrappedLabel;
  onWeb_->setTextFormat(Qt::PlainText);
  empty_ = new EmptyState({}, {});
  empty_->setObjectName(QStringLiteral("transfersNone"));
  rows_ = new RowList;
  rows_->setSpacing(0);
  rows_->setObjectName(QStringLiteral("transferRows"));
  column->addWidget(onWeb_);
  column->addWidget(empty_);
  column->addWidget(rows_);
  panel_ = new Panel(body, {.title = QString()}, this);
  layout->addWidget(panel_);
  render();
}

void TransfersPanel::setValue(const std::vector<api::MoneyTransferDto>& transfers,
                              const std::vector<api::MoneyAccountDto>* accounts, const QString& currency,
                              bool mayManage) {
  transfers_ = transfers;
  // Copied, as the pointer belongs to the caller. An empty optional means the accounts are not
  // known, which differs from a known list with nothing in it.
  accounts_ = accounts ? std::optional(*accounts) : std::nullopt;
  currency_ = currency;
  mayManage_ = mayManage;
  render();
}

// Syncs the rows here and not in setValue(), as the couriers panel does, because the row texts are
// formatted with this panel's strings and must be made again on each render.
void TransfersPanel::render() {
  const PosStrings strings = t(this);
  panel_->setTitle(strings("m.acctTransfers"));
  onWeb_->setText(strings("m.acctTransfersOnWeb"));
  setTextStyle(onWeb_, &TextTheme::bodySmall);
  setInk(onWeb_, &AppColors::inkMuted);
  empty_->setTitle(strings("m.acctNoTransfers"));
  empty_->setIcon(accountsIcon(AccountsIcon::swap, themeColorsOrLight().brandInk));
  empty_->setVisible(transfers_.empty());
  rows_->setVisible(!transfers_.empty());
  const AccountNames names = accountNames(accounts_ ? &*accounts_ : nullptr);
  const auto nameOf = [&](const QString& id) {
    const auto it = names.find(id);
    // An id without a known name gives a dash, so a transfer is still listed when its accounts did
    // not load or no longer include one side.
    return it == names.end() ? QStringLiteral("\u2014") : it->second;
  };
  QStringList ids;
  for (const api::MoneyTransferDto& transfer : transfers_) ids << transfer.id;
  rows_->sync<RuledRow>(
      ids, [this](const QString&) { return new RuledRow(rows_, commands_); },
      [&](RuledRow* ruled, qsizetype i) {
        const api::MoneyTransferDto& transfer = transfers_[static_cast<std::size_t>(i)];
        // Three transfers get two rules, above the second and the third. It is set on every sync,
        // since a row's position can change.
        ruled->setRule(i > 0);
        // The cast holds because RuledRow builds its row as a TransferRow and hands it out only as
        // a QWidget.
        static_cast<TransferRow*>(ruled->row())
            ->setTransfer(transfer, transferRowView(strings, transfer, names, currency_, mayManage_),
                          nameOf(transfer.fromMoneyAccountId), nameOf(transfer.toMoneyAccountId), currency_);
      });
}

}  // namespace ivrelt

#include "moc_money_panels.cpp"
