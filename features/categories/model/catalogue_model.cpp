/*
 * Loads the shared catalogue, works out which rows are ticked and turns the picks into an adoption
 * request. The implied ids are computed once over all rows and then passed to tickOf() for each
 * row. After a stored adoption, adopted() reloads both lists and then shows a toast.
 * adoptResultOf() serves twice: it decides whether an answer counts as readable and whether the
 * toast can give counts.
 */
#include "features/categories/model/catalogue_model.h"

#include <QPointer>

#include <utility>

#include "core/api/api_problem.h"
#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/providers.h"
#include "core/screen/feedback.h"
#include "core/screen/invalidator.h"
#include "features/products/public/products_providers.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

QCoro::Task<std::vector<api::CategoryCatalogNodeDto>> loadCatalogue(Ref& ref) {
  // The local shared_ptr keeps the client alive while the coroutine is suspended, and `ref` is not
  // touched after that point.
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appCatalogAdminCategoryCatalogue());
}

QString adoptedText(const PosStrings& s, const api::AdoptCategoriesResultDto& result) {
  return s("desk.categories.adopted", {{"count", result.adopted.toInt()}, {"had", result.alreadyHad.toInt()}});
}

api::AdoptCategoriesDto adoptOf(const QStringList& ids) {
  api::AdoptCategoriesDto body;
  // The order of the ids is kept, so the same picks in another order give a different request
  // body.
  body.globalCategoryIds = std::vector<QString>(ids.begin(), ids.end());
  return body;
}

}  // namespace

const FutureProvider<std::vector<api::CategoryCatalogNodeDto>> catalogueProvider{"catalogueProvider", loadCatalogue,
                                                                                 Lifetime::autoDispose};

void CataloguePicks::toggle(const QString& id) {
  // Removing first keeps the list free of duplicates: toggling a, b and then a again leaves only
  // b.
  if (!ids_.removeOne(id)) ids_.push_back(id);
}

QSet<QString> CataloguePicks::implied(const std::vector<CatalogueRow>& rows) const {
  QSet<QString> out;
  if (ids_.isEmpty()) return out;
  const QSet<QString> picked(ids_.begin(), ids_.end());
  for (const CatalogueRow& row : rows) {
    // Only the ancestors of a pick are added, not the pick itself. Picking c under a and b gives
    // {a, b}.
    if (!picked.contains(row.node->id)) continue;
    for (const QString& id : row.ancestors) out.insert(id);
  }
  return out;
}

CatalogueTick CataloguePicks::tickOf(const CatalogueRow& row, const QSet<QString>& implied) const {
  const QString& id = row.node->id;
  // An implied row is ticked but not locked, and its id is not among those adoptBody() sends,
  // which are the picks alone.
  return {.ticked = row.node->adopted || ids_.contains(id) || implied.contains(id), .locked = row.node->adopted};
}

QString catalogueTitle(const api::CategoryCatalogNodeDto& node) { return node.overriddenName.value_or(node.name); }

QString catalogueNote(const PosStrings& s, const api::CategoryCatalogNodeDto& node) {
  if (node.adopted) return s("desk.categories.alreadyAdopted", {{"count", node.productCount.toInt()}});
  return s("desk.categories.shopsUse", {{"count", node.adoptionCount.toInt()}});
}

api::AdoptCategoriesDto adoptBody(const CataloguePicks& picks) { return adoptOf(picks.ids()); }

CatalogueCommands::CatalogueCommands(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

namespace {

std::optional<api::AdoptCategoriesResultDto> adoptResultOf(const Json& record) {
  try {
    return api::AdoptCategoriesResultDto::fromJson(record);
  } catch (...) {
    // Any failure to parse means "no result" here, so callers test the optional and need no
    // handler of their own.
    return std::nullopt;
  }
}

}  // namespace

KeyedRequest adoptRequest(const QStringList& ids) {
  return KeyedRequest{"POST", QStringLiteral("/api/v1/app/categories/adopt"), writeBody(adoptOf(ids).toJson())};
}

KeyedWrite CatalogueCommands::adoptWrite() const {
  KeyedWrite write;
  // The client is asked for when the write is made, not when the commands object is built.
  write.send = keyedSender(deps_.client()->httpClient());
  write.readable = [](const Json& answer) { return adoptResultOf(answer).has_value(); };
  return write;
}

void CatalogueCommands::adopted(const Json& record) {
  deps_.invalidator.invalidate(categoriesProvider);
  deps_.invalidator.invalidate(catalogueProvider);
  const std::optional<api::AdoptCategoriesResultDto> result = adoptResultOf(record);
  const PosStrings strings = t(this);
  deps_.feedback.toast(result ? adoptedText(strings, *result) : strings("desk.categories.adoptedBefore"),
                       ToastTone::good);
}

}  // namespace ivrelt

#include "moc_catalogue_model.cpp"
