/*
 * Lets the cashier put a customer on the bill, found by search, picked from the recent ones or
 * typed in. The till's cart is the source of truth: picks and edits are written there at once, and
 * render draws the search view or the customer view from it. A separate lookup object does the
 * searching and calls render when it has news. The dialog is built once per window and reused, so
 * start and reopen reset it for each opening, and finish answers the waiting caller once per
 * opening.
 */
#include "features/sell/ui/customer_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <utility>

#include "core/async/async.h"
#include "core/money/money.h"
#include "core/platform/stall_phase.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/dialog_frames.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/kept_dialog.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/till/public/till_controller.h"
#include "features/till/public/till_widgets.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr int kCustomerBodyHeight = 600;
constexpr int kCustomerContentWidth = 440;
constexpr int kCustomerListHeight = 320;
// Made ahead after the till's first frame, once the quick-product dialog is ready; a part a turn.
constexpr int kCustomerAheadPauseMs = 1000;
constexpr int kCustomerAheadGapMs = 15;
constexpr char kCustomerAddGlyph[] =
    "O 9 8 4 M 2 21 C 2 16 5 14 9 14 C 12 14 15 15.5 16 18 M 19 8 L 19 14 M 16 11 L 22 11";
constexpr char kCustomerSearchGlyph[] = "O 9 8 4 M 2 21 C 2 16 5 14 9 14 M 17 17 O 17 15 3 M 19.2 17.2 L 22 20";

// Painted at twice the pixel density, so the 24 unit drawing stays sharp when scaled.
QIcon customerGlyph(const char* ops, const QColor& color) {
  return QIcon(
      paintedPixmap(24, 2.0, [&](QPainter& painter, const QRectF& box) { paintGlyphPath(painter, ops, box, color); }));
}

// Plain text only, so markup characters in a customer's name show as typed. Mouse events pass
// through, which lets a click on a label inside the add row reach the button beneath it.
QLabel* customerLabel(QWidget* parent, bool wrap = true) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wrap);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

QLineEdit* customerField(QWidget* parent, const QString& objectName, int maxLength) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(objectName);
  field->setMaxLength(maxLength);
  return field;
}

// One customer of the list: name, contacts and what they owe; a tap picks them.
class CustomerRowButton : public SearchResultRow {
 public:
  // The figure on the right is the amount owed, hence the warning ink.
  explicit CustomerRowButton(QWidget* parent) : SearchResultRow(QStringLiteral("customerRow"), parent) {
    setFigureInk(&AppColors::warn);
  }
  // The row keeps its own copy, so a click picks the customer it last showed, whatever has
  // happened to the result list since.
  void setCustomer(const api::CounterCustomerDto& customer) { customer_ = customer; }
  const api::CounterCustomerDto& customer() const { return customer_; }

 private:
  api::CounterCustomerDto customer_;
};

// No amount gives no text at all, which lets callers tell it apart from an amount and leave the
// line out.
std::optional<QString> customerOwesText(const PosStrings& strings, const std::optional<Decimal>& owes,
                                        const QString& currency) {
  if (!owes) return std::nullopt;
  return strings("bill.owes", {{QStringLiteral("amount"), money(*owes, currency)}});
}

// Uses the last known context, even while a newer one loads; before there is any, the currency
// falls back to BDT.
QString customerCurrency(ProviderContainer& container) {
  const PosContext* context = container.read(posContextProvider).valueOrPrevious();
  return context ? context->store.currency : QStringLiteral("BDT");
}

}  // namespace

// Opens the dialog and completes when it is finished. What was chosen is not returned: it is
// already on the till's bill by then.
QCoro::Task<> showCustomerDialog(QWidget* context, ProviderContainer& container) {
  if (context == nullptr) co_return;
  // Outlives the dialog, so that a dialog taken down with its window still answers.
  auto answer = std::make_unique<DialogAnswer>();
  // Built once per window and kept hidden: opening it again only shows it.
  const KeptDialog<CustomerDialog> got = keptDialog<CustomerDialog>(
      context->window(),
      [&](QWidget* window) { return new CustomerDialog(window, container, customerCurrency(container), answer.get()); },
      [&](const CustomerDialog& kept) { return &kept.container() == &container; });
  // A kept dialog still points at the answer of its previous opening, so it gets the new one
  // before it is shown. A dialog built just now received it in its constructor.
  if (got.reopened) got.dialog->reopen(answer.get());
  got.dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
}

// Builds the dialog in advance so that the first opening is quick. The timer is tied to `context`
// and does not fire once that is destroyed; the container is held by reference and must still
// exist when it fires.
void prepareCustomerDialog(QWidget* context, ProviderContainer& container) {
  if (context == nullptr) return;
  QTimer::singleShot(kCustomerAheadPauseMs, context, [context, &container] {
    QWidget* window = context->window();
    // The dialog may have been opened during the pause, and then there is nothing left to prepare.
    if (keptOf<CustomerDialog>(window) != nullptr) return;
    auto* dialog = new CustomerDialog(window, container, customerCurrency(container), CustomerDialog::Ahead{});
    stepAhead(
        dialog, [dialog] { return dialog->buildStep(); }, kCustomerAheadGapMs);
  });
}

// Builds and starts in one go, for an opening that found no kept dialog. lookup() reads
// container_, so container_ has to be initialised before customers_.
CustomerDialog::CustomerDialog(QWidget* parent, ProviderContainer& container, QString currency, DialogAnswer* answer)
    : Live<QDialog>(parent),
      container_(container),
      currency_(std::move(currency)),
      answer_(answer),
      customers_(lookup()) {
  const platform::StallPhase phase("till.customer");
  build();
  start();
}

// Builds the widgets only. It does not call start(), so no recent customers are loaded and no
// focus is taken until reopen() supplies an answer and starts the dialog.
CustomerDialog::CustomerDialog(QWidget* parent, ProviderContainer& container, QString currency, Ahead)
    : Live<QDialog>(parent), container_(container), currency_(std::move(currency)), customers_(lookup()) {
  const platform::StallPhase phase("till.customer");
  build();
}

bool CustomerDialog::readied() const { return ahead_.done(); }

// Does one part of the preparation and passes on the stepper's result. The height limit is 600 +
// 160 = 760, or the screen's height less 40 if that is smaller: 768 available pixels give 728.
// Without a valid screen the full 760 is used.
bool CustomerDialog::buildStep() {
  const platform::StallPhase phase("till.customer");
  const QRect screen = this->screen() != nullptr ? this->screen()->availableGeometry() : QRect();
  const int tallest = kCustomerBodyHeight + 160;
  return ahead_.step(this, screen.isValid() ? std::min(tallest, screen.height() - 40) : tallest);
}

// Creates both views and all connections once. Texts, icons and visibility are not set here but in
// renderParts, so that they follow the language, the theme and the bill on each render.
void CustomerDialog::build() {
  setObjectName(QStringLiteral("customerDialog"));
  setModal(true);
  frame_ = new ScrollDialogFrame(
      this, {.width = kCustomerContentWidth + 48, .maxBodyHeight = kCustomerBodyHeight, .fixedBodyWidth = true});
  // The result list is fitted first, as its height feeds into the height of the dialog's body.
  frame_->setFitFirst([this] { lookup_->fitList(); });
  QWidget* content = frame_->body();
  QVBoxLayout* column = frame_->bodyColumn();

  // ---- the search view ----
  searchPart_ = new QWidget(content);
  auto* search = new QVBoxLayout(searchPart_);
  search->setContentsMargins(0, 0, 0, 0);
  search->setSpacing(0);
  addBlank_ = new QPushButton(searchPart_);
  addBlank_->setObjectName(QStringLiteral("customerAddBlank"));
  // Buttons in a QDialog are auto-default, and Enter in a field would then click one of them. It
  // is switched off on the buttons here so that Enter goes to the fields' returnPressed handlers
  // instead.
  addBlank_->setAutoDefault(false);
  setUiRole(addBlank_, UiRole::outlinedButton);
  search->addWidget(addBlank_);
  search->addSpacing(10);
  lookup_ = new SearchListFrame({.listMaxHeight = kCustomerListHeight}, searchPart_);
  query_ = lookup_->field();
  query_->setObjectName(QStringLiteral("customerQuery"));
  query_->setMaxLength(320);
  lookup_->headingLine()->setObjectName(QStringLiteral("customerRecentLabel"));
  lookup_->messageLine()->setObjectName(QStringLiteral("customerMessage"));
  rows_ = lookup_->rows();
  addRow_ = new QPushButton;
  addRow_->setObjectName(QStringLiteral("customerAddRow"));
  addRow_->setFlat(true);
  addRow_->setAutoDefault(false);
  addRow_->setMinimumHeight(40);
  addRow_->setCursor(Qt::PointingHandCursor);
  // The button carries a layout with its own labels instead of a button text, because a push
  // button's text does not wrap and the offered text can be long.
  auto* addLine = new QHBoxLayout(addRow_);
  addLine->setContentsMargins(10, 6, 10, 6);
  addLine->setSpacing(8);
  addIcon_ = customerLabel(addRow_, false);
  addText_ = customerLabel(addRow_, true);
  addText_->setObjectName(QStringLiteral("customerAddRowText"));
  addLine->addWidget(addIcon_);
  addLine->addWidget(addText_, 1);
  lookup_->addAfterRows(addRow_);
  search->addWidget(lookup_);
  column->addWidget(searchPart_);

  // ---- the customer view ----
  customerPart_ = new QWidget(content);
  auto* customer = new QVBoxLayout(customerPart_);
  customer->setContentsMargins(0, 0, 0, 0);
  customer->setSpacing(0);
  auto* headRow = new QHBoxLayout;
  auto* details = new QVBoxLayout;
  details->setSpacing(2);
  heading_ = customerLabel(customerPart_);
  heading_->setObjectName(QStringLiteral("customerHeading"));
  contact_ = customerLabel(customerPart_);
  owes_ = customerLabel(customerPart_);
  owes_->setObjectName(QStringLiteral("customerOwes"));
  details->addWidget(heading_);
  details->addWidget(contact_);
  details->addWidget(owes_);
  headRow->addLayout(details, 1);
  remove_ = new QToolButton(customerPart_);
  remove_->setObjectName(QStringLiteral("customerRemove"));
  remove_->setAutoRaise(true);
  remove_->setIconSize(QSize(18, 18));
  headRow->addWidget(remove_, 0, Qt::AlignTop);
  customer->addLayout(headRow);

  // The editor is its own widget so that it can be hidden as a whole for a customer who was picked
  // and not typed in.
  editor_ = new QWidget(customerPart_);
  auto* edit = new QVBoxLayout(editor_);
  edit->setContentsMargins(0, 10, 0, 0);
  edit->setSpacing(4);
  nameCaption_ = customerLabel(editor_);
  name_ = customerField(editor_, QStringLiteral("customerName"), kCustomerNameLength);
  nameError_ = customerLabel(editor_);
  nameError_->setObjectName(QStringLiteral("customerNameError"));
  edit->addWidget(nameCaption_);
  edit->addWidget(name_);
  edit->addWidget(nameError_);
  // Caption, field and error line share one part, so renderParts can show or hide the phone with a
  // single call. The email part below works the same way.
  phonePart_ = new QWidget(editor_);
  auto* phoneColumn = new QVBoxLayout(phonePart_);
  phoneColumn->setContentsMargins(0, 6, 0, 0);
  phoneColumn->setSpacing(4);
  phoneCaption_ = customerLabel(phonePart_);
  phone_ = customerField(phonePart_, QStringLiteral("customerPhone"), kCustomerPhoneLength);
  // This only advises an input method which keys to offer; it filters nothing typed on a keyboard.
  phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  phoneError_ = customerLabel(phonePart_);
  phoneError_->setObjectName(QStringLiteral("customerPhoneError"));
  phoneColumn->addWidget(phoneCaption_);
  phoneColumn->addWidget(phone_);
  phoneColumn->addWidget(phoneError_);
  edit->addWidget(phonePart_);
  emailPart_ = new QWidget(editor_);
  auto* emailColumn = new QVBoxLayout(emailPart_);
  emailColumn->setContentsMargins(0, 6, 0, 0);
  emailColumn->setSpacing(4);
  emailCaption_ = customerLabel(emailPart_);
  email_ = customerField(emailPart_, QStringLiteral("customerEmail"), kCustomerEmailLength);
  email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  emailError_ = customerLabel(emailPart_);
  emailError_->setObjectName(QStringLiteral("customerEmailError"));
  emailColumn->addWidget(emailCaption_);
  emailColumn->addWidget(email_);
  emailColumn->addWidget(emailError_);
  edit->addWidget(emailPart_);
  note_ = customerLabel(editor_);
  note_->setContentsMargins(0, 6, 0, 6);
  edit->addWidget(note_);
  addToBill_ = new QPushButton(editor_);
  addToBill_->setObjectName(QStringLiteral("customerAddToBill"));
  addToBill_->setAutoDefault(false);
  addToBill_->setMinimumHeight(40);
  setUiRole(addToBill_, UiRole::filledButton);
  edit->addWidget(addToBill_);
  customer->addWidget(editor_);
  column->addWidget(customerPart_);
  column->addStretch(1);

  close_ = new QPushButton(this);
  close_->setObjectName(QStringLiteral("customerClose"));
  close_->setAutoDefault(false);
  setUiRole(close_, UiRole::textButton);
  frame_->addButton(close_);

  // Within build() the local layout `search` hides the method of that name, so the lambda has to
  // write this->search().
  connect(addBlank_, &QPushButton::clicked, this,
          guarded([this] { setCustomer(blankCustomerFrom(this->search().query())); }));
  connect(query_, &QLineEdit::textChanged, this, guarded([this](const QString& text) { onQuery(text); }));
  connect(query_, &QLineEdit::returnPressed, this, guarded([this] { submit(); }));
  connect(addRow_, &QPushButton::clicked, this,
          guarded([this] { setCustomer(customerFromText(this->search().query())); }));
  connect(remove_, &QToolButton::clicked, this, guarded([this] { removeCustomer(); }));
  // Each keystroke goes to the bill through update(), so there is no separate save step. Phone and
  // email first pass through their input functions, the name goes as typed.
  connect(name_, &QLineEdit::textChanged, this,
          guarded([this](const QString& text) { update(NewCustomer::Changes{.name = text}); }));
  connect(phone_, &QLineEdit::textChanged, this,
          guarded([this](const QString& text) { update(NewCustomer::Changes{.phone = customerPhoneInput(text)}); }));
  connect(email_, &QLineEdit::textChanged, this,
          guarded([this](const QString& text) { update(NewCustomer::Changes{.email = customerEmailInput(text)}); }));
  for (QLineEdit* field : {name_, phone_, email_}) {
    // Enter in any of the three fields does the same as the add button.
    connect(field, &QLineEdit::returnPressed, this, guarded([this] { acceptIfChecked(); }));
  }
  connect(addToBill_, &QPushButton::clicked, this, guarded([this] { acceptIfChecked(); }));
  // With a typed-in customer this button also runs the checks, so faulty entries keep the dialog
  // open; otherwise it just closes.
  connect(close_, &QPushButton::clicked, this, guarded([this] {
            if (container_.read(tillProvider).cart.newCustomer) {
              acceptIfChecked();
            } else {
              accept();
            }
          }));
  connect(this, &QDialog::finished, this, [this] {
    // The search typed goes with the opening: its pause stops and its answers find nothing.
    customers_ = lookup();
    // Comes for accepting and rejecting alike, so the caller is answered however the dialog ends.
    finish();
  });

  watch_ = new Watch(this, container_);
  // A bill that loses its customer by other means (a new sale) shows the search view, which
  // needs the recent customers too. Kept hidden between uses, the dialog follows the bill only
  // while shown: each opening starts from the bill as it then stands.
  watch_->on(
      tillProvider,
      [this](const TillState& state) {
        if (!isVisible()) return;
        // Recent customers are fetched only when the bill has neither kind of customer, the one
        // case in which the search view shows them.
        if (!state.cart.customer && !state.cart.newCustomer) customers_->loadRecent();
        render();
      },
      false);
}

// Makes a fresh lookup wired to the till's scheduler and API. Assigning it to customers_ destroys
// the previous one along with its typed text and results. Its callback renders the dialog.
std::unique_ptr<CustomerLookup> CustomerDialog::lookup() {
  return std::make_unique<CustomerLookup>(container_.read(tillSchedulerProvider), container_.read(posApiProvider),
                                          [this] { render(); });
}

// Sets the dialog to the bill as it stands: empties the query, fills the fields, loads recent
// customers if there is none on the bill, then renders. Focus comes last because render decides
// which view is visible, and a hidden field cannot take the focus.
void CustomerDialog::start() {
  const CartState& cart = container_.read(tillProvider).cart;
  // While filling_ is set, onQuery ignores the change, so clearing the field does not start a
  // search.
  filling_ = true;
  query_->clear();
  filling_ = false;
  fill(cart.newCustomer);
  if (!cart.customer && !cart.newCustomer) customers_->loadRecent();
  render();
  if (showsCustomer()) {
    name_->setFocus(Qt::OtherFocusReason);
  } else {
    query_->setFocus(Qt::OtherFocusReason);
  }
}

// Prepares a kept dialog for another opening. answered_ must be reset, or finish() would return
// early and the new caller would wait for ever. It has to run before open(), as showCustomerDialog
// does.
void CustomerDialog::reopen(DialogAnswer* answer) {
  const platform::StallPhase phase("till.customer");
  answer_ = answer;
  answered_ = false;
  customers_ = lookup();
  start();
}

// Covers a dialog destroyed without having finished, for example along with its window.
CustomerDialog::~CustomerDialog() { finish(); }

// Answers at most once per opening: closing and later destruction both lead here, and answered_
// stops the second call. A dialog built ahead and never opened has no answer to give, hence the
// test of answer_.
void CustomerDialog::finish() {
  if (answered_) return;
  answered_ = true;
  if (answer_) emit answer_->answered(false);
}

int CustomerDialog::rowCount() const { return static_cast<int>(rows_->count()); }

QPushButton* CustomerDialog::rowAt(int index) const { return qobject_cast<QPushButton*>(rows_->rowAt(index)); }

// isHidden() reports the row's own state, not whether it is on screen, so the result also holds
// while the dialog itself is not shown. messageText() relies on the same.
QString CustomerDialog::addRowText() const { return addRow_->isHidden() ? QString() : addText_->text(); }

QString CustomerDialog::messageText() const {
  const QLabel* message = lookup_->messageLine();
  return message->isHidden() ? QString() : message->text();
}

// True for either kind of customer on the bill, the picked one or the typed-in one.
bool CustomerDialog::showsCustomer() const {
  const CartState& cart = container_.read(tillProvider).cart;
  return cart.customer.has_value() || cart.newCustomer.has_value();
}

void CustomerDialog::onQuery(const QString& text) {
  if (filling_) return;
  customers_->typed(text);
}

// Enter in the search field: the lookup decides whether that picks a customer or adds a new one
// from the text. Any other answer leaves everything as it is.
void CustomerDialog::submit() {
  const CustomerSubmit what = search().submit();
  if (what.kind == CustomerSubmit::Kind::pick) {
    pick(*what.pick);
  } else if (what.kind == CustomerSubmit::Kind::addNew) {
    setCustomer(customerFromText(what.text));
  }
}

// The till may refuse the change. Then the reason is shown and the dialog stays open with the bill
// as it was; on success there is nothing left to edit, so it closes.
void CustomerDialog::pick(const api::CounterCustomerDto& customer) {
  if (!container_.notifier(tillProvider).pickCustomer(customer)) {
    sayBillRefused(this, container_.read(tillProvider));
    return;
  }
  accept();
}

// Puts a new customer on the bill and moves on to editing them. The till is asked first, so a
// refusal leaves query, results and fields untouched.
void CustomerDialog::setCustomer(const NewCustomer& customer) {
  if (!container_.notifier(tillProvider).newCustomer(customer)) {
    sayBillRefused(this, container_.read(tillProvider));
    return;
  }
  // The fields are filled before the query is cleared, and both happen under filling_, so neither
  // is taken for typing. The name gets the focus as the one required entry.
  fill(customer);
  filling_ = true;
  query_->clear();
  filling_ = false;
  customers_->clear();
  name_->setFocus(Qt::OtherFocusReason);
}

// Writes the three fields without triggering update(). Without the flag, setting the name would
// already send a change to the till while phone and email still held their old texts. No customer
// empties all three.
void CustomerDialog::fill(const std::optional<NewCustomer>& customer) {
  filling_ = true;
  name_->setText(customer ? customer->name : QString());
  phone_->setText(customer ? customer->phone : QString());
  email_->setText(customer ? customer->email : QString());
  filling_ = false;
}

// `change` carries a single field, and copyWith keeps the rest: a new phone number leaves the name
// and email on the bill alone. Without a typed-in customer nothing is written and only the display
// is renewed.
void CustomerDialog::update(const NewCustomer::Changes& change) {
  if (filling_) return;
  const std::optional<NewCustomer>& typed = container_.read(tillProvider).cart.newCustomer;
  if (typed && !container_.notifier(tillProvider).newCustomer(typed->copyWith(change))) {
    // The fields go back to the bill's customer, which stays.
    fill(typed);
    sayBillRefused(this, container_.read(tillProvider));
  }
  render();
}

// The search view is hidden while a customer is on the bill, so render() has to bring it back
// before the query can take the focus.
void CustomerDialog::removeCustomer() {
  if (!container_.notifier(tillProvider).clearCustomer()) {
    sayBillRefused(this, container_.read(tillProvider));
    return;
  }
  fill(std::nullopt);
  render();
  query_->setFocus(Qt::OtherFocusReason);
}

// Checks the texts in the fields, not just the bill, because phone and email pass through their
// input functions on the way there and the two can differ.
CustomerChecks CustomerDialog::checks() const {
  return customerChecks(container_.read(tillProvider).cart.newCustomer, name_->text(), phone_->text(), email_->text());
}

// Closes only when the checks pass; otherwise the render shows which fields are at fault.
void CustomerDialog::acceptIfChecked() {
  if (checks().ok()) {
    accept();
    return;
  }
  render();
}

// renderParts returns early when parts of the customer view are not needed. Asking for the new fit
// here, outside it, makes the resize follow on each of those paths.
void CustomerDialog::render() {
  renderParts();
  frame_->fitSoon();
}

// Redraws everything from the bill, the lookup and the field texts, and keeps no display state of
// its own, so it can be called after any change.
void CustomerDialog::renderParts() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  frame_->setTitle(strings("bill.customerTitle"));
  close_->setText(buttonLabel(strings("desk.close")));

  const CartState& cart = container_.read(tillProvider).cart;
  const std::optional<CustomerCard> card = customerCard(cart);
  // A card exists exactly when the customer view is due, so one of the two views is visible and
  // the other hidden.
  searchPart_->setVisible(!card.has_value());
  customerPart_->setVisible(card.has_value());

  // ---- the search view ----
  addBlank_->setText(buttonLabel(strings("bill.addNewCustomer")));
  addBlank_->setIcon(customerGlyph(kCustomerAddGlyph, colors.brandInk));
  lookup_->setCaption(strings("bill.phone"));
  query_->setPlaceholderText(strings("bill.phoneHint"));
  // The icon action is added on the first render only; later renders change its icon for the
  // theme, as adding again would line up a second icon.
  if (query_->actions().isEmpty()) {
    query_->addAction(customerGlyph(kCustomerSearchGlyph, colors.inkMuted), QLineEdit::LeadingPosition);
  } else {
    query_->actions().front()->setIcon(customerGlyph(kCustomerSearchGlyph, colors.inkMuted));
  }
  lookup_->setHeading(search().searchMode() ? QString() : strings("customer.recent"));

  const bool loading = search().loading();
  const bool offer = search().addOffer();
  // The conditional yields a temporary copy that the reference keeps alive to the end of the
  // method. While loading it is empty, so old results do not stay beside the searching message.
  const std::vector<api::CounterCustomerDto>& list = loading ? std::vector<api::CounterCustomerDto>{} : search().list();
  const bool any = !list.empty() || offer;
  // The add offer counts as a result: with no customers found but an offer to add one, the message
  // stays empty. The text for no customers appears only when both are missing.
  lookup_->setMessage(loading ? strings("customer.searching") : any ? QString() : strings("customer.noneYet"));
  QStringList keys;
  for (const api::CounterCustomerDto& customer : list) keys << customer.id;
  // Rows are matched by customer id. The first function makes a row and connects its click, the
  // second writes the current data at position i, which is the same in keys and list. The click
  // reads the customer from the row, so it follows later updates.
  rows_->sync<CustomerRowButton>(
      keys,
      [this](const QString&) {
        auto* row = new CustomerRowButton(rows_);
        connect(row, &QPushButton::clicked, this, guarded([this, row] { pick(row->customer()); }));
        return row;
      },
      [&](CustomerRowButton* row, qsizetype i) {
        const api::CounterCustomerDto& customer = list[static_cast<std::size_t>(i)];
        row->setCustomer(customer);
        const CustomerLine line = customerLine(customer);
        row->setTexts(line.title, line.subtitle, customerOwesText(strings, line.owes, currency_).value_or(QString()));
      });
  addRow_->setVisible(!loading && offer);
  addText_->setText(strings("bill.add", {{QStringLiteral("phone"), search().query()}}));
  setInk(addText_, &AppColors::brand);
  addIcon_->setPixmap(customerGlyph(kCustomerAddGlyph, colors.brand).pixmap(20, 20));
  // A push button works out its size from its own text and icon and ignores a layout placed in it,
  // so the height is taken from the layout to give wrapped text room.
  addRow_->setMinimumHeight(addRow_->layout()->sizeHint().height());

  // ---- the customer view ----
  if (!card) return;
  // A card without a heading of its own, such as a customer with no name yet, gets the general
  // title.
  heading_->setText(card->heading.value_or(strings("bill.newCustomer")));
  setTextStyle(heading_, &TextTheme::titleMedium);
  contact_->setText(card->contact);
  contact_->setVisible(!card->contact.isEmpty());
  setTextStyle(contact_, &TextTheme::bodySmall);
  setInk(contact_, &AppColors::inkMuted);
  const std::optional<QString> owes = customerOwesText(strings, card->owes, currency_);
  owes_->setText(owes.value_or(QString()));
  owes_->setVisible(owes.has_value());
  setInk(owes_, &AppColors::warn);
  remove_->setToolTip(strings("bill.remove"));
  remove_->setIcon(glyphIcon(Glyph::close, colors.inkMuted, 18));

  editor_->setVisible(card->typedIn);
  // A picked customer is shown but not edited here, so the rest is needed for typed-in ones only.
  if (!card->typedIn) return;
  // One result drives the error lines, the field marks and the button, so they agree with each
  // other and with acceptIfChecked(), which runs the same checks.
  const CustomerChecks check = checks();
  nameCaption_->setText(strings("bill.name") + QStringLiteral(" *"));
  setTextStyle(nameCaption_, &TextTheme::labelMedium);
  nameError_->setText(strings("bill.nameNeeded"));
  nameError_->setVisible(check.nameMissing);
  setInk(nameError_, &AppColors::bad);
  setInputError(name_, check.nameMissing);
  phonePart_->setVisible(card->showPhone);
  phoneCaption_->setText(strings("bill.phoneOptional"));
  setTextStyle(phoneCaption_, &TextTheme::labelMedium);
  phoneError_->setText(strings("m.phoneInvalid"));
  phoneError_->setVisible(check.phoneBad);
  setInk(phoneError_, &AppColors::bad);
  setInputError(phone_, check.phoneBad);
  emailPart_->setVisible(card->showEmail);
  emailCaption_->setText(strings("bill.emailOptional"));
  setTextStyle(emailCaption_, &TextTheme::labelMedium);
  emailError_->setText(strings("bill.emailInvalid"));
  emailError_->setVisible(check.emailBad);
  setInk(emailError_, &AppColors::bad);
  setInputError(email_, check.emailBad);
  note_->setText(strings("bill.newCustomerNote"));
  setTextStyle(note_, &TextTheme::bodySmall);
  setInk(note_, &AppColors::inkMuted);
  addToBill_->setText(buttonLabel(strings("bill.addToBill")));
  // Disabling the button does not stop Enter in a field, which is why acceptIfChecked() checks
  // again by itself.
  addToBill_->setEnabled(check.ok());
}

}  // namespace ivrelt

#include "moc_customer_dialog.cpp"
