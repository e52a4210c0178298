/*
 * Builds the page where staff enter a cash on delivery order by hand, started empty or from a chat
 * thread. The model holds the draft, the order lines, the delivery zone and the items that could
 * not be placed; the widgets write into it, and its changed signal runs refresh(), which reads the
 * shown state back. render() puts in the texts and theme colours, then calls renderAccess() for
 * what the member may do and refresh() for the data. The constructor must make the model before
 * the rows and cards that point into it, and calls render() only when every widget exists.
 */
#include "features/orders/ui/phone_order_screen.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/router/router_provider.h"
#include "core/access/shop_access.h"
#include "core/async/async.h"
#include "core/form/unsaved_edits.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/flow_row.h"
#include "core/ui/form_rows.h"
#include "core/ui/glyphs.h"
#include "core/ui/image_loader.h"
#include "core/ui/plain_text.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/settings_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "features/orders/model/order_detail.h"
#include "features/orders/model/phone_order.h"
#include "features/orders/ui/order_extraction_dialog.h"
#include "features/orders/ui/order_items_panel.h"
#include "l10n/mobile_strings.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Two columns from this width on; narrower, the customer card goes under the items.
constexpr int kTwoColumnsFrom = 980;
// The budget is 4 * 1024 * 1024 = 4,194,304 bytes; the cast on the first factor has the product
// computed in qsizetype.
constexpr ImageLoaderLimits kLinePictures{.budgetBytes = qsizetype(4) * 1024 * 1024, .inFlight = 4, .queued = 40};

// A plain function rather than a coroutine lambda: its by-value parameter is copied into the
// coroutine frame, whereas a lambda's captures die with the lambda, even while the coroutine is
// suspended. A model that is already gone has nothing to lose, so the answer is yes. After the
// await only the local result is read, as the model may have been deleted meanwhile.
QCoro::Task<bool> askLeaveOf(QPointer<PhoneOrderModel> model) {
  if (!model) co_return true;
  const bool yes = co_await model->askLeave();
  co_return yes;
}

// No problem gives an empty text. The switch has no default, so compilers can warn when a new
// problem is left without a text; the last return covers values outside the enum.
QString problemText(const PosStrings& s, std::optional<PhoneOrderProblem> problem) {
  if (!problem) return {};
  switch (*problem) {
    case PhoneOrderProblem::phoneInvalid:
      return s("m.phoneInvalid");
    case PhoneOrderProblem::required:
      return s("m.fieldRequired");
    case PhoneOrderProblem::emailInvalid:
      return s("m.emailInvalid");
  }
  return {};
}

// With a label of "Email" and a word of "optional" this gives "Email (optional)".
QString optionalLabel(const PosStrings& s, const char* key) {
  return s(key) + QStringLiteral(" (") + s("desk.orders.optional") + u')';
}

// One item the service read but could not place on a variant: its text, a remove mark, and a
// chip per candidate to choose from, or the note that the shop does not sell it.
class UnresolvedRow : public QFrame {
 public:
  // The item is read only while the row is built and no reference to it is kept, so a row's text
  // and chips stay fixed for its life. The texts that follow the language, and the row's position,
  // come later through update().
  UnresolvedRow(PhoneOrderModel* model, const api::ExtractedOrderItemDto& item, QWidget* parent)
      : QFrame(parent), model_(model) {
    setObjectName(QStringLiteral("unresolvedItem"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    text_ = plainTextLabel(this);
    text_->setWordWrap(true);
    text_->setText(unresolvedItemText(item));
    top->addWidget(text_, 1);
    remove_ = new QToolButton(this);
    remove_->setObjectName(QStringLiteral("unresolvedRemove"));
    remove_->setAutoRaise(true);
    remove_->setIcon(glyphIcon(Glyph::close, themeColorsOrLight().inkMuted, 16));
    // index_ is read at the moment of the click, not captured here, so the row acts on the
    // position that update() gave it last.
    connect(remove_, &QToolButton::clicked, this, [this] { model_->dropUnresolved(index_); });
    top->addWidget(remove_);
    column->addLayout(top);
    // Only the choose status gets chips; every other status falls to the note.
    if (item.status == api::ExtractedItemStatus::choose) {
      auto* chips = new QWidget(this);
      auto* flow = new FlowRow(6, chips);
      for (const api::OrderVariantPickDto& candidate : item.candidates) {
        auto* chip = new QPushButton(buttonLabel(candidateLabel(candidate)), chips);
        chip->setObjectName(QStringLiteral("candidateChip"));
        // The candidate is captured by value, because the loop's reference points into an item
        // that the row does not own.
        connect(chip, &QPushButton::clicked, this, [this, candidate] { model_->chooseCandidate(index_, candidate); });
        flow->addWidget(chip);
      }
      column->addWidget(chips);
    } else {
      notFound_ = plainTextLabel(this);
      notFound_->setObjectName(QStringLiteral("unresolvedNotFound"));
      setInk(notFound_, &AppColors::inkMuted);
      column->addWidget(notFound_);
    }
  }
  // Must run before the row can be clicked: until then index_ is 0 and would point at the first
  // item. notFound_ is null in rows with chips.
  void update(const PosStrings& s, int index) {
    index_ = index;
    setPlainTip(remove_, s("m.a11yRemove"));
    if (notFound_ != nullptr) notFound_->setText(s("m.aiFillNotFound"));
  }

 private:
  PhoneOrderModel* model_;
  int index_ = 0;
  QLabel* text_;
  QToolButton* remove_;
  QLabel* notFound_ = nullptr;
};

}  // namespace

PhoneOrderScreen::PhoneOrderScreen(ProviderContainer& container, std::optional<QString> threadId,
                                   std::optional<QString> name, QWidget* parent)
    : Live<QWidget>(parent), container_(container) {
  setObjectName(QStringLiteral("phoneOrderScreen"));
  feedback_ = std::make_shared<WidgetFeedback>(this);
  invalidator_ = std::make_shared<ContainerInvalidator>(container_);
  // The model's callbacks hold the container, not the page, and look up the client, the access and
  // the router at each call. The container must therefore outlive the model.
  ProviderContainer* shared = &container_;
  PhoneOrderDeps deps;
  deps.client = [shared] { return shared->read(apiProvider); };
  // Folds two cases into nullopt: access not known yet, and known but empty. renderAccess() has to
  // tell them apart, so it reads the provider itself.
  deps.access = [shared]() -> std::optional<ShopAccess> {
    const std::optional<ShopAccess>* access = shared->read(accessProvider).valueOrPrevious();
    return access != nullptr ? *access : std::nullopt;
  };
  deps.invalidator = invalidator_;
  deps.feedback = feedback_;
  deps.scheduler = container_.read(screenSchedulerProvider);
  deps.open = [shared](const QString& to) { shared->read(routerProvider)->go(to); };
  model_ = new PhoneOrderModel(std::move(deps), std::move(threadId), std::move(name), this);
  // Registers the draft with the shared guard for unsaved edits. The guard may outlive the page,
  // hence the weak pointer, which askLeaveOf() checks before it asks.
  container_.read(unsavedEditsProvider)->add(model_->leaveDraft(), [m = QPointer<PhoneOrderModel>(model_)] {
    return askLeaveOf(m);
  });
  pictures_ = new ImageLoader(kLinePictures, this);

  // Parented at once, so that what the cards draw while they are made is in the page's language.
  stack_ = new QStackedWidget(this);
  forbidden_ = new EmptyState({}, glyphIcon(Glyph::lock, themeColorsOrLight().brandInk, 28), {}, stack_);
  forbidden_->setObjectName(QStringLiteral("phoneOrderForbidden"));
  form_ = new QWidget(stack_);
  columns_ = new QBoxLayout(QBoxLayout::LeftToRight, form_);
  columns_->setContentsMargins(0, 0, 0, 0);
  columns_->setSpacing(16);
  auto* left = new QWidget(form_);
  auto* leftColumn = new QVBoxLayout(left);
  leftColumn->setContentsMargins(0, 0, 0, 0);
  leftColumn->setSpacing(16);

  auto* aiBody = new QWidget;
  auto* aiColumn = new QVBoxLayout(aiBody);
  aiColumn->setContentsMargins(0, 0, 0, 0);
  aiCallout_ = new Callout(Tone::info, aiBody);
  aiCallout_->setObjectName(QStringLiteral("aiFillCallout"));
  aiColumn->addWidget(aiCallout_);
  unresolved_ = new RowList(aiBody);
  aiColumn->addWidget(unresolved_);
  aiCard_ = new Panel(aiBody, {.title = QString()}, left);
  aiCard_->setObjectName(QStringLiteral("aiFillPanel"));
  leftColumn->addWidget(aiCard_);
  items_ = new OrderItemsPanel(container_, model_, pictures_, left);
  leftColumn->addWidget(items_);
  leftColumn->addStretch(1);

  auto* customer = new QWidget;
  auto* cc = new QVBoxLayout(customer);
  cc->setContentsMargins(0, 0, 0, 0);
  cc->setSpacing(10);
  Draft<PhoneOrderProblem>* draft = &model_->draft();
  // The error is handed over as a function, so the text is worked out from the draft's shown
  // problem and the current language each time the row asks. Area, city and coupon get none, so a
  // problem on those fields would not show through this path.
  const auto withError = [this, draft](FormRow* row) {
    const QString key = row->key();
    row->setError([this, draft, key] { return problemText(t(this), draft->shownProblem(key)); });
  };
  phone_ = new FormRow(draft, phone_field::phone, {}, customer);
  // Input method hints steer on-screen keyboards; they do not validate, so the draft's own check
  // of the number is still needed.
  phone_->input()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  withError(phone_);
  cc->addWidget(phone_);
  badge_ = new StatusBadge(QString(), Tone::neutral, customer);
  badge_->setObjectName(QStringLiteral("phoneRecord"));
  cc->addWidget(badge_, 0, Qt::AlignLeft);
  name_ = new FormRow(draft, phone_field::name, {}, customer);
  withError(name_);
  cc->addWidget(name_);
  address_ = new FormRow(draft, phone_field::address, {}, customer);
  withError(address_);
  cc->addWidget(address_);
  auto* place = new QHBoxLayout;
  area_ = new FormRow(draft, phone_field::area, {}, customer);
  city_ = new FormRow(draft, phone_field::city, {}, customer);
  place->addWidget(area_, 1);
  place->addWidget(city_, 1);
  cc->addLayout(place);
  zoneCaption_ = plainTextLabel(customer);
  setTextStyle(zoneCaption_, &TextTheme::labelMedium);
  cc->addWidget(zoneCaption_);
  auto* zones = new QHBoxLayout;
  zones->setSpacing(0);
  inside_ = new QPushButton(customer);
  inside_->setObjectName(QStringLiteral("zoneInside"));
  outside_ = new QPushButton(customer);
  outside_->setObjectName(QStringLiteral("zoneOutside"));
  // The buttons are checkable but in no exclusive group: a click toggles just the one pressed. The
  // model's zone is what counts, and refresh() sets both from it.
  for (QPushButton* b : {inside_, outside_}) {
    b->setCheckable(true);
    b->setFocusPolicy(Qt::StrongFocus);
    zones->addWidget(b, 1);
  }
  connect(inside_, &QPushButton::clicked, this, [this] { model_->chooseZone(DeliveryZone::insideDhaka); });
  connect(outside_, &QPushButton::clicked, this, [this] { model_->chooseZone(DeliveryZone::outsideDhaka); });
  cc->addLayout(zones);
  email_ = new FormRow(draft, phone_field::email, {}, customer);
  email_->input()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  withError(email_);
  cc->addWidget(email_);
  coupon_ = new FormRow(draft, phone_field::coupon, {}, customer);
  // Codes are upper case and names begin each word with a capital; typing shows them so.
  const auto shownAs = [this](QLineEdit* input, QString (*shape)(const QString&)) {
    // textEdited fires for typing but not for setText(), so the rewrite does not call this handler
    // again. setText() moves the cursor to the end, so the position is put back: typing v into
    // SA|E gives SAvE with the cursor at 3, which becomes SAVE with the cursor still at 3, not 4.
    // Text already in shape is left alone.
    connect(input, &QLineEdit::textEdited, this, [input, shape](const QString& text) {
      const QString shaped = shape(text);
      if (shaped == text) return;
      const int at = input->cursorPosition();
      input->setText(shaped);
      input->setCursorPosition(at);
    });
  };
  // The shape is a plain function pointer, so a lambda passed here must capture nothing.
  shownAs(coupon_->input(), [](const QString& text) { return text.toUpper(); });
  shownAs(name_->input(), capitalisedWords);
  cc->addWidget(coupon_);
  couponHint_ = plainTextLabel(customer);
  couponHint_->setWordWrap(true);
  setTextStyle(couponHint_, &TextTheme::bodySmall);
  cc->addWidget(couponHint_);
  noteLabel_ = plainTextLabel(customer);
  setTextStyle(noteLabel_, &TextTheme::labelMedium);
  cc->addWidget(noteLabel_);
  note_ = new QPlainTextEdit(customer);
  note_->setObjectName(QStringLiteral("phoneOrderNote"));
  note_->setTabChangesFocus(true);
  // Room for three lines plus 16 pixels: a line spacing of 17 gives 3 * 17 + 16 = 67.
  note_->setFixedHeight(note_->fontMetrics().lineSpacing() * 3 + 16);
  // QPlainTextEdit has no length limit of its own, so the text is cut here. setPlainText() emits
  // textChanged again and this handler runs nested; that run finds the text exactly at the limit,
  // does not cut, and stores it. The outer run then stores the same text once more. The cursor
  // goes to the end because setPlainText() resets it to the start.
  connect(note_, &QPlainTextEdit::textChanged, this, [this] {
    QString text = note_->toPlainText();
    if (text.size() > kPhoneNoteMax) {
      text.truncate(kPhoneNoteMax);
      note_->setPlainText(text);
      note_->moveCursor(QTextCursor::End);
    }
    model_->draft().setText(phone_field::note, text);
  });
  cc->addWidget(note_);
  customerCard_ = new Panel(customer, {.title = QString()}, form_);
  customerCard_->setObjectName(QStringLiteral("customerPanel"));

  columns_->addWidget(left, 3);
  columns_->addWidget(customerCard_, 2, Qt::AlignTop);
  stack_->addWidget(forbidden_);
  stack_->addWidget(form_);
  stack_->setCurrentWidget(form_);

  back_ = new QToolButton;
  back_->setObjectName(QStringLiteral("phoneOrderBack"));
  back_->setAutoRaise(true);
  connect(back_, &QToolButton::clicked, this, guarded([this] { return model_->leave(); }));
  fill_ = new QPushButton;
  fill_->setObjectName(QStringLiteral("aiFillButton"));
  setUiRole(fill_, UiRole::outlinedButton);
  connect(fill_, &QPushButton::clicked, this, guarded([this] { return fillWithAi(); }));
  cancel_ = new QPushButton;
  cancel_->setObjectName(QStringLiteral("phoneOrderCancel"));
  setUiRole(cancel_, UiRole::textButton);
  connect(cancel_, &QPushButton::clicked, this, guarded([this] { return model_->leave(); }));
  // Made without label or action: refresh() sets the label and renderAccess() the action.
  place_ = new BusyButton(QString(), {});
  place_->setObjectName(QStringLiteral("placeOrder"));

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  frame_ = new PageFrame(QString(), stack_,
                         {.subtitle = QString(), .actions = {fill_, cancel_, place_}, .leading = back_, .scroll = true},
                         this);
  outer->addWidget(frame_);

  // Return is the main key and Enter the one on the number pad; Qt treats them as different keys.
  // The context limits both to times when the focus is inside this page.
  for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, guarded([this] { return model_->place(); }));
  }

  // Connected only now because refresh() touches nearly every widget; a change signalled earlier
  // would reach pointers not yet set.
  connect(model_, &PhoneOrderModel::changed, this, [this] { refresh(); });
  accessWatch_ = new Watch(this, container_);
  accessWatch_->on(accessProvider, [this](const auto&) { renderAccess(); });

  render();
  // The phone first for an order from a chat that has no line yet; the product search otherwise.
  QTimer::singleShot(0, this, [this] {
    // Runs from the event loop after the constructor has returned, and not at all if the page is
    // destroyed first. A chat order that already has lines goes to the product search too.
    if (model_->threadId() && model_->lines().empty())
      phone_->input()->setFocus(Qt::OtherFocusReason);
    else
      items_->searchField()->setFocus(Qt::OtherFocusReason);
  });
}

PhoneOrderScreen::~PhoneOrderScreen() = default;

// Finds a row by its draft key. The note is a plain text box and not a FormRow, so its key gives
// null, as does an unknown one.
FormRow* PhoneOrderScreen::row(const char* field) const {
  for (FormRow* r : {phone_, name_, address_, area_, city_, email_, coupon_})
    if (r->key() == QLatin1String(field)) return r;
  return nullptr;
}

QWidget* PhoneOrderScreen::shownPart() const { return stack_->currentWidget(); }

// Three cases. Rights unknown: the form shows, with a place button that has no action. Known and
// allowed: form, fill button and a working place button. Known and refused: the forbidden notice,
// with both buttons hidden. Unknown means a null pointer; a pointer to an empty optional counts as
// known.
void PhoneOrderScreen::renderAccess() {
  const AsyncValue<std::optional<ShopAccess>>& access = container_.read(accessProvider);
  const std::optional<ShopAccess>* value = access.valueOrPrevious();
  const bool known = value != nullptr;
  const bool may = model_->mayCreate();
  // Until the member's rights are known the form shows, but nothing can be placed.
  stack_->setCurrentWidget(known && !may ? static_cast<QWidget*>(forbidden_) : form_);
  fill_->setVisible(may);
  place_->setVisible(!known || may);
  place_->setAction(may ? BusyButton::Action([this] { return model_->place(); }) : BusyButton::Action());
}

// The page can be destroyed while the dialog is open, so after the await members are reached only
// through the checked pointer. A dialog that returns no order leaves the form as it was.
QCoro::Task<> PhoneOrderScreen::fillWithAi() {
  QPointer<PhoneOrderScreen> self(this);
  std::optional<api::ExtractedOrderDto> extracted = co_await showAiFillDialog(container_, this);
  if (!self || !extracted) co_return;
  self->model_->apply(*extracted);
}

void PhoneOrderScreen::resizeEvent(QResizeEvent* event) {
  Live<QWidget>::resizeEvent(event);
  arrange();
}

// A width of 980 gives two columns, 979 gives one. The early return also compares the layout's
// real direction, so the first call is right whatever wide_ held, and later resizes on the same
// side of the limit do not disturb the layout.
void PhoneOrderScreen::arrange() {
  const bool wide = width() >= kTwoColumnsFrom;
  if (wide == wide_ && columns_->direction() == (wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom)) return;
  wide_ = wide;
  columns_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Copies the model's state into the widgets and can run any number of times. Both the changed
// signal and render() come here, so anything new that depends on the model's data belongs here
// rather than in a click handler.
void PhoneOrderScreen::refresh() {
  const PosStrings strings = t(this);
  items_->refresh();
  aiCard_->setVisible(model_->filled());
  QString done = strings("m.aiFillDone");
  if (model_->statedAmount())
    done += u' ' + statedAmountText(strings, *model_->statedAmount(), linesCurrency(model_->lines()));
  aiCallout_->setText(done);
  const std::vector<api::ExtractedOrderItemDto>& items = model_->unresolved();
  QStringList keys;
  // The key joins position and text, so two items that both read "shirt" become 0 and 1 with the
  // same text and stay distinct. With the text alone, the indexOf() below would find the first one
  // for both.
  for (std::size_t i = 0; i < items.size(); ++i) keys.push_back(QString::number(i) + u'\x1f' + items[i].text);
  // The functions capture items and keys by reference, so they are valid only during this call;
  // the rows they make must not hold on to either.
  unresolved_->sync<UnresolvedRow>(
      keys,
      [this, &items, &keys](const QString& key) {
        const auto at = static_cast<std::size_t>(keys.indexOf(key));
        return new UnresolvedRow(model_, items[at], unresolved_);
      },
      [&](UnresolvedRow* row, qsizetype i) { row->update(strings, static_cast<int>(i)); });

  // Without a record for the phone the badge is hidden, so an earlier number's result does not
  // stay beside a new one.
  if (const std::optional<api::AppPhoneHistoryDto>& record = model_->phoneRecord()) {
    const OrderBadge shown =
        deliveryHistoryBadge(l10n(this), record->totalDelivered.toInt64(), record->totalParcels.toInt64());
    badge_->setLabel(shown.label);
    badge_->setTone(shown.tone);
    badge_->setVisible(true);
  } else {
    badge_->setVisible(false);
  }
  // Each button is compared with the zone on its own, which also undoes the toggle that Qt made on
  // the click.
  inside_->setChecked(model_->zone() == DeliveryZone::insideDhaka);
  outside_->setChecked(model_->zone() == DeliveryZone::outsideDhaka);
  const QString note = model_->draft().text(phone_field::note);
  // The comparison matters: while the user types, the draft already equals the box, and setting
  // the text again would throw the cursor to the start at each key. It also ends the loop in which
  // setting the text stores the note in the draft and could lead back here.
  if (note_->toPlainText() != note) note_->setPlainText(note);
  // Frozen is left out of this condition on purpose of the retry: the place button is then the way
  // to send the order again.
  place_->setEnabled(model_->mayCreate() && !model_->placing());
  // A placement whose outcome is unknown is sent again as it went: nothing typed may change it.
  form_->setEnabled(!model_->frozen());
  // The fill button stands in the page frame, outside form_, so disabling the form does not reach
  // it.
  fill_->setEnabled(!model_->frozen());
  place_->setLabel(t(this)(model_->frozen() ? "form.tryAgain" : "m.placeOrder"));
}

// Sets what depends on language and theme only. The place button's label is not among it, since
// that changes with the model's frozen state and is set in refresh().
void PhoneOrderScreen::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  frame_->setTitle(strings(model_->threadId() ? "m.orderFromChat" : "m.phoneOrder"));
  frame_->setSubtitle(strings("m.cashOnDelivery"));
  back_->setIcon(glyphIcon(Glyph::chevronLeft, colors.ink, 22));
  setPlainTip(back_, strings("desk.back"));
  fill_->setText(buttonLabel(strings("m.aiFillButton")));
  cancel_->setText(buttonLabel(strings("m.cancel")));
  forbidden_->setTitle(strings("desk.error.forbidden"));
  aiCard_->setTitle(strings("m.aiFillButton"));
  customerCard_->setTitle(strings("m.customer"));
  phone_->setLabel(strings("m.customerPhone"));
  phone_->setHint(strings("m.phoneHintBd"));
  name_->setLabel(strings("m.customerName"));
  address_->setLabel(strings("m.addressLine"));
  area_->setLabel(strings("m.areaLabel"));
  city_->setLabel(strings("m.cityLabel"));
  zoneCaption_->setText(strings("m.deliveryZone"));
  // The chosen segment in the accent's tint, so that the choice shows at a glance.
  const QString segment = QStringLiteral("QPushButton:checked { background: %1; border: 1px solid %2; color: %3; }")
                              .arg(colors.brandTint.name(), colors.brand.name(), colors.brandInk.name());
  // The rule covers only the checked state, so the unchecked button keeps its usual look.
  // QColor::name() writes #rrggbb, which carries no transparency.
  inside_->setStyleSheet(segment);
  outside_->setStyleSheet(segment);
  inside_->setText(buttonLabel(strings("m.insideDhaka")));
  outside_->setText(buttonLabel(strings("m.outsideDhaka")));
  email_->setLabel(optionalLabel(strings, "m.emailLabel"));
  coupon_->setLabel(optionalLabel(strings, "m.couponLabel"));
  couponHint_->setText(strings("desk.orders.couponHint"));
  setInk(couponHint_, &AppColors::inkMuted);
  noteLabel_->setText(strings("m.noteLabel"));
  // Ending with both calls lets a single render() bring the whole page up to date, the texts that
  // depend on data included.
  renderAccess();
  refresh();
}

}  // namespace ivrelt

#include "moc_phone_order_screen.cpp"
