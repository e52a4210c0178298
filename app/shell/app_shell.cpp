/*
 * Builds the frame around the app's pages: a header, an update strip, a navigation rail and a
 * stack that shows the page, a spinner, an error or an empty area. The widgets watch the shared
 * providers and redraw from the values they read at that moment, while clicks go out as notifier
 * calls, commands or navigateTo signals, which AppShell passes to the navigate callback. The
 * current route comes in through routeUpdated() and moves the rail's selection. The sidebar mode
 * is shared: the shell hides the rail by it, the rail takes its width from it, and the header
 * picks its toggle icon from it.
 */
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
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

#include "app/gate/app_gate.h"
#include "app/nav/nav_table.h"
#include "app/registry/feature_registry.h"
#include "app/settings/device_settings.h"
#include "app/shell/rail_item.h"
#include "app/update/update_widgets.h"
#include "core/api/generated/models/auth.h"
#include "core/payments_in_flight.h"
#include "core/providers.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/plain_text.h"
#include "core/ui/problem_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr int kIcon = 20;
constexpr int kIconButton = 36;

QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, const QString& tooltip) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(buttonLabel(text));
  setPlainTip(b, tooltip);
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// Text and tooltip start empty; the header's render() and paint() fill in tooltip and icon, so
// both follow language and theme. A 20 pixel icon in a 36 pixel button leaves 8 pixels on each
// side.
QToolButton* iconButton(QWidget* parent, const char* name) {
  QToolButton* b = toolButton(parent, name, {}, {});
  b->setIconSize(QSize(kIcon, kIcon));
  b->setFixedSize(kIconButton, kIconButton);
  return b;
}

// Setting the same sheet again would repolish for nothing (and a palette change would come back).
void restyle(QWidget* widget, const QString& sheet) {
  if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
}

// Null unless the session is a signed-in one, so callers test it before use.
const SignedIn* signedIn(ProviderContainer& c) { return c.read(sessionProvider).signedIn(); }

// The lock setting and the user's access decide this together. The menu entries and the bell both
// ask here, so they agree.
bool counterOnlyNow(ProviderContainer& c) {
  return counterOnly(c.read(deviceSettingsProvider).posLock, c.read(accessProvider));
}

}  // namespace

// The theme glyph shows where the click leads: a sun while dark, a moon while light or following
// the system. entryText() makes the same test, so icon and words match.
Glyph menuGlyph(MenuAction action, ThemeMode mode) {
  switch (action) {
    case MenuAction::fullscreen:
      return Glyph::fullscreen;
    case MenuAction::theme:
      return mode == ThemeMode::dark ? Glyph::sun : Glyph::moon;
    case MenuAction::switchShop:
      return Glyph::storefront;
    case MenuAction::web:
      return Glyph::openInNew;
    case MenuAction::signOut:
      return Glyph::signOut;
  }
  return Glyph::close;
}

// ---- ShellHeader ------------------------------------------------------------------------------

ShellHeader::ShellHeader(ProviderContainer& container, QWidget* parent)
    : Live<QFrame>(parent), container_(container), commands_(container), watch_(this, container) {
  // paint() selects on this name, which keeps the header's background and border from spreading to
  // its child widgets.
  setObjectName(QStringLiteral("shellHeader"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);

  railToggle_ = iconButton(this, "railToggle");
  connect(railToggle_, &QToolButton::clicked, this, [this] { container_.notifier(sidebarProvider).toggleHidden(); });
  mark_ = new QLabel(this);
  mark_->setObjectName(QStringLiteral("shopMark"));
  mark_->setAlignment(Qt::AlignCenter);
  mark_->setFixedSize(28, 28);
  shopName_ = new ElidedLabel({}, this);
  shopName_->setObjectName(QStringLiteral("shopName"));
  userName_ = new QLabel(this);
  userName_->setObjectName(QStringLiteral("userName"));
  posBadge_ = new StatusBadge({}, Tone::info, this);
  posBadge_->setObjectName(QStringLiteral("posBadge"));
  bell_ = iconButton(this, "bell");
  // The count is a child of the header but in no layout; placeBellCount() lays it over the bell by
  // hand.
  bellCount_ = new QLabel(this);
  bellCount_->setObjectName(QStringLiteral("bellCount"));
  bellCount_->setAlignment(Qt::AlignCenter);
  // The count covers part of the bell, so clicks on it must fall through to the button.
  bellCount_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The layout moves the bell without telling the count, so the header listens for the bell's move
  // and resize events.
  bell_->installEventFilter(this);
  connect(bell_, &QToolButton::clicked, this, [this] { emit navigateTo(QStringLiteral("/notifications")); });
  devices_ = iconButton(this, "devicesButton");
  // The dialog is a feature's: whatever it throws is reported, never left to Qt's event loop.
  connect(devices_, &QToolButton::clicked, this, guarded([this] { container_.read(devicesDialogProvider)(this); }));
  language_ = toolButton(this, "languageSwitch", {}, {});
  connect(language_, &QToolButton::clicked, this,
          [this] { runDetached(container_.notifier(deviceSettingsProvider).toggleLocale()); });
  menu_ = iconButton(this, "shellMenu");
  connect(menu_, &QToolButton::clicked, this, [this] {
    // The menu is built anew for each click, so its entries, words and icons fit the session, lock
    // and theme of that moment.
    QMenu menu(this);
    for (MenuAction action : entries()) {
      if (action == MenuAction::signOut) menu.addSeparator();
      QAction* a = menu.addAction(entryIcon(action), buttonLabel(entryText(action)));
      // The action travels as a number in the entry's data and is cast back after the choice, so
      // the translated text plays no part in it.
      a->setData(static_cast<int>(action));
    }
    // exec() runs its own event loop until the menu closes and returns null when nothing was
    // chosen.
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
  // Only the name stretches: it takes the spare width and pushes the rest to the right edge.
  row->addWidget(shopName_, 1);
  row->addWidget(userName_);
  row->addWidget(posBadge_);
  row->addWidget(bell_);
  row->addWidget(devices_);
  row->addWidget(language_);
  row->addWidget(menu_);

  // The values handed to these callbacks are ignored, as render() reads each provider itself; one
  // method therefore serves all five watches.
  watch_.on(sessionProvider, [this](const SessionState&) { render(); });
  watch_.on(
      deviceSettingsProvider, [this](const DeviceSettings&) { render(); }, false);
  watch_.on(
      accessProvider, [this](const AsyncValue<std::optional<ShopAccess>>&) { render(); }, false);
  watch_.on(
      sidebarProvider, [this](const SidebarMode&) { render(); }, false);
  watch_.on(
      navCountsProvider, [this](const QHash<QString, int>&) { render(); }, false);
}

std::vector<MenuAction> ShellHeader::entries() const {
  return menuEntries(container_.read(sessionProvider), counterOnlyNow(container_));
}

QIcon ShellHeader::entryIcon(MenuAction action) const {
  return glyphIcon(menuGlyph(action, container_.read(deviceSettingsProvider).themeMode), themeColorsOrLight().inkSoft,
                   kIcon);
}

QString ShellHeader::entryText(MenuAction action) const {
  const PosStrings t = ivrelt::t(this);
  switch (action) {
    case MenuAction::fullscreen:
      return t("desk.fullscreen") + QStringLiteral(" (F11)");
    case MenuAction::theme:
      return t(container_.read(deviceSettingsProvider).themeMode == ThemeMode::dark ? "desk.theme.light"
                                                                                    : "desk.theme.dark");
    case MenuAction::switchShop:
      return t("desk.shops.switch");
    case MenuAction::web:
      return t("desk.backOffice");
    case MenuAction::signOut:
      return t("shell.signOut");
  }
  return {};
}

void ShellHeader::run(MenuAction action) {
  switch (action) {
    case MenuAction::fullscreen:
      runDetached(commands_.toggleFullscreen());
      break;
    case MenuAction::theme:
      runDetached(commands_.toggleTheme());
      break;
    case MenuAction::switchShop:
      pickShop();
      break;
    case MenuAction::web:
      commands_.openBackOffice();
      break;
    case MenuAction::signOut:
      runDetached(commands_.signOut());
      break;
  }
}

// Lists the shops of the current session and switches to the one picked. Each row carries its shop
// id as data, since the row's text may end in a tick and names need not be unique.
void ShellHeader::pickShop() {
  const SignedIn* in = signedIn(container_);
  if (!in) return;
  const PosStrings t = ivrelt::t(this);
  // A payment's answer belongs to the shop that sent it: no switch while one is out.
  if (container_.read(paymentsInFlightProvider)->any()) {
    showToast(window(), t("pay.stillSending"), ToastTone::bad);
    return;
  }
  // The dialog belongs to the window, not to the header, and can outlive it; the pick therefore
  // goes through a guarded pointer to the header.
  auto* dialog = new QDialog(window());
  dialog->setObjectName(QStringLiteral("shopDialog"));
  // open() returns at once and nobody keeps the pointer, so the dialog deletes itself on closing.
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
    // The id is copied before accept(), because the item belongs to the list inside the closing
    // dialog.
    const QString id = item->data(Qt::UserRole).toString();
    dialog->accept();
    if (self) runDetached(self->commands_.selectShop(id));
  });
  connect(list, &QListWidget::itemClicked, list, &QListWidget::itemActivated);
  dialog->open();
}

// Refreshes words, tooltips and visibility from the providers, then calls paint() for colours and
// icons. Without a session or an active shop the name is empty, and an empty user name hides its
// label.
void ShellHeader::render() {
  const PosStrings t = ivrelt::t(this);
  const SignedIn* in = signedIn(container_);
  const api::TenantSummaryDto* shop = in ? in->activeShop() : nullptr;
  const QString name = shop ? shop->name : QString();
  mark_->setText(shopMark(name));
  shopName_->setFullText(name);
  const QString user = in ? userDisplayName(in->user) : QString();
  setPlainText(userName_, user);
  userName_->setVisible(!user.isEmpty());

  railToggle_->setToolTip(railToggleTooltip(t, container_.read(sidebarProvider)));

  const DeviceSettings& settings = container_.read(deviceSettingsProvider);
  posBadge_->setLabel(t("desk.posMode.badge"));
  posBadge_->setToolTip(t("desk.posMode.badgeHint"));
  posBadge_->setVisible(settings.posLock);

  const bool counter = counterOnlyNow(container_);
  bell_->setVisible(!counter);
  bell_->setToolTip(t("desk.nav.notifications"));
  // A path without a count reads as 0 from the hash, and countBadgeText() turns the number into
  // the text to show.
  const QString count = countBadgeText(container_.read(navCountsProvider).value(QStringLiteral("/notifications")));
  bellCount_->setText(count);
  // The count is a separate widget over the bell, so hiding the bell does not hide it; both
  // conditions are needed.
  bellCount_->setVisible(!counter && !count.isEmpty());
  devices_->setToolTip(t("desk.devices.title"));
  language_->setText(buttonLabel(t("shell.language")));
  menu_->setToolTip(t("bar.more"));
  // This comes last because paint() also places the bell count, whose width depends on the text
  // set above.
  paint();
}

// Takes the colours from the current theme on each call. Icons are drawn in a fixed ink, so they
// have to be made again when the theme changes.
void ShellHeader::paint() {
  const AppColors& colors = themeColorsOrLight();
  restyle(this, QStringLiteral("#shellHeader { background: %1; border-bottom: 1px solid %2; }")
                    .arg(colors.surface.name(), colors.divider.name()));
  restyle(mark_, QStringLiteral("background: %1; color: %2; border-radius: 7px; font-weight: 600;")
                     .arg(colors.brand.name(), colors.onBrand.name()));
  const QColor ink = colors.inkSoft;
  const bool hidden = container_.read(sidebarProvider) == SidebarMode::hidden;
  railToggle_->setIcon(glyphIcon(hidden ? Glyph::menu : Glyph::menuOpen, ink, kIcon));
  bell_->setIcon(glyphIcon(Glyph::bell, ink, kIcon));
  devices_->setIcon(glyphIcon(Glyph::gear, ink, kIcon));
  menu_->setIcon(glyphIcon(Glyph::moreVertical, ink, kIcon));

  // The border has the surface colour, so the count looks cut out of the bell; the radius is half
  // the 16 pixel height that placeBellCount() gives it.
  restyle(bellCount_, QStringLiteral("background: %1; color: %2; border: 2px solid %3; border-radius: 8px;"
                                     " font-size: 9px; font-weight: 600; padding: 0 2px;")
                          .arg(colors.bad.name(), colors.surface.name(), colors.surface.name()));
  placeBellCount();
}

void ShellHeader::placeBellCount() {
  // From the bell's middle to the right, over the top of the icon and out past the button.
  const QFontMetrics metrics(bellCount_->font());
  const int h = 16;
  // The 8 extra pixels are the sheet's 2 pixel border and 2 pixel padding on both sides. A text 6
  // pixels wide gives 14 and is raised to 16, which makes a circle; one 18 pixels wide gives 26.
  const int w = std::max(h, metrics.horizontalAdvance(bellCount_->text()) + 8);
  const QRect bell = bell_->geometry();
  // Both widgets are children of the header, so the bell's geometry can be used directly. With a
  // 36 pixel bell at x = 100 the centre is 117 and the count starts at 118; at 26 pixels wide it
  // ends at 143, past the button's last pixel at 135.
  bellCount_->setGeometry(bell.center().x() + 1, bell.top() + 3, w, h);
  bellCount_->raise();
}

bool ShellHeader::eventFilter(QObject* watched, QEvent* event) {
  // Only the position is corrected here; the event still goes on to the bell.
  if (watched == bell_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) placeBellCount();
  return QFrame::eventFilter(watched, event);
}

// ---- UpdateStrip ------------------------------------------------------------------------------

UpdateStrip::UpdateStrip(ProviderContainer& container, QWidget* parent)
    : Live<QFrame>(parent), container_(container), text_(new QLabel(this)), watch_(this, container) {
  setObjectName(QStringLiteral("updateStrip"));
  text_->setObjectName(QStringLiteral("updateStripText"));
  // The version is put into this text, so it is shown literally and not read as rich text.
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(true);
  setTextStyle(text_, &TextTheme::labelMedium);
  setInk(text_, &AppColors::info);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 6, 16, 6);
  row->addWidget(text_, 1);
  row->addWidget(new UpdateButton(container, this));
  watch_.on(appGateProvider, [this](const AppGate&) { render(); });
  watch_.on(
      skippedUpdateProvider, [this](const AsyncValue<std::optional<QString>>&) { render(); }, false);
}

void UpdateStrip::render() {
  const auto* open = std::get_if<GateOpen>(&container_.read(appGateProvider));
  const auto& skipped = container_.read(skippedUpdateProvider);
  // A skip counts only once it has finished loading and holds a version; until then the strip is
  // shown as if nothing had been skipped.
  const bool knownSkip = !skipped.isLoading() && skipped.hasValue() && skipped.value();
  // Only the exact version skipped is kept quiet: with 2.1 skipped, a latest version of 2.2 shows
  // the strip again.
  const bool shown = open && open->latest && !(knownSkip && *skipped.value() == *open->latest);
  setVisible(shown);
  restyle(this, QStringLiteral("#updateStrip { background: %1; }").arg(themeColorsOrLight().infoSoft.name()));
  // The latest version may be dereferenced only under this test, as shown implies that the gate is
  // open and a version is there.
  if (shown) text_->setText(t(this)("desk.gate.newer", StringArgs{{QStringLiteral("version"), *open->latest}}));
}

// ---- ShellRail --------------------------------------------------------------------------------

ShellRail::ShellRail(ProviderContainer& container, QWidget* parent)
    : Live<QFrame>(parent), container_(container), watch_(this, container) {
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
  // The rail's own fill shows through.
  scroll->viewport()->setAutoFillBackground(false);
  // setWidget() switches this fill on, so it must be switched off after that call.
  content->setAutoFillBackground(false);
  column->addWidget(scroll, 1);
  line_ = new QFrame(this);
  line_->setFixedHeight(1);
  column->addWidget(line_);
  collapse_ = toolButton(this, "railCollapse", {}, {});
  widthFade_ = new QVariantAnimation(this);
  widthFade_->setDuration(kWidthMs);
  widthFade_->setEasingCurve(QEasingCurve::InOutCubic);
  // Each step fixes the rail's width, and the row's layout gives the rest to the page area.
  connect(widthFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setFixedWidth(v.toInt()); });
  connect(collapse_, &QToolButton::clicked, this, [this] { container_.notifier(sidebarProvider).toggleIcons(); });
  column->addWidget(collapse_);

  watch_.on(accessProvider, [this](const AsyncValue<std::optional<ShopAccess>>&) { rebuild(); });
  watch_.on(
      sidebarProvider, [this](const SidebarMode&) { rebuild(); }, false);
  // Only the lock is selected, so this watch does not rebuild the rail for other device settings.
  watch_.on(
      select(deviceSettingsProvider, [](const DeviceSettings& s) { return s.posLock; }), [this](bool) { rebuild(); },
      false);
  watch_.on(
      navCountsProvider, [this](const QHash<QString, int>&) { rebuild(); }, false);
}

// Without a changed path there is nothing to select anew, so the rebuild is skipped.
void ShellRail::setLocation(const QString& location) {
  if (location == location_) return;
  location_ = location;
  rebuild();
}

// Works in two ways: if the rail would hold the same entries in the same mode, the existing
// widgets get new words, selection and counts; otherwise they are deleted and made again. Keeping
// them spares the rail a full rebuild for each new count or route.
void ShellRail::rebuild() {
  const PosStrings t = ivrelt::t(this);
  auto& sidebar = container_.notifier(sidebarProvider);
  // While hidden the rail keeps the look it comes back with.
  const SidebarMode mode = container_.read(sidebarProvider);
  compact_ = (mode == SidebarMode::hidden ? sidebar.lastVisible() : mode) == SidebarMode::icons;
  moveTo(compact_ ? kCompactWidth : kFullWidth);
  collapse_->setToolTip(t(compact_ ? "desk.nav.expand" : "desk.nav.collapse"));
  layout()->setAlignment(collapse_, compact_ ? Qt::AlignHCenter : Qt::AlignLeft);
  paint();

  // The pointer is null while no rights are known, and the optional behind it is empty when there
  // is no shop access; both leave the rail without entries. The previous value is used during a
  // reload, so the entries do not vanish meanwhile.
  const auto* access = container_.read(accessProvider).valueOrPrevious();
  std::vector<NavGroup> groups;
  if (access && *access) groups = navFor(**access, container_.read(deviceSettingsProvider).posLock);
  // The shape is a fingerprint of what needs new widgets: the mode, the group labels and the item
  // paths. Two groups with 3 and 2 items give 1 + 2 + 5 = 8 strings. Words, counts and selection
  // are left out because they can change in place.
  QStringList shape{compact_ ? QStringLiteral("compact") : QStringLiteral("full")};
  for (const NavGroup& group : groups) {
    shape << group.label;
    for (const NavItem& item : group.items) shape << item.path;
  }

  const QHash<QString, int> counts = container_.read(navCountsProvider);
  const auto countOf = [&counts](const QString& path) { return counts.value(path); };
  if (shape == builtFor_) {
    // An equal shape means the same items in the same order as when items_ was filled, so one
    // running index pairs them up and stays in range.
    std::size_t i = 0;
    for (const NavGroup& group : groups) {
      for (const NavItem& item : group.items) {
        RailItem* entry = items_[i++];
        entry->setLabel(t(item.label));
        entry->setSelected(railItemSelected(location_, entry->path()));
        entry->setCount(countOf(entry->path()));
      }
    }
    for (const auto& [title, key] : groupTitles_) title->setText(t(key).toUpper());
    // A change of language can change the height a heading needs, so it is measured again.
    fitTitles();
    return;
  }
  builtFor_ = shape;
  // These lists hold plain pointers to the widgets deleted just below, so they are emptied first.
  items_.clear();
  groupTitles_.clear();
  // takeAt() gives up the layout item but not its widget, so each is deleted. Spacings and the
  // stretch have no widget, and deleting null does nothing.
  while (QLayoutItem* item = list_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const NavGroup& group : groups) {
    // The narrow rail has a gap in place of each heading, so groupTitles_ stays empty in that
    // mode.
    if (compact_) {
      list_->addSpacing(8);
    } else {
      // Made in the rail, styled, and then given its text: its height is measured in the font
      // it is drawn in (a heading measured before its style came in got no room for its text).
      auto* title = new QLabel(list_->parentWidget());
      title->setObjectName(QStringLiteral("railGroup"));
      title->setTextFormat(Qt::PlainText);
      setTextStyle(title, &TextTheme::labelSmall);
      setInk(title, &AppColors::inkMuted);
      // After the style sheet's polish, which would set the margins back.
      title->ensurePolished();
      title->setContentsMargins(12, 10, 0, 4);
      list_->addWidget(title);
      title->setText(t(group.label).toUpper());
      groupTitles_.emplace_back(title, group.label);
    }
    for (const NavItem& item : group.items) {
      auto* entry = new RailItem(item, t(item.label), compact_);
      entry->setSelected(railItemSelected(location_, item.path));
      entry->setCount(countOf(item.path));
      // The groups are local to this method, so the click handler keeps its own copy of the path.
      const QString path = item.path;
      connect(entry, &RailItem::clicked, this, [this, path] { emit navigateTo(path); });
      list_->addWidget(entry);
      items_.push_back(entry);
    }
  }
  // The stretch takes the spare height below the entries and keeps them at the top.
  list_->addStretch();
  fitTitles();
}

void ShellRail::fitTitles() {
  // A heading keeps the height its text takes in its style's font, in either language; squeezed
  // by the rail's list it showed no text at all.
  for (const auto& [title, key] : groupTitles_) {
    title->ensurePolished();
    title->setMinimumHeight(title->sizeHint().height());
  }
}

// Brings the rail to a width, fading only when it is visible and has had a width before. An
// unchanged target returns early, so a rebuild for a new count does not restart a fade under way.
void ShellRail::moveTo(int width) {
  if (width == targetWidth_) return;
  // This is decided before targetWidth_ is overwritten, since 0 there marks a rail that has had no
  // width yet.
  const bool animate = targetWidth_ != 0 && isVisible();
  targetWidth_ = width;
  widthFade_->stop();
  if (!animate) {
    setFixedWidth(width);
    return;
  }
  // The fade starts at the width of this moment, so turning back halfway goes on from there
  // without a jump.
  widthFade_->setStartValue(this->width());
  widthFade_->setEndValue(width);
  widthFade_->start();
}

void ShellRail::paint() {
  const AppColors& colors = themeColorsOrLight();
  restyle(this, QStringLiteral("#shellRail { background: %1; }").arg(colors.surface.name()));
  restyle(line_, QStringLiteral("background: %1;").arg(colors.divider.name()));
  // The arrow points the way the rail's edge will move: right to widen, left to narrow.
  collapse_->setIcon(glyphIcon(compact_ ? Glyph::chevronRight : Glyph::chevronLeft, colors.inkMuted));
}

void ShellRail::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  // Coming back from hidden it stands at its width at once.
  if (widthFade_->state() == QAbstractAnimation::Running) {
    // Stopping leaves the rail at whatever width the fade had reached, so the target is set by
    // hand.
    widthFade_->stop();
    setFixedWidth(targetWidth_);
  }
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
  offline_ = new QLabel(this);
  offline_->setObjectName(QStringLiteral("pageOffline"));
  offline_->setTextFormat(Qt::PlainText);
  offline_->setContentsMargins(16, 6, 16, 6);
  // render() shows this strip only when a failure stands beside rights that are still known.
  offline_->hide();
  column->addWidget(offline_);

  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  rail_ = new ShellRail(container, this);
  // The first route comes with the constructor; later ones arrive through routeUpdated().
  rail_->setLocation(match.path);
  auto* divider = new QFrame(this);
  divider->setObjectName(QStringLiteral("railDivider"));
  // The theme's vertical line, in divider.
  divider->setFrameShape(QFrame::VLine);
  divider->setFixedWidth(1);
  divider_ = divider;
  pageArea_ = new QStackedWidget(this);
  pageArea_->setObjectName(QStringLiteral("pageArea"));
  loading_ = new QWidget(pageArea_);
  loading_->setObjectName(QStringLiteral("pageLoading"));
  (new QVBoxLayout(loading_))->addWidget(new Spinner(loading_, 32), 0, Qt::AlignCenter);
  empty_ = new QWidget(pageArea_);
  empty_->setObjectName(QStringLiteral("pageEmpty"));
  pageArea_->addWidget(loading_);
  pageArea_->addWidget(empty_);
  // The caller makes the child area, but adding it to the stack reparents it, so it is destroyed
  // with the stack.
  pageArea_->addWidget(childArea_);
  row->addWidget(rail_);
  row->addWidget(divider_);
  row->addWidget(pageArea_, 1);
  column->addLayout(row, 1);

  connect(header, &ShellHeader::navigateTo, this, [navigate](const QString& l) { navigate(l); });
  connect(rail_, &ShellRail::navigateTo, this, [navigate](const QString& l) { navigate(l); });
  watch_.on(accessProvider, [this](const AsyncValue<std::optional<ShopAccess>>&) { render(); });
  watch_.on(
      sidebarProvider, [this](const SidebarMode&) { render(); }, false);
}

void AppShell::routeUpdated(const RouteMatch& match) { rail_->setLocation(match.path); }

// F9 hides or shows the rail when the key event reaches the shell, that is, when the focused
// widget inside has not used it.
void AppShell::keyPressEvent(QKeyEvent* event) {
  // The mask drops other flags, such as the keypad's, so they do not stop a plain F9; with Ctrl,
  // Shift, Alt or Meta held the key goes to the base class.
  const auto mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
  if (event->key() == Qt::Key_F9 && mods == Qt::NoModifier) {
    container_.notifier(sidebarProvider).toggleHidden();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Chooses what the page area shows from three facts about the access: whether it failed, whether
// it is loading and whether a value, current or previous, is known. A known shop access wins over
// both failure and loading, so a reload does not take the open page away.
void AppShell::render() {
  const auto& access = container_.read(accessProvider);
  const bool hidden = container_.read(sidebarProvider) == SidebarMode::hidden;
  const bool hasValue = access.valueOrPrevious() != nullptr;
  // The value is dereferenced only after hasValue; the rail also needs actual access, while the
  // divider follows the sidebar mode alone.
  rail_->setVisible(!hidden && hasValue && *access.valueOrPrevious());
  divider_->setVisible(!hidden);

  // The error page is bound to one error, so each run removes the old one and makes another if
  // still needed. It is deleted later, as its own retry callback may still be running.
  if (error_) {
    pageArea_->removeWidget(error_);
    error_->deleteLater();
    error_ = nullptr;
  }
  // A shop opened offline keeps working on its last known rights; the failure shows above it.
  const bool lastKnown = access.hasError() && hasValue;
  offline_->setVisible(lastKnown);
  if (lastKnown) offline_->setText(describeProblem(t(this), access.error()));
  // With nothing known to fall back on, the failure takes the whole page area; retrying
  // invalidates the provider.
  if (access.hasError() && !hasValue) {
    error_ = new ErrorState(
        access.error(), [this] { container_.invalidate(accessProvider); }, pageArea_);
    error_->setObjectName(QStringLiteral("pageError"));
    pageArea_->addWidget(error_);
    pageArea_->setCurrentWidget(error_);
  } else if (access.isLoading() && !hasValue) {
    pageArea_->setCurrentWidget(loading_);
  } else if (!hasValue || !*access.valueOrPrevious()) {
    // Here the access is known to be empty or not known at all: a running load shows the spinner,
    // a finished one the empty area.
    pageArea_->setCurrentWidget(access.isLoading() ? loading_ : empty_);
  } else {
    pageArea_->setCurrentWidget(childArea_);
  }
}

}  // namespace ivrelt

#include "moc_app_shell.cpp"
