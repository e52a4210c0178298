#include "features/pos/public/pos_context_controller.h"

#include <QDateTime>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/api/generated/models/account.h"
#include "core/api/generated/models/auth.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/api/generated/models/store.h"
#include "core/api/model_read_error.h"
#include "core/async/async.h"
#include "core/cache/stale_while_revalidate.h"
#include "core/db/app_database.h"
#include "core/providers.h"

namespace ivrelt {

namespace {

bool isUnreachable(const ApiProblem& problem) {
  return problem.kind() == ApiProblemKind::network || problem.kind() == ApiProblemKind::timeout;
}

// One call's value or failure; awaiting it never throws, so a call that is not awaited yet
// cannot fail on its own.
template <class T>
struct Outcome {
  std::optional<T> value;
  std::exception_ptr error;

  T take() {
    if (error) std::rethrow_exception(error);
    return std::move(*value);
  }
};

template <class T>
Outcome<T> succeeded(T value) {
  Outcome<T> out;
  out.value.emplace(std::move(value));
  return out;
}

template <class T>
Outcome<T> failed(std::exception_ptr error) {
  Outcome<T> out;
  out.error = std::move(error);
  return out;
}

// `keep` holds the client the call runs on until the call ends, also when nobody awaits it.
template <class T>
QCoro::Task<Outcome<T>> observe(std::shared_ptr<const void> keep, QCoro::Task<T> call) {
  std::exception_ptr error;
  try {
    T value = co_await apiCall(std::move(call));
    co_return succeeded(std::move(value));
  } catch (...) {
    error = std::current_exception();
  }
  (void)keep;
  co_return failed<T>(error);
}

std::optional<QString> facebookOf(const std::optional<api::AnyJson>& links) {
  if (!links || !links->json().is_object()) return std::nullopt;
  const Json& object = links->json();
  const auto it = object.find("facebook");
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

TillStore tillStoreOf(const api::StoreDto& dto) {
  TillStore store;
  store.name = dto.name;
  store.phone = dto.contactPhone;
  store.currency = dto.currency;
  store.slug = dto.slug;
  store.facebook = facebookOf(dto.socialLinks);
  return store;
}

// Only an unreachable service fails the store call; any other failure just loses the block.
QCoro::Task<std::optional<TillStore>> fetchStore(std::shared_ptr<api::AppClient> api) {
  std::optional<ApiProblem> unreachable;
  try {
    const api::StoreDto dto = co_await apiCall(api->appOnboardingStore());
    co_return tillStoreOf(dto);
  } catch (const ApiProblem& problem) {
    if (isUnreachable(problem)) unreachable = problem;
  } catch (...) {
  }
  if (unreachable) throw *unreachable;
  co_return std::nullopt;
}

struct ShopOfSession {
  QString id;
  QString name;
  QString slug;
  QString memberName;
};

TillStore fallbackStore(const ShopOfSession& shop) {
  TillStore store;
  store.name = shop.name;
  store.slug = shop.slug;
  return store;
}

PosContext contextOf(const ShopOfSession& shop, const api::AppAccessDto& access, api::ShopSettingsDto settings,
                     std::optional<TillStore> store, std::vector<api::PosRegisterDto> registers) {
  PosContext c;
  c.tenantId = shop.id;
  c.tenantName = shop.name;
  c.tenantSlug = shop.slug;
  c.memberName = shop.memberName;
  c.posOnly = access.posOnly;
  c.permissions = permissionSet(access.permissions);
  c.settings = std::move(settings);
  c.store = store ? std::move(*store) : fallbackStore(shop);
  c.registers = std::move(registers);
  c.storefrontUrl = access.storefrontUrl;
  return c;
}

// The four calls run at once; they are awaited in a fixed order so that the failure reported
// is the same whichever answer came first.
QCoro::Task<PosContext> loadContext(std::shared_ptr<api::AppClient> api, std::shared_ptr<api::AppPosClient> pos,
                                    ShopOfSession shop) {
  QCoro::Task<Outcome<api::AppAccessDto>> access = observe(api, api->appMeAccess());
  QCoro::Task<Outcome<api::ShopSettingsDto>> settings = observe(pos, pos->appPosShopSettings());
  QCoro::Task<Outcome<std::vector<api::PosRegisterDto>>> registers = observe(pos, pos->appPosRegisterList());
  QCoro::Task<Outcome<std::optional<TillStore>>> store = observe(api, fetchStore(api));

  api::AppAccessDto accessDto = (co_await std::move(access)).take();
  api::ShopSettingsDto settingsDto = (co_await std::move(settings)).take();
  std::optional<TillStore> storeBlock = (co_await std::move(store)).take();
  std::vector<api::PosRegisterDto> registerList = (co_await std::move(registers)).take();
  co_return contextOf(shop, accessDto, std::move(settingsDto), std::move(storeBlock), std::move(registerList));
}

// Written without waiting; a failed write is not reported and changes nothing in memory.
QCoro::Task<> writeSnapshot(std::shared_ptr<AppDatabase> db, QString tenantId, QString json) {
  try {
    co_await db->tillWrite(tenantId, QString::fromLatin1(kSnapshotEntry), json);
  } catch (...) {
  }
}

void saveSnapshot(const std::shared_ptr<AppDatabase>& db, const PosContext& context) {
  runDetached(writeSnapshot(db, context.tenantId, cache_detail::encodeText(context.toJson())));
}

// A database that cannot be read holds no usable snapshot: the network problem is the one to show.
QCoro::Task<std::optional<CachedJson>> readSnapshot(std::shared_ptr<AppDatabase> db, QString tenantId) {
  try {
    co_return co_await db->tillRead(tenantId, QString::fromLatin1(kSnapshotEntry));
  } catch (...) {
  }
  co_return std::nullopt;
}

bool freshEnough(const QDateTime& savedAt, const Instant& now) {
  const std::optional<Instant> saved = Instant::fromQDateTime(savedAt);
  if (!saved) return false;
  const std::int64_t ageMicros = now.utcMicros() - saved->utcMicros();
  return ageMicros <= kSnapshotMaxAgeSeconds * 1'000'000;
}

ShopOfSession shopOfSession(const SignedIn& in, const api::TenantSummaryDto& shop) {
  return ShopOfSession{shop.id, shop.name, shop.slug, memberNameOf(in.user)};
}

}  // namespace

QString memberNameOf(const api::AuthenticatedUserDto& user) {
  QStringList parts;
  if (user.firstName) parts.push_back(*user.firstName);
  if (user.lastName) parts.push_back(*user.lastName);
  const QString name = parts.join(QLatin1Char(' ')).trimmed();
  if (!name.isEmpty()) return name;
  // An empty e-mail is as good as none: the phone names the member then.
  if (user.email && !user.email->isEmpty()) return *user.email;
  if (user.phone) return *user.phone;
  return {};
}

QCoro::Task<PosContext> PosContextController::build() {
  const SignedIn* in = ref().watch(sessionProvider).signedIn();
  const api::TenantSummaryDto* active = in ? in->activeShop() : nullptr;
  if (!active) throw PosNotAvailable();
  const ShopOfSession shop = shopOfSession(*in, *active);
  std::shared_ptr<api::AppClient> api = ref().watch(apiProvider);
  std::shared_ptr<api::AppPosClient> pos = ref().watch(posApiProvider);
  const std::shared_ptr<AppDatabase> db = ref().read(databaseProvider);
  const auth::Clock clock = ref().read(clockProvider);
  auto self = retain();

  std::optional<ApiProblem> problem;
  try {
    PosContext context = co_await loadContext(api, pos, shop);
    // A build replaced meanwhile (another shop, a sign-out) is dropped and stores nothing.
    if (mounted()) saveSnapshot(db, context);
    co_return context;
  } catch (const ApiProblem& p) {
    problem = p;
  }
  if (problem->kind() == ApiProblemKind::notFound) throw PosNotAvailable();
  if (!isUnreachable(*problem)) throw *problem;

  const std::optional<CachedJson> entry = co_await readSnapshot(db, shop.id);
  if (!entry || !freshEnough(entry->savedAt, clock())) throw *problem;
  const std::optional<Json> object = cache_detail::storedObject(entry->json);
  if (!object) {
    throw api::ModelReadError(QStringLiteral("PosContext"), {}, QStringLiteral("the snapshot is not a JSON object"));
  }
  co_return PosContext::fromJson(*object, entry->savedAt);
}

QCoro::Task<> PosContextController::reloadRegisters() {
  auto self = retain();
  const AsyncValue<PosContext>& now = state();
  // Only a settled context of the shop that is open now: while a reload for another shop runs
  // the value is still the old shop's.
  if (now.isLoading() || now.hasError() || !now.hasValue()) co_return;
  const QString tenantId = now.value().tenantId;
  if (ref().read(activeShopIdProvider) != tenantId) co_return;
  const std::uint64_t reload = ++reloads_;
  std::shared_ptr<api::AppPosClient> pos = ref().read(posApiProvider);

  std::optional<std::vector<api::PosRegisterDto>> list;
  try {
    list = co_await apiCall(pos->appPosRegisterList());
  } catch (const ApiProblem&) {
    co_return;
  }
  // A rebuild (shop switch, sign-out, invalidation) or a newer reload took over meanwhile.
  if (!mounted() || reload != reloads_) co_return;
  const AsyncValue<PosContext>& current = state();
  if (current.isLoading() || current.hasError() || !current.hasValue() || current.value().tenantId != tenantId)
    co_return;
  PosContext next = current.value().withRegisters(std::move(*list));
  saveSnapshot(ref().read(databaseProvider), next);
  setData(std::move(next));
}

const NotifierProvider<PosContextController> posContextProvider{"posContextProvider"};

}  // namespace ivrelt
