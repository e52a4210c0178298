#include "features/till/model/catalogue_refresher.h"

#include <qcoro/qcorofuture.h>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include "core/api/api_problem.h"
#include "core/async/async.h"
#include "core/db/app_database.h"
#include "core/platform/stall_phase.h"
#include "core/providers.h"
#include "features/till/model/catalogue_entry.h"
#include "features/till/model/till_controller.h"

namespace ivrelt {

namespace {

TillState::Changes catalogueChanges(CatalogueStore items) {
  TillState::Changes c;
  c.catalogue = std::move(items);
  return c;
}

bool registerHasOpenShift(const PosContext& ctx, const QString& id) {
  for (const auto& r : ctx.registers)
    if (r.id == id) return r.openSession.has_value();
  return false;
}

}  // namespace

CatalogueRefresher::CatalogueRefresher(TillController& till, std::shared_ptr<Scheduler> scheduler)
    : till_(till), timer_(std::move(scheduler)) {}

void CatalogueRefresher::start() {
  runDetached(refresh());
  timer_.start(kCatalogueEvery, [this] { runDetached(refresh()); });
}

void CatalogueRefresher::stop() { timer_.stop(); }

QCoro::Task<> CatalogueRefresher::refresh() {
  // The till owns this refresher: keeping it keeps both.
  auto self = till_.keep();
  const std::optional<QString> registerId = till_.state().registerId;
  const PosContext* ctx = till_.context();
  if (!registerId || !ctx || !registerHasOpenShift(*ctx, *registerId)) co_return;
  const QString tenant = till_.state().tenantId;
  std::shared_ptr<AppDatabase> db = till_.database();
  if (till_.state().online) {
    std::shared_ptr<api::AppPosClient> client = till_.ref().read(posApiProvider);
    bool fetched = false;
    CatalogueStore items;
    try {
      items = co_await apiCall(fetchCatalogue(client, *registerId));
      fetched = true;
    } catch (const ApiProblem& problem) {
      if (till_.mounted() && (problem.kind() == ApiProblemKind::network || problem.kind() == ApiProblemKind::timeout))
        till_.markOffline();
    }
    if (!till_.mounted() || till_.state().registerId != registerId) co_return;
    if (fetched) {
      // Swapped in before the old one goes: the old store is released on a worker, not here.
      CatalogueStore old = till_.state().catalogue.value_or(CatalogueStore{});
      {
        const platform::StallPhase phase("till.catalogue.fetched");
        till_.setState(till_.state().copyWith(catalogueChanges(items)));
      }
      releaseOffUiThread(std::make_shared<CatalogueStore>(std::move(old)));
      co_await store(*registerId, std::move(items));
      co_return;
    }
  }
  std::optional<CachedJson> stored;
  try {
    stored = co_await db->tillRead(tenant, till_keys::catalogue(*registerId));
  } catch (...) {
  }
  if (!till_.mounted() || till_.state().registerId != registerId) co_return;
  if (till_.state().catalogue || !stored) co_return;
  // Up to 50,000 items: decoded off the UI thread, as the encoding is. An entry that cannot be
  // read as a whole reads as no items.
  auto decode = [stored] { return decodeCatalogue(stored->json).value_or(CatalogueStore{}); };
  QFuture<CatalogueStore> decoding = QtConcurrent::run(decode);
  const CatalogueStore items = co_await decoding;
  // A till rebuilt for another shop, another register or a catalogue that came meanwhile wins.
  if (!till_.mounted() || till_.state().registerId != registerId || till_.state().catalogue) co_return;
  const platform::StallPhase phase("till.catalogue.stored");
  till_.setState(till_.state().copyWith(catalogueChanges(items)));
}

QCoro::Task<> CatalogueRefresher::store(QString registerId, CatalogueStore items) {
  auto self = till_.keep();
  const QString tenant = till_.state().tenantId;
  std::shared_ptr<AppDatabase> db = till_.database();
  // A large catalogue takes longer to encode than a frame: its text is made on the database's
  // thread, in the order of the writes, so the newest catalogue is the one left stored.
  std::function<std::optional<QString>()> render = [items] { return std::optional<QString>(itemsText(items)); };
  items = {};
  try {
    co_await db->tillWriteRendered(tenant, till_keys::catalogue(registerId), std::move(render));
  } catch (...) {
  }
  // The encoding's element texts are gone with the write.
  returnFreeHeapPagesOffUiThread();
}

void CatalogueRefresher::sold(std::map<QString, int> quantities) {
  for (const auto& [id, n] : quantities) pendingSold_[id] += n;
  if (!applying_) runDetached(applySales());
}

QCoro::Task<> CatalogueRefresher::applySales() {
  auto self = till_.keep();
  applying_ = true;
  while (!pendingSold_.empty() && till_.mounted()) {
    const std::map<QString, int> sold = std::exchange(pendingSold_, {});
    std::optional<CatalogueStore> base = till_.state().catalogue;
    const std::optional<QString> registerId = till_.state().registerId;
    if (!base || !registerId) break;
    ++salePasses_;
    CatalogueStore next;
    {
      // Scoped so that the lambda's copy of the catalogue is gone before the old one is let go.
      auto apply = [base, sold] { return base->withSold(sold); };
      QFuture<CatalogueStore> applying = QtConcurrent::run(apply);
      next = co_await applying;
    }
    if (!till_.mounted()) co_return;
    // Another register, or a catalogue fetched meanwhile (which counts the sale already): this
    // pass is of a catalogue no longer shown.
    const std::optional<CatalogueStore>& now = till_.state().catalogue;
    if (till_.state().registerId != registerId || !now || !now->isSameAs(*base)) {
      releaseOffUiThread(std::make_shared<CatalogueStore>(std::move(next)));
      continue;
    }
    {
      const platform::StallPhase phase("till.catalogue.sold");
      till_.setState(till_.state().copyWith(catalogueChanges(next)));
    }
    releaseOffUiThread(std::make_shared<CatalogueStore>(std::move(*base)));
    runDetached(store(*registerId, std::move(next)));
  }
  applying_ = false;
}

}  // namespace ivrelt
