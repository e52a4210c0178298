/*
 * Turns the eventArrived signal of a LiveEvents object into an async generator for the stream
 * provider. The signal pushes into an Inbox, and the generator takes events out one at a time,
 * suspended in NextEvent while the queue is empty. Disposal stops the service and ends the inbox,
 * which lets the generator finish.
 */
#include "core/sse/live_events_provider.h"

#include <coroutine>
#include <deque>

#include "core/providers.h"
#include "core/sse/live_events.h"

namespace ivrelt {

namespace {

// Events waiting for the stream's reader, and the reader waiting for them.
struct Inbox {
  std::deque<LiveEvent> events;
  bool ended = false;
  std::coroutine_handle<> reader;

  void push(LiveEvent e) {
    events.push_back(e);
    if (auto h = std::exchange(reader, {})) h.resume();
  }
  void end() {
    ended = true;
    if (auto h = std::exchange(reader, {})) h.resume();
  }
};

struct NextEvent {
  Inbox* inbox;
  bool await_ready() const noexcept { return inbox->ended || !inbox->events.empty(); }
  void await_suspend(std::coroutine_handle<> h) noexcept { inbox->reader = h; }
  void await_resume() const noexcept {}
};

QCoro::AsyncGenerator<LiveEvent> liveEvents(Ref& ref) {
  std::optional<QString> shopId = ref.watch(activeShopIdProvider);
  // The shop id is watched before this return, so a later sign-in still rebuilds the provider.
  if (!shopId || shopId->isEmpty()) co_return;
  std::shared_ptr<net::HttpClient> client = ref.watch(httpClientProvider);
  auto scheduler = ref.watch(liveEventsSchedulerProvider);

  auto inbox = std::make_shared<Inbox>();
  auto service = std::make_shared<LiveEvents>(std::move(client), std::move(shopId), std::move(scheduler));
  QObject::connect(service.get(), &LiveEvents::eventArrived, service.get(),
                   [weak = std::weak_ptr<Inbox>(inbox)](const LiveEvent& e) {
                     if (auto in = weak.lock()) in->push(e);
                   });
  // The callback shares ownership of the service and the inbox until disposal. Stopping first
  // means that nothing is pushed once the inbox has ended.
  ref.onDispose([service, inbox] {
    service->stop();
    inbox->end();
  });
  service->start();

  for (;;) {
    co_await NextEvent{inbox.get()};
    // Tested before the queue is read: events still queued at disposal are dropped, and front() is
    // not called on an empty queue.
    if (inbox->ended) co_return;
    LiveEvent e = inbox->events.front();
    inbox->events.pop_front();
    co_yield e;
  }
}

}  // namespace

const Provider<std::shared_ptr<Scheduler>> liveEventsSchedulerProvider{
    "liveEventsSchedulerProvider", [](Ref&) -> std::shared_ptr<Scheduler> { return std::make_shared<QtScheduler>(); }};

const StreamProvider<LiveEvent> liveEventsProvider{"liveEventsProvider", liveEvents};

}  // namespace ivrelt
