/*
 * Keeps the side rail's mode as provider state and mirrors it to the preference store. build()
 * answers at once and starts load(), which puts the stored mode in place later. Both toggles go
 * through set(), which updates the state and leaves the write to storeMode().
 */
#include "app/shell/sidebar.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

#include "core/db/app_database.h"
#include "core/providers.h"

namespace ivrelt {

namespace {

const QString kSidebarPref = QStringLiteral("sidebar");

// Both parameters are taken by value, so the coroutine frame owns them while the write is pending
// and the caller need not wait.
QCoro::Task<> storeMode(std::shared_ptr<AppDatabase> db, QString name) {
  try {
    co_await db->setPref(kSidebarPref, name);
  } catch (...) {
    // The mode on screen stays as set.
  }
}

}  // namespace

QString sidebarModeName(SidebarMode mode) {
  switch (mode) {
    case SidebarMode::full:
      return QStringLiteral("full");
    case SidebarMode::icons:
      return QStringLiteral("icons");
    case SidebarMode::hidden:
      return QStringLiteral("hidden");
  }
  return QStringLiteral("full");
}

std::optional<SidebarMode> sidebarModeFromName(const QString& name) {
  // Compares with sidebarModeName(), so each spelling stands in one place only.
  for (SidebarMode m : {SidebarMode::full, SidebarMode::icons, SidebarMode::hidden}) {
    if (sidebarModeName(m) == name) return m;
  }
  return std::nullopt;
}

SidebarMode Sidebar::build() {
  lastVisible_ = SidebarMode::full;
  load();
  return SidebarMode::full;
}

QCoro::Task<> Sidebar::load() {
  auto self = retain();
  // A state set before build() has returned would be lost.
  co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  if (!mounted()) co_return;
  std::optional<QString> stored;
  try {
    auto db = ref().read(databaseProvider);
    stored = co_await db->pref(kSidebarPref);
  } catch (...) {
    co_return;
  }
  if (!mounted() || !stored) co_return;
  // An unknown name leaves full in place. Passing false avoids writing back the value just read.
  if (const auto mode = sidebarModeFromName(*stored)) set(*mode, false);
}

void Sidebar::set(SidebarMode mode, bool save) {
  // From icons, toggleHidden() sets hidden and keeps icons here, so the next toggleHidden()
  // returns to icons.
  if (mode != SidebarMode::hidden) lastVisible_ = mode;
  setState(mode);
  if (!save) return;
  try {
    storeMode(ref().read(databaseProvider), sidebarModeName(mode));
  } catch (...) {
    // No database: nothing to keep the mode in.
  }
}

void Sidebar::toggleHidden() { set(state() == SidebarMode::hidden ? lastVisible_ : SidebarMode::hidden); }

void Sidebar::toggleIcons() { set(state() == SidebarMode::full ? SidebarMode::icons : SidebarMode::full); }

const NotifierProvider<Sidebar> sidebarProvider{"sidebarProvider"};

}  // namespace ivrelt
