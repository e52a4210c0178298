#pragma once
// What the notifications page does: open a notification, mark all read, and keep the member's
// muted topics. What they tell the person goes through the feedback; what they change is
// invalidated. Owned by the page (its parent), so the page's language is the texts'.
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/state/async_value.h"

namespace ivrelt {

namespace api {
class AppClient;
struct InboxItemDto;
struct InboxPreferencesDto;
}  // namespace api

class Feedback;
class Invalidator;

struct NotificationDeps {
  std::shared_ptr<api::AppClient> client;
  Invalidator& invalidator;
  Feedback& feedback;
  // Replaces the current location (no history is kept).
  std::function<void(const QString& location)> go;
};

class NotificationCommands : public QObject {
  Q_OBJECT

 public:
  NotificationCommands(NotificationDeps deps, QObject* parent);

  // Marks an unread one read first (a failure is not shown: the member still gets where the
  // link leads), then goes to its page or says that page is on the web only.
  QCoro::Task<> open(api::InboxItemDto item);
  // On a failure nothing is invalidated and the problem is shown.
  QCoro::Task<> markAll();

 private:
  NotificationDeps deps_;
};

// The switches of the preferences panel. The muted set is the member's own until a save fails;
// saves run one at a time in the order of the flips, each with the whole set as it stood.
class MutedTopics : public QObject {
  Q_OBJECT

 public:
  MutedTopics(NotificationDeps deps, QObject* parent);

  // Takes the set from the preferences the first time a settled value is at hand; later values
  // leave the member's own set alone.
  void seed(const AsyncValue<api::InboxPreferencesDto>& preferences);
  // Whether the switch of `topic` is on (the topic not muted).
  bool isOn(const QString& topic, bool mutedByService) const;
  void toggle(const QString& topic, bool on);
  const std::optional<std::vector<QString>>& muted() const { return muted_; }
  bool saving() const { return running_; }

 signals:
  void changed();

 private:
  QCoro::Task<> drain();

  NotificationDeps deps_;
  std::optional<std::vector<QString>> muted_;  // in the order the keys entered it
  std::deque<std::vector<QString>> queued_;
  bool running_ = false;
};

}  // namespace ivrelt
