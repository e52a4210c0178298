/*
 * Builds the form for a new purchase order or an existing draft and keeps it in step with its
 * model. What the user enters goes to the model, the model signals a change, and refresh redraws
 * the fields, search results and order lines. followAccess comes first: the providers that feed
 * the form are watched only while the user may manage purchases. render writes texts, icons and
 * colours and ends in refresh, which reads the data. A draft is copied into the model once its
 * order has arrived, and default values are applied before the form is drawn.
 */
#include "features/purchases/ui/purchase_editor_screen.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "app/nav/nav_icons.h"
#include "app/router/routes.h"
#include "core/access/shop_access.h"
#include "core/async/async.h"
#include "core/form/unsaved_edits.h"
#include "core/format/dates.h"
#include "core/format/money_input.h"
#include "core/list/shop_floor_providers.h"
#include "core/money/money.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/day_picker_dialog.h"
#include "core/ui/feedback.h"
#include "core/ui/flow_row.h"
#include "core/ui/form_dialog.h"
#include "core/ui/glyphs.h"
#include "core/ui/list_frame.h"
#include "core/ui/page_states.h"
#include "core/ui/plain_text.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/settings_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/purchases/model/purchase_editor_model.h"
#include "features/purchases/public/purchase_providers.h"
#include "features/suppliers/public/supplier_dialog.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Days on either side of the shop's today that the picker is offered, so its range spans 730 days
// from end to end.
constexpr int kEditorDaysAround = 365;

// The guard can be asked after the screen is gone, hence the QPointer. With no screen left there
// is nothing to hold back, so leaving is allowed.
QCoro::Task<bool> askLeaveEditor(QPointer<QWidget> screen) {
  if (!screen) co_return true;
  const bool yes = co_await askDiscardEdits(screen);
  co_return yes;
}

// Uses the last known context and falls back to BDT when there is none or its currency is empty,
// so amounts can be drawn before the context has loaded.
QString editorCurrency(ProviderContainer& container) {
  const PosContext* pos = container.read(posContextProvider).valueOrPrevious();
  return pos != nullptr && !pos->store.currency.isEmpty() ? pos->store.currency : QStringLiteral("BDT");
}

// An error gives an empty list, even where an earlier value exists. The result refers either into
// the value passed in or to one shared empty list, so it must not be kept longer than that value.
template <class T>
const std::vector<T>& listOrEmpty(const AsyncValue<std::vector<T>>& value) {
  static const std::vector<T> none;
  const std::vector<T>* list = value.hasError() ? nullptr : value.valueOrPrevious();
  return list != nullptr ? *list : none;
}

// A labelled field of the order's row at its fixed width.
QWidget* editorField(QLabel** label, QWidget* input, int width, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setFixedWidth(width);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  *label = plainTextLabel(box);
  setTextStyle(*label, &TextTheme::labelMedium);
  column->addWidget(*label);
  // The input moves into the box, which owns it from here on. The label goes back through the
  // pointer because its text is only written in render.
  input->setParent(box);
  column->addWidget(input);
  return box;
}

// One search result: the product, what tells its variant apart, and its price.
class EditorResultRow : public QPushButton {
 public:
  explicit EditorResultRow(QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("editorResult"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    title_ = plainTextLabel(this);
    sub_ = plainTextLabel(this);
    setTextStyle(sub_, &TextTheme::bodySmall);
    setInk(sub_, &AppColors::inkMuted);
    // Created empty; show fills in the amount.
    price_ = figure(QString(), false);
    price_->setParent(this);
    lines->addWidget(title_);
    lines->addWidget(sub_);
    row->addLayout(lines, 1);
    row->addWidget(price_);
    // The labels cover the button, so they let the mouse through; otherwise a click on the name or
    // price would not reach the button.
    for (QLabel* l : {title_, sub_, price_}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    setMinimumHeight(48);
  }
  // Called again whenever the row is reused, so it sets every part, including hiding the second
  // line when there is nothing to tell. The name hides QWidget::show() for calls through this
  // type.
  void show(const api::BarcodeRowDto& result, const QString& currency) {
    title_->setText(result.productName);
    const QString sub = resultSubtitle(result);
    sub_->setText(sub);
    sub_->setVisible(!sub.isEmpty());
    price_->setText(money(result.price, currency));
  }
  // A QPushButton sizes itself by its own text and icon, which are unused here; the layout knows
  // the room the labels need.
  QSize sizeHint() const override { return layout()->sizeHint(); }

 private:
  QLabel* title_;
  QLabel* sub_;
  QLabel* price_;
};

// One line of the order: its product over the variant, how many, the cost of one and the total.
class EditorLineRow : public QWidget {
 public:
  EditorLineRow(PurchaseEditorModel* model, QString key, QWidget* parent) : QWidget(parent), key_(std::move(key)) {
    setObjectName(QStringLiteral("editorLine"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(12);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    name_ = plainTextLabel(this);
    setTextStyle(name_, &TextTheme::labelLarge);
    sub_ = plainTextLabel(this);
    setTextStyle(sub_, &TextTheme::bodySmall);
    setInk(sub_, &AppColors::inkMuted);
    lines->addWidget(name_);
    lines->addWidget(sub_);
    row->addLayout(lines, 1);
    quantity_ = new QLineEdit(this);
    quantity_->setObjectName(QStringLiteral("editorQuantity"));
    quantity_->setFixedWidth(100);
    quantity_->setInputMethodHints(Qt::ImhDigitsOnly);
    cost_ = new QLineEdit(this);
    cost_->setObjectName(QStringLiteral("editorCost"));
    cost_->setFixedWidth(140);
    // Keeps the typed cost to what the money input accepts, while the quantity has only a keyboard
    // hint and leaves the judging to the model.
    cost_->setValidator(moneyInputValidator());
    cost_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    total_ = figure(QString(), false);
    total_->setParent(this);
    total_->setObjectName(QStringLiteral("editorLineTotal"));
    total_->setFixedWidth(120);
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextStyle(total_, &TextTheme::labelLarge);
    remove_ = new QToolButton(this);
    remove_->setObjectName(QStringLiteral("editorRemove"));
    remove_->setAutoRaise(true);
    row->addWidget(quantity_);
    row->addWidget(cost_);
    row->addWidget(total_);
    row->addWidget(remove_);
    // The row may still exist when the model is already deleted, so each handler checks this
    // pointer. The handlers name the line by its key and not by its position, which shifts when
    // another line is removed.
    QPointer<PurchaseEditorModel> m(model);
    // textEdited fires for typing only, so the setText calls in show do not come back to the model
    // as edits.
    connect(quantity_, &QLineEdit::textEdited, this, [this, m](const QString& text) {
      if (m) m->setQuantity(key_, text);
    });
    connect(cost_, &QLineEdit::textEdited, this, [this, m](const QString& text) {
      if (m) m->setCost(key_, text);
    });
    connect(remove_, &QToolButton::clicked, this, [this, m] {
      if (m) m->removeLine(key_);
    });
  }
  void show(const PosStrings& s, const EditorLine& line, const QString& currency, bool frozen) {
    name_->setText(line.name);
    sub_->setText(line.subtitle);
    sub_->setVisible(!line.subtitle.isEmpty());
    // Only what differs is written: the field's own echo would move the cursor.
    if (quantity_->text().trimmed() != line.quantity) quantity_->setText(line.quantity);
    // The comparison trims the field, so a blank typed at either end does not cause a rewrite.
    // With "12 " in the field and "12" in the model, the text and the cursor stay as they are.
    if (cost_->text().trimmed() != line.cost) cost_->setText(line.cost);
    quantity_->setPlaceholderText(s("sf.po.quantity"));
    cost_->setPlaceholderText(s("sf.po.costEach"));
    const QString symbol = currencySymbol(currency);
    cost_->setToolTip(QString());
    setPlainTip(quantity_, s("sf.po.quantity"));
    setPlainTip(cost_, s("sf.po.costEach") + QStringLiteral(" (") + symbol + u')');
    // Worked out from the model's line and not from the fields, so it agrees with the order total
    // below the list.
    total_->setText(money(lineTotal(line), currency));
    setPlainTip(remove_, s("sf.po.removeLine"));
    remove_->setIcon(glyphIcon(Glyph::close, themeColorsOrLight().inkMuted, 16));
    // The texts stay readable and selectable while frozen; only the remove button is disabled
    // outright.
    quantity_->setReadOnly(frozen);
    cost_->setReadOnly(frozen);
    remove_->setEnabled(!frozen);
  }

 private:
  QString key_;
  QLabel* name_;
  QLabel* sub_;
  QLineEdit* quantity_;
  QLineEdit* cost_;
  QLabel* total_;
  QToolButton* remove_;
};

}  // namespace

PurchaseEditorScreen::PurchaseEditorScreen(ProviderContainer& container, std::optional<QString> draftId,
                                           std::optional<QString> supplier, std::function<void(const QString&)> open,
                                           QWidget* parent)
    : Live<QWidget>(parent), container_(container) {
  setObjectName(QStringLiteral("purchaseEditorScreen"));
  // The feedback and the invalidator are made before the model, which is given references to both.
  feedback_ = std::make_shared<WidgetFeedback>(this);
  invalidator_ = std::make_shared<ContainerInvalidator>(container_);
  const bool isDraft = draftId.has_value();
  // Worked out before draftId is moved into the model below. A draft goes back to its order's
  // page, a new order to the list.
  const QString back = isDraft ? Routes::purchase(*draftId) : QStringLiteral("/shop/purchases");
  model_ = new PurchaseEditorModel(
      {.client = container_.read(posApiProvider), .invalidator = *invalidator_, .feedback = *feedback_, .open = open},
      std::move(draftId), std::move(supplier), this);
  // Puts the model's draft among the unsaved edits, with the question to ask before it is left.
  // The callback holds the screen weakly, so the entry does not depend on the screen's life.
  container_.read(unsavedEditsProvider)->add(model_->leaveDraft(), [screen = QPointer<QWidget>(this)] {
    return askLeaveEditor(screen);
  });

  stack_ = new QStackedWidget(this);
  // Title and texts are left empty throughout this constructor; render fills them in.
  forbidden_ = new EmptyState({}, glyphIcon(Glyph::lock, themeColorsOrLight().brandInk, 28), {}, stack_);
  forbidden_->setObjectName(QStringLiteral("purchaseEditorForbidden"));

  form_ = new QWidget;
  auto* formColumn = new QVBoxLayout(form_);
  formColumn->setContentsMargins(0, 0, 0, 0);
  formColumn->setSpacing(0);
  auto* scroll = new QScrollArea(form_);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* body = new QWidget(scroll);
  body->setObjectName(QStringLiteral("purchaseEditorBody"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(16);
  heading_ = new SfHeading(
      QString(), std::nullopt, {},
      [open, back] {
        if (open) open(back);
      },
      body);
  column->addWidget(heading_);

  auto* orderBody = new QWidget;
  auto* flow = new FlowRow(14, orderBody);
  supplier_ = new QComboBox;
  supplier_->setObjectName(QStringLiteral("editorSupplier"));
  flow->addWidget(editorField(&supplierLabel_, supplier_, 320, orderBody));
  location_ = new QComboBox;
  location_->setObjectName(QStringLiteral("editorLocation"));
  flow->addWidget(editorField(&locationLabel_, location_, 260, orderBody));
  // The date button and its clear button share one box, so that editorField can treat them as a
  // single input under one label.
  auto* expectedBox = new QWidget;
  auto* expectedRow = new QHBoxLayout(expectedBox);
  expectedRow->setContentsMargins(0, 0, 0, 0);
  expectedRow->setSpacing(4);
  expected_ = new QPushButton(expectedBox);
  expected_->setObjectName(QStringLiteral("editorExpected"));
  clearExpected_ = new QToolButton(expectedBox);
  clearExpected_->setObjectName(QStringLiteral("editorClearExpected"));
  clearExpected_->setAutoRaise(true);
  expectedRow->addWidget(expected_, 1);
  expectedRow->addWidget(clearExpected_);
  flow->addWidget(editorField(&expectedLabel_, expectedBox, 220, orderBody));
  note_ = new QLineEdit;
  note_->setObjectName(QStringLiteral("editorNote"));
  note_->setMaxLength(kEditorNoteMax);
  flow->addWidget(editorField(&noteLabel_, note_, 820, orderBody));
  orderPanel_ = new Panel(orderBody, {.title = QString()}, body);
  column->addWidget(orderPanel_);

  noSuppliers_ = new Callout(Tone::warn, body);
  noSuppliers_->setObjectName(QStringLiteral("editorNoSuppliers"));
  column->addWidget(noSuppliers_);
  addSupplier_ = new QPushButton(body);
  addSupplier_->setObjectName(QStringLiteral("editorAddSupplier"));
  setUiRole(addSupplier_, UiRole::textButton);
  column->addWidget(addSupplier_, 0, Qt::AlignLeft);

  auto* itemsBody = new QWidget;
  auto* items = new QVBoxLayout(itemsBody);
  items->setContentsMargins(0, 0, 0, 0);
  items->setSpacing(10);
  itemsHint_ = plainTextLabel(itemsBody);
  itemsHint_->setWordWrap(true);
  setInk(itemsHint_, &AppColors::inkMuted);
  items->addWidget(itemsHint_);
  search_ = new QLineEdit(itemsBody);
  search_->setObjectName(QStringLiteral("editorSearch"));
  search_->setClearButtonEnabled(true);
  // Starts without an icon, because its colour comes from the theme and is set in render.
  searchIcon_ = search_->addAction(QIcon(), QLineEdit::LeadingPosition);
  items->addWidget(search_);
  results_ = new RowList(itemsBody);
  results_->setObjectName(QStringLiteral("editorResults"));
  items->addWidget(results_);
  lines_ = new RowList(itemsBody);
  lines_->setObjectName(QStringLiteral("editorLines"));
  items->addWidget(lines_);
  noItems_ = new EmptyState({}, navIcon(NavIcon::inbox, themeColorsOrLight().brandInk), {}, itemsBody);
  noItems_->setObjectName(QStringLiteral("editorNoItems"));
  items->addWidget(noItems_);
  // A one-pixel strip coloured through its style sheet in render, not a frame line.
  divider_ = new QFrame(itemsBody);
  divider_->setObjectName(QStringLiteral("editorDivider"));
  divider_->setFixedHeight(1);
  items->addWidget(divider_);
  total_ = figure(QString(), true);
  total_->setParent(itemsBody);
  total_->setObjectName(QStringLiteral("editorTotal"));
  setTextStyle(total_, &TextTheme::titleMedium);
  items->addWidget(total_, 0, Qt::AlignRight);
  itemsPanel_ = new Panel(itemsBody, {.title = QString()}, body);
  column->addWidget(itemsPanel_);
  column->addStretch(1);
  scroll->setWidget(body);
  formColumn->addWidget(scroll, 1);

  // The bar is placed outside the scroll area, so the save buttons stay in view however long the
  // order gets.
  auto* bar = new QFrame(form_);
  bar->setObjectName(QStringLiteral("editorBar"));
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(24, 12, 24, 12);
  barRow->addStretch(1);
  saveDraft_ = new BusyButton(QString(), {}, {}, {.outlined = true}, bar);
  saveDraft_->setObjectName(QStringLiteral("editorSaveDraft"));
  place_ = new BusyButton(QString(), {}, {}, {}, bar);
  place_->setObjectName(QStringLiteral("editorPlace"));
  barRow->addWidget(saveDraft_);
  barRow->addWidget(place_);
  formColumn->addWidget(bar);

  states_ = new PageStates(form_,
                           {.onRetry =
                                [this] {
                                  // Only a draft has an order to fetch again; a new order has
                                  // nothing here to retry.
                                  if (model_->draftId()) container_.invalidate(purchaseProvider(*model_->draftId()));
                                }},
                           stack_);
  // Two pages: the form with its loading and failure states, and the notice for users without the
  // right.
  stack_->addWidget(states_);
  stack_->addWidget(forbidden_);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(stack_);

  // activated reports a choice made by the user, not one set by code, so refilling the box in
  // refresh does not loop back into the model. An entry without an id is ignored.
  connect(supplier_, &QComboBox::activated, this, [this](int index) {
    const QString id = supplier_->itemData(index).toString();
    if (!id.isEmpty()) model_->chooseSupplier(id);
  });
  connect(location_, &QComboBox::activated, this, [this](int index) {
    const QString id = location_->itemData(index).toString();
    if (!id.isEmpty()) model_->chooseLocation(id);
  });
  // The click handler can't wait, so the coroutine runs detached and checks for itself that the
  // screen still exists.
  connect(expected_, &QPushButton::clicked, this, [this] { runDetached(pickExpected()); });
  connect(clearExpected_, &QToolButton::clicked, this, [this] { model_->setExpected(std::nullopt); });
  connect(note_, &QLineEdit::textEdited, this, [this](const QString& text) { model_->setNote(text); });
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { runDetached(model_->find(text)); });
  connect(addSupplier_, &QPushButton::clicked, this, [this] { runDetached(addSupplier()); });
  connect(model_, &PurchaseEditorModel::searchCleared, this, [this] {
    // The search field listens to textChanged, which clear() also fires. Without the blocker,
    // emptying the field would start another search while the model is clearing the last one.
    const QSignalBlocker quiet(search_);
    search_->clear();
  });
  // The one way back from the model: every change redraws the form from its current state.
  connect(model_, &PurchaseEditorModel::changed, this, [this] { refresh(); });
  saveDraft_->setAction({});
  place_->setAction({});

  // Two watches, because followAccess clears the second one whenever the right changes. The access
  // watch must survive that, or a later change of the right would go unseen.
  accessWatch_ = new Watch(this, container_);
  watch_ = new Watch(this, container_);
  accessWatch_->on(
      accessProvider, [this](const auto&) { followAccess(); }, false);
  // The first pass is made by hand, after all widgets exist.
  followAccess();
}

PurchaseEditorScreen::~PurchaseEditorScreen() = default;

QWidget* PurchaseEditorScreen::shownPart() const { return stack_->currentWidget(); }

void PurchaseEditorScreen::followAccess() {
  const std::optional<ShopAccess>* access = container_.read(accessProvider).valueOrPrevious();
  const bool known = access != nullptr;
  const bool may = known && access->has_value() && (*access)->can(QStringLiteral("purchases.manage"));
  // Three answers: empty while access is unknown, false without the right, true with it. An access
  // value that holds no shop counts as known and not allowed.
  const std::optional<bool> now = known ? std::optional<bool>(may) : std::nullopt;
  // An update that leaves the answer the same changes nothing, so the watches and the page on show
  // are kept.
  if (now == allowed_) return;
  allowed_ = now;
  // Drops the watches of the earlier state before follow sets them again; otherwise each return of
  // the right would add a second set.
  watch_->clear();
  if (!may) {
    // Nothing is read or sent without the right, not even the lists the form offers.
    stack_->setCurrentWidget(known ? static_cast<QWidget*>(forbidden_) : static_cast<QWidget*>(states_));
    if (!known) states_->setState(PageState::loading);
    // Still needed for the notice's texts. The refresh at its end stops at once, since allowed_ is
    // not true.
    render();
    return;
  }
  stack_->setCurrentWidget(states_);
  // Reached only with the right in hand. It sets the watches and then draws.
  follow();
}

void PurchaseEditorScreen::follow() {
  watch_->on(
      posContextProvider, [this](const auto&) { refresh(); }, false);
  watch_->on(
      locationsProvider, [this](const auto&) { refresh(); }, false);
  watch_->on(
      activeSuppliersProvider, [this](const auto&) { refresh(); }, false);
  // A new order has no purchase to watch, so the provider is used only with a draft id.
  if (model_->draftId()) {
    watch_->on(
        purchaseProvider(*model_->draftId()), [this](const auto&) { refresh(); }, false);
  }
  render();
}

// Nothing is chosen here. A saved supplier invalidates the list, and the watch on it brings
// refresh, which offers the new entry. A dialog left without saving changes nothing.
QCoro::Task<> PurchaseEditorScreen::addSupplier() {
  QPointer<PurchaseEditorScreen> self(this);
  const std::optional<api::SupplierDto> saved = co_await showSupplierDialog(this, container_);
  if (!self || !saved) co_return;
  container_.invalidate(activeSuppliersProvider);
}

QCoro::Task<> PurchaseEditorScreen::pickExpected() {
  QPointer<PurchaseEditorScreen> self(this);
  const QDate today = container_.read(shopTodayProvider)();
  // Opens on the date already chosen, or on the shop's today when there is none.
  const QDate chosen = model_->form().expected.value_or(today);
  const std::optional<QDate> day =
      co_await pickDay(this, chosen, today.addDays(-kEditorDaysAround), today.addDays(kEditorDaysAround));
  // The screen may have gone while the picker was open, and a cancelled picker gives no day; in
  // both cases the model is left alone.
  if (!self || !day) co_return;
  model_->setExpected(*day);
}

// Writes what depends on language and theme, and leaves everything that depends on the order to
// the refresh at its end.
void PurchaseEditorScreen::render() {
  const PosStrings s = t(this);
  forbidden_->setTitle(s("desk.error.forbidden"));
  heading_->setTitle(s(model_->draftId() ? "sf.po.editTitle" : "sf.po.new"));
  orderPanel_->setTitle(s("sf.po.orderSection"));
  itemsPanel_->setTitle(s("sf.po.items"));
  supplierLabel_->setText(s("sf.sup.supplier"));
  locationLabel_->setText(s("sf.po.deliverIntoLabel"));
  expectedLabel_->setText(s("sf.po.expected"));
  noteLabel_->setText(s("sf.sup.note"));
  noSuppliers_->setText(s("sf.po.noSuppliers"));
  addSupplier_->setText(buttonLabel(s("sf.sup.add")));
  itemsHint_->setText(s("sf.po.itemsHint"));
  search_->setPlaceholderText(s("sf.po.addItem"));
  noItems_->setTitle(s("sf.po.noItems"));
  noItems_->setBody(s("sf.po.noItemsBody"));
  // Its own scroll area would otherwise squeeze it into a scrolled strip inside the panel.
  noItems_->setMinimumHeight(std::max(220, noItems_->sizeHint().height()));
  saveDraft_->setLabel(s("sf.po.saveDraft"));
  place_->setLabel(s("sf.po.placeNow"));
  const AppColors& colors = themeColorsOrLight();
  searchIcon_->setIcon(glyphIcon(Glyph::search, colors.inkMuted, 16));
  divider_->setStyleSheet(QStringLiteral("background: %1;").arg(colors.divider.name(QColor::HexArgb)));
  refresh();
}

void PurchaseEditorScreen::refresh() {
  // allowed_ can be empty, and both empty and false differ from true, so nothing below is read
  // until the right is known.
  if (allowed_ != true) return;
  const PosStrings s = t(this);
  const QString currency = editorCurrency(container_);
  if (!model_->loaded()) {
    // Dereferences the draft id without a check, so a model that has no draft must always report
    // itself as loaded.
    const AsyncValue<api::PurchaseOrderDetailDto>& order = container_.read(purchaseProvider(*model_->draftId()));
    if (order.hasError()) {
      states_->setState(PageState::failed, order.error());
      return;
    }
    const api::PurchaseOrderDetailDto* value = order.valueOrPrevious();
    if (value == nullptr || order.isLoading()) {
      states_->setState(PageState::loading);
      // With no value there is nothing to copy yet; the watch on the order calls refresh again
      // when one comes.
      if (value == nullptr) return;
    }
    // Copied once; the model signals the change, which draws the form.
    model_->loadDraft(*value);
    return;
  }
  const std::vector<api::SupplierDto>& suppliers = listOrEmpty(container_.read(activeSuppliersProvider));
  const std::vector<api::LocationDto>& locations = listOrEmpty(container_.read(locationsProvider));
  const PosContext* pos = container_.read(posContextProvider).valueOrPrevious();
  // The counter's default location is one of the inputs for the defaults; it is left empty while
  // no context is known.
  const std::optional<QString> counterDefault = pos != nullptr ? pos->settings.defaultLocationId : std::nullopt;
  // Defaults signal a change and come back here with the values set.
  const EditorForm before = model_->form();
  model_->applyDefaults(suppliers, locations, counterDefault);
  // before is a copy, not a reference, so it shows whether the defaults changed the form. If they
  // did, the change signal has already run refresh to its end, and this outer pass stops instead
  // of drawing again.
  if (!(model_->form() == before)) return;
  states_->setState(PageState::content);

  const EditorForm& form = model_->form();
  const bool frozen = model_->frozen();
  std::vector<Choice> supplierChoices;
  bool chosenListed = false;
  for (const api::SupplierDto& one : suppliers) {
    // A supplier that is no longer active is left out, unless it is the one already on this order.
    // With A active, B and C inactive and B chosen, the box offers A and B.
    if (!one.isActive && one.id != form.supplierId) continue;
    supplierChoices.push_back({one.name, one.id});
    chosenListed = chosenListed || one.id == form.supplierId;
  }
  // A supplier chosen beyond the offered ones stays chosen and is sent; a draft's shows its name.
  if (form.supplierId && !chosenListed) {
    // The draft's own supplier name is used only if its id is still the chosen one; otherwise a
    // dash stands in for the missing name. The entry carries the id either way and goes first.
    const std::optional<api::PersonRefDto>& known = model_->draftSupplier();
    const QString label = known && known->id == *form.supplierId ? known->name : QStringLiteral("\u2014");
    supplierChoices.insert(supplierChoices.begin(), {label, form.supplierId});
  }
  ListFrame::setChoices(supplier_, supplierChoices, form.supplierId);
  std::vector<Choice> locationChoices;
  bool locationListed = false;
  for (const api::LocationDto& l : locations) {
    // Inactive locations are skipped even when chosen. The chosen one then counts as not listed
    // and is put first below as a dash that still carries its id, so the box does not show another
    // location in its place.
    if (!l.isActive) continue;
    locationChoices.push_back({l.name, l.id});
    locationListed = locationListed || l.id == form.locationId;
  }
  if (form.locationId && !locationListed)
    locationChoices.insert(locationChoices.begin(), {QStringLiteral("\u2014"), form.locationId});
  ListFrame::setChoices(location_, locationChoices, form.locationId);

  const AppColors& colors = themeColorsOrLight();
  // A dash and the calendar icon stand for no date; with a date set, the icon makes way and the
  // clear button appears.
  expected_->setText(form.expected ? shortDate(dhakaDayStart(*form.expected)) : QStringLiteral("\u2014"));
  expected_->setIcon(form.expected ? QIcon() : glyphIcon(Glyph::calendar, colors.inkMuted, 16));
  clearExpected_->setIcon(glyphIcon(Glyph::close, colors.inkMuted, 16));
  clearExpected_->setVisible(form.expected.has_value());
  // Written only when it differs, so the user's own typing does not come back and move the cursor.
  if (note_->text() != form.note) note_->setText(form.note);

  const bool noSupplierAtAll = suppliers.empty();
  noSuppliers_->setVisible(noSupplierAtAll);
  addSupplier_->setVisible(noSupplierAtAll);

  QStringList resultKeys;
  for (const api::BarcodeRowDto& r : model_->results()) resultKeys << r.variantId;
  // The copy and the keys come from the same results in the same order, so index i in the fill
  // step below is the product of key i.
  const std::vector<api::BarcodeRowDto> results = model_->results();
  results_->sync<EditorResultRow>(
      resultKeys,
      [this](const QString& key) -> QWidget* {
        auto* row = new EditorResultRow(results_);
        // The product is looked up when the row is clicked, not when it is made, so a row kept
        // across searches hands over the current data. If the key is no longer among the results,
        // the click does nothing.
        connect(row, &QPushButton::clicked, this, [this, key] {
          for (const api::BarcodeRowDto& r : model_->results())
            if (r.variantId == key) {
              // Copied first, because r refers into the model's own list and choose may change
              // that list. The return ends the loop before it could touch the list again.
              const api::BarcodeRowDto chosen = r;
              model_->choose(chosen);
              return;
            }
        });
        return row;
      },
      [&](EditorResultRow* row, qsizetype i) { row->show(results[std::size_t(i)], currency); });
  results_->setVisible(!results.empty());

  QStringList lineKeys;
  for (const EditorLine& l : form.lines) lineKeys << l.key;
  // Rows are matched by line key, which is unaffected by the position of a line. The first
  // function makes a row for a key, the second fills row i from line i.
  lines_->sync<EditorLineRow>(
      lineKeys, [this](const QString& key) -> QWidget* { return new EditorLineRow(model_, key, lines_); },
      [&](EditorLineRow* row, qsizetype i) { row->show(s, form.lines[std::size_t(i)], currency, frozen); });
  // The list, divider and total appear together, and the empty notice takes their place when the
  // order has no lines.
  const bool anyLine = !form.lines.empty();
  lines_->setVisible(anyLine);
  noItems_->setVisible(!anyLine);
  divider_->setVisible(anyLine);
  total_->setVisible(anyLine);
  total_->setText(s("sf.po.total") + QStringLiteral(": ") + money(orderTotal(form.lines), currency));

  // These inputs have no read-only mode, so they are disabled while the model is frozen; the note
  // below stays readable.
  for (QWidget* input : {static_cast<QWidget*>(supplier_), static_cast<QWidget*>(location_),
                         static_cast<QWidget*>(expected_), static_cast<QWidget*>(clearExpected_)})
    input->setEnabled(!frozen);
  note_->setReadOnly(frozen);
  search_->setEnabled(!frozen);
  const bool savable = model_->savable();
  // Both buttons run the same save and differ only in the flag: false for the draft button, true
  // for placing the order. When the model can't be saved, both get an empty action.
  saveDraft_->setAction(savable ? BusyButton::Action([this] { return model_->save(false); }) : BusyButton::Action());
  place_->setAction(savable ? BusyButton::Action([this] { return model_->save(true); }) : BusyButton::Action());
}

}  // namespace ivrelt

#include "moc_purchase_editor_screen.cpp"
