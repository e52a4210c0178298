/*
 * Shows a spinner and leaves for the page homeFor() names once the access has settled. Changes of
 * the access and of the device's lock both lead to decide(), which defers the navigation to the
 * event loop; `scheduled_` allows one pending timer at a time.
 */
#include "app/nav/start_screen.h"

#include <QTimer>
#include <QVBoxLayout>

#include "app/nav/nav_table.h"
#include "app/settings/device_settings.h"
#include "core/ui/busy_button.h"

namespace ivrelt {

StartScreen::StartScreen(ProviderContainer& container, Navigate navigate, QWidget* parent)
    : QWidget(parent), container_(container), navigate_(std::move(navigate)), watch_(this, container) {
  setObjectName(QStringLiteral("startScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new Spinner(this, 32), 0, Qt::AlignCenter);
  watch_.on(accessProvider, [this](const AsyncValue<std::optional<ShopAccess>>&) { decide(); });
  watch_.on(
      select(deviceSettingsProvider, [](const DeviceSettings& s) { return s.posLock; }), [this](bool) { decide(); },
      false);
}

void StartScreen::decide() {
  const auto& access = container_.read(accessProvider);
  const auto* value = access.valueOrPrevious();
  // An access kept from before a reload or a failed refresh does not count here, unlike in
  // counterOnly().
  if (access.isLoading() || access.hasError() || !value || !*value || scheduled_) return;
  scheduled_ = true;
  // After this frame, and only while the page is still shown (the timer goes with it).
  QTimer::singleShot(0, this, [this] {
    scheduled_ = false;
    // Read again, since the access or the lock may have changed before the timer fired.
    const auto& now = container_.read(accessProvider);
    const auto* v = now.valueOrPrevious();
    if (!v || !*v) return;
    navigate_(homeFor(**v, container_.read(deviceSettingsProvider).posLock));
  });
}

}  // namespace ivrelt

#include "moc_start_screen.cpp"
