/*
 * Edits the shop's settings through one FormDraft that stands between the widgets and the service.
 * The inputs write into the draft, its changed signal calls render(), and showForm() copies the
 * draft back into the widgets. follow() watches the settings once access is open, and
 * settingsArrived() loads them into the draft without overwriting unsaved edits. save() freezes
 * the form, sends the draft's body and keeps that body while the outcome is unknown. The two
 * percent inputs are an exception: render() does not touch their text, so code that loads or
 * discards the draft calls syncInputs() afterwards.
 */
#include "features/shop_floor/ui/shop_settings_screen.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "core/access/shop_access.h"
#include "core/form/form_draft.h"
#include "core/form/unsaved_edits.h"
#include "core/list/shop_floor_providers.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/state/watch.h"
#include "core/ui/feedback.h"
#include "core/ui/form_dialog.h"
#include "core/ui/form_rows.h"
#include "core/ui/glyphs.h"
#include "core/ui/page_states.h"
#include "core/ui/screen_elements.h"
#include "core/ui/settings_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/shop_floor/model/shop_settings.h"

namespace ivrelt {

namespace {

// Shared by the form and the save bar so that both end at the same width.
constexpr int kSettingsColumnMax = 860;

// These three arrays and switches_ share one index, so a change of order has to be made in all of
// them. Entries 0 and 1 sit in the receipt panel and 2 to 4 in the counter panel, as the two loops
// in the constructor have it. The keys name fields of the draft; index 3, for example, writes
// requireSaleCustomer.
const char* const kSwitchKeys[5] = {"receiptLogo", "receiptBarcode", "sellBeyondStock", "requireSaleCustomer",
                                    "editItemOnAdd"};
const char* const kSwitchTitles[5] = {"sf.settings.logo", "sf.settings.barcode", "sf.settings.beyond",
                                      "sf.settings.requireCustomer", "sf.settings.editOnAdd"};
// A null entry means the switch has no hint; showForm() checks for it before looking up a text.
const char* const kSwitchHints[5] = {nullptr, "sf.settings.barcodeHint", "sf.settings.beyondHint",
                                     "sf.settings.requireCustomerHint", "sf.settings.editOnAddHint"};

// With small set this is a muted hint, otherwise the caption of a field.
QLabel* settingsNote(QWidget* parent, const char* objectName, bool small = true) {
  QLabel* label = plainTextLabel(parent);
  label->setObjectName(QString::fromLatin1(objectName));
  label->setWordWrap(true);
  setTextStyle(label, small ? &TextTheme::bodySmall : &TextTheme::labelLarge);
  if (small) setInk(label, &AppColors::inkMuted);
  return label;
}

// The combo's entry holding `value`, or none.
void chooseEntry(QComboBox* box, const QVariant& value) {
  // findData also gives -1 when nothing matches, so an unknown value leaves the box without a
  // choice. Setting the index from code does not emit activated, so a redraw never writes back to
  // the draft.
  box->setCurrentIndex(value.isValid() ? box->findData(value) : -1);
}

}  // namespace

ShopSettingsScreen::ShopSettingsScreen(ProviderContainer& container, QWidget* parent)
    : Live<QWidget>(parent),
      container_(container),
      invalidator_(std::make_shared<ContainerInvalidator>(container)),
      draft_(new FormDraft(this)) {
  setObjectName(QStringLiteral("shopSettingsScreen"));
  // The fields are added from default settings so that the inputs built below find their keys in
  // the draft; the shop's own values come later through settingsArrived().
  addShopSettingsFields(*draft_, api::ShopSettingsDto{});
  // The QPointer turns null if the screen is destroyed, so the callback holds no dangling pointer
  // when it is asked late.
  container_.read(unsavedEditsProvider)->add(draft_, [screen = QPointer<QWidget>(this)] {
    return askDiscardEdits(screen);
  });

  refresh_ = new QToolButton(this);
  refresh_->setObjectName(QStringLiteral("shopSettingsRefresh"));
  refresh_->setAutoRaise(true);
  // A refresh does not lose edits: settingsArrived() loads a later answer into the draft just
  // while nothing is unsaved.
  connect(refresh_, &QToolButton::clicked, this, [this] { container_.invalidate(shopSettingsProvider); });

  pages_ = new QStackedWidget(this);
  forbidden_ = new EmptyState({}, {}, {}, pages_);
  forbidden_->setObjectName(QStringLiteral("shopSettingsForbidden"));
  pages_->addWidget(forbidden_);

  auto* content = new QWidget(this);
  auto* contentColumn = new QVBoxLayout(content);
  contentColumn->setContentsMargins(0, 0, 0, 0);
  contentColumn->setSpacing(10);
  auto* scroller = new QScrollArea(content);
  scroller->setObjectName(QStringLiteral("shopSettingsScroller"));
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidgetResizable(true);
  auto* sheet = new QWidget(content);
  auto* sheetRow = new QHBoxLayout(sheet);
  sheetRow->setContentsMargins(0, 0, 0, 0);
  auto* form = new QWidget(sheet);
  form->setObjectName(QStringLiteral("shopSettingsForm"));
  form->setMaximumWidth(kSettingsColumnMax);
  sheetRow->addWidget(form, 1, Qt::AlignTop);
  // Takes the width beyond the form's maximum, so the form stays at the left; in a sheet 1000 wide
  // that is 140.
  sheetRow->addStretch(0);
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  readOnly_ = new Callout(Tone::info, form);
  readOnly_->setObjectName(QStringLiteral("shopSettingsReadOnly"));
  column->addWidget(readOnly_);

  // Panels appear in the order of these calls. The title key is kept in panels_ so that render()
  // can set the title in the current language.
  const auto panel = [&](const char* title, QWidget* body) {
    auto* p = new Panel(body, {.title = QString()}, form);
    p->setObjectName(QStringLiteral("shopSettingsPanel"));
    column->addWidget(p);
    panels_.push_back({p, title});
  };
  // The key serves both as the label's object name and as the key of its text, which render()
  // looks up through texts_.
  const auto note = [&](QWidget* owner, QVBoxLayout* lines, const char* key, bool small = true) {
    QLabel* label = settingsNote(owner, key, small);
    lines->addWidget(label);
    texts_.push_back({label, key});
    return label;
  };

  // Receipt.
  auto* receipt = new QWidget(form);
  auto* receiptLines = new QVBoxLayout(receipt);
  receiptLines->setContentsMargins(0, 0, 0, 0);
  receiptLines->setSpacing(8);
  note(receipt, receiptLines, "sf.settings.receiptHint");
  note(receipt, receiptLines, "sf.settings.paper", false);
  paperGroup_ = new QButtonGroup(this);
  // Radio buttons and hints are stored in the order of paperChoices(), because showForm() pairs
  // them with that list by index.
  const std::vector<SettingsChoice> papers = paperChoices();
  for (std::size_t i = 0; i < papers.size(); ++i) {
    auto* radio = new QRadioButton(receipt);
    radio->setObjectName(QStringLiteral("shopSettingsPaper"));
    paperGroup_->addButton(radio, static_cast<int>(i));
    receiptLines->addWidget(radio);
    QLabel* hint = settingsNote(receipt, "shopSettingsPaperHint");
    hint->setContentsMargins(26, 0, 0, 4);
    receiptLines->addWidget(hint);
    paperRows_.push_back(radio);
    paperHints_.push_back(hint);
    // Copied out because the list is local to the constructor while the handler lives as long as
    // the button.
    const int value = papers[i].value;
    // The clicked signal comes from a press and not from setChecked, so showForm() can set the
    // rows without writing to the draft. On a read-only form the button has already changed its
    // look, and render() puts the draft's choice back.
    connect(radio, &QRadioButton::clicked, this, [this, value] {
      // A press that still arrives on a read-only form changes nothing.
      if (draft_->editable())
        draft_->set(QStringLiteral("receiptPaper"), Json(value));
      else
        render();
    });
  }
  header_ = new FormTextArea(draft_, QStringLiteral("receiptHeader"), 3, kReceiptTextMax, receipt);
  header_->setObjectName(QStringLiteral("shopSettingsHeader"));
  receiptLines->addWidget(header_);
  note(receipt, receiptLines, "sf.settings.headerHint");
  footer_ = new FormTextArea(draft_, QStringLiteral("receiptFooter"), 3, kReceiptTextMax, receipt);
  footer_->setObjectName(QStringLiteral("shopSettingsFooter"));
  receiptLines->addWidget(footer_);
  note(receipt, receiptLines, "sf.settings.footerHint");
  for (int i = 0; i < 2; ++i) {
    switches_[static_cast<std::size_t>(i)] = new SettingSwitch(receipt);
    receiptLines->addWidget(switches_[static_cast<std::size_t>(i)]);
  }
  panel("sf.settings.receipt", receipt);

  // At the counter.
  auto* counter = new QWidget(form);
  auto* counterLines = new QVBoxLayout(counter);
  counterLines->setContentsMargins(0, 0, 0, 0);
  counterLines->setSpacing(8);
  note(counter, counterLines, "sf.settings.cap", false);
  cap_ = percentInput(QStringLiteral("cashierDiscountCap"), kDiscountCapDigits, kDiscountCapMax, counter);
  cap_->setObjectName(QStringLiteral("shopSettingsCap"));
  counterLines->addWidget(cap_);
  note(counter, counterLines, "sf.settings.capHint");
  for (int i = 2; i < 5; ++i) {
    switches_[static_cast<std::size_t>(i)] = new SettingSwitch(counter);
    counterLines->addWidget(switches_[static_cast<std::size_t>(i)]);
  }
  note(counter, counterLines, "sf.settings.location", false);
  location_ = new QComboBox(counter);
  location_->setObjectName(QStringLiteral("shopSettingsLocation"));
  location_->setMinimumWidth(320);
  counterLines->addWidget(location_, 0, Qt::AlignLeft);
  // The entry with an empty id stands for no location and is stored as null; showForm() turns null
  // back into that empty id.
  connect(location_, &QComboBox::activated, this, [this](int index) {
    if (!draft_->editable()) return;
    const QString id = location_->itemData(index).toString();
    draft_->set(QStringLiteral("defaultLocationId"), id.isEmpty() ? Json(nullptr) : Json(id.toStdString()));
  });
  panel("sf.settings.counter", counter);

  // Pricing new stock.
  auto* pricing = new QWidget(form);
  auto* pricingLines = new QVBoxLayout(pricing);
  pricingLines->setContentsMargins(0, 0, 0, 0);
  pricingLines->setSpacing(8);
  note(pricing, pricingLines, "sf.settings.pricingHint");
  auto* sideBySide = new QHBoxLayout;
  sideBySide->setSpacing(24);
  pricingLines->addLayout(sideBySide);
  auto* marginBox = new QWidget(pricing);
  auto* marginLines = new QVBoxLayout(marginBox);
  marginLines->setContentsMargins(0, 0, 0, 0);
  note(marginBox, marginLines, "sf.settings.margin", false);
  margin_ = percentInput(QStringLiteral("targetMarginPct"), kTargetMarginDigits, kTargetMarginMax, marginBox);
  margin_->setObjectName(QStringLiteral("shopSettingsMargin"));
  marginLines->addWidget(margin_);
  note(marginBox, marginLines, "sf.settings.marginHint");
  sideBySide->addWidget(marginBox, 1, Qt::AlignTop);
  auto* roundBox = new QWidget(pricing);
  auto* roundLines = new QVBoxLayout(roundBox);
  roundLines->setContentsMargins(0, 0, 0, 0);
  note(roundBox, roundLines, "sf.settings.round", false);
  rounding_ = new QComboBox(roundBox);
  rounding_->setObjectName(QStringLiteral("shopSettingsRounding"));
  roundLines->addWidget(rounding_);
  roundLines->addStretch(1);
  sideBySide->addWidget(roundBox, 1, Qt::AlignTop);
  connect(rounding_, &QComboBox::activated, this, [this](int index) {
    // Without the index check, -1 would give an invalid item whose toInt() is 0, and the draft
    // would take 0 as the rounding step.
    if (!draft_->editable() || index < 0) return;
    draft_->set(QStringLiteral("priceRoundTo"), Json(rounding_->itemData(index).toInt()));
  });
  panel("sf.settings.pricing", pricing);
  column->addStretch(1);

  // The five switches share one object name, so they are told apart by their order.
  for (std::size_t i = 0; i < switches_.size(); ++i) {
    switches_[i]->setObjectName(QStringLiteral("shopSettingsSwitch"));
  }
  scroller->setWidget(sheet);
  contentColumn->addWidget(scroller, 1);
  // The bar lies outside the scroller and therefore stays in view while the form scrolls.
  saveBar_ = new SaveBar(content);
  saveBar_->setMaximumWidth(kSettingsColumnMax);
  saveBar_->setOnSave([this] { return save(); });
  saveBar_->setOnDiscard([this] { discard(); });
  saveBar_->setCount(0);
  contentColumn->addWidget(saveBar_, 0, Qt::AlignLeft);
  saveBar_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  states_ = new PageStates(content, {.onRetry = [this] { container_.invalidate(shopSettingsProvider); }}, pages_);
  pages_->addWidget(states_);

  frame_ = new PageFrame(QString(), pages_, {.subtitle = QString(), .actions = {refresh_}, .scroll = false}, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame_);

  // Each change of the draft redraws the whole form, including the save bar's count. This also
  // happens on every keystroke that changes a value, which is why showForm() must not disturb an
  // input in use.
  connect(draft_, &FormDraft::changed, this, [this] { render(); });

  accessWatch_ = new Watch(this, container_);
  settingsWatch_ = new Watch(this, container_);
  accessWatch_->on(
      accessProvider,
      [this](const AsyncValue<std::optional<ShopAccess>>& value) {
        const PageAccess before = access_;
        // Access, the edit right and the draft's editable flag are all settled before follow(),
        // because follow() may load the settings and draw the form from them at once.
        access_ = pageAccess(value, QStringLiteral("shop.read"));
        // A change of the edit flag alone keeps every edit.
        edit_ = accessCan(value, QStringLiteral("shop.manage"));
        applyEditable();
        if (before != access_) follow();
        render();
      },
      true);
}

ShopSettingsScreen::~ShopSettingsScreen() = default;

// Both handlers work on the draft field named by key: typing stores a number there, and leaving
// the input writes the stored value back as text.
QLineEdit* ShopSettingsScreen::percentInput(const QString& key, int digits, int max, QWidget* parent) {
  auto* input = new QLineEdit(parent);
  input->setMaxLength(digits);
  input->setInputMethodHints(Qt::ImhDigitsOnly);
  input->setMaximumWidth(160);
  connect(input, &QLineEdit::textEdited, this, [this, input, key, digits, max](const QString& typed) {
    const QString kept = percentInputText(typed, digits);
    // setText does not emit textEdited, so this does not call itself, but it moves the cursor to
    // the end. The old position is therefore restored, capped at the new length: with the cursor
    // at 3 and two characters kept, it goes to 2.
    if (kept != typed) {
      const int cursor = std::min(input->cursorPosition(), static_cast<int>(kept.size()));
      input->setText(kept);
      input->setCursorPosition(cursor);
    }
    // The draft takes the clamped number at once, while the input may go on showing what was typed
    // until editing finishes.
    draft_->set(key, Json(clampInt(kept, max)));
  });
  // On leaving, the input shows what is kept, so it never reads other than what is saved.
  connect(input, &QLineEdit::editingFinished, this,
          [input, this, key] { input->setText(percentText(draft_->value(key))); });
  return input;
}

QWidget* ShopSettingsScreen::shownPart() const {
  if (pages_->currentWidget() == forbidden_) return forbidden_;
  return states_->shown();
}

// Old watches go first, so losing access stops them and regaining it does not double them. The
// direct call at the end handles settings the container may already hold, and draws the form.
void ShopSettingsScreen::follow() {
  settingsWatch_->clear();
  if (access_ != PageAccess::open) return;
  settingsWatch_->on(
      shopSettingsProvider, [this](const auto&) { settingsArrived(); }, false);
  // New locations change just the entries of the location box, so a redraw is enough and the draft
  // is left alone.
  settingsWatch_->on(
      locationsProvider, [this](const auto&) { render(); }, false);
  settingsArrived();
}

// Works from the latest or the previous value, so the form survives a reload. A notification that
// carries the same settings as shown_ skips the draft and merely redraws.
void ShopSettingsScreen::settingsArrived() {
  const AsyncValue<api::ShopSettingsDto>& value = container_.read(shopSettingsProvider);
  if (const api::ShopSettingsDto* settings = value.valueOrPrevious()) {
    if (!shown_ || !(*shown_ == *settings)) {
      // The first settings always; a reload only while nothing is unsaved.
      const bool first = !shown_;
      // The result tells whether the draft took the values. If it kept unsaved edits instead, the
      // percent inputs must keep their text too, so syncInputs() is skipped.
      if (draft_->load(shopSettingsRecord(*settings), first ? FormDraft::Load::always : FormDraft::Load::unlessDirty)) {
        syncInputs();
      }
      shown_ = *settings;
    }
  }
  render();
}

// Kept out of render() because typing triggers a redraw: writing the text there would move the
// cursor and replace half-typed input.
void ShopSettingsScreen::syncInputs() {
  cap_->setText(percentText(draft_->value(QStringLiteral("cashierDiscountCap"))));
  margin_->setText(percentText(draft_->value(QStringLiteral("targetMarginPct"))));
}

// Editing needs the right to manage, no save under way and no held body waiting for a known
// outcome. Call this after changing any of the three, since the draft does not follow them by
// itself.
void ShopSettingsScreen::applyEditable() { draft_->setEditable(edit_ && !saving_ && !held_); }

// Refused while a save runs or its outcome is unknown, since the service may already have stored
// what was sent. The percent inputs have to be rewritten by hand afterwards.
void ShopSettingsScreen::discard() {
  if (held_ || saving_) return;
  draft_->discard();
  syncInputs();
}

// The screen can be destroyed while the request is under way, so a QPointer is taken before the
// first suspension and checked after it.
QCoro::Task<> ShopSettingsScreen::save() {
  QPointer<ShopSettingsScreen> self(this);
  if (!edit_) co_return;
  // If an earlier press ended without a known outcome, exactly the same body goes out again under
  // the same key. Building a new body here could pair that key with different content.
  const Json body = held_ ? *held_ : shopSettingsBody(*draft_);
  held_ = body;
  // Locks the form before the request starts, so the draft cannot drift from the body being sent.
  saving_ = true;
  applyEditable();
  const net::RequestExtras extras = key_.extras();
  std::optional<api::ShopSettingsDto> saved;
  std::exception_ptr failure;
  try {
    saved = co_await saveShopSettings({container_.read(posApiProvider), invalidator_}, body, extras);
  } catch (...) {
    // The failure is kept rather than handled here, so that success and failure pass through the
    // same check and clean-up below.
    failure = std::current_exception();
  }
  // Nothing of the screen may be touched before this check, members included.
  if (!self) co_return;
  saving_ = false;
  WriteOutcome::Result result = WriteOutcome::Result::done;
  if (failure) {
    // A failure of another type than ApiProblem stays refused; for an ApiProblem, writeResultOf
    // decides.
    result = WriteOutcome::Result::refused;
    try {
      std::rethrow_exception(failure);
    } catch (const ApiProblem& problem) {
      result = writeResultOf(problem);
    } catch (...) {
    }
  }
  // With a settled outcome the next save gets a fresh key and body. An unknown one keeps both, so
  // the form stays locked and the next press repeats the same request.
  if (result != WriteOutcome::Result::unknown) {
    held_.reset();
    key_ = OpeningKey();
  }
  if (saved) {
    // The draft still counts the sent edits as unsaved, so the load has to be unconditional. What
    // the service returned replaces what was typed, the percent inputs included.
    draft_->load(shopSettingsRecord(*saved), FormDraft::Load::always);
    syncInputs();
  } else if (result == WriteOutcome::Result::recorded) {
    // An earlier press under this key was stored: what it sent is what the service holds.
    draft_->markSaved();
    // The call ended in an exception here, so the screen itself drops the point-of-sale context.
    invalidator_->invalidate(posContextProvider);
  }
  // Has to follow the changes to saving_ and held_ above, otherwise the form would stay locked
  // after a settled save.
  applyEditable();
  render();
  // A recorded result counts as success although an exception was caught. In the other branch
  // failure is set, because a call that did not throw has filled saved.
  if (saved || result == WriteOutcome::Result::recorded) {
    showToast(this, t(this)("sf.saved"), ToastTone::good);
  } else {
    showProblem(this, failure);
  }
}

// Titles, notes and labels are set before the access checks, so they follow the language whichever
// page is in view.
void ShopSettingsScreen::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  frame_->setTitle(strings("sf.settings.title"));
  frame_->setSubtitle(strings("sf.settings.subtitle"));
  refresh_->setToolTip(strings("desk.refresh"));
  refresh_->setIcon(glyphIcon(Glyph::refresh, colors.inkMuted));
  forbidden_->setTitle(strings("m.errorForbidden"));
  forbidden_->setIcon(glyphIcon(Glyph::lock, colors.brandInk));
  readOnly_->setText(strings("sf.readOnly"));
  for (const auto& [p, key] : panels_) p->setTitle(strings(key));
  for (const auto& [label, key] : texts_) label->setText(strings(key));
  header_->setLabel(strings("sf.settings.header"));
  footer_->setLabel(strings("sf.settings.footer"));

  // As long as access is forbidden or loading, the settings provider is not read.
  if (access_ == PageAccess::forbidden) {
    pages_->setCurrentWidget(forbidden_);
    return;
  }
  pages_->setCurrentWidget(states_);
  if (access_ == PageAccess::loading) {
    states_->setState(PageState::loading);
    return;
  }
  const AsyncValue<api::ShopSettingsDto>& value = container_.read(shopSettingsProvider);
  // The form stays while it reloads or after a failed reload.
  if (value.valueOrPrevious() != nullptr) {
    showForm();
    states_->setState(PageState::content);
  } else if (value.hasError()) {
    states_->setState(PageState::failed, value.error());
  } else {
    states_->setState(PageState::loading);
  }
}

// Copies the draft into the widgets and sets what may be edited. It runs after every change of the
// draft, so its steps avoid signals that would write back and leave the percent texts alone.
void ShopSettingsScreen::showForm() {
  const PosStrings strings = t(this);
  const bool editable = draft_->editable();
  readOnly_->setVisible(!edit_);

  const std::vector<SettingsChoice> papers = paperChoices();
  const std::optional<int> paper = choiceValue(draft_->value(QStringLiteral("receiptPaper")));
  // A paper this program does not know shows no row chosen.
  paperGroup_->setExclusive(false);
  // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while the
  // rows are set. An empty optional equals no value, which leaves every row unchecked.
  for (std::size_t i = 0; i < papers.size(); ++i) {
    paperRows_[i]->setText(strings(papers[i].titleKey));
    paperRows_[i]->setChecked(paper == papers[i].value);
    paperRows_[i]->setEnabled(editable);
    paperHints_[i]->setText(strings(papers[i].hintKey));
  }
  paperGroup_->setExclusive(true);

  for (std::size_t i = 0; i < switches_.size(); ++i) {
    const QString key = QString::fromLatin1(kSwitchKeys[i]);
    switches_[i]->setTitle(strings(kSwitchTitles[i]));
    switches_[i]->setHint(kSwitchHints[i] != nullptr ? std::optional<QString>(strings(kSwitchHints[i])) : std::nullopt);
    switches_[i]->setValue(draft_->flag(key));
    // The handler is set anew on each pass and removed on a read-only form, so a switch cannot
    // reach a locked draft.
    if (editable) {
      switches_[i]->setOnChanged([this, key](bool on) { draft_->setFlag(key, on); });
    } else {
      switches_[i]->setOnChanged({});
    }
  }

  // Read-only rather than disabled, so the figures can still be selected and copied.
  cap_->setReadOnly(!editable);
  margin_->setReadOnly(!editable);

  // The entries change only with the language or the locations, so an open list stays open.
  const std::vector<LocationChoice> locations =
      locationChoices(strings, container_.read(locationsProvider).valueOrPrevious());
  // Compares the number of entries and then each label and id, stopping at the first difference; a
  // new language shows up as different labels.
  bool same = location_->count() == static_cast<int>(locations.size());
  for (int i = 0; same && i < location_->count(); ++i) {
    same = location_->itemText(i) == locations[static_cast<std::size_t>(i)].label &&
           location_->itemData(i).toString() == locations[static_cast<std::size_t>(i)].id;
  }
  if (!same) {
    location_->clear();
    for (const LocationChoice& choice : locations) location_->addItem(choice.label, choice.id);
  }
  // Anything but a string, null included, selects the entry with an empty id. A stored id that is
  // not among the locations leaves the box without a choice.
  const Json& locationId = draft_->value(QStringLiteral("defaultLocationId"));
  chooseEntry(location_, locationId.is_string() ? QVariant(QString::fromStdString(locationId.get<std::string>()))
                                                : QVariant(QString()));
  location_->setEnabled(editable);

  const std::vector<SettingsChoice> steps = roundingChoices();
  // The entries are added once with their values and no text; the loop below names them on every
  // pass, so a change of language reaches them without losing the choice.
  if (rounding_->count() != static_cast<int>(steps.size())) {
    for (const SettingsChoice& step : steps) rounding_->addItem(QString(), step.value);
  }
  for (std::size_t i = 0; i < steps.size(); ++i)
    rounding_->setItemText(static_cast<int>(i), roundingLabel(strings, steps[i]));
  const std::optional<int> round = choiceValue(draft_->value(QStringLiteral("priceRoundTo")));
  // A missing rounding value becomes an invalid QVariant, which chooseEntry() turns into no
  // choice.
  chooseEntry(rounding_, round ? QVariant(*round) : QVariant());
  rounding_->setEnabled(editable);

  // The count is 1 or 0, not the number of changed fields. A held body counts as well, so the bar
  // still shows something to save while an outcome is unknown; without the edit right it is 0.
  saveBar_->setCount(edit_ && (draft_->dirty() || held_) ? 1 : 0);
}

}  // namespace ivrelt

#include "moc_shop_settings_screen.cpp"
