#include "app/shell/app_shell.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/gate/app_gate.h"
#include "app/nav/nav_table.h"
#include "app/settings/device_settings.h"
#include "app/update/update_widgets.h"
#include "core/providers.h"
#include "core/ui/busy_button.h"
#include "core/ui/glyphs.h"
#include "core/ui/screen_elements.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr int kRailFull = 232;
constexpr int kRailCompact = 64;

QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, const QString& tooltip) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(text);
  b->setToolTip(tooltip);
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

const SignedIn* signedIn(ProviderContainer& c) { return c.read(sessionProvider).signedIn(); }

bool counterOnlyNow(ProviderContainer& c) {
  return shellCounterOnly(c.read(deviceSettingsProvider).posLock, c.read(accessProvider));
}

}  // namespace

// ---- ShellHeader ------------------------------------------------------------------------------

ShellHeader::ShellHeader(ProviderContainer& container, QWidget* parent)
    : QFrame(parent), container_(container), commands_(container), watch_(this, container) {
  setObjectName(QStringLiteral("shellHeader"));
  const AppColors& colors = themeColorsOrLight();
  setStyleSheet(QStringLiteral("#shellHeader { background: %1; border-bottom: 1px solid %2; }")
                    .arg(colors.surface.name(), colors.divider.name()));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);

  railToggle_ = toolButton(this, "railToggle", QStringLiteral("☰"), {});
  connect(railToggle_, &QToolButton::clicked, this, [this] { container_.notifier(sidebarProvider).toggleHidden(); });
  mark_ = new QLabel(this);
  mark_->setObjectName(QStringLiteral("shopMark"));
  mark_->setAlignment(Qt::AlignCenter);
  mark_->setFixedSize(28, 28);
  mark_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 7px; font-weight: 600;")
                           .arg(colors.brand.name(), colors.onBrand.name()));
  shopName_ = new ElidedLabel({}, this);
  shopName_->setObjectName(QStringLiteral("shopName"));
  userName_ = new QLabel(this);
  userName_->setObjectName(QStringLiteral("userName"));
  posBadgeSlot_ = new QWidget(this);
  posBadgeSlot_->setObjectName(QStringLiteral("posBadge"));
  auto* badgeLayout = new QHBoxLayout(posBadgeSlot_);
  badgeLayout->setContentsMargins(0, 0, 0, 0);
  bell_ = toolButton(this, "bell", QStringLiteral("🔔"), {});
  bellCount_ = new QLabel(bell_);
  bellCount_->setObjectName(QStringLiteral("bellCount"));
  connect(bell_, &QToolButton::clicked, this, [this] { emit navigateTo(QStringLiteral("/notifications")); });
  devices_ = toolButton(this, "devicesButton", QStringLiteral("⚙"), {});
  connect(devices_, &QToolButton::clicked, this, [this] { container_.read(devicesDialogProvider)(this); });
  language_ = toolButton(this, "languageSwitch", {}, {});
  connect(language_, &QToolButton::clicked, this,
          [this] { runDetached(container_.notifier(deviceSettingsProvider).toggleLocale()); });
  menu_ = toolButton(this, "shellMenu", QStringLiteral("⋮"), {});
  connect(menu_, &QToolButton::clicked, this, [this] {
    QMenu menu(this);
    for (MenuAction action : entries()) {
      if (action == MenuAction::signOut) menu.addSeparator();
      QAction* a = menu.addAction(entryText(action));
      a->setData(static_cast<int>(action));
    }
    QAction* chosen = menu.exec(menu_->mapToGlobal(QPoint(0, menu_->height())));
    if (!chosen) return;
    const auto action = static_cast<MenuAction>(chosen->data().toInt());
    QPointer<ShellHeader> self = this;
    // After the menu has closed.
    QTimer::singleShot(0, this, [self, action] {
      if (self) self->run(action);
    });
  });

  row->addWidget(railToggle_);
  row->addWidget(mark_);
  row->addWidget(shopName_, 1);
  row->addWidget(userName_);
  row->addWidget(posBadgeSlot_);
  row->addWidget(bell_);
  row->addWidget(devices_);
  row->addWidget(language_);
  row->addWidget(menu_);

  watch_.on(sessionProvider, [this](const SessionState&) { render(); });
  watch_.on(deviceSettingsProvider, [this](const DeviceSettings&) { render(); }, false);
  watch_.on(accessProvider, [this](const AsyncValue<std::optional<ShopAccess>>&) { render(); }, false);
  watch_.on(sidebarProvider, [this](const SidebarMode&) { render(); }, false);
  watch_.on(unreadNotificationsProvider, [this](int) { render(); }, false);
}

std::vector<MenuAction> ShellHeader::entries() const {
  return menuEntries(container_.read(sessionProvider), counterOnlyNow(container_));
}

QString ShellHeader::entryText(MenuAction action) const {
  const PosStrings t = ivrelt::t(this);
  switch (action) {
    case MenuAction::fullscreen: return t("desk.fullscreen") + QStringLiteral(" (F11)");
    case MenuAction::theme:
      return t(container_.read(deviceSettingsProvider).themeMode == ThemeMode::dark ? "desk.theme.light"
                                                                                    : "desk.theme.dark");
    case MenuAction::switchShop: return t("desk.shops.switch");
    case MenuAction::web: return t("desk.backOffice");
    case MenuAction::signOut: return t("shell.signOut");
  }
  return {};
}

void ShellHeader::run(MenuAction action) {
  switch (action) {
    case MenuAction::fullscreen: runDetached(commands_.toggleFullscreen()); break;
    case MenuAction::theme: runDetached(commands_.toggleTheme()); break;
    case MenuAction::switchShop: pickShop(); break;
    case MenuAction::web: commands_.openBackOffice(); break;
    case MenuAction::signOut: runDetached(commands_.signOut()); break;
  }
}

void ShellHeader::pickShop() {
  const SignedIn* in = signedIn(container_);
  if (!in) return;
  const PosStrings t = ivrelt::t(this);
  auto* dialog = new QDialog(window());
  dialog->setObjectName(QStringLiteral("shopDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(t("desk.shops.title"));
  auto* layout = new QVBoxLayout(dialog);
  auto* list = new QListWidget(dialog);
  list->setObjectName(QStringLiteral("shopList"));
  for (const auto& shop : in->shops) {
    const bool active = in->activeShopId == shop.id;
    auto* item = new QListWidgetItem(active ? shop.name + QStringLiteral("  ✓") : shop.name, list);
    item->setData(Qt::UserRole, shop.id);
  }
  layout->addWidget(list);
  QPointer<ShellHeader> self = this;
  connect(list, &QListWidget::itemActivated, dialog, [self, dialog](QListWidgetItem* item) {
    const QString id = item->data(Qt::UserRole).toString();
    dialog->accept();
    if (self) runDetached(self->commands_.selectShop(id));
  });
  connect(list, &QListWidget::itemClicked, list, &QListWidget::itemActivated);
  dialog->open();
}

void ShellHeader::render() {
  const PosStrings t = ivrelt::t(this);
  const SignedIn* in = signedIn(container_);
  const api::TenantSummaryDto* shop = in ? in->activeShop() : nullptr;
  const QString name = shop ? shop->name : QString();
  mark_->setText(shopMark(name));
  shopName_->setFullText(name);
  const QString user = in ? userDisplayName(in->user) : QString();
  userName_->setText(user);
  userName_->setVisible(!user.isEmpty());

  const SidebarMode mode = container_.read(sidebarProvider);
  railToggle_->setText(mode == SidebarMode::hidden ? QStringLiteral("☰") : QStringLiteral("⇤"));
  railToggle_->setToolTip(railToggleTooltip(t, mode));

  const DeviceSettings& settings = container_.read(deviceSettingsProvider);
  delete posBadge_;
  posBadge_ = nullptr;
  if (settings.posLock) {
    posBadge_ = new StatusBadge(t("desk.posMode.badge"), Tone::info, posBadgeSlot_);
    posBadge_->setToolTip(t("desk.posMode.badgeHint"));
    posBadgeSlot_->layout()->addWidget(posBadge_);
  }
  posBadgeSlot_->setVisible(settings.posLock);

  const bool counter = counterOnlyNow(container_);
  bell_->setVisible(!counter);
  bell_->setToolTip(t("desk.nav.notifications"));
  const QString count = countBadgeText(container_.read(unreadNotificationsProvider));
  bellCount_->setText(count);
  bellCount_->setVisible(!count.isEmpty());
  devices_->setToolTip(t("desk.devices.title"));
  language_->setText(t("shell.language"));
  menu_->setToolTip(t("bar.more"));
}

// ---- UpdateStrip ------------------------------------------------------------------------------

UpdateStrip::UpdateStrip(ProviderContainer& container, QWidget* parent)
    : QFrame(parent), container_(container), text_(new QLabel(this)), watch_(this, container) {
  setObjectName(QStringLiteral("updateStrip"));
  const AppColors& colors = themeColorsOrLight();
  setStyleSheet(QStringLiteral("#updateStrip { background: %1; } #updateStrip QLabel { color: %2; }")
                    .arg(colors.infoSoft.name(), colors.info.name()));
  text_->setObjectName(QStringLiteral("updateStripText"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 6, 16, 6);
  row->addWidget(text_, 1);
  row->addWidget(new UpdateButton(container, this));
  watch_.on(appGateProvider, [this](const AppGate&) { render(); });
  watch_.on(skippedUpdateProvider, [this](const AsyncValue<std::optional<QString>>&) { render(); }, false);
}

void UpdateStrip::render() {
  const auto* open = std::get_if<GateOpen>(&container_.read(appGateProvider));
  const auto& skipped = container_.read(skippedUpdateProvider);
  const bool knownSkip = !skipped.isLoading() && skipped.hasValue() && skipped.value();
  const bool shown = open && open->latest && !(knownSkip && *skipped.value() == *open->latest);
  setVisible(shown);
  if (shown) text_->setText(t(this)("desk.gate.newer", StringArgs{{QStringLiteral("version"), *open->latest}}));
}

// ---- ShellRail --------------------------------------------------------------------------------

ShellRail::ShellRail(ProviderContainer& container, QWidget* parent)
    : QFrame(parent), container_(container), watch_(this, container) {
  setObjectName(QStringLiteral("shellRail"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget(scroll);
  list_ = new QVBoxLayout(content);
  list_->setContentsMargins(8, 8, 8, 8);
  scroll->setWidget(content);
  column->addWidget(scroll, 1);
  auto* line = new QFrame(this);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: %1;").arg(themeColorsOrLight().divider.name()));
  column->addWidget(line);
  collapse_ = toolButton(this, "railCollapse", {}, {});
  connect(collapse_, &QToolButton::clicked, this, [this] { container_.notifier(sidebarProvider).toggleIcons(); });
  column->addWidget(collapse_);

  watch_.on(accessProvider, [this](const AsyncValue<std::optional<ShopAccess>>&) { rebuild(); });
  watch_.on(sidebarProvider, [this](const SidebarMode&) { rebuild(); }, false);
  watch_.on(select(deviceSettingsProvider, [](const DeviceSettings& s) { return s.posLock; }),
            [this](bool) { rebuild(); }, false);
  watch_.on(unreadNotificationsProvider, [this](int) { rebuild(); }, false);
}

void ShellRail::setLocation(const QString& location) {
  if (location == location_) return;
  location_ = location;
  rebuild();
}

void ShellRail::rebuild() {
  while (QLayoutItem* item = list_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const PosStrings t = ivrelt::t(this);
  const bool compact = container_.read(sidebarProvider) == SidebarMode::icons;
  setFixedWidth(compact ? kRailCompact : kRailFull);
  const QColor muted = themeColorsOrLight().inkMuted;
  collapse_->setIcon(glyphIcon(compact ? Glyph::chevronRight : Glyph::chevronLeft, muted));
  collapse_->setToolTip(t(compact ? "desk.nav.expand" : "desk.nav.collapse"));

  const auto* access = container_.read(accessProvider).valueOrPrevious();
  if (!access || !*access) return;
  const int unread = container_.read(unreadNotificationsProvider);
  const auto groups = navFor(**access, container_.read(deviceSettingsProvider).posLock);
  for (const NavGroup& group : groups) {
    if (compact) {
      list_->addSpacing(8);
    } else {
      auto* title = new QLabel(t(group.label).toUpper());
      title->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(muted.name()));
      list_->addWidget(title);
    }
    for (const NavItem& item : group.items) {
      const bool selected = railItemSelected(location_, item.path);
      const int count = item.path == QLatin1String("/notifications") ? unread : 0;
      const QString label = t(item.label);
      auto* entry = new QToolButton;
      entry->setObjectName(QStringLiteral("rail:") + item.path);
      entry->setCheckable(true);
      entry->setChecked(selected);
      entry->setCursor(Qt::PointingHandCursor);
      entry->setAutoRaise(true);
      entry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      const QString badge = compact ? (count > 0 ? QStringLiteral("•") : QString()) : countBadgeText(count);
      entry->setText(compact ? badge : (badge.isEmpty() ? label : label + QStringLiteral("   ") + badge));
      entry->setProperty("count", count);
      if (compact) entry->setToolTip(label);
      const QString path = item.path;
      connect(entry, &QToolButton::clicked, this, [this, path] { emit navigateTo(path); });
      list_->addWidget(entry);
    }
  }
  list_->addStretch();
}

// ---- AppShell ---------------------------------------------------------------------------------

AppShell::AppShell(ProviderContainer& container, const RouteMatch& match, QWidget* childArea, ShellNavigate navigate,
                   QWidget* parent)
    : QWidget(parent), container_(container), childArea_(childArea), watch_(this, container) {
  setObjectName(QStringLiteral("appShell"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new ShellHeader(container, this);
  column->addWidget(header);
  column->addWidget(new UpdateStrip(container, this));
  column->addWidget(new UpdatePrompt(container, this));

  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  rail_ = new ShellRail(container, this);
  rail_->setLocation(match.path);
  divider_ = new QFrame(this);
  divider_->setObjectName(QStringLiteral("railDivider"));
  divider_->setFixedWidth(1);
  divider_->setStyleSheet(QStringLiteral("background: %1;").arg(themeColorsOrLight().divider.name()));
  pageArea_ = new QStackedWidget(this);
  pageArea_->setObjectName(QStringLiteral("pageArea"));
  loading_ = new QWidget(pageArea_);
  loading_->setObjectName(QStringLiteral("pageLoading"));
  (new QVBoxLayout(loading_))->addWidget(new Spinner(loading_, 32), 0, Qt::AlignCenter);
  empty_ = new QWidget(pageArea_);
  empty_->setObjectName(QStringLiteral("pageEmpty"));
  pageArea_->addWidget(loading_);
  pageArea_->addWidget(empty_);
  pageArea_->addWidget(childArea_);
  row->addWidget(rail_);
  row->addWidget(divider_);
  row->addWidget(pageArea_, 1);
  column->addLayout(row, 1);

  connect(header, &ShellHeader::navigateTo, this, [navigate](const QString& l) { navigate(l); });
  connect(rail_, &ShellRail::navigateTo, this, [navigate](const QString& l) { navigate(l); });
  watch_.on(accessProvider, [this](const AsyncValue<std::optional<ShopAccess>>&) { render(); });
  watch_.on(sidebarProvider, [this](const SidebarMode&) { render(); }, false);
}

void AppShell::routeUpdated(const RouteMatch& match) { rail_->setLocation(match.path); }

void AppShell::keyPressEvent(QKeyEvent* event) {
  const auto mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
  if (event->key() == Qt::Key_F9 && mods == Qt::NoModifier) {
    container_.notifier(sidebarProvider).toggleHidden();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void AppShell::render() {
  const auto& access = container_.read(accessProvider);
  const bool hidden = container_.read(sidebarProvider) == SidebarMode::hidden;
  const bool hasValue = access.valueOrPrevious() != nullptr;
  rail_->setVisible(!hidden && hasValue && *access.valueOrPrevious());
  divider_->setVisible(!hidden);

  if (error_) {
    pageArea_->removeWidget(error_);
    error_->deleteLater();
    error_ = nullptr;
  }
  if (access.hasError()) {
    error_ = new ErrorState(access.error(), [this] { container_.invalidate(accessProvider); }, pageArea_);
    error_->setObjectName(QStringLiteral("pageError"));
    pageArea_->addWidget(error_);
    pageArea_->setCurrentWidget(error_);
  } else if (access.isLoading() && !hasValue) {
    pageArea_->setCurrentWidget(loading_);
  } else if (!hasValue || !*access.valueOrPrevious()) {
    pageArea_->setCurrentWidget(access.isLoading() ? loading_ : empty_);
  } else {
    pageArea_->setCurrentWidget(childArea_);
  }
}

}  // namespace ivrelt
