/*
 * Performs the page's writes as coroutines. NotificationCommands invalidates the list and the
 * summary after a successful write, so both are fetched again instead of being patched here.
 * MutedTopics answers its switches from its own set at once and leaves the saving to a queue that
 * one drain loop empties. The parent may destroy either object during an await, so each coroutine
 * keeps a QPointer to itself and tests it before touching a member again.
 */
#include "features/inbox/model/notification_commands.h"

#include <QPointer>

#include <algorithm>

#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/inbox.h"
#include "core/async/async.h"
#include "core/screen/feedback.h"
#include "core/screen/invalidator.h"
#include "features/inbox/model/notification_link.h"
#include "features/inbox/model/notification_summary.h"
#include "features/inbox/model/notifications.h"
#include "l10n/strings.h"

namespace ivrelt {

NotificationCommands::NotificationCommands(NotificationDeps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)) {}

QCoro::Task<> NotificationCommands::open(api::InboxItemDto item) {
  QPointer<NotificationCommands> self(this);
  if (!item.readAt) {
    const QString id = item.id;
    try {
      co_await apiCall(deps_.client->appInboxRead(id));
      if (!self) co_return;
      deps_.invalidator.invalidate(notificationsProvider);
      deps_.invalidator.invalidate(notificationSummaryProvider);
    } catch (...) {
      // Not worth a notice: the member still goes where the link leads.
    }
    // A failed request arrives here without having passed the test inside the try, and deps_ is
    // used below.
    if (!self) co_return;
  }
  const std::optional<QString> route = appPathForLink(item.linkPath);
  if (route) {
    deps_.go(*route);
  } else {
    deps_.feedback.toast(t(this)("desk.notifications.webOnly"), ToastTone::plain);
  }
}

QCoro::Task<> NotificationCommands::markAll() {
  QPointer<NotificationCommands> self(this);
  try {
    const api::MarkAllInboxReadDto body;
    co_await apiCall(deps_.client->appInboxReadAll(body));
    if (!self) co_return;
    deps_.invalidator.invalidate(notificationsProvider);
    deps_.invalidator.invalidate(notificationSummaryProvider);
  } catch (...) {
    if (self) deps_.feedback.problem(std::current_exception());
  }
}

MutedTopics::MutedTopics(NotificationDeps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

void MutedTopics::seed(const AsyncValue<api::InboxPreferencesDto>& preferences) {
  // After a failed save the set waits for the reload's answer, not the value held before it,
  // so a switch never shows the opposite of what the service stores.
  if (muted_ || preferences.isLoading()) return;
  const api::InboxPreferencesDto* value = preferences.valueOrPrevious();
  // A failed load may still carry an earlier value; it is not taken as the set either.
  if (!value || preferences.hasError()) return;
  std::vector<QString> keys;
  for (const api::InboxTopicDto& topic : value->topics) {
    if (topic.muted) keys.push_back(topic.topic);
  }
  muted_ = std::move(keys);
}

bool MutedTopics::isOn(const QString& topic, bool mutedByService) const {
  // Until a set is seeded, and again after a failed save, the caller's value decides.
  if (!muted_) return !mutedByService;
  return std::find(muted_->begin(), muted_->end(), topic) == muted_->end();
}

void MutedTopics::toggle(const QString& topic, bool on) {
  std::vector<QString> next = muted_.value_or(std::vector<QString>{});
  // Taking the key out first keeps it from standing twice: {a, b} with a switched off becomes {b,
  // a}.
  next.erase(std::remove(next.begin(), next.end(), topic), next.end());
  if (!on) next.push_back(topic);
  muted_ = next;
  queued_.push_back(std::move(next));
  emit changed();
  // A drain under way finds the new set in the queue itself; starting a second would let saves
  // overlap.
  if (!running_) runDetached(drain());
}

QCoro::Task<> MutedTopics::drain() {
  QPointer<MutedTopics> self(this);
  running_ = true;
  while (self && !queued_.empty()) {
    api::UpdateInboxPreferencesDto body;
    // Taken off the queue before the await, because toggle may append to it while the save runs.
    body.muted = std::move(queued_.front());
    queued_.pop_front();
    try {
      co_await apiCall(deps_.client->appInboxSavePreferences(body));
    } catch (...) {
      if (!self) co_return;
      // The saves behind it carry sets built on top of the one refused: drop them and start
      // again from what the service holds.
      queued_.clear();
      muted_.reset();
      deps_.feedback.problem(std::current_exception());
      deps_.invalidator.invalidate(notificationPreferencesProvider);
      emit changed();
    }
  }
  if (self) running_ = false;
}

}  // namespace ivrelt

#include "moc_notification_commands.cpp"
