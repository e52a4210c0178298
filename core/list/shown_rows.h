#pragma once
// The ids of the rows a list showed last, in order: the detail opened from it steps through them
// with Alt+Up and Alt+Down, as the user saw them there.
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

#include "core/state/provider_container.h"

namespace ivrelt {

class ShownRows : public Notifier<QStringList> {
 public:
  QStringList build() override { return {}; }
  void show(QStringList ids) { setState(std::move(ids)); }
};

// Where a detail stands among the rows shown, and the id `by` rows away.
struct ShownStep {
  bool canStepBack = false;
  bool canStepForward = false;
};
inline ShownStep shownStep(const QStringList& shown, const QString& id) {
  const qsizetype at = shown.indexOf(id);
  return {.canStepBack = at > 0, .canStepForward = at >= 0 && at + 1 < shown.size()};
}
// None when the id is not among them or the step runs past either end.
inline std::optional<QString> shownNeighbour(const QStringList& shown, const QString& id, int by) {
  const qsizetype at = shown.indexOf(id);
  if (at < 0 || at + by < 0 || at + by >= shown.size()) return std::nullopt;
  return shown[at + by];
}

}  // namespace ivrelt
