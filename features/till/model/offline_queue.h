#pragma once
// The queue of sales made while the service cannot be reached, and its replay: one per till (so
// one per shop), with the timer that tries again while the till stands.
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "core/money/decimal.h"
#include "core/sse/scheduler.h"
#include "core/state/provider_container.h"

namespace ivrelt {

class AppDatabase;
namespace api {
class AppPosClient;
struct SaleInputDto;
}  // namespace api

// The outcome of one replay pass.
struct SyncResult {
  int failed = 0;
  int sent = 0;
  friend bool operator==(const SyncResult&, const SyncResult&) = default;
};

// Outcomes of replay passes to whoever listens; listening ends with the returned handle.
class SyncResults {
 public:
  using Listener = std::function<void(const SyncResult&)>;
  [[nodiscard]] std::shared_ptr<void> listen(Listener listener);
  void publish(const SyncResult& result) const;

 private:
  std::shared_ptr<std::map<int, Listener>> listeners_ = std::make_shared<std::map<int, Listener>>();
  int next_ = 0;
};

// Whether a replay pass runs: one for the whole run, whichever shop's till started it.
struct ReplayGate {
  bool running = false;
};
extern const Provider<std::shared_ptr<ReplayGate>> replayGateProvider;

// Named points on the road of a payment and of a replay ("sale:posted", "replay:answered", ...),
// passed to this hook as they are reached; nothing by default. The crash check of the queue
// stops the process at one of them.
using TillTrace = std::function<void(const char* point)>;

inline constexpr std::chrono::seconds kReplayEvery{30};

class OfflineQueue : public std::enable_shared_from_this<OfflineQueue> {
 public:
  // What the queue needs of the till it belongs to.
  class Till {
   public:
    // False once the till was rebuilt (another shop) or closed.
    virtual bool standing() const = 0;
    virtual bool online() const = 0;
    // The client of the shop's session as it is now.
    virtual std::shared_ptr<api::AppPosClient> client() const = 0;
    // The service could not be reached.
    virtual void markOffline() = 0;
    // Sales of this shop reached the service: the registers' figures changed.
    virtual void salesSent() = 0;

   protected:
    ~Till() = default;
  };

  struct Parts {
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<ReplayGate> gate;
    std::shared_ptr<Scheduler> scheduler;
    TillTrace trace;
  };

  // `tenantId` is the till's shop for the till's whole life; empty for a till without one.
  OfflineQueue(Till& till, Parts parts, QString tenantId);
  ~OfflineQueue();
  OfflineQueue(const OfflineQueue&) = delete;
  OfflineQueue& operator=(const OfflineQueue&) = delete;

  // A first pass at once, then one every kReplayEvery.
  void start();
  // The till is gone: the timer stops, and a pass still waiting for an answer ends without it.
  void detach();

  // One pass over the shop's pending rows, oldest first; none while another pass runs (of any
  // shop), while offline, or for a till without a shop.
  QCoro::Task<SyncResult> sync();
  bool running() const { return parts_.gate && parts_.gate->running; }

  // Stores the sale (or replaces the row of that id, clearing an old error) as a row of
  // `tenantId`, whatever shop the till shows by then; completes once the row is durable.
  // `payload` is the request exactly as its first attempt sent it: every replay sends it again.
  static QCoro::Task<> enqueue(std::shared_ptr<AppDatabase> db, QString payload, QString registerId, QString id,
                               QString label, Decimal total, QString tenantId, TillTrace trace = {});
  // The same for this queue's shop.
  QCoro::Task<> enqueue(api::SaleInputDto sale, QString id, QString label, Decimal total);
  QCoro::Task<> discard(QString id);
  QCoro::Task<> retry(QString id);
  SyncResults& results() { return results_; }

 private:
  QCoro::Task<SyncResult> replay();
  void arm();
  bool standing() const { return till_ && till_->standing(); }
  void trace(const char* point) const;

  Till* till_;
  Parts parts_;
  QString tenantId_;
  Scheduler::TimerId timer_ = 0;
  bool ticking_ = false;
  SyncResults results_;
};

}  // namespace ivrelt
