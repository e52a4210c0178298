/*
 * Collects what the areas register, refuses duplicates with std::logic_error, and hands it on in
 * the form the router and the rail use. addScreens() wraps each stored function so that it no
 * longer needs a container argument, and navCountsProvider gathers the registered counts into one
 * map. Registration has to be finished before addScreens() runs, because it copies what is there
 * at that moment.
 */
#include "app/registry/feature_registry.h"

#include <stdexcept>
#include <utility>

namespace ivrelt {

// Pages and frames share one set of patterns. The check comes before any change, so a refused
// pattern leaves the registry as it was. `order_` is kept because a QHash does not preserve
// insertion order.
void FeatureRegistry::claim(const QString& pattern) {
  if (pages_.contains(pattern) || frames_.contains(pattern)) {
    throw std::logic_error("route registered twice: " + pattern.toStdString());
  }
  order_.push_back(pattern);
}

void FeatureRegistry::addPage(const QString& pattern, FeaturePage build) {
  claim(pattern);
  pages_.insert(pattern, std::move(build));
}

void FeatureRegistry::addFrame(const QString& pattern, FeatureFrame build) {
  claim(pattern);
  frames_.insert(pattern, std::move(build));
}

// Does not go through claim(): a guard stands beside the page or frame of the same pattern, and
// patterns() does not list it.
void FeatureRegistry::addExitGuard(const QString& pattern, FeatureExitGuard guard) {
  if (exitGuards_.contains(pattern)) throw std::logic_error("exit guard registered twice: " + pattern.toStdString());
  exitGuards_.insert(pattern, std::move(guard));
}

void FeatureRegistry::setDevicesDialog(FeatureDialog open) {
  if (devicesDialog_) throw std::logic_error("the devices dialog is given twice");
  devicesDialog_ = std::move(open);
}

void FeatureRegistry::addNavCount(const QString& navPath, const Provider<int>& count) {
  for (const NavCount& c : navCounts_) {
    if (c.navPath == navPath) throw std::logic_error("navigation count registered twice: " + navPath.toStdString());
  }
  navCounts_.push_back({navPath, &count});
}

std::vector<QString> FeatureRegistry::patterns() const { return order_; }

void FeatureRegistry::addScreens(RouteScreens& screens, ProviderContainer& container) const {
  // The wrappers keep this pointer, so the container must outlive the screens. The registered
  // functions are copied into them, so the registry need not.
  ProviderContainer* c = &container;
  for (auto it = pages_.begin(); it != pages_.end(); ++it) {
    screens.pages.insert(it.key(), [c, build = it.value()](const RouteMatch& match) { return build(*c, match); });
  }
  for (auto it = frames_.begin(); it != frames_.end(); ++it) {
    FrameBuilder frame = [c, build = it.value()](const RouteMatch& match, QWidget* childArea) {
      return build(*c, match, childArea);
    };
    // The counter frame has its own slot and is left out of `screens.frames`.
    if (it.key() == counterFramePattern()) {
      screens.posGate = std::move(frame);
    } else {
      screens.frames.insert(it.key(), std::move(frame));
    }
  }
  for (auto it = exitGuards_.begin(); it != exitGuards_.end(); ++it) {
    screens.exitGuards.insert(it.key(),
                              [c, guard = it.value()](const RouteMatch& leaving) { return guard(*c, leaving); });
  }
}

const Provider<std::shared_ptr<const FeatureRegistry>> featureRegistryProvider{
    "featureRegistryProvider", [](Ref&) { return std::make_shared<const FeatureRegistry>(); }};

const Provider<QHash<QString, int>> navCountsProvider{"navCountsProvider",
                                                      [](Ref& ref) {
                                                        QHash<QString, int> counts;
                                                        const auto registry = ref.watch(featureRegistryProvider);
                                                        for (const auto& c : registry->navCounts()) {
                                                          // Each count is watched, so a change in one of them
                                                          // rebuilds the whole map.
                                                          counts.insert(c.navPath, ref.watch(*c.count));
                                                        }
                                                        return counts;
                                                      },
                                                      Lifetime::autoDispose};

}  // namespace ivrelt
