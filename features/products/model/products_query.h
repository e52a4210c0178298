#pragma once
// The products list's filter, sort and page: read from a link's query string ("/products?stock=low")
// when the list opens, never written back; the key of the page cache and the source of the list
// and export parameters.
#include <QHashFunctions>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/api/generated/models/catalogue_decl.h"

namespace ivrelt {

inline constexpr int kProductsPageSize = 25;

class ProductsQuery {
 public:
  using Maybe = std::optional<QString>;
  // Yields the new value of a field that may be cleared.
  using Producer = std::function<Maybe()>;

  explicit ProductsQuery(Maybe status = std::nullopt, Maybe stock = std::nullopt, QString q = {},
                         Maybe categoryId = std::nullopt, QString sortBy = QStringLiteral("createdAt"),
                         bool ascending = false, int page = 1);

  // "status" (exactly ACTIVE, DRAFT or ARCHIVED), "stock" (exactly low or out), "category" (any
  // text, also empty) and "q" (untrimmed); other keys and values are dropped.
  static ProductsQuery fromUri(const QMap<QString, QString>& params);

  struct Changes {
    std::optional<Producer> status = std::nullopt;
    std::optional<Producer> stock = std::nullopt;
    std::optional<QString> q = std::nullopt;
    std::optional<Producer> categoryId = std::nullopt;
    std::optional<QString> sortBy = std::nullopt;
    std::optional<bool> ascending = std::nullopt;
    // Not given: page 1, so every change of filter, search or sort starts the list again.
    std::optional<int> page = std::nullopt;
  };
  ProductsQuery copyWith(const Changes& changes) const;
  ProductsQuery atPage(int page) const { return copyWith({.page = page}); }

  const Maybe& status() const { return status_; }
  const Maybe& stock() const { return stock_; }
  const QString& q() const { return q_; }
  const Maybe& categoryId() const { return categoryId_; }
  const QString& sortBy() const { return sortBy_; }
  bool ascending() const { return ascending_; }
  int page() const { return page_; }

  // A status, a stock filter, a search or a category; sort and page do not count.
  bool filtered() const;
  std::optional<api::Status3> statusParam() const;

  friend bool operator==(const ProductsQuery&, const ProductsQuery&) = default;

 private:
  Maybe status_;
  Maybe stock_;
  QString q_;
  Maybe categoryId_;
  QString sortBy_;
  bool ascending_ = false;
  int page_ = 1;
};
size_t qHash(const ProductsQuery& query, size_t seed = 0) noexcept;

// A producer that yields `value`: copyWith({.status = to(std::nullopt)}) clears the status.
ProductsQuery::Producer to(std::optional<QString> value);

// The list request: q, status, excludeArchived (only without a status), availability, categoryId
// (an empty one too), sortBy, page and sortOrder; the limit is kProductsPageSize.
api::AppProductsListQuery productsListParams(const ProductsQuery& query);
// The export by the same rules; the page and limit are fixed by the endpoint.
struct ProductsExportParams {
  api::SortBy2 sortBy;
  api::SortOrder sortOrder;
  api::AppExportsExportProductsQuery query;
};
ProductsExportParams productsExportParams(const ProductsQuery& query);

}  // namespace ivrelt
