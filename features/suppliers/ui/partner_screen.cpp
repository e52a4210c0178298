/*
 * Shows one trade partner's statement and set-offs, and lets the user record or reverse a set-off.
 * The screen builds its widgets once, in the constructor; render() then fills them and runs again
 * when the statement, the POS context or the access rights change. Writes do not edit what is
 * shown: adjust() and reverse() wait for their dialog and then invalidate the statement provider,
 * whose new value leads back to render(). After each await the coroutines check a QPointer to
 * their object, which may have been destroyed meanwhile.
 */
#include "features/suppliers/ui/partner_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <utility>

#include "app/router/routes.h"
#include "core/access/shop_access.h"
#include "core/async/async.h"
#include "core/format/money_input.h"
#include "core/money/money.h"
#include "core/providers.h"
#include "core/screen/feedback.h"
#include "core/state/watch.h"
#include "core/ui/cancel_dialog.h"
#include "core/ui/data_table.h"
#include "core/ui/detail_frame.h"
#include "core/ui/feedback.h"
#include "core/ui/flow_row.h"
#include "core/ui/form_rows.h"
#include "core/ui/notice_strip.h"
#include "core/ui/page_states.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "features/ledgers/public/ledger_widgets.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/suppliers/model/partner_page.h"
#include "features/suppliers/model/partners_list.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr int kPartnerFigureWidth = 240;
constexpr int kPartnerNetFigureWidth = 360;
constexpr int kSetoffDialogWidth = 460;

// Falls back to BDT while no POS context has loaded, and when the store's currency is empty.
// During a reload the previous context still counts.
QString partnerCurrency(ProviderContainer& container) {
  const PosContext* pos = container.read(posContextProvider).valueOrPrevious();
  return pos != nullptr && !pos->store.currency.isEmpty() ? pos->store.currency : QStringLiteral("BDT");
}

KeyedWrite partnerWrite(ProviderContainer& container) {
  KeyedWrite write;
  write.send = keyedSender(container.read(posApiProvider)->httpClient());
  return write;
}

QPushButton* partnerAction(const char* name, UiRole role, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  setUiRole(button, role);
  return button;
}

QStringList partnerHeaders(const PosStrings& s, const std::vector<ColumnSpec>& columns) {
  QStringList out;
  // A column with an empty key gets an empty heading instead of a lookup in the strings.
  for (const ColumnSpec& c : columns) out << (c.headerKey[0] == '\0' ? QString() : s(c.headerKey));
  return out;
}

}  // namespace

// The partner is held by value, so the dialog keeps the cap it was opened with even if the
// statement behind it reloads.
SetoffDialog::SetoffDialog(QWidget* parent, ProviderContainer& container, api::TradePartnerDto partner,
                           QString currency, Feedback* feedback)
    : FormDialog(parent),
      container_(container),
      partner_(std::move(partner)),
      currency_(std::move(currency)),
      feedback_(feedback) {
  setObjectName(QStringLiteral("setoffDialog"));
  useKeyPrefix(QStringLiteral("setoff-"));
  setModal(true);
  // The extra 48 is the left and right margin of 24 each, which leaves the full 460 for the
  // fields.
  setFixedWidth(kSetoffDialogWidth + 48);
  // The whole possible amount, as the service sent it: pressing at once sets off all of it.
  draft_.addField(QStringLiteral("amount"), partner_.canSetOff.toStdString());
  draft_.addField(QStringLiteral("note"), "");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 16);
  column->setSpacing(10);
  header_ = new DialogHeader(this);
  column->addWidget(header_);
  amount_ = new FormRow(&draft_, QStringLiteral("amount"), {}, this);
  amount_->input()->setObjectName(QStringLiteral("setoffAmount"));
  amount_->input()->setValidator(moneyInputValidator());
  amount_->input()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  column->addWidget(amount_);
  most_ = plainTextLabel(this);
  most_->setWordWrap(true);
  setTextStyle(most_, &TextTheme::bodySmall);
  column->addWidget(most_);
  note_ = new FormRow(&draft_, QStringLiteral("note"), {.maxLength = kPartnerNoteMax}, this);
  note_->input()->setObjectName(QStringLiteral("setoffNote"));
  column->addWidget(note_);
  tail_ = new DialogTail(this, QStringLiteral("setoffCancel"), QStringLiteral("setoffAction"));
  column->addWidget(tail_);
  // The prefilled amount is the loaded value: an untouched dialog closes without asking.
  guardClose(&draft_, tail_);
  tail_->triggerOnEnter(amount_->input());
  tail_->triggerOnEnter(note_->input());
  // Each edit decides afresh whether the action may run, because the amount can go in and out of
  // the permitted range while typing.
  connect(&draft_, &FormDraft::changed, this, [this] { refresh(); });
  render();
  amount_->input()->setFocus();
}

void SetoffDialog::render() {
  const PosStrings s = t(this);
  header_->setTitle(s("tp.adjustTitle", {{QStringLiteral("name"), partner_.name}}));
  header_->setBody(s("tp.adjustBody"));
  amount_->setLabel(s("tp.amount") + QStringLiteral(" (") + currencySymbol(currency_) + u')');
  most_->setText(s("tp.adjustMost", {{QStringLiteral("amount"), money(partner_.canSetOff, currency_)}}));
  setInk(most_, &AppColors::inkMuted);
  note_->setLabel(s("tp.note"));
  refresh();
}

// An empty action leaves the button with nothing to run. A frozen form skips the amount check, so
// its action stays available whatever the amount field holds.
void SetoffDialog::refresh() {
  const PosStrings s = t(this);
  tail_->setLabels(s("desk.cancel"), s("tp.adjust"));
  const bool ready = frozen() || setoffReady(draft_.text(QStringLiteral("amount")), partner_.canSetOff);
  tail_->setAction(ready ? BusyButton::Action([this] { return submit(); }) : BusyButton::Action());
}

// Sends the set-off and closes the dialog only when the write gave a stored answer. Otherwise the
// dialog stays open with the draft as typed, so the user can go on from there.
QCoro::Task<> SetoffDialog::submit() {
  QPointer<SetoffDialog> self(this);
  // The amount is copied before the await, so the message below speaks of what was sent, not of a
  // later edit.
  const QString amount = draft_.text(QStringLiteral("amount"));
  // Same condition as in refresh(), tested again at the moment of sending.
  if (!frozen() && !setoffReady(amount, partner_.canSetOff)) co_return;
  const KeyedRequest made = setoffRequest(partner_.supplierId, amount, draft_.text(QStringLiteral("note")));
  const std::optional<Json> stored = co_await attemptWrite(partnerWrite(container_), made);
  if (!self) co_return;
  // Runs after a failed attempt too, because the frozen state may have changed and it decides
  // whether the action is available.
  refresh();
  if (!stored) co_return;
  // Must be set before accept(): that emits finished, and the handler in PartnerScreen::adjust()
  // reads recorded() there to decide whether to reload the statement.
  recorded_ = true;
  // Marked as saved before closing, so that the guard set up in the constructor has no unsaved
  // change to ask about.
  draft_.markSaved();
  // The answer names the set-off; a record fetched after a repeat may not, then the typed amount.
  const Json setoff = stored->is_object() && stored->contains("setoff") ? (*stored)["setoff"] : Json::object();
  // A number that is missing or not text becomes an empty string, and the message is still shown.
  const QString number = setoff.contains("number") && setoff["number"].is_string()
                             ? QString::fromStdString(setoff["number"].get<std::string>())
                             : QString();
  // The stored amount goes first. If the answer has none as text, the typed one is parsed, and
  // text that cannot be parsed counts as zero.
  const QString sent = setoff.contains("amount") && setoff["amount"].is_string()
                           ? QString::fromStdString(setoff["amount"].get<std::string>())
                           : parseMoneyInput(amount).value_or(Decimal()).toString();
  const QString text = t(this)(
      "tp.adjustDone", {{QStringLiteral("amount"), money(sent, currency_)}, {QStringLiteral("number"), number}});
  // Without a shared feedback the toast goes on the parent, not on this dialog, which is about to
  // close.
  if (feedback_ != nullptr) {
    feedback_->toast(text, ToastTone::plain);
  } else {
    showToast(parentWidget(), text);
  }
  accept();
}

PartnerScreen::PartnerScreen(ProviderContainer& container, QString id, Setup setup, QWidget* parent)
    : Live<QWidget>(parent), container_(container), id_(std::move(id)), open_(std::move(setup.open)) {
  setObjectName(QStringLiteral("partnerScreen"));
  // The caller's feedback is borrowed and must outlive the screen; only the fallback made here is
  // owned. This has to come before the commands, which take the feedback by reference.
  feedback_ = setup.feedback;
  if (feedback_ == nullptr) {
    ownFeedback_ = std::make_unique<WidgetFeedback>(this);
    feedback_ = ownFeedback_.get();
  }
  commands_ =
      new PartnerCommands({.client = container_.read(posApiProvider), .feedback = *feedback_, .open = open_}, this);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget(scroll);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(14);
  frame_ = new DetailFrame({.onBack =
                                [this] {
                                  if (open_) open_(QStringLiteral("/shop/partners"));
                                },
                            // One column: the statement needs the width.
                            .twoColumnsFrom = 100000},
                           body);
  column->addWidget(frame_);
  suppliers_ = partnerAction("partnerSupplier", UiRole::outlinedButton, body);
  connect(suppliers_, &QPushButton::clicked, this, [this] {
    // The page's own id serves as the supplier's id in the route.
    if (open_) open_(Routes::supplier(id_));
  });
  unlink_ = partnerAction("partnerUnlink", UiRole::textButton, body);
  connect(unlink_, &QPushButton::clicked, this, [this] {
    // The statement is looked up at the press, so the command gets the partner as last loaded;
    // before the first load the press does nothing.
    if (const api::PartnerStatementDto* shown = statement()) runDetached(commands_->unlink(shown->partner));
  });
  adjust_ = partnerAction("partnerAdjust", UiRole::filledButton, body);
  connect(adjust_, &QPushButton::clicked, this, [this] { runDetached(adjust()); });
  for (QPushButton* action : {suppliers_, unlink_, adjust_}) frame_->addAction(action);

  auto* figuresBox = new QWidget(body);
  auto* figuresFlow = new FlowRow(14, figuresBox);
  // The order matters: render() fills the cards by index with what the shop owes, what the partner
  // owes and the net, so the third, at index 2, is the wide one.
  for (int i = 0; i < 3; ++i) {
    auto* card = new StatCard(QString(), QString(), std::nullopt, {}, std::nullopt, figuresBox);
    // The net is words and an amount: its card is wider so that neither is cut.
    card->setFixedWidth(i == 2 ? kPartnerNetFigureWidth : kPartnerFigureWidth);
    figuresFlow->addWidget(card);
    figures_.push_back(card);
  }
  frame_->mainColumn()->addWidget(figuresBox);

  auto* statementBody = new QWidget;
  auto* statementColumn = new QVBoxLayout(statementBody);
  statementColumn->setContentsMargins(0, 0, 0, 0);
  statementColumn->setSpacing(10);
  truncated_ = new NoticeStrip(Tone::warn, Glyph::errorOutline, statementBody);
  truncated_->setObjectName(QStringLiteral("partnerTruncated"));
  statementColumn->addWidget(truncated_);
  lines_ = new TableModel(partnerStatementColumns(), this);
  linesTable_ = new DataTable(lines_, {.fitRows = true, .rowHeight = 52}, statementBody);
  statementColumn->addWidget(linesTable_);
  noLines_ = plainTextLabel(statementBody);
  setTextStyle(noLines_, &TextTheme::bodySmall);
  statementColumn->addWidget(noLines_);
  // Starts without a file; render() sets the path, period and name once a statement is there.
  files_ = new LedgerFileButtons(container_, QString(), {}, QString(), body);
  statementPanel_ = new Panel(statementBody, {.title = QString(), .actions = {files_}}, body);
  frame_->mainColumn()->addWidget(statementPanel_);

  auto* setoffsBody = new QWidget;
  auto* setoffsColumn = new QVBoxLayout(setoffsBody);
  setoffsColumn->setContentsMargins(0, 0, 0, 0);
  setoffs_ = new TableModel(partnerSetoffColumns(), this);
  setoffsTable_ = new DataTable(setoffs_,
                                {.fitRows = true,
                                 .rowHeight = 40,
                                 .onCell =
                                     [this](const QString& setoff, int at) {
                                       // Presses on other columns do nothing. reverse() checks the
                                       // right and the status itself, so it does not depend on
                                       // what the cell shows.
                                       if (at == kPartnerReverseColumn) runDetached(reverse(setoff));
                                     }},
                                setoffsBody);
  setoffsColumn->addWidget(setoffsTable_);
  noSetoffs_ = plainTextLabel(setoffsBody);
  setTextStyle(noSetoffs_, &TextTheme::bodySmall);
  setoffsColumn->addWidget(noSetoffs_);
  setoffsPanel_ = new Panel(setoffsBody, {.title = QString()}, body);
  frame_->mainColumn()->addWidget(setoffsPanel_);
  frame_->mainColumn()->addStretch(1);
  column->addStretch(1);
  scroll->setWidget(body);

  // Retrying drops the provider's value, so the statement is fetched again for the same id.
  states_ = new PageStates(scroll, {.onRetry = [this] { container_.invalidate(partnerStatementProvider(id_)); }}, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(states_);
  watch_ = new Watch(this, container_);
  watch_->on(
      partnerStatementProvider(id_), [this](const auto&) { render(); }, false);
  watch_->on(
      posContextProvider, [this](const auto&) { render(); }, false);
  watch_->on(
      accessProvider, [this](const auto&) { render(); }, false);
  // Gives the first content; the watches above take care of later changes.
  render();
}

PartnerScreen::~PartnerScreen() = default;

// Null until a statement has loaded; during a reload it is the previous one. The pointer refers to
// the provider's value, which a reload can replace, so do not use it after an await.
const api::PartnerStatementDto* PartnerScreen::statement() const {
  return container_.read(partnerStatementProvider(id_)).valueOrPrevious();
}

// Opens the set-off dialog and reloads the statement only if something was recorded. The dialog
// gets its own copy of the partner, so nothing from the statement is needed after the wait.
QCoro::Task<> PartnerScreen::adjust() {
  QPointer<PartnerScreen> self(this);
  const api::PartnerStatementDto* shown = statement();
  if (shown == nullptr) co_return;
  auto* dialog = new SetoffDialog(window(), container_, shown->partner, partnerCurrency(container_), feedback_);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // This object carries the dialog's end to the waiting coroutine, which owns it. The handler
  // holds it through a QPointer, since the dialog may finish after the coroutine has gone.
  auto answer = std::make_unique<DialogAnswer>();
  // The result is copied out while the dialog still exists: it deletes itself on closing, perhaps
  // before the coroutine goes on.
  auto recorded = std::make_shared<bool>(false);
  QObject::connect(dialog, &QDialog::finished, dialog,
                   [dialog, carrier = QPointer<DialogAnswer>(answer.get()), recorded](int) {
                     *recorded = dialog->recorded();
                     if (carrier) emit carrier->answered(*recorded);
                   });
  // open() returns at once, unlike exec(), so the event loop is not nested and the result comes
  // through the finished signal.
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  if (!self || !*recorded) co_return;
  container_.invalidate(partnerStatementProvider(id_));
}

// Asks for a reason and reverses one set-off. The id is taken by value because the coroutine needs
// its own copy. It ends quietly when the right is missing, the set-off is no longer in the
// statement, or its status is not active.
QCoro::Task<> PartnerScreen::reverse(QString setoffId) {
  QPointer<PartnerScreen> self(this);
  const api::PartnerStatementDto* shown = statement();
  if (shown == nullptr || !partnerRights(container_.read(accessProvider).valueOrPrevious()).reverse) co_return;
  const api::SetoffDto* found = nullptr;
  for (const api::SetoffDto& s : shown->setoffs)
    if (s.id == setoffId) found = &s;
  if (found == nullptr || found->status != api::PartySetoffStatus::active) co_return;
  const PosStrings s = t(this);
  CancelRequest request;
  request.title = s("tp.reverseTitle", {{QStringLiteral("number"), found->number}});
  request.body = s("tp.reverseBody", {{QStringLiteral("amount"), money(found->amount, partnerCurrency(container_))}});
  request.reasonLabel = s("tp.why");
  request.keepLabel = s("desk.cancel");
  request.requireReason = true;
  request.holdUntilReason = true;
  // The id is copied into the callback: found points into the loaded statement, which may be
  // replaced while the dialog is open.
  request.request = [id = found->id](const QString& reason) { return reverseRequest(id, reason); };
  request.write = partnerWrite(container_);
  const std::optional<QString> reason = co_await confirmCancel(this, std::move(request));
  // No reason means that the dialog gave no result, so the statement is left as it is.
  if (!self || !reason) co_return;
  container_.invalidate(partnerStatementProvider(id_));
}

// Fills every widget from the current values, and may run any number of times since it creates no
// widgets.
void PartnerScreen::render() {
  const PosStrings s = t(this);
  const AsyncValue<api::PartnerStatementDto>& value = container_.read(partnerStatementProvider(id_));
  const PageStateOf<api::PartnerStatementDto> state = pageStateOf(value);
  states_->setState(state.state, state.error);
  // With no value to show, the page state set above is all there is to update; the widgets keep
  // their earlier content.
  if (state.value == nullptr) return;
  const api::PartnerStatementDto& st = *state.value;
  const api::TradePartnerDto& partner = st.partner;
  const QString currency = partnerCurrency(container_);
  const PartnerRights rights = partnerRights(container_.read(accessProvider).valueOrPrevious());

  frame_->setView({.title = partner.name, .meta = partner.phone.value_or(QString())});
  suppliers_->setText(buttonLabel(s("sf.nav.suppliers")));
  unlink_->setText(buttonLabel(s("tp.unlink")));
  // The right decides whether the action is seen at all; for the set-off button, the amount below
  // then decides whether it can be pressed.
  unlink_->setVisible(rights.manage);
  adjust_->setText(buttonLabel(s("tp.adjust")));
  adjust_->setVisible(rights.manage);
  const Decimal cap = parseMoney(partner.canSetOff);
  // A cap of 120.00 enables the button; 0.00 or -5.00 disables it, as there is nothing to set off.
  adjust_->setEnabled(!cap.isZero() && !cap.isNegative());

  // Labels and values are parallel arrays in the order of the cards, so a new card needs an entry
  // in both.
  const char* labels[] = {"tp.youOwe", "tp.theyOwe", "tp.net"};
  const QString values[] = {money(partner.youOwe, currency), money(partner.theyOwe, currency),
                            partnerNet(s, partner.net, currency)};
  for (std::size_t i = 0; i < figures_.size(); ++i) {
    figures_[i]->setLabel(s(labels[i]));
    figures_[i]->setValue(values[i]);
  }

  statementPanel_->setTitle(s("tp.statement"));
  // The export takes its dates from the loaded statement, so the file covers the same period as
  // the lines on screen.
  files_->setFile(QStringLiteral("partners/") + id_ + QStringLiteral("/statement/export"),
                  LedgerQuery{{QStringLiteral("from"), st.from}, {QStringLiteral("to"), st.to}},
                  partner.name + QStringLiteral("-statement"));
  // At most 200 lines come back: a busy period says that the files hold the rest.
  truncated_->setText(s("tp.truncated"));
  truncated_->setVisible(st.truncated);
  lines_->setHeaders(partnerHeaders(s, partnerStatementColumns()));
  lines_->setRowsOf(st.data,
                    [&](const api::PartnerStatementLineDto& l) { return partnerStatementRow(s, l, currency); });
  // The table and the sentence for an empty list take turns: exactly one of them is visible.
  linesTable_->setVisible(!st.data.empty());
  noLines_->setText(s("tp.noLines"));
  noLines_->setVisible(st.data.empty());
  setInk(noLines_, &AppColors::inkMuted);

  setoffsPanel_->setTitle(s("tp.setoffs"));
  setoffs_->setHeaders(partnerHeaders(s, partnerSetoffColumns()));
  // The right to reverse goes into each row, so a change of access rebuilds the rows through
  // render().
  setoffs_->setRowsOf(st.setoffs,
                      [&](const api::SetoffDto& o) { return partnerSetoffRow(s, o, currency, rights.reverse); });
  setoffsTable_->setVisible(!st.setoffs.empty());
  noSetoffs_->setText(s("tp.noSetoffs"));
  noSetoffs_->setVisible(st.setoffs.empty());
  setInk(noSetoffs_, &AppColors::inkMuted);
}

}  // namespace ivrelt

#include "moc_partner_screen.cpp"
