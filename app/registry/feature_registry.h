#pragma once
// What the feature areas add to the app frame: the screens of their rows of the route table,
// the frames and exit guards of their routes, and the counts their navigation entries show.
// Each area fills it once, in its register<Area>(FeatureRegistry&); the frame reads it and
// includes no feature. Routes and navigation entries themselves stay rows of the frame's
// tables (app/router/routes.h, app/nav/nav_table.h): an area supplies what they show.
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "app/router/route.h"
#include "app/router/routes.h"
#include "core/state/provider_container.h"

class QWidget;

namespace ivrelt {

using FeaturePage = std::function<QWidget*(ProviderContainer& container, const RouteMatch& match)>;
using FeatureFrame = std::function<QWidget*(ProviderContainer& container, const RouteMatch& match, QWidget* childArea)>;
using FeatureExitGuard = std::function<QCoro::Task<bool>(ProviderContainer& container, const RouteMatch& leaving)>;
// Opens a dialog over `parent`; the header's devices button calls the one an area gives.
using FeatureDialog = std::function<void(ProviderContainer& container, QWidget* parent)>;

class FeatureRegistry {
 public:
  // `pattern` is a full pattern of the route table ("/inbox/:id"). A pattern given twice, or a
  // page and a frame for one pattern, throws std::logic_error: two areas cannot own one route.
  void addPage(const QString& pattern, FeaturePage build);
  // A parent page that shows its child inside itself and stays alive while only the child changes.
  // Under counterFramePattern() ("/pos"): the frame around every counter route.
  void addFrame(const QString& pattern, FeatureFrame build);
  void addExitGuard(const QString& pattern, FeatureExitGuard guard);
  // The count a navigation entry shows (the header's bell shows the one of "/notifications").
  // One count per entry; the provider must outlive the registry (a namespace-scope provider).
  void addNavCount(const QString& navPath, const Provider<int>& count);

  // Every pattern that has a page or a frame, in the order given.
  std::vector<QString> patterns() const;
  struct NavCount {
    QString navPath;
    const Provider<int>* count;
  };
  const std::vector<NavCount>& navCounts() const { return navCounts_; }

  // The dialog of this computer's devices (printers, drawer, scanner); one area gives it.
  void setDevicesDialog(FeatureDialog open);
  const FeatureDialog& devicesDialog() const { return devicesDialog_; }

  // Adds the screens to the frame's, bound to `container`.
  void addScreens(RouteScreens& screens, ProviderContainer& container) const;

 private:
  void claim(const QString& pattern);

  std::vector<QString> order_;
  QHash<QString, FeaturePage> pages_;
  QHash<QString, FeatureFrame> frames_;
  QHash<QString, FeatureExitGuard> exitGuards_;
  std::vector<NavCount> navCounts_;
  FeatureDialog devicesDialog_;
};

// The app's registry; empty unless the entry point (or a test) overrides it.
extern const Provider<std::shared_ptr<const FeatureRegistry>> featureRegistryProvider;

// The count of each navigation entry that has one, by its path; entries without a count are
// absent. Dropped with the shell, and the counts with it.
extern const Provider<QHash<QString, int>> navCountsProvider;

}  // namespace ivrelt
