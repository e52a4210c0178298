#pragma once
// A till as the app runs it, over a real database file and real HTTP to the fake service: the
// counter context is fixed (and can be switched to another shop), the timers run by hand.
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/api/generated/models/pos_sales.h"
#include "core/api/interceptors/idempotency_interceptor.h"
#include "core/api/interceptors/tenant_interceptor.h"
#include "core/api/interceptors/timeout_interceptor.h"
#include "core/api/ivrelt_api.h"
#include "core/db/app_database.h"
#include "core/net/qt_http_client.h"
#include "core/providers.h"
#include "core/sse/scheduler.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/till/model/sale_queue.h"
#include "features/till/model/till_controller.h"
#include "support/coro.h"

namespace ivrelt::test {

inline constexpr char kSalesPath[] = "/api/v1/app/pos/sales";
inline constexpr char kCataloguePath[] = "/api/v1/app/pos/catalog";
inline constexpr char kProductsPath[] = "/api/v1/app/pos/products";

// Timers that fire only when a test says so.
class HandScheduler final : public Scheduler {
 public:
  struct Timer {
    std::chrono::milliseconds delay;
    std::function<void()> fn;
  };
  TimerId start(std::chrono::milliseconds delay, std::function<void()> fn) override {
    timers_[next_] = Timer{delay, std::move(fn)};
    return next_++;
  }
  void stop(TimerId id) override { timers_.erase(id); }
  // Fires every timer of that period once.
  void fire(std::chrono::milliseconds period) {
    std::vector<TimerId> due;
    for (const auto& [id, t] : timers_)
      if (t.delay == period) due.push_back(id);
    for (TimerId id : due) {
      auto it = timers_.find(id);
      if (it == timers_.end()) continue;
      auto fn = std::move(it->second.fn);
      timers_.erase(it);
      fn();
    }
  }
  int pending(std::chrono::milliseconds period) const {
    int n = 0;
    for (const auto& [id, t] : timers_) n += t.delay == period ? 1 : 0;
    return n;
  }

 private:
  TimerId next_ = 1;
  std::map<TimerId, Timer> timers_;
};

struct ContextHolder {
  std::optional<PosContext> context;
};

class FixedContextController final : public PosContextController {
 public:
  explicit FixedContextController(std::shared_ptr<ContextHolder> holder) : holder_(std::move(holder)) {}
  QCoro::Task<PosContext> build() override {
    if (!holder_->context) throw PosNotAvailable();
    co_return PosContext(*holder_->context);
  }

 private:
  std::shared_ptr<ContextHolder> holder_;
};

inline api::PosRegisterDto registerOf(const QString& id, bool active = true, bool open = true) {
  api::PosRegisterDto r;
  r.id = id;
  r.name = QStringLiteral("Register ") + id;
  r.isActive = active;
  if (open) {
    api::SessionSummaryDto s;
    s.id = QStringLiteral("shift-") + id;
    s.registerId = id;
    r.openSession = s;
  }
  return r;
}

// A sale of one unit of v1 on reg-1, paid in cash, as the till queues it.
inline api::SaleInputDto cashSaleOf(const QString& note, const char* amount = "50") {
  api::SaleInputDto sale;
  sale.registerId = QStringLiteral("reg-1");
  api::SaleLineInputDto line;
  line.variantId = QStringLiteral("v1");
  line.quantity = 1;
  sale.lines = {line};
  api::TenderInputDto cash;
  cash.tender = api::TenderInputDtoTender::fromJson(QStringLiteral("CASH"));
  cash.amount = api::DecimalNumber(amount);
  sale.tenders = {cash};
  sale.note = note;
  return sale;
}

inline PosContext contextFor(const QString& tenant,
                             std::vector<api::PosRegisterDto> registers = {registerOf("reg-1")}) {
  PosContext c;
  c.tenantId = tenant;
  c.tenantName = QStringLiteral("Shop ") + tenant;
  c.memberName = QStringLiteral("Rina");
  c.permissions = {QStringLiteral("pos.sell")};
  c.registers = std::move(registers);
  return c;
}

inline api::CounterItemDto itemOf(const QString& variant, const QString& price, std::optional<int> stockHere = 10) {
  api::CounterItemDto item;
  item.variantId = variant;
  item.productId = QStringLiteral("p-") + variant;
  item.name = QStringLiteral("Item ") + variant;
  item.sku = QStringLiteral("SKU-") + variant;
  item.price = price;
  item.currency = QStringLiteral("BDT");
  item.onlineVisibility = api::CounterItemDtoOnlineVisibility::sellable;
  if (stockHere) item.stockHere = api::JsonNumber(*stockHere);
  return item;
}

// One run of the program's till: a container over the database file at `dbPath` and the
// service at `baseUrl`. Two worlds on one file are a restart.
class TillWorld {
 public:
  // With a device clock, the configuration is fetched from the service and the clock skew is
  // measured as the app does; without one, the skew is zero.
  TillWorld(const QString& baseUrl, const QString& dbPath,
            std::chrono::milliseconds receiveTimeout = std::chrono::seconds(5), TillTrace trace = {},
            std::optional<auth::Clock> deviceClock = std::nullopt)
      : db(std::make_shared<AppDatabase>(dbPath)) {
    net::HttpClientOptions options = net::apiClientOptions(baseUrl, QStringLiteral("IvreltPOS/test"));
    options.timeouts.receive = receiveTimeout;
    options.timeouts.connect = receiveTimeout;
    http = std::make_shared<net::QtHttpClient>(options);
    http->addInterceptor(std::make_unique<api::TimeoutInterceptor>());
    http->addInterceptor(std::make_unique<api::TenantInterceptor>([h = holder]() -> std::optional<QString> {
      if (!h->context) return std::nullopt;
      return h->context->tenantId;
    }));
    http->addInterceptor(std::make_unique<api::IdempotencyInterceptor>());
    auto facade = std::make_shared<api::IvreltApi>(http);
    pos = std::shared_ptr<api::AppPosClient>(facade, &facade->appPos());
    app = std::shared_ptr<api::AppClient>(facade, &facade->app());
    std::vector<Override> overrides{
        override(databaseProvider, db),
        override(posApiProvider, pos),
        override(apiProvider, app),
        override(tillSchedulerProvider, std::shared_ptr<Scheduler>(scheduler)),
        override(tillTraceProvider, std::move(trace)),
        overrideWith(posContextProvider, [h = holder] { return std::make_shared<FixedContextController>(h); }),
        // No session here, so no shop is signed in to: the register reload after a sale stops at
        // once, rather than building a session that needs the app's environment and logging
        // that it could not.
        override(activeShopIdProvider, std::optional<QString>())};
    if (deviceClock) {
      overrides.push_back(override(clockProvider, *deviceClock));
      overrides.push_back(override(bareApiProvider, app));
    } else {
      overrides.push_back(override(clockSkewProvider, std::chrono::milliseconds(0)));
    }
    container = std::make_unique<ProviderContainer>(std::move(overrides));
  }
  // Detached work of this run (the till's writes) holds the database; it ends before the world
  // does, so that the last holder closes the database and its thread. A database left open runs
  // the queued writes on its thread while the process exits, over tables already destroyed.
  ~TillWorld() {
    tillSub.close();
    contextSub.close();
    container.reset();
    std::weak_ptr<AppDatabase> open = db;
    db.reset();
    app.reset();
    pos.reset();
    http.reset();
    spinUntil([&open] { return open.expired(); }, std::chrono::seconds(10));
  }

  // Loads the context and the till, and waits for the restore.
  bool open(const PosContext& context) {
    holder->context = context;
    contextSub = container->listen(posContextProvider, [](const AsyncValue<PosContext>&) {});
    if (!spinUntil([this] { return container->read(posContextProvider).hasValue(); })) return false;
    tillSub = container->listen(tillProvider, [](const TillState&) {});
    return spinUntil([this] { return state().restored; });
  }
  // Another shop: the till is rebuilt.
  void switchTo(const PosContext& context) {
    holder->context = context;
    container->invalidate(posContextProvider);
  }

  TillController& till() { return container->notifier(tillProvider); }
  const TillState& state() { return container->read(tillProvider); }

  std::shared_ptr<ContextHolder> holder = std::make_shared<ContextHolder>();
  std::shared_ptr<HandScheduler> scheduler = std::make_shared<HandScheduler>();
  std::shared_ptr<AppDatabase> db;
  std::shared_ptr<net::QtHttpClient> http;
  std::shared_ptr<api::AppPosClient> pos;
  std::shared_ptr<api::AppClient> app;
  std::unique_ptr<ProviderContainer> container;
  Subscription tillSub;
  Subscription contextSub;
};

}  // namespace ivrelt::test
