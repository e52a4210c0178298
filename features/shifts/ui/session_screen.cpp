/*
 * Shows a single shift and lets the user print its report, record a cash movement or close it. The
 * constructor builds the widget tree once, without texts, then watches the shop context and the
 * session's provider; render() fills the tree from what both hold at that moment. The actions do
 * not change the figures on screen themselves: a recorded movement or a finished close invalidates
 * the session's provider, and the watch brings the new figures through render(). The query methods
 * read the widgets back, so their answers reflect the last render().
 */
#include "features/shifts/ui/session_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "app/router/routes.h"
#include "core/async/async.h"
#include "core/format/dates.h"
#include "core/money/money.h"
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
#include "features/shifts/model/shift_figures.h"
#include "features/shifts/model/shift_providers.h"
#include "features/shifts/model/z_report.h"
#include "features/shifts/public/shift_dialogs.h"
#include "features/shifts/ui/shift_widgets.h"

namespace ivrelt {

namespace {

// A cash movement: time, kind, reason, who, and the signed amount.
class MovementRow : public QWidget {
 public:
  // Time, kind and person have fixed widths so that these columns line up from row to row; the
  // reason takes whatever space is left.
  explicit MovementRow(QWidget* parent = nullptr) : QWidget(parent) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(10);
    time_ = plainLabel(this);
    time_->setFixedWidth(70);
    kind_ = plainLabel(this);
    kind_->setFixedWidth(140);
    reason_ = plainLabel(this, true);
    by_ = plainLabel(this);
    by_->setFixedWidth(140);
    amount_ = plainLabel(this);
    amount_->setObjectName(QStringLiteral("movementAmount"));
    amount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amount_->setMinimumWidth(120);
    line->addWidget(time_);
    line->addWidget(kind_);
    line->addWidget(reason_, 1);
    line->addWidget(by_);
    line->addWidget(amount_);
  }
  void setMovement(const api::CashMovementDto& m, const PosStrings& s, const QString& currency) {
    // A timestamp that cannot be parsed leaves the time blank, and the rest of the row is still
    // filled.
    const std::optional<Instant> at = parseInstant(m.createdAt);
    time_->setText(at ? shortTime(*at) : QString());
    kind_->setText(movementLabel(s, m.type));
    reason_->setText(m.reason.value_or(QString()));
    by_->setText(m.by.name);
    amount_->setText(movementAmount(m, currency));
  }
  QString amount() const { return amount_->text(); }

 private:
  QLabel* time_;
  QLabel* kind_;
  QLabel* reason_;
  QLabel* by_;
  QLabel* amount_;
};

}  // namespace

// A label on the left and an amount on the right; strong for the drawer's total.
class MoneyLineRow : public QWidget {
 public:
  // The type stays outside the anonymous namespace because the header forward-declares it in
  // ivrelt and keeps pointers to it; moved inside, it would become a different type.
  explicit MoneyLineRow(bool strong = false, QWidget* parent = nullptr) : QWidget(parent) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 2, 0, 2);
    label_ = plainLabel(this, true);
    value_ = plainLabel(this);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextStyle(label_, strong ? &TextTheme::titleSmall : &TextTheme::bodyMedium);
    setTextStyle(value_, strong ? &TextTheme::titleSmall : &TextTheme::bodyMedium);
    line->addWidget(label_, 1);
    line->addWidget(value_);
  }
  void set(const QString& label, const QString& value, const QColor& ink) {
    label_->setText(label);
    value_->setText(value);
    setInk(value_, ink);
  }
  QString value() const { return value_->text(); }

 private:
  QLabel* label_;
  QLabel* value_;
};

SessionScreen::SessionScreen(ProviderContainer& container, QString sessionId, OpenRoute open, QWidget* parent)
    : Live<QWidget>(parent), container_(container), id_(std::move(sessionId)), open_(std::move(open)) {
  setObjectName(QStringLiteral("sessionScreen"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);

  // Created without a parent: the scroll area further down takes ownership through setWidget().
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 20, 24, 24);
  column->setSpacing(16);
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  back_ = new QToolButton(body);
  back_->setObjectName(QStringLiteral("sessionBack"));
  back_->setText(QStringLiteral("←"));
  connect(back_, &QToolButton::clicked, this, [this] {
    if (open_) open_(QStringLiteral("/pos/shift"));
  });
  title_ = plainLabel(body);
  setTextStyle(title_, &TextTheme::headlineSmall);
  badge_ = new StatusBadge(QString(), Tone::good, body);
  print_ = new BusyButton(
      QString(), [this] { return printReport(); }, {}, {.outlined = true}, body);
  print_->setObjectName(QStringLiteral("sessionPrint"));
  cash_ = new QPushButton(body);
  cash_->setObjectName(QStringLiteral("sessionCash"));
  setUiRole(cash_, UiRole::outlinedButton);
  // The lambda returns the task of moveCash() instead of being a coroutine itself. A lambda
  // coroutine would reach its captures through the closure object, which may be gone by the time
  // it resumes; the member coroutine keeps its own copy of the screen's pointer.
  connect(cash_, &QPushButton::clicked, this, guarded([this]() -> QCoro::Task<> { return moveCash(); }));
  close_ = new QPushButton(body);
  close_->setObjectName(QStringLiteral("sessionClose"));
  setUiRole(close_, UiRole::filledButton);
  setDanger(close_, true);
  connect(close_, &QPushButton::clicked, this, guarded([this]() -> QCoro::Task<> { return closeShift(); }));
  header->addWidget(back_);
  header->addWidget(title_);
  header->addWidget(badge_);
  header->addStretch(1);
  header->addWidget(print_);
  header->addWidget(cash_);
  header->addWidget(close_);
  column->addLayout(header);
  subtitle_ = plainLabel(body, true);
  column->addWidget(subtitle_);

  auto* cardRow = new QHBoxLayout;
  cardRow->setSpacing(14);
  // render() addresses the cards by the indexes 0 to 3, so this count and the order there belong
  // together.
  for (int i = 0; i < 4; ++i) {
    auto* card = new StatCard({}, {});
    card->setFixedWidth(200);
    cards_.push_back(card);
    cardRow->addWidget(card);
  }
  cardRow->addStretch(1);
  column->addLayout(cardRow);

  auto* panels = new QHBoxLayout;
  panels->setSpacing(16);
  auto* drawer = new QWidget;
  auto* drawerColumn = new QVBoxLayout(drawer);
  drawerColumn->setContentsMargins(0, 0, 0, 0);
  drawerColumn->setSpacing(2);
  // A fixed pool of rows that render() fills by position. It bounds what can be shown: a ninth
  // drawer line would be dropped, so raise the count when drawerLines() grows.
  for (int i = 0; i < 8; ++i) {
    auto* row = new MoneyLineRow(false, drawer);
    drawerRows_.push_back(row);
    drawerColumn->addWidget(row);
  }
  auto* divider = new QFrame(drawer);
  divider->setFrameShape(QFrame::HLine);
  drawerColumn->addWidget(divider);
  expected_ = new MoneyLineRow(true, drawer);
  counted_ = new MoneyLineRow(false, drawer);
  difference_ = new MoneyLineRow(false, drawer);
  difference_->setObjectName(QStringLiteral("sessionDifference"));
  note_ = plainLabel(drawer, true);
  QFont italic = note_->font();
  italic.setItalic(true);
  note_->setFont(italic);
  setTextStyle(note_, &TextTheme::bodySmall);
  drawerColumn->addWidget(expected_);
  drawerColumn->addWidget(counted_);
  drawerColumn->addWidget(difference_);
  drawerColumn->addWidget(note_);
  drawerPanel_ = new Panel(drawer, {.title = QString()}, body);
  panels->addWidget(drawerPanel_, 1, Qt::AlignTop);

  auto* tenderBox = new QWidget;
  auto* tenderColumn = new QVBoxLayout(tenderBox);
  tenderColumn->setContentsMargins(0, 0, 0, 0);
  // This label and the row list below it share the panel; render() shows the label when the shift
  // has no tenders. The movement panel works the same way.
  noSales_ = plainLabel(tenderBox, true);
  tenders_ = new RowList(tenderBox);
  tenderColumn->addWidget(noSales_);
  tenderColumn->addWidget(tenders_);
  tenderPanel_ = new Panel(tenderBox, {.title = QString()}, body);
  panels->addWidget(tenderPanel_, 1, Qt::AlignTop);
  column->addLayout(panels);

  auto* movementBox = new QWidget;
  auto* movementColumn = new QVBoxLayout(movementBox);
  movementColumn->setContentsMargins(0, 0, 0, 0);
  noMovements_ = plainLabel(movementBox, true);
  movements_ = new RowList(movementBox);
  movementColumn->addWidget(noMovements_);
  movementColumn->addWidget(movements_);
  movementPanel_ = new Panel(movementBox, {.title = QString()}, body);
  column->addWidget(movementPanel_);
  column->addStretch(1);

  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(body);
  // Retry invalidates the provider watched below, so the new attempt reaches the page through
  // render() like any other change.
  states_ = new PageStates(scroll, {.onRetry = [this] { container_.invalidate(shiftSessionProvider(id_)); }}, this);
  outer->addWidget(states_);

  watch_ = new Watch(this, container_);
  // Both providers lead to the same render(), which reads them again and ignores the value passed
  // in. It therefore does not matter which of the two arrives first.
  watch_->on(posContextProvider, [this](const AsyncValue<PosContext>&) { render(); });
  watch_->on(shiftSessionProvider(id_), [this](const AsyncValue<api::SessionDetailDto>&) { render(); });
}

// Blank and empty both read as "nothing"; render() itself sets blank, loading, failed or content.
QString SessionScreen::shows() const {
  switch (states_->state()) {
    case PageState::loading:
      return QStringLiteral("loading");
    case PageState::failed:
      return QStringLiteral("failed");
    case PageState::content:
      return QStringLiteral("shift");
    case PageState::blank:
    case PageState::empty:
      break;
  }
  return QStringLiteral("nothing");
}

// isHidden() tells whether the row itself was hidden, whereas isVisible() would also be false
// while a parent is not on screen.
bool SessionScreen::countedShown() const { return !counted_->isHidden(); }

// The row's text is set for an open shift too, so the hidden flag decides here and not an empty
// text.
QString SessionScreen::differenceText() const { return difference_->isHidden() ? QString() : difference_->value(); }

QStringList SessionScreen::movementAmounts() const {
  QStringList out;
  for (qsizetype i = 0; i < movements_->count(); ++i) {
    // The cast relies on render() filling this list with MovementRow widgets and nothing else.
    out << static_cast<MovementRow*>(movements_->rowAt(i))->amount();
  }
  return out;
}

// True only when both buttons are shown; render() gives them the same condition, so they appear
// and vanish together.
bool SessionScreen::cashActionsShown() const { return !cash_->isHidden() && !close_->isHidden(); }

// The screen can be destroyed while the dialog is up, so the QPointer is checked before a member
// is touched again. Without a shop context there is no currency to show, and the call ends without
// a dialog.
QCoro::Task<> SessionScreen::moveCash() {
  QPointer<SessionScreen> self(this);
  const PosContext* context = container_.read(posContextProvider).valueOrPrevious();
  if (!context) co_return;
  // Copied before the wait, because the context pointer refers to provider state that may be
  // replaced while the dialog is open.
  const QString currency = context->store.currency;
  const bool recorded = co_await showCashMovement(this, container_, id_, currency);
  // A cancelled dialog returns false and causes no reload.
  if (recorded && self) container_.invalidate(shiftSessionProvider(id_));
}

// Follows the same path as moveCash(). The session returned by the dialog serves as a sign of
// success; its figures are not used here but fetched anew through the invalidated provider.
QCoro::Task<> SessionScreen::closeShift() {
  QPointer<SessionScreen> self(this);
  const PosContext* context = container_.read(posContextProvider).valueOrPrevious();
  if (!context) co_return;
  const QString currency = context->store.currency;
  const std::optional<api::SessionDetailDto> closed = co_await showCloseShift(this, container_, id_, currency);
  if (closed && self) container_.invalidate(shiftSessionProvider(id_));
}

// Prints what the providers hold now, without fetching first. It needs both the context and the
// shift and does nothing if either is absent.
QCoro::Task<> SessionScreen::printReport() {
  QPointer<SessionScreen> self(this);
  const PosContext* context = container_.read(posContextProvider).valueOrPrevious();
  const api::SessionDetailDto* shift = container_.read(shiftSessionProvider(id_)).valueOrPrevious();
  if (!context || !shift) co_return;
  ZReportView view;
  // Shift and context are copied into the view, so the report does not depend on provider values
  // that may change during printing.
  view.shift = *shift;
  view.context = *context;
  view.texts = t(this);
  view.printTime = Instant::nowUtc();
  ProviderContainer* container = &container_;
  const int paper = paperFor(*container, *context);
  // A register named "Front" gives the job name "Z Front".
  const QString job = QStringLiteral("Z ") + shift->registerName;
  try {
    // An outcome that comes back without an exception is not reported to the user; a thrown error
    // is handled below.
    const PrintOutcome outcome = co_await printRendered(*container, view.build(), job, paper);
    Q_UNUSED(outcome);
  } catch (...) {
    // If the screen was closed during printing, the error has no place to appear and is dropped.
    if (self) showProblem(this, std::current_exception());
  }
}

// Picks the page state first and fills the widgets only when context and shift are both there. It
// can run many times on the same tree, so each widget that depends on the shift is set in both
// directions, shown as well as hidden.
void SessionScreen::render() {
  const PosStrings s = t(this);
  const PosContext* context = container_.read(posContextProvider).valueOrPrevious();
  if (!context) {
    states_->setState(PageState::blank);
    return;
  }
  const AsyncValue<api::SessionDetailDto>& value = container_.read(shiftSessionProvider(id_));
  // An error counts as a failure once no new attempt is running. After Retry, a value that still
  // carries the old error but is loading again falls through to the loading state below.
  if (value.hasError() && !value.isLoading()) {
    states_->setState(PageState::failed, value.error());
    return;
  }
  // A reload without an error keeps the previous shift on screen, so the page does not drop to the
  // loading state after each cash movement.
  const api::SessionDetailDto* shift = value.hasError() ? nullptr : value.valueOrPrevious();
  if (!shift) {
    states_->setState(PageState::loading);
    return;
  }
  const QString& currency = context->store.currency;
  const AppColors& colors = themeColorsOrLight();
  // Any status other than open is treated as closed from here on.
  const bool open = shift->status == api::SessionDetailDtoStatus::open;

  back_->setToolTip(s("desk.back"));
  title_->setText(s("session.title", {{QStringLiteral("name"), shift->registerName}}));
  badge_->setLabel(s(open ? "reg.open" : "reg.closed"));
  badge_->setTone(open ? Tone::good : Tone::neutral);
  print_->setLabel(s("session.print"));
  cash_->setText(buttonLabel(s("menu.cash")));
  close_->setText(buttonLabel(s("menu.close")));
  // Cash and close need an open shift and the drawer permission: a closed shift hides them
  // whatever the permission says.
  cash_->setVisible(open && context->canDrawer());
  close_->setVisible(open && context->canDrawer());

  QString subtitle = s("session.openedBy", {{QStringLiteral("name"), shift->openedBy.name}}) + QStringLiteral(" ") +
                     shopTime(shift->openedAt);
  if (shift->closedAt) {
    // The closing time can be present without a person; the name is then left empty and the time
    // is still shown.
    subtitle += QStringLiteral(" ") +
                s("session.closedBy", {{QStringLiteral("name"), shift->closedBy ? shift->closedBy->name : QString()}}) +
                QStringLiteral(" ") + shopTime(*shift->closedAt);
  }
  subtitle_->setText(subtitle);
  setInk(subtitle_, colors.inkSoft);

  cards_[0]->setLabel(s("session.sales"));
  cards_[0]->setValue(QString::number(shift->salesCount.toInt64()));
  // The tap handler gets its own copy of the callback, so it does not reach back into the screen.
  OpenRoute go = open_;
  cards_[0]->setOnTap([go] {
    if (go) go(QStringLiteral("/pos/sales"));
  });
  cards_[1]->setLabel(s("session.taken"));
  cards_[1]->setValue(money(parseMoney(shift->salesTotal), currency));
  cards_[2]->setLabel(s("session.discount"));
  cards_[2]->setValue(money(parseMoney(shift->discountTotal), currency));
  cards_[3]->setLabel(s("session.returns"));
  cards_[3]->setValue(QString::number(shift->returnsCount.toInt64()));

  drawerPanel_->setTitle(s("session.drawer"));
  const std::vector<DrawerLine> lines = drawerLines(*shift, s);
  // Bounded by both sizes, so neither too many lines nor too few can run past a vector.
  for (std::size_t i = 0; i < lines.size() && i < drawerRows_.size(); ++i) {
    drawerRows_[i]->set(drawerLineLabel(lines[i]), money(lines[i].amount, currency), colors.ink);
  }
  expected_->set(s("shift.expected"), money(parseMoney(shift->cash.expected), currency), colors.ink);
  counted_->setVisible(!open);
  difference_->setVisible(!open);
  // Count and difference are written for an open shift as well, where the two rows are hidden;
  // visibility alone tells whether the figures mean anything.
  counted_->set(s("reg.counted"), money(parseMoney(shift->countedCash), currency), colors.ink);
  // A closed shift without a difference shows it as 0.
  const SignedAmount difference = signedDifference(parseMoney(shift->variance), currency);
  difference_->set(s("reg.difference"), difference.text, toneInk(difference.tone));
  // Cleared for an open shift, so that differenceTone() agrees with the empty differenceText().
  differenceTone_ = open ? QString() : toneName(difference.tone);
  const QString note = shift->note.value_or(QString());
  note_->setVisible(!note.isEmpty());
  note_->setText(note);

  tenderPanel_->setTitle(s("session.byTender"));
  noSales_->setText(s("session.noSales"));
  noSales_->setVisible(shift->tenders.empty());
  QStringList tenderKeys;
  // Tenders are keyed by position: three of them give "0", "1" and "2". The fill callback below
  // rewrites both texts of a row, so a row may come to show another tender.
  for (std::size_t i = 0; i < shift->tenders.size(); ++i) tenderKeys << QString::number(i);
  tenders_->sync<MoneyLineRow>(
      tenderKeys, [](const QString&) { return new MoneyLineRow; },
      [&](MoneyLineRow* row, qsizetype i) {
        const api::TenderTotalDto& tender = shift->tenders[std::size_t(i)];
        row->set(tenderLabel(s, tender.tender) + QStringLiteral(" · ") + QString::number(tender.count.toInt64()),
                 money(parseMoney(tender.amount), currency), colors.ink);
      });

  movementPanel_->setTitle(s("session.movements"));
  noMovements_->setText(s("session.noMovements"));
  noMovements_->setVisible(shift->movements.empty());
  QStringList movementKeys;
  for (std::size_t i = 0; i < shift->movements.size(); ++i) {
    // The position keeps keys distinct even if an id occurs twice: ids "a" and "a" become "a#0"
    // and "a#1".
    movementKeys << shift->movements[i].id + QStringLiteral("#") + QString::number(i);
  }
  movements_->sync<MovementRow>(
      movementKeys, [](const QString&) { return new MovementRow; },
      [&](MovementRow* row, qsizetype i) { row->setMovement(shift->movements[std::size_t(i)], s, currency); });
  // Switched last, when the widgets already carry this shift's values, so old or empty ones are
  // not brought into view.
  states_->setState(PageState::content);
}

}  // namespace ivrelt

#include "moc_session_screen.cpp"
