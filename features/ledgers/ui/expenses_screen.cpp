/*
 * Lists a shop's expenses by period and category, and lets members with the right add, edit and
 * delete them and manage their categories. The screen keeps its filter in query_, watches the
 * provider page for it and redraws everything in render() when watched data changes. Its actions
 * are coroutines that wait for a dialog or a request and then invalidate the provider, which
 * brings the new list back through the watch. The dialogs work alike: input goes into a form or a
 * request, render() draws the state, and the caller learns of the end through a DialogAnswer.
 * After each wait, code that touches a widget first checks that it still exists.
 */
#include "features/ledgers/ui/expenses_screen.h"

#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <utility>

#include "core/access/shop_access.h"
#include "core/async/async.h"
#include "core/format/dates.h"
#include "core/format/money_input.h"
#include "core/money/money.h"
#include "core/providers.h"
#include "core/state/provider_container.h"
#include "core/state/watch.h"
#include "core/ui/data_table.h"
#include "core/ui/day_picker_dialog.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/input_prefix.h"
#include "core/ui/list_frame.h"
#include "core/ui/screen_elements.h"
#include "core/ui/settings_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "features/pos/public/pos_context_controller.h"
#include "l10n/strings.h"

namespace ivrelt::ledgers {

namespace {

// Index of the last entry of expenseColumns(), the column render() withholds from members without
// the right. It must move along when a column is added or removed.
constexpr int kExpenseMenuColumn = 5;

std::vector<ColumnSpec> expenseColumns() {
  return {{"sf.po.date", {.flex = 2}},
          {"sf.exp.category", {.flex = 3}},
          {"sf.exp.paidFrom", {.flex = 2}},
          {"sf.sup.by", {.flex = 2}},
          {"sf.sup.amount", {.flex = 2, .numeric = true}},
          {"", {.width = 48, .iconButton = true}}};
}

// The cells are pushed in the order of expenseColumns(), without indexes, so both lists must be
// changed together.
TableRow expenseRow(const PosStrings& s, const api::ExpenseDto& e, const QString& currency) {
  TableRow row{.id = e.id, .cells = {}};
  // The first ten characters are read as a calendar day, with no shift between time zones. If they
  // form no valid day, the text is shown as the service wrote it.
  const QDate day = QDate::fromString(e.spentOn.left(10), QStringLiteral("yyyy-MM-dd"));
  row.cells.push_back({.text = day.isValid() ? calendarDate(day) : e.spentOn});
  TableCell category{.text = e.category.name};
  if (e.note && !e.note->isEmpty()) category.sub = *e.note;
  row.cells.push_back(category);
  row.cells.push_back({.text = s(paidFromKey(e.paidFrom))});
  row.cells.push_back({.text = e.by.name});
  TableCell amount{.text = money(e.amount, currency)};
  amount.strong = true;
  row.cells.push_back(amount);
  TableCell menu;
  menu.marks = {{Glyph::moreVertical, Tone::neutral}};
  menu.tip = s("bar.more");
  row.cells.push_back(menu);
  return row;
}

// One write of the screen under a key of its own (the dialog's create keeps its opening's).
QCoro::Task<KeyedAttempt> sendExpenseWrite(ProviderContainer& container, KeyedRequest request) {
  const KeyedWrite write{.send = keyedSender(container.read(posApiProvider)->httpClient())};
  // The key comes from a fresh OpeningKey on each call, so sending the same change again counts as
  // a new write and not as a retry.
  co_return co_await sendAttempt(write, std::move(request), OpeningKey().value());
}

// Relies on thisMonth() ending today and not on the month's final day. The range filter, the
// dialog's first date and the latest day of its picker all rest on this.
QDate shopToday() { return thisMonth().last; }

}  // namespace

ExpensesScreen::ExpensesScreen(ProviderContainer& container, QWidget* parent)
    : Live<QWidget>(parent), container_(container) {
  setObjectName(QStringLiteral("expensesScreen"));
  // Set before the frame is built, because addRange below takes the period as its starting value.
  query_.period = thisMonth();
  categories_ = new QPushButton;
  categories_->setObjectName(QStringLiteral("expensesCategories"));
  setUiRole(categories_, UiRole::outlinedButton);
  connect(categories_, &QPushButton::clicked, this, [this] { runDetached(openCategories()); });
  add_ = new QPushButton;
  add_->setObjectName(QStringLiteral("expensesAdd"));
  setUiRole(add_, UiRole::filledButton);
  connect(add_, &QPushButton::clicked, this, [this] { runDetached(addExpense()); });
  model_ = new TableModel(expenseColumns());
  // The model and both buttons must exist by now, as the frame receives them here. The cell
  // callback ignores the column it is given and passes on just the row's id.
  frame_ = new ListFrame(model_,
                         {.table = {.rowHeight = 56, .onCell = [this](const QString& id, int) { openMenu(id); }},
                          .paging = ListPaging::pager,
                          .onPage = [this](int page) { setQuery(query_.atPage(page)); },
                          .onRefresh = [this] { refresh(); },
                          .onRetry = [this] { refresh(); },
                          .emptyIcon = [] { return glyphIcon(Glyph::document, themeColorsOrLight().brandInk, 48); },
                          .actionsAfter = {categories_, add_}},
                         this);
  frame_->addRange(
      query_.period, [this](const DayRange& range) { setQuery(query_.withPeriod(range)); }, [] { return shopToday(); });
  // Choosing the current category again leaves the query alone, and with it the page the user is
  // on.
  categoryPicker_ = frame_->addDropDown(&categoryLabel_, [this](const std::optional<QString>& id) {
    if (id != query_.categoryId) setQuery(query_.withCategory(id));
  });
  categoryPicker_->setObjectName(QStringLiteral("expensesCategory"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame_);
  // Two watches, because their lifetimes differ: pageWatch_ is cleared and set anew with each
  // change of the query, while the three subscriptions in dataWatch_ stay for the life of the
  // screen.
  pageWatch_ = new Watch(this, container_);
  dataWatch_ = new Watch(this, container_);
  dataWatch_->on(
      accessProvider, [this](const auto&) { render(); }, false);
  dataWatch_->on(
      expenseCategoriesProvider, [this](const auto&) { render(); }, false);
  dataWatch_->on(
      posContextProvider, [this](const auto&) { render(); }, false);
  // Last, since it ends in render(), which uses the frame, the picker and both buttons.
  follow();
}

// Two things can be absent: the pointer is null before any access was loaded, and the optional
// inside can be empty. Both count as no right. During a reload the previous value still answers,
// so the buttons don't flicker.
bool ExpensesScreen::mayManage() const {
  const std::optional<ShopAccess>* access = container_.read(accessProvider).valueOrPrevious();
  return access != nullptr && access->has_value() && (*access)->can(QStringLiteral("expenses.manage"));
}

// Falls back to BDT until a first context is there; the watch on posContextProvider then redraws
// the amounts.
QString ExpensesScreen::currency() const {
  const PosContext* context = container_.read(posContextProvider).valueOrPrevious();
  return context ? context->store.currency : QStringLiteral("BDT");
}

// Every change of filter or page comes through here. An equal query returns early, so it causes
// neither a new subscription nor a redraw.
void ExpensesScreen::setQuery(ExpensesQuery query) {
  if (query == query_) return;
  query_ = std::move(query);
  follow();
}

// The old subscription goes first, otherwise pages of earlier queries would go on triggering
// redraws. The render() at the end shows the new query's state at once, even if that is still
// loading.
void ExpensesScreen::follow() {
  pageWatch_->clear();
  pageWatch_->on(
      expensesProvider(query_), [this](const auto&) { render(); }, false);
  render();
}

// Invalidates the whole family and not just the current query, because one changed expense can
// alter the sums and pages of other periods and categories too.
void ExpensesScreen::refresh() { container_.invalidate(expensesProvider); }

// Looks in the page held for the current query. The pointer leads into the provider's data, so it
// must not be kept across a co_await, where a reload may replace that page.
const api::ExpenseDto* ExpensesScreen::expenseOf(const QString& id) const {
  const api::ExpensePageDto* page = container_.read(expensesProvider(query_)).valueOrPrevious();
  if (page == nullptr) return nullptr;
  for (const api::ExpenseDto& e : page->data)
    if (e.id == id) return &e;
  return nullptr;
}

// The actions capture the id and not the expense, since the list can be loaded again while the
// menu is open. Edit and delete look the id up anew and check the right again, and do nothing if
// either has gone.
void ExpensesScreen::openMenu(const QString& id) {
  if (!mayManage() || expenseOf(id) == nullptr) return;
  const PosStrings s = t(this);
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("expenseRowMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(buttonLabel(s("sf.po.edit")), this, [this, id] { runDetached(editExpense(id)); });
  menu->addAction(buttonLabel(s("sf.exp.delete")), this, [this, id] { runDetached(deleteExpense(id)); });
  menu->popup(QCursor::pos());
}

QCoro::Task<> ExpensesScreen::addExpense() {
  if (!mayManage()) co_return;
  QPointer<ExpensesScreen> self(this);
  // The container's address is taken before the wait, because the screen may be destroyed while
  // the dialog is open. After the wait only locals are used, so the container has to outlive the
  // dialog.
  ProviderContainer* container = &container_;
  const bool saved = co_await showExpenseDialog(QPointer<QWidget>(this), *container, currency(), std::nullopt);
  if (saved) container->invalidate(expensesProvider);
}

QCoro::Task<> ExpensesScreen::editExpense(QString id) {
  const api::ExpenseDto* expense = expenseOf(id);
  if (!mayManage() || expense == nullptr) co_return;
  ProviderContainer* container = &container_;
  // The expense is copied into the call here, so the pointer from expenseOf isn't needed once the
  // wait begins.
  const bool saved = co_await showExpenseDialog(QPointer<QWidget>(this), *container, currency(), *expense);
  if (saved) container->invalidate(expensesProvider);
}

QCoro::Task<> ExpensesScreen::deleteExpense(QString id) {
  if (!mayManage() || expenseOf(id) == nullptr) co_return;
  QPointer<ExpensesScreen> self(this);
  const PosStrings s = t(this);
  const bool sure = co_await confirm(this, {.confirmLabel = s("sf.exp.delete"),
                                            .title = s("sf.exp.deleteTitle"),
                                            .body = s("sf.exp.deleteBody"),
                                            .danger = true});
  // The screen can close while the question is open; then nothing is sent, as the user has no view
  // of the result.
  if (!self || !sure) co_return;
  ProviderContainer* container = &container_;
  const KeyedAttempt attempt = co_await sendExpenseWrite(
      *container, KeyedRequest{"DELETE", QStringLiteral("/api/v1/app/pos/expenses/") + id, QByteArray()});
  // Done before the check on the screen: the expense is deleted on the service by now, so held
  // pages must be dropped even if this screen has gone.
  if (attempt.record) container->invalidate(expensesProvider);
  if (!self) co_return;
  // Without a record the deletion isn't confirmed: the problem is shown if there is one, and the
  // success message is skipped either way.
  if (!attempt.record) {
    if (attempt.outcome.problem) showProblem(this, *attempt.outcome.problem);
    co_return;
  }
  showToast(this, s("sf.exp.deleted"), ToastTone::good);
}

QCoro::Task<> ExpensesScreen::openCategories() {
  if (!mayManage()) co_return;
  ProviderContainer* container = &container_;
  auto answer = std::make_unique<DialogAnswer>();
  auto* dialog = new CategoriesDialog(window(), *container);
  // The answer object lives in this coroutine, the dialog on its own. The QPointer turns null if
  // the answer is destroyed first, and the signal is then not sent.
  QPointer<DialogAnswer> carrier(answer.get());
  QObject::connect(dialog, &QDialog::finished, dialog, [carrier](int) {
    if (carrier) emit carrier->answered(true);
  });
  // open() returns at once, and the dialog finishes later from the event loop, when the wait below
  // is already listening.
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  // Runs however the dialog was closed, so the filter and the Add button follow any change made
  // there.
  container->invalidate(expenseCategoriesProvider);
}

// Sets every text and state from query_ and the providers and sends no write, so it may run at any
// time and as often as needed.
void ExpensesScreen::render() {
  const PosStrings s = t(this);
  const bool manage = mayManage();
  const AsyncValue<std::vector<api::ExpenseCategoryDto>>& listed = container_.read(expenseCategoriesProvider);
  // An error counts as no list, even if an earlier one is still held: the filter then offers just
  // "all categories" and Add is disabled.
  const std::vector<api::ExpenseCategoryDto>* categories = listed.hasError() ? nullptr : listed.valueOrPrevious();
  categories_->setText(buttonLabel(s("sf.exp.categories")));
  categories_->setVisible(manage);
  add_->setText(buttonLabel(s("sf.exp.add")));
  add_->setVisible(manage);
  // An expense needs a category to go into, so Add also waits for at least one active category.
  add_->setEnabled(categories != nullptr && anyActiveCategory(*categories));
  categoryLabel_->setText(s("sf.exp.category"));
  std::vector<Choice> choices{{s("sf.exp.allCategories"), std::nullopt}};
  if (categories) {
    // A copy is sorted, as the provider's list is shared and const. Inactive categories stay in
    // the filter, so expenses filed under them can still be found.
    std::vector<api::ExpenseCategoryDto> byName = *categories;
    std::sort(byName.begin(), byName.end(),
              [](const auto& a, const auto& b) { return a.name.localeAwareCompare(b.name) < 0; });
    for (const api::ExpenseCategoryDto& c : byName) choices.push_back({c.name, c.id});
  }
  ListFrame::setChoices(categoryPicker_, choices, query_.categoryId);

  const AsyncValue<api::ExpensePageDto>& page = container_.read(expensesProvider(query_));
  const api::ExpensePageDto* held = page.hasError() ? nullptr : page.valueOrPrevious();
  const QString code = currency();
  // Without a page the model keeps its earlier rows; what the user sees is decided by view.state
  // below.
  if (held) model_->setRowsOf(held->data, [&](const api::ExpenseDto& e) { return expenseRow(s, e, code); });
  frame_->table()->setColumnWithheld(kExpenseMenuColumn, !manage);
  ListFrameView view;
  view.title = s("sf.exp.title");
  view.subtitle = s("sf.exp.description");
  view.exportShown = false;
  view.stats = {{s("sf.exp.spent"), held ? money(held->sum, code) : QStringLiteral("—"), std::nullopt},
                {s("sf.exp.count"), held ? QString::number(held->total.toInt64()) : QStringLiteral("—"), std::nullopt}};
  view.page = query_.page;
  // The error is tested first, since held is also null then and would otherwise read as loading.
  // While a reload runs, the previous page counts as held and its rows stay on screen.
  if (page.hasError()) {
    view.state = PageState::failed;
    view.error = page.error();
  } else if (!held) {
    view.state = PageState::loading;
  } else {
    view.state = held->data.empty() ? PageState::empty : PageState::content;
    // The limit is raised to at least 1 so the division can't fail. The count rounds up: 101
    // expenses at 50 a page give (101 + 49) / 50 = 3, and none give 0, clamped to 1. The upper
    // bound keeps the result within int.
    const qint64 limit = std::max<qint64>(1, held->limit.toInt64());
    view.pages = int(std::clamp<qint64>((held->total.toInt64() + limit - 1) / limit, 1, 1048576));
  }
  view.emptyTitle = s("sf.exp.none");
  view.emptyBody = s("sf.exp.noneBody");
  frame_->setView(view);
}

// Creates the widgets and takes first values from form_; the labels' texts are left to render().
// Without an expense the form starts a new one dated today, otherwise it edits the given one.
ExpenseDialog::ExpenseDialog(QWidget* parent, ProviderContainer& container, QString currency,
                             std::optional<api::ExpenseDto> expense)
    : FormDialog(parent),
      container_(container),
      currency_(std::move(currency)),
      form_(std::move(expense), shopToday()) {
  setObjectName(QStringLiteral("expenseDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  // Only a new expense uses expenseKey(); an edit leaves the key unset.
  if (!form_.editing()) useKey(expenseKey());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(6);
  header_ = new DialogHeader(this);
  column->addWidget(header_);
  fixed_ = plainTextLabel(this);
  fixed_->setWordWrap(true);
  column->addWidget(fixed_);
  // Stores the new label in the member behind the pointer and puts it directly above its field.
  // The order of these calls is therefore the order on screen.
  const auto labelled = [&](QLabel** label, QWidget* field) {
    *label = plainTextLabel(this);
    column->addWidget(*label);
    column->addWidget(field);
  };
  category_ = new QComboBox(this);
  category_->setObjectName(QStringLiteral("expenseCategory"));
  labelled(&categoryLabel_, category_);
  amount_ = new QLineEdit(this);
  amount_->setObjectName(QStringLiteral("expenseAmount"));
  amount_->setText(form_.amount);
  // The amount can't be changed once recorded, and render() hides the paid-from part for the same
  // case. The date, category, VAT and note stay open to editing.
  amount_->setReadOnly(form_.editing());
  setInputPrefix(amount_, currencySymbol(currency_) + u' ');
  labelled(&amountLabel_, amount_);
  vat_ = new QLineEdit(this);
  vat_->setObjectName(QStringLiteral("expenseVat"));
  vat_->setText(form_.vat);
  labelled(&vatLabel_, vat_);
  vatHint_ = plainTextLabel(this);
  vatHint_->setWordWrap(true);
  vatHint_->setMaximumHeight(40);
  vatProblem_ = plainTextLabel(this);
  vatProblem_->setObjectName(QStringLiteral("expenseVatProblem"));
  // The problem is added before the hint, so it appears right under the VAT field.
  column->addWidget(vatProblem_);
  column->addWidget(vatHint_);
  paidFromBox_ = new QWidget(this);
  auto* paid = new QVBoxLayout(paidFromBox_);
  paid->setContentsMargins(0, 0, 0, 0);
  paid->setSpacing(6);
  paidFromLabel_ = plainTextLabel(paidFromBox_);
  paidFrom_ = new QComboBox(paidFromBox_);
  paidFrom_->setObjectName(QStringLiteral("expensePaidFrom"));
  paid->addWidget(paidFromLabel_);
  paid->addWidget(paidFrom_);
  // Sits inside paidFromBox_, as does the notice about a missing drawer, so hiding the outer box
  // in an edit hides all of it whatever their own visibility says.
  drawerBox_ = new QWidget(paidFromBox_);
  auto* drawer = new QVBoxLayout(drawerBox_);
  drawer->setContentsMargins(0, 0, 0, 0);
  drawerLabel_ = plainTextLabel(drawerBox_);
  drawer_ = new QComboBox(drawerBox_);
  drawer_->setObjectName(QStringLiteral("expenseDrawer"));
  drawerHint_ = plainTextLabel(drawerBox_);
  drawer->addWidget(drawerLabel_);
  drawer->addWidget(drawer_);
  drawer->addWidget(drawerHint_);
  paid->addWidget(drawerBox_);
  noDrawer_ = plainTextLabel(paidFromBox_);
  noDrawer_->setObjectName(QStringLiteral("expenseNoDrawer"));
  noDrawer_->setWordWrap(true);
  paid->addWidget(noDrawer_);
  column->addWidget(paidFromBox_);
  day_ = new QPushButton(this);
  day_->setObjectName(QStringLiteral("expenseDay"));
  setUiRole(day_, UiRole::outlinedButton);
  labelled(&dayLabel_, day_);
  note_ = new QPlainTextEdit(this);
  note_->setObjectName(QStringLiteral("expenseNote"));
  note_->setPlainText(form_.note);
  note_->setFixedHeight(84);
  labelled(&noteLabel_, note_);
  tail_ = new DialogTail(this, QStringLiteral("expenseCancel"), QStringLiteral("expenseSave"));
  column->addWidget(tail_);
  guardClose(nullptr, tail_);

  // activated and textEdited fire for the user's input and not for changes made by code. That lets
  // render() refill the drop-downs without calling these handlers again.
  connect(category_, &QComboBox::activated, this, [this](int index) {
    form_.categoryId = category_->itemData(index).toString();
    render();
  });
  connect(amount_, &QLineEdit::textEdited, this, [this](const QString& text) {
    form_.amount = text;
    render();
  });
  connect(vat_, &QLineEdit::textEdited, this, [this](const QString& text) {
    form_.vat = text;
    render();
  });
  connect(paidFrom_, &QComboBox::activated, this, [this](int index) {
    // The item data holds the enum's number as text, written by paidFromChoice in render(); both
    // sides must keep the same form.
    form_.paidFrom = static_cast<PaidFrom>(paidFrom_->itemData(index).toString().toInt());
    render();
  });
  connect(drawer_, &QComboBox::activated, this, [this](int index) {
    form_.registerId = drawer_->itemData(index).toString();
    render();
  });
  connect(day_, &QPushButton::clicked, this, [this] { runDetached(pickSpentOn()); });
  // textChanged also fires for setPlainText, so cutting a long note runs this handler a second
  // time from within. That inner run finds the text short enough and stores it, and the outer one
  // then stores the same text.
  connect(note_, &QPlainTextEdit::textChanged, this, [this] {
    QString text = note_->toPlainText();
    if (text.size() > kExpenseNoteMost) {
      text.truncate(kExpenseNoteMost);
      note_->setPlainText(text);
    }
    form_.note = text;
  });
  watch_ = new Watch(this, container_);
  watch_->on(
      expenseCategoriesProvider, [this](const auto&) { render(); }, false);
  watch_->on(
      posContextProvider, [this](const auto&) { render(); }, false);
  setFixedWidth(480);
  amount_->setFocus(Qt::OtherFocusReason);
  render();
}

QCoro::Task<> ExpenseDialog::pickSpentOn() {
  QPointer<ExpenseDialog> self(this);
  const QDate today = shopToday();
  // The choice runs from 1 January two years back up to today: in year Y it starts on 1 January of
  // Y - 2. Cancelling gives no day and leaves the form as it was.
  const std::optional<QDate> picked = co_await pickDay(this, form_.spentOn, QDate(today.year() - 2, 1, 1), today);
  if (!self || !picked) co_return;
  form_.spentOn = *picked;
  render();
}

void ExpenseDialog::render() {
  const PosStrings s = t(this);
  header_->setTitle(form_.editing() ? s("sf.exp.editTitle") : s("sf.exp.addTitle"));
  fixed_->setVisible(form_.editing());
  fixed_->setText(s("sf.exp.fixedHint"));
  setTextStyle(fixed_, &TextTheme::bodySmall);
  setInk(fixed_, &AppColors::inkMuted);
  for (QLabel* label : {categoryLabel_, amountLabel_, vatLabel_, paidFromLabel_, drawerLabel_, dayLabel_, noteLabel_})
    setTextStyle(label, &TextTheme::labelLarge);
  categoryLabel_->setText(s("sf.exp.category"));
  const AsyncValue<std::vector<api::ExpenseCategoryDto>>& listed = container_.read(expenseCategoriesProvider);
  const std::vector<api::ExpenseCategoryDto>* held = listed.hasError() ? nullptr : listed.valueOrPrevious();
  // The form decides which categories to offer. While none are loaded, or after an error, it is
  // given an empty list.
  const std::vector<api::ExpenseCategoryDto> offered =
      form_.offerCategories(held ? *held : std::vector<api::ExpenseCategoryDto>{});
  // Every change renders; the drop-downs are filled anew only when what they offer changed, so
  // one the user holds open stays open over a keystroke or a late answer.
  std::vector<Choice> categoryChoices;
  for (const api::ExpenseCategoryDto& c : offered) categoryChoices.push_back({c.name, c.id});
  ListFrame::setChoices(category_, categoryChoices, form_.categoryId);
  amountLabel_->setText(s("sf.sup.amount"));
  vatLabel_->setText(s("sf.exp.vat"));
  vatHint_->setText(s("sf.exp.vatHint"));
  setTextStyle(vatHint_, &TextTheme::bodySmall);
  setInk(vatHint_, &AppColors::inkMuted);
  // The message and the field's error mark come from the same test, so they appear and vanish
  // together.
  vatProblem_->setVisible(!form_.vatValid());
  vatProblem_->setText(s("sf.po.vatInvalid"));
  setTextStyle(vatProblem_, &TextTheme::bodySmall);
  setInk(vatProblem_, &AppColors::bad);
  setInputError(vat_, !form_.vatValid());
  paidFromBox_->setVisible(!form_.editing());
  paidFromLabel_->setText(s("sf.exp.paidFrom"));
  const auto paidFromChoice = [&](const char* key, PaidFrom from) {
    return Choice{s(key), QString::number(static_cast<int>(from))};
  };
  ListFrame::setChoices(
      paidFrom_,
      {paidFromChoice("sf.exp.from.CASH_DRAWER", PaidFrom::cashDrawer),
       paidFromChoice("sf.exp.from.BANK", PaidFrom::bank), paidFromChoice("sf.exp.from.OTHER", PaidFrom::other)},
      QString::number(static_cast<int>(form_.paidFrom)));
  const PosContext* context = container_.read(posContextProvider).valueOrPrevious();
  const std::vector<api::PosRegisterDto> registers =
      form_.offerRegisters(context ? context->registers : std::vector<api::PosRegisterDto>{});
  const bool drawerChosen = form_.paidFrom == PaidFrom::cashDrawer;
  // The drawer choice needs both a payment from the cash drawer and a register to offer. The
  // notice further down depends on the form's own test for a missing drawer.
  drawerBox_->setVisible(drawerChosen && !registers.empty());
  drawerLabel_->setText(s("sf.exp.drawer"));
  std::vector<Choice> drawerChoices;
  for (const api::PosRegisterDto& r : registers) drawerChoices.push_back({r.name, r.id});
  ListFrame::setChoices(drawer_, drawerChoices, form_.registerId);
  drawerHint_->setText(s("sf.exp.drawerHint"));
  setTextStyle(drawerHint_, &TextTheme::bodySmall);
  setInk(drawerHint_, &AppColors::inkMuted);
  noDrawer_->setVisible(form_.drawerMissing(registers));
  noDrawer_->setText(s("sf.exp.noDrawer"));
  setTextStyle(noDrawer_, &TextTheme::bodySmall);
  setInk(noDrawer_, &AppColors::warn);
  dayLabel_->setText(s("sf.po.date"));
  day_->setText(calendarDate(form_.spentOn));
  day_->setIcon(glyphIcon(Glyph::calendar, themeColorsOrLight().ink, 18));
  noteLabel_->setText(s("sf.sup.note"));
  tail_->setLabels(s("desk.cancel"), s("desk.save"));
  // An action is also set while the dialog is frozen or busy, even if the form alone couldn't be
  // saved; save() makes the same exception for frozen(). In other cases an empty action is passed.
  tail_->setAction(form_.canSave() || frozen() || tail_->busy() ? BusyButton::Action([this] { return save(); })
                                                                : BusyButton::Action());
}

QCoro::Task<> ExpenseDialog::save() {
  QPointer<ExpenseDialog> self(this);
  // Checked again here, since the form may have changed since the last render().
  if (!frozen() && !form_.canSave()) co_return;
  const KeyedWrite write{.send = keyedSender(container_.read(posApiProvider)->httpClient())};
  // This and the amount are read before the wait, so the message at the end reports what was sent.
  const bool adding = !form_.editing();
  const QString amount = money(form_.amountValue().value_or(Decimal()).toString(), currency_);
  const std::optional<Json> record = co_await attemptWrite(write, form_.request());
  // Without a record the dialog stays open and keeps its input.
  if (!self || !record) co_return;
  // The message is shown over the parent, because accept() closes this dialog and WA_DeleteOnClose
  // then destroys it. The parent and the texts are fetched while the dialog is still there.
  QWidget* over = parentWidget();
  const PosStrings s = t(this);
  // Ends the dialog with Accepted, which showExpenseDialog reports as true; its caller then
  // invalidates the expenses.
  accept();
  showToast(over, adding ? s("sf.exp.recorded", {{QStringLiteral("amount"), amount}}) : s("sf.exp.saved"),
            ToastTone::good);
}

CategoriesDialog::CategoriesDialog(QWidget* parent, ProviderContainer& container)
    : Live<QDialog>(parent), container_(container) {
  setObjectName(QStringLiteral("expenseCategoriesDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 20);
  header_ = new DialogHeader(this);
  column->addWidget(header_);
  // Starts empty; render() adds one switch for each category once the list is there.
  rows_ = new QVBoxLayout;
  column->addLayout(rows_);
  nameLabel_ = plainTextLabel(this);
  column->addWidget(nameLabel_);
  auto* adding = new QHBoxLayout;
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("expenseCategoryName"));
  name_->setMaxLength(kCategoryNameMost);
  add_ = new QPushButton(this);
  add_->setObjectName(QStringLiteral("expenseCategoryAdd"));
  setUiRole(add_, UiRole::filledButton);
  adding->addWidget(name_, 1);
  adding->addWidget(add_);
  column->addLayout(adding);
  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  close_ = new QPushButton(this);
  setUiRole(close_, UiRole::textButton);
  actions->addWidget(close_);
  column->addLayout(actions);
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);
  connect(add_, &QPushButton::clicked, this, [this] { runDetached(addCategory()); });
  // Return in the field and the button start the same coroutine; adding_ lets one run at a time.
  connect(name_, &QLineEdit::returnPressed, this, [this] { runDetached(addCategory()); });
  watch_ = new Watch(this, container_);
  watch_->on(
      expenseCategoriesProvider, [this](const auto&) { render(); }, false);
  setFixedWidth(440);
  render();
}

QCoro::Task<> CategoriesDialog::addCategory() {
  const QString name = name_->text().trimmed();
  // An empty name is refused unless an earlier add is still pending, in which case the call is a
  // retry.
  if ((name.isEmpty() && !addKey_.pending()) || adding_) co_return;
  QPointer<CategoriesDialog> self(this);
  ProviderContainer* container = &container_;
  adding_ = true;
  // Drawn before the request goes out, so the button is disabled and the name locked while it
  // runs.
  render();
  // The request and the key sent with it both come from addKey_, so they stay a pair over a retry.
  const KeyedRequest request = addKey_.take(KeyedRequest{"POST", QStringLiteral("/api/v1/app/pos/expense-categories"),
                                                         writeBody(Json{{"name", name.toStdString()}})});
  const KeyedWrite write{.send = keyedSender(container->read(posApiProvider)->httpClient())};
  const KeyedAttempt attempt = co_await sendAttempt(write, request, addKey_.value());
  // Comes before the check on the dialog, because the new category exists even if the dialog was
  // closed meanwhile.
  if (attempt.record) container->invalidate(expenseCategoriesProvider);
  if (!self) co_return;
  // Must run before render(), which asks addKey_.pending() whether the name stays locked.
  addKey_.settle(attempt.outcome);
  adding_ = false;
  if (attempt.record) {
    // The name is cleared only on success; after a failure it remains in the field.
    name_->clear();
  } else if (attempt.outcome.problem) {
    showProblem(this, *attempt.outcome.problem);
  }
  render();
}

// Takes the id by value, because render() can replace the row's callback, and the id it captured,
// while the request is under way. The list is invalidated after a failure too, so a switch the
// user moved returns to the stored state.
QCoro::Task<> CategoriesDialog::switchCategory(QString id, bool active) {
  QPointer<CategoriesDialog> self(this);
  ProviderContainer* container = &container_;
  const KeyedAttempt attempt = co_await sendExpenseWrite(
      *container, KeyedRequest{"PATCH", QStringLiteral("/api/v1/app/pos/expense-categories/") + id,
                               writeBody(Json{{"isActive", active}})});
  // The switches show the service's state once the list is loaded again.
  container->invalidate(expenseCategoriesProvider);
  if (!self) co_return;
  if (!attempt.record && attempt.outcome.problem) showProblem(this, *attempt.outcome.problem);
  render();
}

void CategoriesDialog::render() {
  const PosStrings s = t(this);
  header_->setTitle(s("sf.exp.categories"));
  const AsyncValue<std::vector<api::ExpenseCategoryDto>>& listed = container_.read(expenseCategoriesProvider);
  const std::vector<api::ExpenseCategoryDto>* held = listed.hasError() ? nullptr : listed.valueOrPrevious();
  const std::vector<api::ExpenseCategoryDto> categories = held ? *held : std::vector<api::ExpenseCategoryDto>{};
  // Switches are added when needed and not removed. If five categories become three, the last two
  // rows are hidden and used again later.
  while (switches_.size() < categories.size()) {
    auto* row = new SettingSwitch(this);
    row->setObjectName(QStringLiteral("expenseCategorySwitch"));
    rows_->addWidget(row);
    switches_.push_back(row);
  }
  for (std::size_t i = 0; i < switches_.size(); ++i) {
    SettingSwitch* row = switches_[i];
    row->setVisible(i < categories.size());
    if (i >= categories.size()) continue;
    const api::ExpenseCategoryDto& c = categories[i];
    row->setTitle(c.name);
    row->setValue(c.isActive);
    // Set on every render, as a row may stand for another category after the list changes. The id
    // is captured by value and doesn't depend on the local copy of the list.
    row->setOnChanged([this, id = c.id](bool on) { runDetached(switchCategory(id, on)); });
  }
  nameLabel_->setText(s("sf.exp.newCategory"));
  setTextStyle(nameLabel_, &TextTheme::labelLarge);
  add_->setText(buttonLabel(s("sf.exp.addCategory")));
  add_->setEnabled(!adding_);
  // While the last add's outcome is unknown the name stays as sent, for a retry of those bytes.
  name_->setReadOnly(adding_ || addKey_.pending());
  close_->setText(buttonLabel(s("desk.close")));
}

// Opens the dialog over the window of `context` and gives true if it ended with Accepted. A
// context already destroyed gives false without opening anything.
QCoro::Task<bool> showExpenseDialog(QPointer<QWidget> context, ProviderContainer& container, QString currency,
                                    std::optional<api::ExpenseDto> expense) {
  if (!context) co_return false;
  auto answer = std::make_unique<DialogAnswer>();
  auto* dialog = new ExpenseDialog(context->window(), container, std::move(currency), std::move(expense));
  // The same arrangement as in openCategories(): the answer belongs to this coroutine, and the
  // dialog reaches it through a pointer that turns null when the answer is destroyed.
  QPointer<DialogAnswer> carrier(answer.get());
  QObject::connect(dialog, &QDialog::finished, dialog, [carrier](int code) {
    if (carrier) emit carrier->answered(code == QDialog::Accepted);
  });
  dialog->open();
  const bool saved = co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return saved;
}

}  // namespace ivrelt::ledgers

#include "moc_expenses_screen.cpp"
