/*
 * Builds the page where a member stores, checks and removes the shop's AI key and picks a model.
 * One watch follows the member's access and decides between loading, forbidden and content; a
 * second one, on the settings record, is attached only while the member may read. Control runs
 * from followAccess() to showSettings(), which takes over the record, and on to render(), which
 * writes the texts. The button coroutines send through the shared commands object and then
 * invalidate the settings provider, so the new state returns by the same path.
 */
#include "features/settings/ui/ai_settings_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/access/shop_access.h"
#include "core/api/generated/models/store_tenant.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/attempt.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/flow_row.h"
#include "core/ui/glyphs.h"
#include "core/ui/page_states.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr int kAiPanelMaxWidth = 640;
// Where the provider hands out keys; shown as text the member can copy.
constexpr char kAiKeyPage[] = "https://aistudio.google.com/apikey";

// Plain text is forced because QLabel otherwise guesses the format, and a value such as the key's
// ending could be read as markup.
QLabel* aiCaption(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

AiSettingsScreen::AiSettingsScreen(ProviderContainer& container, QWidget* parent)
    : Live<QWidget>(parent), container_(container) {
  setObjectName(QStringLiteral("aiSettingsScreen"));
  // Held by shared pointer so that a running coroutine can keep its own copy after the page is
  // gone.
  commands_ = std::make_shared<settings::AiCommands>(container_.read(apiProvider));
  refresh_ = new QToolButton;
  refresh_->setObjectName(QStringLiteral("aiSettingsRefresh"));
  refresh_->setAutoRaise(true);
  connect(refresh_, &QToolButton::clicked, this, [this] {
    // followAccess() also disables the button without read access; the check here keeps the same
    // rule for the click itself.
    if (access_.read) container_.invalidate(settings::aiSettingsProvider);
  });

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* status = new QWidget;
  auto* statusRow = new QHBoxLayout(status);
  statusRow->setContentsMargins(0, 0, 0, 0);
  badge_ = new StatusBadge(QString(), Tone::neutral);
  badge_->setObjectName(QStringLiteral("aiStatus"));
  ending_ = aiCaption(status);
  ending_->setObjectName(QStringLiteral("aiKeyEnding"));
  setTextStyle(ending_, &TextTheme::bodySmall);
  statusRow->addWidget(badge_);
  statusRow->addWidget(ending_);
  statusRow->addStretch();
  column->addWidget(status);

  editor_ = new QWidget;
  auto* form = new QVBoxLayout(editor_);
  form->setContentsMargins(0, 4, 0, 0);
  form->setSpacing(6);
  keyCaption_ = aiCaption(editor_);
  key_ = new QLineEdit(editor_);
  key_->setObjectName(QStringLiteral("aiKey"));
  key_->setEchoMode(QLineEdit::Password);
  // No input method may learn or suggest the key.
  key_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                            Qt::ImhNoAutoUppercase);
  keyError_ = aiCaption(editor_);
  keyError_->setObjectName(QStringLiteral("aiKeyError"));
  setTextStyle(keyError_, &TextTheme::bodySmall);
  setInk(keyError_, &AppColors::bad);
  keyError_->hide();
  modelCaption_ = aiCaption(editor_);
  model_ = new QComboBox(editor_);
  model_->setObjectName(QStringLiteral("aiModel"));
  for (const char* m : settings::aiModels()) model_->addItem(QString::fromLatin1(m));
  // activated comes only from the member's own pick, so the setCurrentIndex() in showSettings()
  // never overwrites chosen_. The items were added in the order of aiModels(), which is why the
  // index can be used on that list directly.
  connect(model_, &QComboBox::activated, this,
          [this](int index) { chosen_ = QString::fromLatin1(settings::aiModels()[index]); });
  getKey_ = aiCaption(editor_);
  getKey_->setObjectName(QStringLiteral("aiGetKey"));
  getKey_->setWordWrap(true);
  getKey_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  setTextStyle(getKey_, &TextTheme::bodySmall);
  setInk(getKey_, &AppColors::inkMuted);

  save_ = new BusyButton(
      QString(), [this] { return save(); }, glyphIcon(Glyph::checkCircleFilled, themeColorsOrLight().onBrand, 18));
  save_->setObjectName(QStringLiteral("aiSave"));
  setUiRole(save_, UiRole::filledButton);
  test_ = new BusyButton(QString(), [this] { return test(); }, {}, {.outlined = true});
  test_->setObjectName(QStringLiteral("aiTest"));
  remove_ = new BusyButton(QString(), [this] { return remove(); }, {}, {.outlined = true});
  remove_->setObjectName(QStringLiteral("aiRemove"));
  auto* buttons = new QWidget(editor_);
  auto* flow = new FlowRow(8, buttons);
  flow->addWidget(save_);
  flow->addWidget(test_);
  flow->addWidget(remove_);

  form->addWidget(keyCaption_);
  form->addWidget(key_);
  form->addWidget(keyError_);
  form->addSpacing(6);
  form->addWidget(modelCaption_);
  form->addWidget(model_);
  form->addWidget(getKey_);
  form->addSpacing(6);
  form->addWidget(buttons);
  column->addWidget(editor_);
  // Hidden until showSettings() has a record and knows whether the member may edit.
  editor_->hide();

  panel_ = new Panel(body);
  panel_->setMaximumWidth(kAiPanelMaxWidth);
  auto* content = new QWidget;
  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  // The panel takes the page's width up to its own limit, from the top start.
  auto* top = new QHBoxLayout;
  top->addWidget(panel_, 1);
  top->addStretch(0);
  contentLayout->addLayout(top);
  contentLayout->addStretch();

  forbidden_ = new EmptyState({}, QIcon());
  forbidden_->setObjectName(QStringLiteral("aiSettingsForbidden"));
  states_ = new PageStates(
      content, {.onRetry = [this] { container_.invalidate(settings::aiSettingsProvider); }, .empty = forbidden_});
  frame_ = new PageFrame({}, states_, {.actions = {refresh_}, .scroll = true}, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame_);

  // Two watches, because followAccess() clears the one on the settings when read access is lost
  // while the one on the access has to stay.
  watch_ = new Watch(this, container_);
  settingsWatch_ = new Watch(this, container_);
  watch_->on(
      accessProvider, [this](const auto&) { followAccess(); }, false);
  // render() comes first because followAccess() returns without it while the access is loading or
  // forbidden, and the page needs its title and texts then too. Both need every widget built
  // above.
  render();
  followAccess();
}

// key_ is still alive here: the child widgets are deleted by the QWidget base destructor, which
// runs after this body.
AiSettingsScreen::~AiSettingsScreen() {
  // The typed key goes with the page, not later with the allocator.
  key_->clear();
}

// Turns the access into a page state: loading while unknown, the forbidden notice without read
// access, else whatever showSettings() finds. It runs at construction and on each change of the
// access, so rights gained or lost while the page is open take effect.
void AiSettingsScreen::followAccess() {
  access_ = settings::aiAccess(container_.read(accessProvider).valueOrPrevious());
  refresh_->setEnabled(access_.read);
  if (!access_.known) {
    states_->setState(PageState::loading);
    return;
  }
  if (!access_.read) {
    // The flag must fall together with the watch: if it stayed true, access regained later would
    // not attach the listener again.
    settingsWatch_->clear();
    watchingSettings_ = false;
    states_->setState(PageState::empty);
    return;
  }
  // Attached once only; this method runs on every access change and would otherwise add another
  // listener each time.
  if (!watchingSettings_) {
    watchingSettings_ = true;
    settingsWatch_->on(
        settings::aiSettingsProvider, [this](const auto&) { showSettings(); }, false);
  }
  // Called even when the watch was already there, because the edit right may have changed and the
  // editor's visibility hangs on it.
  showSettings();
}

void AiSettingsScreen::showSettings() {
  const AsyncValue<api::TenantAiSettingsDto>& value = container_.read(settings::aiSettingsProvider);
  const api::TenantAiSettingsDto* ai = value.valueOrPrevious();
  // Failed or loading is shown only when there is no record at all. A record kept from before a
  // reload or a failed reload still counts as content.
  if (ai == nullptr) {
    if (value.hasError())
      states_->setState(PageState::failed, value.error());
    else
      states_->setState(PageState::loading);
    return;
  }
  configured_ = ai->configured;
  if (!chosen_) chosen_ = settings::initialAiModel(ai->model);
  // -1 means no current item to QComboBox, and only then does it display its placeholder, which
  // render() sets to the chosen model's name. So a stored model outside the list is still
  // readable.
  int index = -1;
  for (int i = 0; i < static_cast<int>(settings::aiModels().size()); ++i)
    if (*chosen_ == QLatin1String(settings::aiModels()[i])) index = i;
  // A stored model the list lacks stays the one saved, with no choice shown as picked.
  model_->setCurrentIndex(index);
  editor_->setVisible(access_.edit);
  states_->setState(PageState::content);
  // Badge, key caption and the Test and Remove buttons depend on configured_, so they are
  // rewritten after it is set.
  render();
}

// Writes texts, icons and visibility from the members and the provider's record without changing
// any member, so it can be repeated at will once the constructor has built the widgets.
void AiSettingsScreen::render() {
  const PosStrings strings = t(this);
  frame_->setTitle(strings("m.aiSettingsTitle"));
  frame_->setSubtitle(strings("m.aiSettingsBody"));
  setPlainTip(refresh_, strings("desk.refresh"));
  refresh_->setIcon(glyphIcon(Glyph::refresh, themeColorsOrLight().inkMuted));
  forbidden_->setTitle(strings("desk.error.forbidden"));
  forbidden_->setIcon(glyphIcon(Glyph::lock, themeColorsOrLight().brandInk, 28));

  const AsyncValue<api::TenantAiSettingsDto>& value = container_.read(settings::aiSettingsProvider);
  // Without read access the record is treated as absent, so an ending left from earlier is hidden.
  const api::TenantAiSettingsDto* ai = access_.read ? value.valueOrPrevious() : nullptr;
  badge_->setLabel(strings(configured_ ? "m.aiConnected" : "m.aiNotConnected"));
  badge_->setTone(configured_ ? Tone::good : Tone::neutral);
  const std::optional<QString> last4 = ai ? ai->keyLast4 : std::nullopt;
  ending_->setVisible(last4.has_value());
  if (last4) ending_->setText(strings("m.aiKeyEnding", {{QStringLiteral("last4"), *last4}}));

  keyCaption_->setText(strings(configured_ ? "m.aiKeyReplace" : "m.aiKeyLabel"));
  // keyProblem_ holds the key of a text and not the text itself, so a later render() looks it up
  // again in the strings then in use.
  keyError_->setVisible(keyProblem_.has_value());
  if (keyProblem_) keyError_->setText(strings(*keyProblem_));
  setInputError(key_, keyProblem_.has_value());
  modelCaption_->setText(strings("m.aiModel"));
  model_->setPlaceholderText(chosen_.value_or(QString()));
  getKey_->setText(strings("m.aiGetKey") + QLatin1Char(' ') + QLatin1String(kAiKeyPage));
  save_->setLabel(buttonLabel(strings("m.save")));
  test_->setLabel(buttonLabel(strings("m.aiTest")));
  remove_->setLabel(buttonLabel(strings("m.aiRemoveKey")));
  test_->setVisible(configured_);
  remove_->setVisible(configured_);
}

// Checks the key, sends it with the chosen model, and on success empties the field and reloads the
// record. self turns null when the page is destroyed during the wait, so members are touched
// afterwards only if it still holds.
QCoro::Task<> AiSettingsScreen::save() {
  QPointer<AiSettingsScreen> self(this);
  // Assigned on each attempt, so an acceptable key also removes the error of the last one.
  keyProblem_ = settings::aiKeyProblem(key_->text(), configured_);
  render();
  // No model is chosen until the first record has been shown, and without one there is nothing to
  // build the body from.
  if (keyProblem_ || !chosen_) co_return;
  const std::shared_ptr<settings::AiCommands> commands = commands_;
  // Built before the wait, so typing while the request runs does not alter what is sent.
  const api::UpdateTenantAiSettingsDto body = settings::aiSaveBody(*chosen_, key_->text());
  const bool ok = co_await attempt(
      this, [commands, body]() { return commands->save(body); }, t(this)("m.aiKeySaved"));
  if (!ok || !self) co_return;
  // Cleared only after success: a failed save leaves the typed key in place for another try.
  key_->clear();
  container_.invalidate(settings::aiSettingsProvider);
}

// Checks the key already stored, not the one in the field: nothing typed is passed along. A failed
// check leaves the record as it is, without a reload.
QCoro::Task<> AiSettingsScreen::test() {
  QPointer<AiSettingsScreen> self(this);
  const std::shared_ptr<settings::AiCommands> commands = commands_;
  const bool ok = co_await attempt(
      this, [commands]() { return commands->test(); }, t(this)("m.aiTestOk"));
  if (ok && self) container_.invalidate(settings::aiSettingsProvider);
}

// Waits twice, for the answer to the question and for the request, and the page may close during
// either, so self is tested after both.
QCoro::Task<> AiSettingsScreen::remove() {
  QPointer<AiSettingsScreen> self(this);
  const PosStrings s = t(this);
  ConfirmRequest question{
      .confirmLabel = s("m.aiRemoveKey"), .title = s("m.aiRemoveKey"), .body = s("m.aiRemoveConfirm"), .danger = true};
  const bool sure = co_await confirm(this, std::move(question));
  if (!sure || !self) co_return;
  const std::shared_ptr<settings::AiCommands> commands = commands_;
  const bool ok = co_await attempt(this, [commands]() { return commands->remove(); });
  if (ok && self) container_.invalidate(settings::aiSettingsProvider);
}

}  // namespace ivrelt

#include "moc_ai_settings_screen.cpp"
