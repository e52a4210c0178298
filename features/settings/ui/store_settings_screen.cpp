/*
 * Runs the store settings page from two watched values, the member's access and the store record.
 * Access is followed first, and only the right to read starts the watch on the store. Each change
 * of either value ends in showStore, which hands the record and the current rights to the tabs, or
 * in a loading, failed or forbidden state. The tabs are built when the first record arrives and
 * share one commands object.
 */
#include "features/settings/ui/store_settings_screen.h"

#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/access/shop_access.h"
#include "core/api/generated/models/store.h"
#include "core/media/media_uploader_provider.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/glyphs.h"
#include "core/ui/page_states.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/settings/ui/branding_tab.h"
#include "features/settings/ui/checkout_tab.h"
#include "features/settings/ui/general_tab.h"
#include "l10n/strings.h"

namespace ivrelt {

StoreSettingsScreen::StoreSettingsScreen(ProviderContainer& container, QWidget* parent)
    : Live<QWidget>(parent), container_(container) {
  setObjectName(QStringLiteral("storeSettingsScreen"));
  commands_ = std::make_shared<settings::StoreSettingsCommands>(container_.read(apiProvider),
                                                                container_.read(media::mediaUploaderProvider));
  refresh_ = new QToolButton;
  refresh_->setObjectName(QStringLiteral("storeSettingsRefresh"));
  refresh_->setAutoRaise(true);
  connect(refresh_, &QToolButton::clicked, this, [this] {
    // Keeps to the rule of followAccess: without the right to read, no store data is asked for.
    if (!access_.read) return;
    container_.invalidate(storeProvider);
    container_.invalidate(settings::tenantProvider);
    container_.invalidate(settings::storeSeoProvider);
  });
  content_ = new QWidget;
  auto* contentLayout = new QVBoxLayout(content_);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  forbidden_ = new EmptyState({}, QIcon());
  forbidden_->setObjectName(QStringLiteral("storeSettingsForbidden"));
  // Retry renews the store record alone, since its error is the only one that puts this page in
  // the failed state.
  states_ =
      new PageStates(content_, {.onRetry = [this] { container_.invalidate(storeProvider); }, .empty = forbidden_});
  frame_ = new PageFrame({}, states_, {.actions = {refresh_}, .scroll = false}, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame_);

  watch_ = new Watch(this, container_);
  // The store has a watch of its own so that followAccess can clear it while access is still being
  // followed.
  storeWatch_ = new Watch(this, container_);
  watch_->on(
      accessProvider, [this](const auto&) { followAccess(); }, false);
  // Has to come after the frame, refresh button and forbidden state are made, because render uses
  // them unchecked; only the tabs may still be null.
  render();
  followAccess();
}

StoreSettingsScreen::~StoreSettingsScreen() = default;

// Can run any number of times: watchingStore_ keeps a second call from subscribing to the store
// again. While access is unknown the page shows loading and the store watch stays as it was.
void StoreSettingsScreen::followAccess() {
  const settings::StoreSettingsAccess access =
      settings::storeSettingsAccess(container_.read(accessProvider).valueOrPrevious());
  access_ = access;
  refresh_->setEnabled(access_.read);
  if (!access_.known) {
    states_->setState(PageState::loading);
    return;
  }
  if (!access_.read) {
    // Nothing is asked of the service for a member who may not see the store.
    storeWatch_->clear();
    // Without this reset, a member who gets the right to read back would never be subscribed to
    // the store again.
    watchingStore_ = false;
    states_->setState(PageState::empty);
    return;
  }
  if (!watchingStore_) {
    watchingStore_ = true;
    storeWatch_->on(
        storeProvider, [this](const AsyncValue<api::StoreDto>&) { showStore(); }, false);
  }
  // Called even when the watch was already running, so that a change in the edit or upload right
  // reaches the tabs.
  showStore();
}

void StoreSettingsScreen::showStore() {
  const AsyncValue<api::StoreDto>& store = container_.read(storeProvider);
  const api::StoreDto* value = store.valueOrPrevious();
  // The error counts only when there is no value at all; a failed reload with an earlier record
  // still held leaves the tabs on screen.
  if (value == nullptr) {
    if (store.hasError())
      states_->setState(PageState::failed, store.error());
    else
      states_->setState(PageState::loading);
    return;
  }
  // The three tab pointers are null until this has run once.
  makeTabs();
  general_->setStore(*value, access_.edit);
  branding_->setStore(*value, access_.edit, access_.upload);
  checkout_->setStore(*value, access_.edit);
  states_->setState(PageState::content);
}

void StoreSettingsScreen::makeTabs() {
  // Building the tabs a second time would lose the unsaved edits they hold.
  if (tabs_ != nullptr) return;
  tabs_ = new QTabWidget(content_);
  tabs_->setObjectName(QStringLiteral("storeSettingsTabs"));
  tabs_->setDocumentMode(true);
  tabs_->setUsesScrollButtons(true);
  general_ = new settings::GeneralTab(container_, commands_);
  branding_ = new settings::BrandingTab(container_, commands_);
  checkout_ = new settings::CheckoutTab(container_, commands_);
  tabs_->addTab(general_, QString());
  tabs_->addTab(branding_, QString());
  tabs_->addTab(checkout_, QString());
  content_->layout()->addWidget(tabs_);
  // The tabs were added without titles, and the constructor's render ran before they existed, so
  // the titles are set now.
  render();
}

void StoreSettingsScreen::render() {
  const PosStrings strings = t(this);
  frame_->setTitle(strings("desk.settings.store.title"));
  frame_->setSubtitle(strings("desk.settings.store.subtitle"));
  refresh_->setToolTip(strings("desk.refresh"));
  refresh_->setIcon(glyphIcon(Glyph::refresh, themeColorsOrLight().inkMuted));
  forbidden_->setTitle(strings("desk.error.forbidden"));
  forbidden_->setIcon(glyphIcon(Glyph::lock, themeColorsOrLight().brandInk, 28));
  if (tabs_ != nullptr) {
    // The indexes follow the order of the addTab calls in makeTabs; change both together.
    tabs_->setTabText(0, buttonLabel(strings("desk.settings.tab.general")));
    tabs_->setTabText(1, buttonLabel(strings("desk.settings.tab.branding")));
    tabs_->setTabText(2, buttonLabel(strings("desk.settings.tab.checkout")));
  }
}

}  // namespace ivrelt

#include "moc_store_settings_screen.cpp"
