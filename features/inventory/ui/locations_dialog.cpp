/*
 * Draws a modal list of stock locations and runs the form that adds or edits one. Data comes in
 * through container_: a change of the locations or access provider calls
 * LocationsDialog::render(), which fills a LocationRow for each location held. A press on add or
 * edit starts openForm(), which waits until the form is finished. The form writes in save() and
 * then invalidates the locations provider, so the list learns of the change through its watch and
 * is not handed the new record. Captions are set in the two render() methods, which both
 * constructors call last.
 */
#include "features/inventory/ui/locations_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <memory>
#include <utility>

#include "core/async/async.h"
#include "core/screen/invalidator.h"
#include "core/state/provider_container.h"
#include "core/state/watch.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/page_states.h"
#include "core/ui/plain_text.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/settings_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "features/inventory/model/inventory_providers.h"
#include "l10n/strings.h"

namespace ivrelt::inventory {

namespace {

constexpr char kWarehousePath[] = "M3 21L3 8L12 3L21 8L21 21 M7 21L7 12L17 12L17 21 M7 16L17 16";

// Keeps widgets but not the location they show. The data is handed to show() at each render, so
// the same row can be filled again with newer values.
class LocationRow : public QWidget {
 public:
  explicit LocationRow(QWidget* parent = nullptr) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(12);
    icon_ = new QLabel(this);
    icon_->setFixedSize(24, 24);
    row->addWidget(icon_, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    name_ = plainTextLabel(this);
    head->addWidget(name_);
    // The three badges are built up front and later hidden or shown, so filling a row again adds
    // no widgets to the layout.
    for (int i = 0; i < 3; ++i) {
      auto* badge = new StatusBadge({}, Tone::neutral, this);
      badges_.push_back(badge);
      head->addWidget(badge);
    }
    head->addStretch(1);
    column->addLayout(head);
    detail_ = plainTextLabel(this);
    column->addWidget(detail_);
    row->addLayout(column, 1);
    edit_ = new QPushButton(this);
    edit_->setObjectName(QStringLiteral("locationEdit"));
    setUiRole(edit_, UiRole::textButton);
    row->addWidget(edit_, 0, Qt::AlignVCenter);
  }

  QPushButton* edit() const { return edit_; }

  // Fills the row from one location and does not change the row's own visibility, although the
  // name hides QWidget::show() for callers that hold a LocationRow. Colours are looked up on each
  // call, so a later render picks up a changed theme.
  void show(const PosStrings& s, const api::LocationDto& location, bool may) {
    const AppColors& colors = themeColorsOrLight();
    icon_->setPixmap(paintedPixmap(24, 2.0, [&](QPainter& p, const QRectF& box) {
      paintGlyphPath(p, kWarehousePath, box, location.isActive ? colors.ink : colors.inkMuted);
    }));
    name_->setText(location.name);
    setTextStyle(name_, &TextTheme::titleSmall);
    const std::vector<LocationBadge> badges = locationBadges(s, location);
    // Badges fill from the left and the rest are hidden: with two entries, badges 0 and 1 are set
    // and badge 2 is hidden. Entries past the third have no widget to go to.
    for (std::size_t i = 0; i < badges_.size(); ++i) {
      badges_[i]->setVisible(i < badges.size());
      if (i < badges.size()) {
        badges_[i]->setLabel(badges[i].text);
        badges_[i]->setTone(badges[i].tone);
      }
    }
    detail_->setText(locationDetail(s, location));
    setTextStyle(detail_, &TextTheme::bodySmall);
    setInk(detail_, &AppColors::inkMuted);
    edit_->setVisible(may);
    edit_->setIcon(glyphIcon(Glyph::noteEdit, colors.inkMuted, 18));
    setPlainTip(edit_, s("desk.inventory.editLocation"));
  }

 private:
  QLabel* icon_;
  QLabel* name_;
  std::vector<StatusBadge*> badges_;
  QLabel* detail_;
  QPushButton* edit_;
};

QLabel* formLabel(QWidget* parent, const char* name) {
  QLabel* label = plainTextLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  return label;
}

// Starts hidden, so no error flashes up before LocationFormDialog::render() has decided whether
// the field lacks something.
QLabel* errorLabel(QWidget* parent, const char* name) {
  QLabel* label = formLabel(parent, name);
  label->hide();
  return label;
}

}  // namespace

LocationsDialog::LocationsDialog(QWidget* parent, ProviderContainer& container)
    : Live<QDialog>(parent), container_(container) {
  setObjectName(QStringLiteral("locationsDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  // The 48 is the left and right margin of 24 each, which leaves 620 for the content.
  setFixedWidth(620 + 48);
  setMinimumHeight(440);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(12);
  title_ = formLabel(this, "locationsTitle");
  column->addWidget(title_);
  // The rows at the top, however tall the dialog.
  auto* holder = new QWidget;
  auto* stack = new QVBoxLayout(holder);
  stack->setContentsMargins(0, 0, 0, 0);
  rows_ = new RowList(holder);
  rows_->setObjectName(QStringLiteral("locationsRows"));
  stack->addWidget(rows_);
  stack->addStretch(1);
  // Retry just invalidates the provider; the new result arrives through watch_, and render() then
  // picks the state to show.
  states_ = new PageStates(holder, {.onRetry = [this] { container_.invalidate(locationsProvider); }}, this);
  column->addWidget(states_, 1);
  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  add_ = new QPushButton(this);
  add_->setObjectName(QStringLiteral("locationsAdd"));
  setUiRole(add_, UiRole::outlinedButton);
  close_ = new QPushButton(this);
  close_->setObjectName(QStringLiteral("locationsClose"));
  setUiRole(close_, UiRole::filledButton);
  actions->addWidget(add_);
  actions->addWidget(close_);
  column->addLayout(actions);
  // nullopt opens the form for a new location, whereas the edit buttons wired in render() pass a
  // copy of theirs.
  connect(add_, &QPushButton::clicked, this, [this] { runDetached(openForm(std::nullopt)); });
  connect(close_, &QPushButton::clicked, this, [this] { accept(); });
  // Access is watched as well as the list, because the add and edit buttons depend on what the
  // member may do.
  watch_ = new Watch(this, container_);
  watch_->on(
      locationsProvider, [this](const auto&) { render(); }, false);
  watch_->on(
      accessProvider, [this](const auto&) { render(); }, false);
  render();
}

// Opens the form and suspends until it is finished. The location is taken by value, so the
// coroutine has its own copy whatever happens to the list meanwhile.
QCoro::Task<> LocationsDialog::openForm(std::optional<api::LocationDto> location) {
  QPointer<LocationsDialog> self(this);
  auto answer = std::make_unique<DialogAnswer>();
  auto* form = new LocationFormDialog(this, container_, std::move(location));
  // The answer belongs to this coroutine's frame, while the form can outlive it. The QPointer
  // turns null if the answer goes first, and the handler then emits nothing.
  QPointer<DialogAnswer> carrier(answer.get());
  QObject::connect(form, &QDialog::finished, form, [form, carrier](int result) {
    disposeAfterDialog({form->nameField(), form->codeField(), form->phoneField()});
    if (carrier) emit carrier->answered(result == QDialog::Accepted);
  });
  // open() returns without waiting for the user, so the co_await below is in place before a press
  // can finish the form.
  form->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  if (!self) co_return;
}

void LocationsDialog::render() {
  const PosStrings s = t(this);
  setWindowTitle(s("desk.inventory.locations"));
  title_->setText(s("desk.inventory.locations"));
  setTextStyle(title_, &TextTheme::titleLarge);
  // Adding and editing are stock writes: a counter-only member makes none.
  const bool may = mayAdjustStock(container_);
  add_->setVisible(may);
  add_->setText(buttonLabel(s("desk.inventory.addLocation")));
  add_->setIcon(glyphIcon(Glyph::noteAdd, themeColorsOrLight().ink, 18));
  close_->setText(buttonLabel(s("desk.close")));
  const AsyncValue<std::vector<api::LocationDto>>& value = container_.read(locationsProvider);
  // A list in hand wins over an error, so a failed refresh leaves the rows on view. The error with
  // its retry shows when there is no list, and loading when there is neither.
  const std::vector<api::LocationDto>* held = value.valueOrPrevious();
  if (held != nullptr) {
    states_->setState(PageState::content);
  } else if (value.hasError()) {
    states_->setState(PageState::failed, value.error());
  } else {
    states_->setState(PageState::loading);
  }
  // An empty list takes the place of a missing one, so the sync below still runs and gets no keys.
  const std::vector<api::LocationDto> none;
  const std::vector<api::LocationDto>& listed = held ? *held : none;
  // The keys follow the order of listed, because the update callback uses the row's index to find
  // its location there.
  QStringList keys;
  for (const api::LocationDto& l : listed) keys.push_back(l.id);
  rows_->sync<LocationRow>(
      keys, [](const QString&) { return new LocationRow; },
      [&](LocationRow* row, qsizetype i) {
        // Copied, since the click handler below keeps it long after this render, when the provider
        // may hold another list.
        const api::LocationDto location = listed[std::size_t(i)];
        row->show(s, location, may);
        // A row that stays gets this callback at each render. Without the disconnect its clicks
        // would pile up, and after three renders one press would open three forms, two of them
        // with old data.
        row->edit()->disconnect(this);
        connect(row->edit(), &QPushButton::clicked, this, [this, location] { runDetached(openForm(location)); });
      });
}

// The fields are filled from form_ before their signals are connected, so this first filling does
// not run the handlers. render() comes last because it touches nearly every widget built here.
LocationFormDialog::LocationFormDialog(QWidget* parent, ProviderContainer& container,
                                       std::optional<api::LocationDto> location)
    : FormDialog(parent), container_(container), deps_(stockWriteDeps(container)), form_(LocationForm::of(location)) {
  setObjectName(QStringLiteral("locationFormDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  setFixedWidth(420 + 48);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(8);
  header_ = new DialogHeader(this);
  column->addWidget(header_);
  nameLabel_ = formLabel(this, "locationNameLabel");
  column->addWidget(nameLabel_);
  name_ = new QLineEdit(form_.name, this);
  name_->setObjectName(QStringLiteral("locationName"));
  name_->setMaxLength(kLocationNameMost);
  column->addWidget(name_);
  nameError_ = errorLabel(this, "locationNameError");
  column->addWidget(nameError_);
  codeLabel_ = formLabel(this, "locationCodeLabel");
  column->addWidget(codeLabel_);
  code_ = new QLineEdit(form_.code, this);
  code_->setObjectName(QStringLiteral("locationCode"));
  code_->setMaxLength(kLocationCodeMost);
  // The code can be typed for a new location alone; when editing, the field shows it but takes no
  // input.
  code_->setEnabled(form_.creating());
  column->addWidget(code_);
  codeHint_ = formLabel(this, "locationCodeHint");
  column->addWidget(codeHint_);
  codeError_ = errorLabel(this, "locationCodeError");
  column->addWidget(codeError_);
  phoneLabel_ = formLabel(this, "locationPhoneLabel");
  column->addWidget(phoneLabel_);
  phone_ = new QLineEdit(form_.phone, this);
  phone_->setObjectName(QStringLiteral("locationPhone"));
  phone_->setMaxLength(kLocationPhoneMost);
  phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  column->addWidget(phone_);
  online_ = new SettingSwitch(this);
  online_->setObjectName(QStringLiteral("locationOnline"));
  online_->setValue(form_.online);
  online_->setOnChanged([this](bool on) { form_.online = on; });
  column->addWidget(online_);
  active_ = new SettingSwitch(this);
  active_->setObjectName(QStringLiteral("locationActive"));
  active_->setValue(form_.active);
  active_->setOnChanged([this](bool on) { form_.active = on; });
  active_->setVisible(form_.activeShown());
  column->addWidget(active_);
  tail_ = new DialogTail(this, QStringLiteral("locationCancel"), QStringLiteral("locationSave"));
  column->addWidget(tail_);
  guardClose(nullptr, tail_);
  tail_->setAction([this] { return save(); });
  tail_->triggerOnEnter(name_);

  // Renders on each change so that, after a first save attempt, the required message goes away as
  // soon as the name is filled and comes back if it is emptied.
  connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
    form_.name = text;
    render();
  });
  // Typed or pasted, a character a code cannot hold never enters the field.
  connect(code_, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString kept = codeFilter(text);
    if (kept != text) {
      // The cursor moves back by the number of characters dropped. If one of four typed characters
      // is dropped with the cursor at 3, it lands at 3 - (4 - 3) = 2. Without this setText() would
      // leave it at the end of the field.
      const int cursor = std::max(0, int(code_->cursorPosition()) - int(text.size() - kept.size()));
      // setText() does not emit textEdited, so this correction does not call the handler again.
      code_->setText(kept);
      code_->setCursorPosition(cursor);
    }
    form_.code = kept;
    render();
  });
  // The phone has no required check, so it is stored without a render.
  connect(phone_, &QLineEdit::textChanged, this, [this](const QString& text) { form_.phone = text; });
  name_->setFocus(Qt::OtherFocusReason);
  render();
}

void LocationFormDialog::render() {
  const PosStrings s = t(this);
  header_->setTitle(s(form_.creating() ? "desk.inventory.addLocation" : "desk.inventory.editLocation"));
  header_->setBody({});
  nameLabel_->setText(s("m.nameLabel"));
  codeLabel_->setText(s("desk.inventory.code"));
  codeHint_->setText(s("desk.inventory.codeHint"));
  setTextStyle(codeHint_, &TextTheme::bodySmall);
  setInk(codeHint_, &AppColors::inkMuted);
  phoneLabel_->setText(s("m.contactPhone"));
  online_->setTitle(s("desk.inventory.fulfillsOnline"));
  online_->setHint(s("desk.inventory.fulfillsOnlineHint"));
  active_->setTitle(s("desk.inventory.active"));
  active_->setHint(s("desk.inventory.activeHint"));
  // Checked on save only; then each field says what it lacks until it is filled.
  for (auto [label, missing] : {std::pair{nameError_, checked_ && form_.nameMissing()},
                                std::pair{codeError_, checked_ && form_.codeMissing()}}) {
    label->setText(s("desk.required"));
    setInk(label, &AppColors::bad);
    label->setVisible(missing);
  }
  // The same two tests mark the fields themselves, so the message and the field's error look
  // appear and vanish together.
  setInputError(name_, checked_ && form_.nameMissing());
  setInputError(code_, checked_ && form_.codeMissing());
  tail_->setLabels(s("desk.cancel"), s("desk.save"));
}

// Checks the fields, writes, and closes the form if a record comes back. Without a record it
// returns early, so the form stays open with what was typed.
QCoro::Task<> LocationFormDialog::save() {
  QPointer<LocationFormDialog> self(this);
  // A frozen form skips the check and goes straight to the write.
  if (!frozen()) {
    checked_ = true;
    render();
    if (form_.nameMissing() || form_.codeMissing()) co_return;
  }
  KeyedWrite write;
  write.send = deps_.send;
  const KeyedRequest made = form_.request();
  // The dialog may be gone when the write returns, so what is needed afterwards is copied to
  // locals first. The shared pointer also keeps the invalidator alive meanwhile.
  ProviderContainer* container = &container_;
  const std::shared_ptr<Invalidator> invalidator = deps_.invalidator;
  const std::optional<Json> record = co_await attemptWrite(write, made);
  if (!record) co_return;
  // The write has landed, so the providers are refreshed before asking whether the dialog still
  // exists; the other way round, closing it early would leave old stock data on view.
  container->invalidate(locationsProvider);
  invalidateStock(*invalidator);
  if (!self) co_return;
  // The toast goes to the parent because accept() closes this dialog.
  showToast(parentWidget(), t(this)("desk.inventory.locationSaved"), ToastTone::good);
  accept();
}

// Returns to the caller once the dialog is finished, by whatever button. A null context ends it at
// once with nothing opened.
QCoro::Task<> showLocationsDialog(QPointer<QWidget> context, ProviderContainer& container) {
  if (!context) co_return;
  auto answer = std::make_unique<DialogAnswer>();
  auto* dialog = new LocationsDialog(context->window(), container);
  QPointer<DialogAnswer> carrier(answer.get());
  QObject::connect(dialog, &QDialog::finished, dialog, [carrier](int) {
    if (carrier) emit carrier->answered(true);
  });
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
}

}  // namespace ivrelt::inventory

#include "moc_locations_dialog.cpp"
