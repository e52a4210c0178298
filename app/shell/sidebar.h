#pragma once
// The side rail's mode, kept in the device preference "sidebar".
#include <QString>

#include <optional>

#include "core/state/provider_container.h"

namespace ivrelt {

enum class SidebarMode { full, icons, hidden };

// "full", "icons", "hidden": the stored form.
QString sidebarModeName(SidebarMode mode);
// Exact names only.
std::optional<SidebarMode> sidebarModeFromName(const QString& name);

// Starts full at once and takes the stored mode when it has been read. Every change after that
// is stored without waiting; a failed write leaves the mode as set.
class Sidebar : public Notifier<SidebarMode> {
 public:
  SidebarMode build() override;

  // hidden -> the last visible mode; any other -> hidden.
  void toggleHidden();
  // full -> icons; icons or hidden -> full.
  void toggleIcons();

  SidebarMode lastVisible() const { return lastVisible_; }

 private:
  void set(SidebarMode mode, bool save = true);
  QCoro::Task<> load();

  SidebarMode lastVisible_ = SidebarMode::full;
};

extern const NotifierProvider<Sidebar> sidebarProvider;

}  // namespace ivrelt
