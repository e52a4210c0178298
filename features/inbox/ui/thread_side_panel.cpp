/*
 * Shows and edits what surrounds a thread: owner, status, snooze, tags, linked customer and notes,
 * and offers a dialog to search for a customer to link. The panel builds its widgets once;
 * setDetail() stores the thread and render() fills them from it and from the watched providers.
 * Clicks go the other way, as detached coroutines that call ThreadSideCommands and do not change
 * the stored thread themselves. Before the first setDetail() just the fixed texts are set, so
 * handlers that need the thread check detail_ first. Linking runs through pickCustomer(), which
 * opens the dialog and waits for its answer.
 */
#include "features/inbox/ui/thread_side_panel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include "app/router/routes.h"
#include "core/access/shop_access.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/flow_row.h"
#include "core/ui/glyphs.h"
#include "core/ui/page_states.h"
#include "core/ui/plain_text.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/theme.h"
#include "features/customers/public/customer_data.h"
#include "features/inbox/model/customer_picker.h"
#include "features/inbox/model/threads_state.h"
#include "features/inbox/ui/inbox_icons.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr int kSideInsetPx = 16;

// The format is fixed to plain text because a QLabel left to itself guesses, and would render a
// text that looks like HTML as markup.
QLabel* sideHeading(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  setTextStyle(label, &TextTheme::titleSmall);
  return label;
}

// Wraps by default, for the hints of the panel. The picker rows turn wrapping off again, since
// their height is measured once.
QLabel* sideMuted(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  setTextStyle(label, &TextTheme::bodySmall);
  setInk(label, &AppColors::inkMuted);
  return label;
}

// The name is read as Latin-1, so it has to stay plain ASCII. It becomes the object name, not the
// label; render() or renderCustomer() sets the text.
QPushButton* sideTextButton(QWidget* parent, const char* name) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  setUiRole(button, UiRole::textButton);
  return button;
}

QToolButton* sideChip(const QString& text, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(buttonLabel(text));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setAutoRaise(false);
  return button;
}

// Empties the layout but keeps the layout itself for the next chips. A layout item does not own
// its widget, so both are disposed of: the item at once, the chip by deleteLater(), which keeps a
// chip alive until the event loop runs again should the call come from its own click.
void clearSideChips(QWidget* box) {
  QLayout* layout = box->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
}

// One note: its text, who and when, and the author's delete.
class SideNoteRow : public QFrame {
 public:
  // Builds the row without texts; the update step of the notes in render() fills body and meta and
  // decides whether the delete button shows. The body can be selected with the mouse for copying,
  // and stays plain text because people type it.
  explicit SideNoteRow(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("noteRow"));
    setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 6, 8);
    auto* top = new QHBoxLayout;
    body = new QLabel(this);
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(body, 1);
    remove = new QToolButton(this);
    remove->setObjectName(QStringLiteral("noteDelete"));
    remove->setAutoRaise(true);
    top->addWidget(remove, 0, Qt::AlignTop);
    column->addLayout(top);
    meta = sideMuted(this);
    column->addWidget(meta);
  }
  QLabel* body;
  QLabel* meta;
  QToolButton* remove;
  QString id;
};

// One of the linked customer's latest orders.
class SideOrderLine : public QPushButton {
 public:
  // The labels lie inside the button and take no mouse input of their own, so a click on the
  // number or the badge still reaches the button.
  explicit SideOrderLine(QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("linkedOrder"));
    setUiRole(this, UiRole::textButton);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    number = new QLabel(this);
    number->setTextFormat(Qt::PlainText);
    row->addWidget(number, 1);
    badge = new StatusBadge(QString(), Tone::neutral, this);
    row->addWidget(badge);
    // A QPushButton takes its size from its own text and icon, not from a layout placed in it.
    // This one has no text of its own, so the floor keeps room for the two labels.
    setMinimumHeight(30);
  }
  QLabel* number;
  StatusBadge* badge;
};

}  // namespace

// ---- the picker

CustomerPickerDialog::CustomerPickerDialog(ProviderContainer& container, QWidget* parent) : Live<QDialog>(parent) {
  setObjectName(QStringLiteral("customerPicker"));
  setModal(true);
  resize(440, 520);
  model_ = new ThreadCustomerSearch(container.read(apiProvider), container.read(screenSchedulerProvider), this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 18, 20, 14);
  column->setSpacing(10);
  title_ = new QLabel(this);
  title_->setTextFormat(Qt::PlainText);
  setTextStyle(title_, &TextTheme::titleLarge);
  column->addWidget(title_);
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("customerPickerSearch"));
  search_->setClearButtonEnabled(true);
  column->addWidget(search_);
  rows_ = new QListWidget(this);
  rows_->setObjectName(QStringLiteral("customerPickerRows"));
  rows_->setFrameShape(QFrame::NoFrame);
  empty_ = new EmptyState(QString(), glyphIcon(Glyph::personSearch, themeColorsOrLight().inkMuted, 40), {}, this);
  states_ = new PageStates(rows_, {.empty = empty_}, this);
  column->addWidget(states_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancel_ = new QPushButton(this);
  setUiRole(cancel_, UiRole::textButton);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(cancel_);
  column->addLayout(buttons);
  connect(search_, &QLineEdit::textChanged, model_, &ThreadCustomerSearch::typed);
  connect(model_, &ThreadCustomerSearch::changed, this, [this] { renderRows(); });
  // The row number is the index into the results, which holds because renderRows() adds the rows
  // in that order. The list is not cleared while the model shows a problem or has no results, so
  // the results may be absent or shorter by now, hence the checks. The answer is written before
  // accept(), because that finishes the dialog and lets pickCustomer() read it.
  connect(rows_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    const int at = rows_->row(item);
    const auto& results = model_->results();
    if (!results || at < 0 || at >= int(results->size())) return;
    chosen_ = (*results)[size_t(at)];
    if (out_) *out_ = chosen_;
    accept();
  });
  // Whether a single click activates an item depends on the platform; passing clicks on lets one
  // click choose a customer, while Enter keeps working through itemActivated.
  connect(rows_, &QListWidget::itemClicked, rows_, &QListWidget::itemActivated);
  render();
  model_->start();
  search_->setFocus();
}

CustomerPickerDialog::~CustomerPickerDialog() = default;

// Accepting, cancelling, Escape and closing the window all end here, so this one place stops the
// search. It stops before QDialog::done() emits finished, which wakes the waiting pickCustomer().
void CustomerPickerDialog::done(int result) {
  model_->stop();
  QDialog::done(result);
}

// Sets the texts in the current language and then the rows too, since their texts are also made
// from the strings.
void CustomerPickerDialog::render() {
  const PosStrings strings = t(this);
  setWindowTitle(strings("desk.inbox.linkCustomer"));
  title_->setText(strings("desk.inbox.linkCustomer"));
  search_->setPlaceholderText(strings("m.searchCustomers"));
  cancel_->setText(buttonLabel(strings("desk.cancel")));
  empty_->setTitle(strings("m.noMatches"));
  renderRows();
}

// Picks one of four states, and the order counts: a problem wins even if results are there,
// missing results mean loading, and an empty list means no matches. Just the last case, content,
// rebuilds the rows.
void CustomerPickerDialog::renderRows() {
  const PosStrings strings = t(this);
  if (model_->problem()) {
    states_->setState(PageState::failed, model_->problem());
    return;
  }
  if (!model_->results()) {
    states_->setState(PageState::loading);
    return;
  }
  const std::vector<api::CustomerDto>& results = *model_->results();
  if (results.empty()) {
    states_->setState(PageState::empty);
    return;
  }
  states_->setState(PageState::content);
  rows_->clear();
  for (const api::CustomerDto& customer : results) {
    const PickerRow row = pickerRow(strings, customer);
    auto* item = new QListWidgetItem(rows_);
    auto* box = new QWidget;
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(8, 6, 8, 6);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    auto* name = new QLabel(box);
    setPlainText(name, row.name);
    names->addWidget(name);
    auto* contact = sideMuted(box);
    // Without wrapping the height of the label does not depend on its width, so the size hint
    // taken below holds for the row.
    contact->setWordWrap(false);
    contact->setText(row.contact);
    // A customer without contact details still gets a line of full height, so the rows stay
    // equally tall.
    contact->setMinimumHeight(contact->fontMetrics().height());
    names->addWidget(contact);
    line->addLayout(names, 1);
    auto* orders = sideMuted(box);
    orders->setWordWrap(false);
    orders->setText(row.orders);
    line->addWidget(orders);
    // The list does not measure a widget set on an item, so the item has to be told its size, and
    // only once the labels have their texts. The box was made without a parent; setItemWidget()
    // hands it to the list.
    item->setSizeHint(box->sizeHint());
    rows_->setItemWidget(item, box);
  }
}

// Gives the chosen customer, or nothing if the dialog was cancelled or `parent` was deleted in the
// meantime. `parent` must not be null. The dialog belongs to the window rather than to `parent`,
// so it does not vanish with the panel that asked for it.
QCoro::Task<std::optional<api::CustomerDto>> pickCustomer(QWidget* parent, ProviderContainer& container) {
  QPointer<QWidget> self(parent);
  auto answer = std::make_shared<std::optional<api::CustomerDto>>();
  // Deleted here once it answered: a dialog deleted on close could go before its answer is heard.
  QPointer<CustomerPickerDialog> dialog(new CustomerPickerDialog(container, parent->window()));
  dialog->answerInto(answer);
  // open() returns at once and leaves the normal event loop running, so the panel and the window
  // can change or go while the coroutine waits. That is why both are held by QPointer and looked
  // at again after the wait.
  dialog->open();
  const int result = co_await qCoro(dialog.data(), &QDialog::finished);
  if (dialog) dialog->deleteLater();
  if (!self || result != QDialog::Accepted) co_return std::nullopt;
  co_return std::optional<api::CustomerDto>(*answer);
}

// ---- the panel

ThreadSidePanel::ThreadSidePanel(ProviderContainer& container, QString threadId, std::function<void(const QString&)> go,
                                 QWidget* parent)
    : Live<QScrollArea>(parent), container_(container), threadId_(std::move(threadId)), go_(std::move(go)) {
  setObjectName(QStringLiteral("threadSide"));
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The invalidator and the feedback come before the commands, which are built from them. The
  // commands are a child of the panel, so the detached coroutines below hold them by QPointer and
  // do nothing if they are gone.
  invalidator_ = std::make_shared<ContainerInvalidator>(container_);
  feedback_ = std::make_unique<WidgetFeedback>(this);
  commands_ = new ThreadSideCommands(SideDeps{.client = container_.read(apiProvider),
                                              .invalidator = invalidator_,
                                              .feedback = *feedback_,
                                              .tick = container_.notifier(threadsTickProvider)},
                                     threadId_, this);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(kSideInsetPx, 12, kSideInsetPx, 16);
  column->setSpacing(8);

  ownerTitle_ = sideHeading(body);
  column->addWidget(ownerTitle_);
  owner_ = new QComboBox(body);
  owner_->setObjectName(QStringLiteral("threadOwner"));
  column->addWidget(owner_);
  // activated comes from a choice of the user, not from setCurrentIndex(). An empty id stands for
  // no owner: picking that entry on a thread without an owner compares equal and sends nothing,
  // while on an owned thread it sends nullopt.
  connect(owner_, &QComboBox::activated, this, [this](int index) {
    const QString id = owner_->itemData(index).toString();
    if (!detail_ || id == detail_->thread.assigneeUserId.value_or(QString())) return;
    // The lambda captures nothing and takes its values as parameters, because parameters are
    // copied into the coroutine while captures would die with the temporary lambda at the end of
    // this statement. The other detached calls in this panel follow the same pattern.
    runDetached([](QPointer<ThreadSideCommands> c, QString user) -> QCoro::Task<> {
      if (c) (void)co_await c->assign(user.isEmpty() ? std::nullopt : std::optional<QString>(user));
    }(commands_, id));
  });
  assignMe_ = sideTextButton(body, "assignToMe");
  // The user is read at the click, so a change of session since the last render() is taken into
  // account; with nobody signed in the click does nothing.
  connect(assignMe_, &QPushButton::clicked, this, [this] {
    if (const std::optional<QString> user = me())
      runDetached([](QPointer<ThreadSideCommands> c, QString id) -> QCoro::Task<> {
        if (c) (void)co_await c->assign(id);
      }(commands_, *user));
  });
  column->addWidget(assignMe_, 0, Qt::AlignLeft);

  auto* statusRow = new QHBoxLayout;
  status_ = new QPushButton(body);
  status_->setObjectName(QStringLiteral("threadStatus"));
  setUiRole(status_, UiRole::outlinedButton);
  connect(status_, &QPushButton::clicked, this, [this] {
    if (!detail_) return;
    // Worked out again from the stored thread instead of read from the button text, with no tags
    // in use passed, as only the direction matters here. If reopens is true the thread is set to
    // open, otherwise to closed.
    const bool reopens = sideView(t(this), detail_->thread, rights(), me(), {}).reopens;
    runDetached([](QPointer<ThreadSideCommands> c, bool open) -> QCoro::Task<> {
      if (c) {
        (void)co_await c->setStatus(open ? api::SetThreadStatusDtoStatus::open : api::SetThreadStatusDtoStatus::closed);
      }
    }(commands_, reopens));
  });
  statusRow->addWidget(status_);
  snooze_ = new QToolButton(body);
  snooze_->setObjectName(QStringLiteral("threadSnooze"));
  snooze_->setPopupMode(QToolButton::InstantPopup);
  snooze_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // The menu starts empty; render() fills it so that its entries follow the language.
  snooze_->setMenu(new QMenu(snooze_));
  statusRow->addWidget(snooze_);
  statusRow->addStretch(1);
  column->addLayout(statusRow);
  snoozedLine_ = sideMuted(body);
  column->addWidget(snoozedLine_);
  lastAnswered_ = sideMuted(body);
  column->addWidget(lastAnswered_);

  tagsTitle_ = sideHeading(body);
  column->addWidget(tagsTitle_);
  tagChips_ = new QWidget(body);
  tagChips_->setObjectName(QStringLiteral("threadTags"));
  // The flow layout attaches itself to the box given as its parent and is reached again through
  // layout(), both to add chips and in clearSideChips().
  new FlowRow(6, tagChips_);
  column->addWidget(tagChips_);
  noTags_ = sideMuted(body);
  column->addWidget(noTags_);
  tagRow_ = new QWidget(body);
  auto* tagLine = new QHBoxLayout(tagRow_);
  tagLine->setContentsMargins(0, 0, 0, 0);
  tagInput_ = new QLineEdit(tagRow_);
  tagInput_->setObjectName(QStringLiteral("tagInput"));
  connect(tagInput_, &QLineEdit::returnPressed, this, [this] { addTypedTag(); });
  tagLine->addWidget(tagInput_, 1);
  addTag_ = new QToolButton(tagRow_);
  addTag_->setObjectName(QStringLiteral("addTag"));
  addTag_->setText(QStringLiteral("+"));
  connect(addTag_, &QToolButton::clicked, this, [this] { addTypedTag(); });
  tagLine->addWidget(addTag_);
  column->addWidget(tagRow_);
  suggestions_ = new QWidget(body);
  suggestions_->setObjectName(QStringLiteral("tagSuggestions"));
  new FlowRow(6, suggestions_);
  column->addWidget(suggestions_);

  customerTitle_ = sideHeading(body);
  column->addWidget(customerTitle_);
  notLinked_ = sideMuted(body);
  column->addWidget(notLinked_);
  link_ = sideTextButton(body, "linkCustomer");
  connect(link_, &QPushButton::clicked, this, [this] { runDetached(linkNow()); });
  column->addWidget(link_, 0, Qt::AlignLeft);
  card_ = new QWidget(body);
  card_->setObjectName(QStringLiteral("linkedCustomer"));
  auto* cardColumn = new QVBoxLayout(card_);
  cardColumn->setContentsMargins(0, 0, 0, 0);
  cardColumn->setSpacing(4);
  customerName_ = sideTextButton(card_, "linkedCustomerName");
  connect(customerName_, &QPushButton::clicked, this, [this] {
    if (detail_ && detail_->thread.customerId) go_(Routes::customer(*detail_->thread.customerId));
  });
  cardColumn->addWidget(customerName_, 0, Qt::AlignLeft);
  customerPage_ = sideTextButton(card_, "linkedCustomerPage");
  connect(customerPage_, &QPushButton::clicked, this, [this] {
    if (detail_ && detail_->thread.customerId) go_(Routes::customer(*detail_->thread.customerId));
  });
  cardColumn->addWidget(customerPage_, 0, Qt::AlignLeft);
  // Four rows are made up front and reused. renderCustomer() fills as many as the view has lines
  // and hides the rest: with three lines, rows 0 to 2 show and row 3 is hidden. A fifth line would
  // have no row, so raise this count if the view grows.
  for (int i = 0; i < 4; ++i) {
    infoRows_.push_back(new InfoRow(QString(), QString(), false, card_));
    cardColumn->addWidget(infoRows_.back());
  }
  orders_ = new RowList(card_);
  orders_->setSpacing(2);
  cardColumn->addWidget(orders_);
  unlink_ = sideTextButton(card_, "unlinkCustomer");
  connect(unlink_, &QPushButton::clicked, this, [this] {
    runDetached([](QPointer<ThreadSideCommands> c) -> QCoro::Task<> {
      if (c) (void)co_await c->unlink();
    }(commands_));
  });
  cardColumn->addWidget(unlink_, 0, Qt::AlignLeft);
  column->addWidget(card_);

  order_ = new QPushButton(body);
  order_->setObjectName(QStringLiteral("orderFromChat"));
  setUiRole(order_, UiRole::filledButton);
  connect(order_, &QPushButton::clicked, this, [this] { openOrderFromChat(); });
  column->addWidget(order_);

  notesTitle_ = sideHeading(body);
  column->addWidget(notesTitle_);
  notesHint_ = sideMuted(body);
  column->addWidget(notesHint_);
  notes_ = new RowList(body);
  notes_->setSpacing(6);
  column->addWidget(notes_);
  noteInput_ = new QPlainTextEdit(body);
  noteInput_->setObjectName(QStringLiteral("noteInput"));
  noteInput_->setTabChangesFocus(true);
  // The field grows from two to five lines of text plus 16 px. At a line spacing of 18 px that is
  // 52 px at least and 106 px at most.
  const int line = noteInput_->fontMetrics().lineSpacing();
  noteInput_->setMinimumHeight(2 * line + 16);
  noteInput_->setMaximumHeight(5 * line + 16);
  // QPlainTextEdit has no length limit of its own, so a longer text is cut here. Setting the cut
  // text emits textChanged once more, but then the size equals the limit and the handler stops.
  // setPlainText() puts the caret at the start, so it is moved back to the end.
  connect(noteInput_, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = noteInput_->toPlainText();
    if (text.size() > kThreadNoteMax) {
      noteInput_->setPlainText(text.left(kThreadNoteMax));
      noteInput_->moveCursor(QTextCursor::End);
    }
  });
  column->addWidget(noteInput_);
  // The button gets the task of addNoteNow() itself rather than a detached run, so it is the one
  // that deals with the running task.
  addNote_ = new BusyButton(
      {}, [this] { return addNoteNow(); }, {}, {.outlined = true}, body);
  addNote_->setObjectName(QStringLiteral("addNote"));
  column->addWidget(addNote_, 0, Qt::AlignRight);
  column->addStretch(1);
  setWidget(body);

  // Two watches, because the customer's subscriptions are dropped and made anew whenever another
  // customer or other rights apply, while those for assignees, tags and access last as long as the
  // panel. They are added after the widgets exist, since their callbacks run render().
  watch_ = new Watch(this, container_);
  customerWatch_ = new Watch(this, container_);
  watch_->on(
      assigneesProvider, [this](const AsyncValue<std::vector<api::AssigneeDto>>&) { render(); }, false);
  watch_->on(
      threadTagsProvider, [this](const AsyncValue<std::vector<api::TagCountDto>>&) { render(); }, false);
  watch_->on(
      accessProvider, [this](const AsyncValue<std::optional<ShopAccess>>&) { render(); }, false);
  render();
}

ThreadSidePanel::~ThreadSidePanel() = default;

// Two things can be missing: the provider may have no value, and the value may be an empty
// optional. Both become a null pointer for sideRights(), so the callers need not tell them apart.
SideRights ThreadSidePanel::rights() const {
  const std::optional<ShopAccess>* access = container_.read(accessProvider).valueOrPrevious();
  return sideRights(access && access->has_value() ? &**access : nullptr);
}

// An empty user id counts as not signed in, so it cannot be sent as an owner; in the owner list an
// empty id means nobody.
std::optional<QString> ThreadSidePanel::me() const {
  const SignedIn* in = container_.read(sessionProvider).signedIn();
  if (in == nullptr || in->user.id.isEmpty()) return std::nullopt;
  return in->user.id;
}

// Replaces the stored thread as a whole and draws it. The handlers read detail_ when they are
// clicked, so from here on they work with the new thread even if their widgets were made for the
// one before.
void ThreadSidePanel::setDetail(const api::ThreadDetailDto& detail) {
  detail_ = detail;
  render();
}

// Safe to repeat in part or whole: it sets values on widgets that exist and makes again only the
// menu entries, the owner entries and changed chips or rows. It runs from the constructor, from
// setDetail() and from the three lasting watches.
void ThreadSidePanel::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  ownerTitle_->setText(strings("desk.inbox.owner"));
  tagsTitle_->setText(strings("desk.inbox.tags"));
  noTags_->setText(strings("desk.inbox.noTags"));
  setPlainTip(addTag_, strings("desk.inbox.addTag"));
  customerTitle_->setText(strings("m.customer"));
  notLinked_->setText(strings("desk.inbox.notLinked"));
  link_->setText(buttonLabel(strings("desk.inbox.linkCustomer")));
  customerPage_->setText(buttonLabel(strings("m.openCustomer")));
  unlink_->setText(buttonLabel(strings("desk.inbox.unlink")));
  order_->setText(buttonLabel(strings("m.orderFromChat")));
  notesTitle_->setText(strings("desk.inbox.notes"));
  notesHint_->setText(strings("desk.inbox.notesHint"));
  noteInput_->setPlaceholderText(strings("desk.inbox.addNoteHint"));
  addNote_->setLabel(buttonLabel(strings("desk.inbox.addNote")));
  assignMe_->setText(buttonLabel(strings("m.assignToMe")));
  assignMe_->setIcon(glyphIcon(Glyph::people, colors.brandInk, 18));
  snooze_->setText(buttonLabel(strings("desk.inbox.snooze")));
  setPlainTip(snooze_, strings("desk.inbox.snooze"));
  snooze_->setIcon(glyphIcon(Glyph::calendar, colors.inkSoft, 18));
  order_->setIcon(glyphIcon(Glyph::storefront, colors.onBrand, 18));
  link_->setIcon(glyphIcon(Glyph::openInNew, colors.brandInk, 18));
  QMenu* choices = snooze_->menu();
  // Clearing the menu deletes its actions and with them their connections, so repeated renders do
  // not pile up handlers.
  choices->clear();
  const std::pair<const char*, inbox::SnoozePreset> presets[] = {
      {"desk.inbox.snoozeHour", inbox::SnoozePreset::oneHour},
      {"desk.inbox.snoozeTomorrow", inbox::SnoozePreset::tomorrowMorning},
      {"desk.inbox.snoozeWeek", inbox::SnoozePreset::oneWeek}};
  for (const auto& [key, preset] : presets) {
    QAction* action = choices->addAction(buttonLabel(strings(key)));
    // A plain copy for the lambda below: not all compilers let a lambda capture a structured
    // binding, and the array it refers to is gone by the time an entry is picked.
    const inbox::SnoozePreset chosen = preset;
    connect(action, &QAction::triggered, this, [this, chosen] {
      runDetached([](QPointer<ThreadSideCommands> c, inbox::SnoozePreset p) -> QCoro::Task<> {
        if (c) (void)co_await c->snooze(p);
      }(commands_, chosen));
    });
  }
  // The texts above need no thread and are set in any case; what follows reads detail_ and must
  // stay below this line.
  if (!detail_) return;

  const api::ThreadDto& thread = detail_->thread;
  const SideRights granted = rights();
  const std::optional<QString> user = me();
  // Tags and assignees may not have arrived yet. They then count as empty lists, so the thread
  // shows at once and their watches call render() again when there is news.
  const std::vector<api::TagCountDto>* inUse = container_.read(threadTagsProvider).valueOrPrevious();
  const SideView view = sideView(strings, thread, granted, user, inUse ? *inUse : std::vector<api::TagCountDto>{});
  const std::vector<api::AssigneeDto>* assignees = container_.read(assigneesProvider).valueOrPrevious();
  const std::vector<api::AssigneeDto> none;
  const std::vector<OwnerEntry> entries = ownerEntries(strings, assignees ? *assignees : none, thread.assigneeUserId);
  {
    // Clearing and filling the box moves its current index. With the signals held back nothing
    // connected to the box hears of these moves.
    const QSignalBlocker quiet(owner_);
    owner_->clear();
    for (const OwnerEntry& entry : entries) owner_->addItem(entry.label, entry.userId);
    // findData() gives -1 if the owner is not among the entries, and the maximum with 0 then
    // selects the first entry.
    owner_->setCurrentIndex(std::max(0, owner_->findData(thread.assigneeUserId.value_or(QString()))));
  }
  owner_->setEnabled(view.ownerEditable);
  assignMe_->setVisible(view.assignToMe);
  status_->setVisible(view.statusButton);
  status_->setText(buttonLabel(strings(view.reopens ? "m.reopenThread" : "m.closeThread")));
  snooze_->setVisible(view.snooze);
  snoozedLine_->setVisible(view.snoozedLine.has_value());
  snoozedLine_->setText(view.snoozedLine.value_or(QString()));
  lastAnswered_->setVisible(view.lastAnswered.has_value());
  lastAnswered_->setText(view.lastAnswered.value_or(QString()));

  // Tags: chips made again only when the tags or the right to delete them change.
  QStringList tags(view.tags.begin(), view.tags.end());
  // The right to delete is compared too, because it is built into the chip: it decides the cross
  // after the text, whether the chip is enabled, and whether a click is connected.
  if (tags != shownTags_ || view.tagDelete != tagDeletes_) {
    clearSideChips(tagChips_);
    for (const QString& tag : tags) {
      QToolButton* c = sideChip(view.tagDelete ? tag + QStringLiteral("  \u00D7") : tag, tagChips_);
      c->setObjectName(QStringLiteral("tagChip"));
      c->setEnabled(view.tagDelete);
      if (view.tagDelete) {
        // The chip keeps its own tag, but the list it is taken from is read at the click. A chip
        // can outlive several calls of setDetail(), and a list stored with it could bring back old
        // tags, since setTags() is given the full list.
        connect(c, &QToolButton::clicked, this, [this, tag] {
          if (!detail_) return;
          runDetached([](QPointer<ThreadSideCommands> cmd, std::vector<QString> next) -> QCoro::Task<> {
            if (cmd) (void)co_await cmd->setTags(std::move(next));
          }(commands_, tagsWithout(detail_->thread.tags, tag)));
        });
      }
      tagChips_->layout()->addWidget(c);
    }
    shownTags_ = tags;
    tagDeletes_ = view.tagDelete;
  }
  tagChips_->setVisible(!tags.isEmpty());
  noTags_->setVisible(tags.isEmpty());
  tagRow_->setVisible(view.tagInput);
  tagInput_->setPlaceholderText(view.tagHint);
  const QStringList offered(view.suggestions.begin(), view.suggestions.end());
  // These chips do not depend on the rights, so the texts alone decide whether they are made
  // again. The row as a whole is hidden further down when tags may not be entered.
  if (offered != shownSuggestions_) {
    clearSideChips(suggestions_);
    for (const QString& tag : offered) {
      QToolButton* c = sideChip(QStringLiteral("+ ") + tag, suggestions_);
      c->setObjectName(QStringLiteral("tagSuggestion"));
      connect(c, &QToolButton::clicked, this, [this, tag] {
        if (!detail_) return;
        runDetached([](QPointer<ThreadSideCommands> cmd, std::vector<QString> next) -> QCoro::Task<> {
          if (cmd) (void)co_await cmd->setTags(std::move(next));
        }(commands_, tagsWithSuggestion(detail_->thread.tags, tag)));
      });
      suggestions_->layout()->addWidget(c);
    }
    shownSuggestions_ = offered;
  }
  suggestions_->setVisible(view.tagInput && !offered.isEmpty());

  // A missing id and an empty one both mean that no customer is linked; followCustomer() and
  // renderCustomer() keep to the same rule.
  const bool linked = thread.customerId && !thread.customerId->isEmpty();
  notLinked_->setVisible(!linked);
  link_->setVisible(view.linkCustomer);
  card_->setVisible(linked);
  order_->setVisible(view.orderFromChat);
  // The subscriptions are brought up to date first, so that what renderCustomer() reads is already
  // being watched.
  followCustomer();
  renderCustomer();

  const std::map<QString, QString> names = assigneeNames(assignees ? *assignees : none);
  // One moment for the whole pass, so the notes are all measured against the same time.
  const Instant now = Instant::nowUtc();
  QStringList ids;
  for (const api::ThreadNoteDto& note : detail_->notes) ids.push_back(note.id);
  const std::vector<api::ThreadNoteDto>& notes = detail_->notes;
  // Rows are matched by note id. The first lambda makes a row, and its click handler copies the id
  // because it outlives this call. The second fills row i from note i and borrows local variables
  // by reference, so it must not be kept beyond render().
  notes_->sync<SideNoteRow>(
      ids,
      [this](const QString& id) {
        auto* row = new SideNoteRow(notes_);
        row->id = id;
        connect(row->remove, &QToolButton::clicked, this, [this, id] {
          runDetached([](QPointer<ThreadSideCommands> c, QString note) -> QCoro::Task<> {
            if (c) (void)co_await c->deleteNote(note);
          }(commands_, id));
        });
        return row;
      },
      [&](SideNoteRow* row, qsizetype i) {
        const NoteView note = noteView(strings, notes[size_t(i)], names, user, now);
        row->body->setText(note.body);
        row->meta->setText(note.meta);
        row->remove->setVisible(note.deletable);
        row->remove->setIcon(binIcon(colors.inkMuted, 18));
        setPlainTip(row->remove, strings("desk.inbox.delete"));
      });
}

// Watches the linked customer and the first page of orders, as far as the rights allow. The key
// joins the id and the rights: id 42 with both gives "42+c+o", and losing the right to orders
// gives "42+c", which differs and renews the subscriptions. An equal key returns early, so
// frequent renders do not subscribe again. Without a customer the old subscriptions are cleared
// and none are added.
void ThreadSidePanel::followCustomer() {
  const std::optional<QString> id = detail_ ? detail_->thread.customerId : std::nullopt;
  const SideRights granted = rights();
  const std::optional<QString> key =
      id ? std::optional<QString>(*id + QString::fromLatin1(granted.readCustomer ? "+c" : "") +
                                  QString::fromLatin1(granted.readOrders ? "+o" : ""))
         : std::nullopt;
  if (key == followedCustomer_) return;
  followedCustomer_ = key;
  customerWatch_->clear();
  if (!id || id->isEmpty()) return;
  if (granted.readCustomer) {
    customerWatch_->on(
        customerProvider(*id), [this](const AsyncValue<api::CustomerDto>&) { renderCustomer(); }, false);
  }
  if (granted.readOrders) {
    // The key has to match the one in renderCustomer(), or the panel would read a page other than
    // the one it watches.
    customerWatch_->on(
        customerOrdersProvider(CustomerOrdersKey{*id, 1}),
        [this](const AsyncValue<api::AppOrderPageDto>&) { renderCustomer(); }, false);
  }
}

// Also called by the customer watch on its own, without render(), so it checks again that a
// customer is linked. Providers are read only with the matching right; without it the view gets a
// null pointer, the same as for data that has not arrived.
void ThreadSidePanel::renderCustomer() {
  if (!detail_ || !detail_->thread.customerId || detail_->thread.customerId->isEmpty()) return;
  const PosStrings strings = t(this);
  const QString id = *detail_->thread.customerId;
  const SideRights granted = rights();
  const api::CustomerDto* customer =
      granted.readCustomer ? container_.read(customerProvider(id)).valueOrPrevious() : nullptr;
  const api::AppOrderPageDto* orders =
      granted.readOrders ? container_.read(customerOrdersProvider(CustomerOrdersKey{id, 1})).valueOrPrevious()
                         : nullptr;
  const LinkedCustomerView view =
      linkedCustomerView(strings, customer, orders, container_.read(currencyProvider), granted);
  customerName_->setVisible(view.name.has_value());
  customerName_->setText(buttonLabel(view.name.value_or(QString())));
  QFont underlined = customerName_->font();
  underlined.setUnderline(true);
  customerName_->setFont(underlined);
  // The name and the page button stand in for each other: with a known name the underlined name
  // leads to the customer, without one the page button does.
  customerPage_->setVisible(!view.name);
  customerPage_->setEnabled(view.pageButtonEnabled);
  for (size_t i = 0; i < infoRows_.size(); ++i) {
    const bool shown = i < view.lines.size();
    infoRows_[i]->setVisible(shown);
    if (shown) {
      infoRows_[i]->setLabel(view.lines[i].first);
      infoRows_[i]->setValue(view.lines[i].second);
    }
  }
  QStringList ids;
  for (const LinkedOrderLine& line : view.orders) ids.push_back(line.id);
  // The rows are matched by order id and kept across renders. The click handler copies that id,
  // while number, status and tone are set anew in the second lambda.
  orders_->sync<SideOrderLine>(
      ids,
      [this](const QString& orderId) {
        auto* row = new SideOrderLine(orders_);
        connect(row, &QPushButton::clicked, this, [this, orderId] { go_(Routes::order(orderId)); });
        return row;
      },
      [&](SideOrderLine* row, qsizetype i) {
        row->number->setText(view.orders[size_t(i)].number);
        row->badge->setLabel(view.orders[size_t(i)].status);
        row->badge->setTone(view.orders[size_t(i)].tone);
      });
  orders_->setVisible(!ids.isEmpty());
  unlink_->setVisible(view.unlink);
}

void ThreadSidePanel::addTypedTag() { runDetached(addTypedTagNow()); }

// The text is remembered before the request and compared after it: if the user has begun another
// tag meanwhile, the field differs and is left alone. The panel may be deleted during the wait, so
// `self` is tested before the field is touched.
QCoro::Task<> ThreadSidePanel::addTypedTagNow() {
  if (!detail_) co_return;
  QPointer<ThreadSidePanel> self(this);
  const QString typed = tagInput_->text();
  const std::optional<std::vector<QString>> next = tagsWithTyped(detail_->thread.tags, typed);
  if (!next) {
    // Blank or already on the thread: nothing to send, nothing to keep.
    tagInput_->clear();
    co_return;
  }
  const bool ok = co_await commands_->setTags(*next);
  // The typed tag stays for another try until it is stored.
  if (self && ok && tagInput_->text() == typed) tagInput_->clear();
}

// The field is cleared only after the note was stored; on failure the text stays for another try.
// `self` is tested first because the panel may be gone by then.
QCoro::Task<> ThreadSidePanel::addNoteNow() {
  QPointer<ThreadSidePanel> self(this);
  const QString typed = noteInput_->toPlainText();
  const bool ok = co_await commands_->addNote(typed);
  if (self && ok) noteInput_->clear();
}

// The panel can be deleted while the dialog is open, so `self` is tested before commands_ is used.
// After the link request no member is touched, and no second test is needed.
QCoro::Task<> ThreadSidePanel::linkNow() {
  QPointer<ThreadSidePanel> self(this);
  const std::optional<api::CustomerDto> chosen = co_await pickCustomer(this, container_);
  if (!self || !chosen) co_return;
  const bool ok = co_await commands_->link(*chosen);
  (void)ok;
}

// Builds the location from the thread id and the name in the conversation. go_ comes last because
// it replaces the current location, and nothing here relies on the panel afterwards.
void ThreadSidePanel::openOrderFromChat() {
  if (!detail_) return;
  go_(orderFromChatLocation(threadId_, detail_->thread.conversation.name));
}

}  // namespace ivrelt
