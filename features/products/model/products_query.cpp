/*
 * Turns a link's parameters into a products query, derives changed copies of it and maps it to the
 * list and export requests. A query has no setters: a change goes through copyWith, which yields a
 * new value, so one used as a cache key stays as it was. Equality and qHash cover the same seven
 * fields. The export takes its filters from the list mapping, so both requests select by the same
 * rules.
 */
#include "features/products/model/products_query.h"

#include "core/api/generated/models/catalogue.h"
#include "core/api/generated/models/common.h"

namespace ivrelt {

namespace {

bool oneOf(const QString& value, std::initializer_list<const char16_t*> allowed) {
  for (const char16_t* a : allowed) {
    if (value == QStringView(a)) return true;
  }
  return false;
}

std::optional<api::Availability> availabilityOf(const std::optional<QString>& stock) {
  if (stock == u"low") return api::Availability(api::Availability::lowStock);
  if (stock == u"out") return api::Availability(api::Availability::outOfStock);
  return std::nullopt;
}

}  // namespace

ProductsQuery::ProductsQuery(Maybe status, Maybe stock, QString q, Maybe categoryId, QString sortBy, bool ascending,
                             int page)
    : status_(std::move(status)),
      stock_(std::move(stock)),
      q_(std::move(q)),
      categoryId_(std::move(categoryId)),
      sortBy_(std::move(sortBy)),
      ascending_(ascending),
      page_(page) {}

ProductsQuery ProductsQuery::fromUri(const QMap<QString, QString>& params) {
  Maybe status;
  Maybe stock;
  const auto s = params.constFind(QStringLiteral("status"));
  if (s != params.cend() && oneOf(*s, {u"ACTIVE", u"DRAFT", u"ARCHIVED"})) status = *s;
  const auto k = params.constFind(QStringLiteral("stock"));
  if (k != params.cend() && oneOf(*k, {u"low", u"out"})) stock = *k;
  Maybe category;
  const auto c = params.constFind(QStringLiteral("category"));
  if (c != params.cend()) category = *c;
  // Sort and page keep the constructor's defaults: createdAt, descending, page 1.
  return ProductsQuery(status, stock, params.value(QStringLiteral("q")), category);
}

// A field without a producer keeps its value, while a producer that yields nothing clears it. The
// page is the exception, as it falls back to 1 and not to page_: a query on page 3 given only a
// new search lands on page 1.
ProductsQuery ProductsQuery::copyWith(const Changes& changes) const {
  return ProductsQuery(changes.status ? (*changes.status)() : status_, changes.stock ? (*changes.stock)() : stock_,
                       changes.q.value_or(q_), changes.categoryId ? (*changes.categoryId)() : categoryId_,
                       changes.sortBy.value_or(sortBy_), changes.ascending.value_or(ascending_),
                       changes.page.value_or(1));
}

bool ProductsQuery::filtered() const {
  return status_.has_value() || stock_.has_value() || !q_.isEmpty() || categoryId_.has_value();
}

std::optional<api::Status3> ProductsQuery::statusParam() const {
  if (!status_) return std::nullopt;
  return api::Status3::fromJson(*status_);
}

// The has_value flags let an unset field and an empty one hash differently, as equality tells them
// apart: no category and an empty category are two cache keys.
size_t qHash(const ProductsQuery& query, size_t seed) noexcept {
  return qHashMulti(seed, query.status().has_value(), query.status().value_or(QString()), query.stock().has_value(),
                    query.stock().value_or(QString()), query.q(), query.categoryId().has_value(),
                    query.categoryId().value_or(QString()), query.sortBy(), query.ascending(), query.page());
}

ProductsQuery::Producer to(std::optional<QString> value) {
  // Returns a copy, so one producer can be called more than once.
  return [value = std::move(value)] { return value; };
}

api::AppProductsListQuery productsListParams(const ProductsQuery& query) {
  api::AppProductsListQuery params;
  if (!query.q().isEmpty()) params.q = query.q();
  params.status = query.statusParam();
  // A set status already decides which products come back, and leaving out archived ones next to
  // ARCHIVED would contradict it.
  if (!query.status()) params.excludeArchived = true;
  params.availability = availabilityOf(query.stock());
  params.categoryId = query.categoryId();
  params.sortBy = api::SortBy2::fromJson(query.sortBy());
  params.page = query.page();
  params.sortOrder = query.ascending() ? api::SortOrder::asc : api::SortOrder::desc;
  return params;
}

ProductsExportParams productsExportParams(const ProductsQuery& query) {
  const api::AppProductsListQuery list = productsListParams(query);
  ProductsExportParams out{api::SortBy2::fromJson(query.sortBy()), list.sortOrder, {}};
  out.query.q = list.q;
  out.query.status = list.status;
  out.query.excludeArchived = list.excludeArchived;
  out.query.availability = list.availability;
  out.query.categoryId = list.categoryId;
  return out;
}

}  // namespace ivrelt
