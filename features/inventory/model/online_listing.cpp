/*
 * Lists products with their web visibility and builds the requests that change it. An OnlineQuery
 * is a value whose methods return changed copies; it keys onlineProvider, whose loader turns it
 * into service parameters, and onlineListView() joins the query and the loaded page into cards,
 * state and page count. Visibilities pass between these functions as their JSON strings, and
 * visibilityOf() is where a product's enum becomes one. OnlineQuotaForm holds one product's edits
 * by variant id; ask canSave() before request().
 */
#include "features/inventory/model/online_listing.h"

#include <QHashFunctions>

#include <algorithm>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/money/money.h"
#include "core/providers.h"
#include "features/inventory/model/stock_writes.h"
#include "l10n/strings.h"

namespace ivrelt::inventory {

namespace {

// QCoro tasks start running at once, so `ref` and `query` are read before the first suspension.
// Code added after the co_await could not rely on either reference still being valid.
QCoro::Task<api::OnlinePageDto> loadOnlinePage(Ref& ref, const OnlineQuery& query) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  co_return co_await apiCall(client->appShopOnline(query.page, kOnlinePageLimit, onlineParams(query)));
}

}  // namespace

// The list is order, whitelist and wire values at once: the cards and the row menu follow it,
// filtered() and setVisibility() refuse what it lacks, and "sf.vis." plus an entry has to be a
// text key.
const QStringList& onlineVisibilities() {
  static const QStringList values{QStringLiteral("SELLABLE"), QStringLiteral("INQUIRY"), QStringLiteral("SHOWCASE"),
                                  QStringLiteral("HIDDEN")};
  return values;
}

QString visibilityOf(const api::OnlineProductDto& product) {
  switch (product.onlineVisibility.member()) {
    case api::OnlineProductDtoOnlineVisibility::sellable:
      return QStringLiteral("SELLABLE");
    case api::OnlineProductDtoOnlineVisibility::inquiry:
      return QStringLiteral("INQUIRY");
    case api::OnlineProductDtoOnlineVisibility::showcase:
      return QStringLiteral("SHOWCASE");
    case api::OnlineProductDtoOnlineVisibility::hidden:
    case api::OnlineProductDtoOnlineVisibility::Unknown:
      break;
  }
  return QStringLiteral("HIDDEN");
}

QString visibilityLabel(const PosStrings& strings, const QString& visibility) {
  return strings(QStringLiteral("sf.vis.") + visibility);
}

Tone visibilityTone(const QString& visibility) {
  if (visibility == u"SELLABLE") return Tone::good;
  if (visibility == u"INQUIRY" || visibility == u"SHOWCASE") return Tone::info;
  return Tone::neutral;
}

OnlineQuery OnlineQuery::searched(const QString& text) const {
  OnlineQuery next = *this;
  next.q = text.trimmed();
  next.page = 1;
  return next;
}

// A value outside the four lifts the filter instead of being kept, so onlineParams() does not turn
// a stray string into hidden.
OnlineQuery OnlineQuery::filtered(const std::optional<QString>& value) const {
  OnlineQuery next = *this;
  next.visibility = value && onlineVisibilities().contains(*value) ? value : std::nullopt;
  next.page = 1;
  return next;
}

OnlineQuery OnlineQuery::carded(const QString& value) const {
  return filtered(visibility == value ? std::nullopt : std::optional<QString>(value));
}

// Only the lower end is held here: 0 or -3 becomes 1, while a number past the last page goes to
// the service as it is.
OnlineQuery OnlineQuery::atPage(int number) const {
  OnlineQuery next = *this;
  next.page = std::max(1, number);
  return next;
}

// has_value() is hashed beside the text because no filter and an empty filter both read as an
// empty string here yet compare unequal. Equal queries have to hash alike, so hash nothing that
// operator== does not compare.
size_t qHash(const OnlineQuery& query, size_t seed) noexcept {
  return qHashMulti(seed, query.page, query.q, query.visibility.value_or(QString()), query.visibility.has_value());
}

api::AppShopOnlineQuery onlineParams(const OnlineQuery& query) {
  api::AppShopOnlineQuery out;
  if (!query.q.isEmpty()) out.q = query.q;
  if (query.visibility) {
    const QString& v = *query.visibility;
    out.visibility = v == u"SELLABLE"   ? api::OnlineVisibilityFilter::sellable
                     : v == u"INQUIRY"  ? api::OnlineVisibilityFilter::inquiry
                     : v == u"SHOWCASE" ? api::OnlineVisibilityFilter::showcase
                                        : api::OnlineVisibilityFilter::hidden;
  }
  return out;
}

const Family<FutureProvider<api::OnlinePageDto>, OnlineQuery> onlineProvider{"onlineProvider", loadOnlinePage,
                                                                             Lifetime::keepAlive};

qint64 onlineCount(const api::OnlineCountsDto& counts, const QString& visibility) {
  if (visibility == u"SELLABLE") return counts.sellable.toInt64();
  if (visibility == u"INQUIRY") return counts.inquiry.toInt64();
  if (visibility == u"SHOWCASE") return counts.showcase.toInt64();
  return counts.hidden.toInt64();
}

// A product without variants that is SELLABLE gives 0, not none. One limited variant is enough for
// quotaSet: availables of 3 and 4, the second with a quota, give 7 and true.
std::optional<OnlineSellable> sellableOnline(const api::OnlineProductDto& product) {
  if (visibilityOf(product) != u"SELLABLE") return std::nullopt;
  OnlineSellable out;
  for (const api::OnlineVariantDto& variant : product.variants) {
    out.available += variant.onlineAvailable.toInt64();
    out.quotaSet = out.quotaSet || variant.onlineStock.has_value();
  }
  return out;
}

QStringList rowMenuVisibilities(const api::OnlineProductDto& product) {
  QStringList out = onlineVisibilities();
  out.removeAll(visibilityOf(product));
  return out;
}

// Rounds up: 41 products at 20 a page give (41 + 19) / 20 = 3. A total of 0 gives 19 / 20 = 0,
// which the clamp lifts to 1, and a limit of 0 or less returns before the division.
int onlinePages(qint64 total, qint64 limit) {
  if (limit <= 0) return 1;
  const qint64 pages = (std::max<qint64>(0, total) + limit - 1) / limit;
  return int(std::clamp<qint64>(pages, 1, 1048576));
}

std::vector<ColumnSpec> onlineColumns() {
  return {{"sf.online.product", {.flex = 5}},
          {"sf.online.price", {.flex = 2, .numeric = true}},
          {"sf.online.inStock", {.flex = 2, .numeric = true}},
          {"sf.online.state", {.flex = 3, .badge = true}},
          {"sf.online.sellable", {.flex = 2, .numeric = true}},
          {"", {.width = 48, .iconButton = true}}};
}

// The cells are pushed in the order of onlineColumns(), and the menu has to stay at index
// kOnlineMenuColumn. A column added to one must be added at the same place in the other.
TableRow onlineTableRow(const PosStrings& strings, const api::OnlineProductDto& product, const QString& currency) {
  TableRow row{.id = product.id, .cells = {}};
  TableCell name{.text = product.name};
  if (product.status != u"ACTIVE") name.sub = product.status;
  row.cells.push_back(name);
  row.cells.push_back({.text = money(product.price, currency)});
  row.cells.push_back({.text = QString::number(product.onHand.toInt64())});
  const QString visibility = visibilityOf(product);
  row.cells.push_back({.text = visibilityLabel(strings, visibility), .tone = visibilityTone(visibility)});
  TableCell sellable;
  if (const std::optional<OnlineSellable> online = sellableOnline(product)) {
    sellable.text = QString::number(online->available);
    if (online->quotaSet) sellable.sub = strings("sf.online.quotaSet");
  } else {
    sellable.text = QStringLiteral("—");
    sellable.tone = Tone::neutral;
  }
  row.cells.push_back(sellable);
  TableCell menu;
  menu.marks = {{Glyph::moreVertical, Tone::neutral}};
  menu.tip = strings("sf.online.menuFor", {{QStringLiteral("name"), product.name}});
  row.cells.push_back(menu);
  return row;
}

ListFrameView onlineListView(const PosStrings& strings, const OnlineQuery& query,
                             const AsyncValue<api::OnlinePageDto>& page,
                             const std::function<void(const OnlineQuery&)>& choose) {
  ListFrameView view;
  view.title = strings("sf.online.title");
  view.subtitle = strings("sf.online.description");
  view.exportShown = false;
  // A failed reload keeps the figures of the page of this query that had loaded before.
  const api::OnlinePageDto* held = page.valueOrPrevious();
  for (const QString& visibility : onlineVisibilities()) {
    ListStat card{visibilityLabel(strings, visibility),
                  held ? QString::number(onlineCount(held->counts, visibility)) : QStringLiteral("—"),
                  strings(QStringLiteral("sf.vis.") + visibility + QStringLiteral(".help"))};
    // The next query is worked out now and captured by value, as is `choose`, so a later tap does
    // not touch this function's reference parameters.
    if (choose) card.onTap = [choose, next = query.carded(visibility)] { choose(next); };
    view.stats.push_back(card);
  }
  view.page = query.page;
  // The error is tested first: after a failed reload the cards still show the held figures, but
  // the rows' state is failed. A reload in progress with a held page stays content or empty, not
  // loading.
  if (page.hasError()) {
    view.state = PageState::failed;
    view.error = page.error();
  } else if (held == nullptr) {
    view.state = PageState::loading;
  } else {
    view.state = held->data.empty() ? PageState::empty : PageState::content;
    // Divides by the limit the service answered with, not by kOnlinePageLimit, so the pager
    // follows the page actually delivered.
    view.pages = onlinePages(held->total.toInt64(), held->limit.toInt64());
  }
  view.emptyTitle = strings("sf.online.none");
  view.emptyBody = strings("sf.online.noneBody");
  return view;
}

QString setVisibilityToast(const PosStrings& strings, const QString& name, const QString& visibility) {
  return name + QStringLiteral(": ") + visibilityLabel(strings, visibility).toLower() + u'.';
}

KeyedRequest setVisibilityRequest(const QString& productId, const QString& visibility) {
  const Json body{{"visibility", visibility.toStdString()}};
  return KeyedRequest{"PATCH", QStringLiteral("/api/v1/app/pos/online/products/") + productId, writeBody(body)};
}

KeyedRequest bulkVisibilityRequest(const QStringList& ids, const QString& visibility) {
  api::BulkOnlineDto body;
  body.ids = std::vector<QString>(ids.begin(), ids.end());
  body.visibility = api::BulkOnlineDtoVisibility::fromJson(visibility);
  return KeyedRequest{"POST", QStringLiteral("/api/v1/app/pos/online/bulk"), writeBody(body.toJson())};
}

// A misshapen answer makes fromJson() throw; that becomes none, so the caller can tell it from a
// count of 0.
std::optional<qint64> bulkUpdated(const Json& answer) {
  try {
    return api::UpdatedCountDto::fromJson(answer).updated.toInt64();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// product_ is declared before visibility_, so it is filled first and can be read for it; the
// moved-from parameter must not be. An unlimited variant starts with the text "0", and a negative
// stock is raised to 0.
OnlineQuotaForm::OnlineQuotaForm(api::OnlineProductDto product)
    : product_(std::move(product)), visibility_(visibilityOf(product_)) {
  for (const api::OnlineVariantDto& variant : product_.variants) {
    limited_[variant.id] = variant.onlineStock.has_value();
    quota_[variant.id] = QString::number(variant.onlineStock ? std::max<qint64>(0, variant.onlineStock->toInt64()) : 0);
  }
}

void OnlineQuotaForm::setVisibility(const QString& visibility) {
  if (onlineVisibilities().contains(visibility)) visibility_ = visibility;
}

bool OnlineQuotaForm::limited(const QString& variantId) const {
  const auto found = limited_.find(variantId);
  return found != limited_.end() && found->second;
}

// Ids the constructor did not register are ignored, so the maps keep exactly the product's
// variants.
void OnlineQuotaForm::setLimited(const QString& variantId, bool on) {
  if (limited_.contains(variantId)) limited_[variantId] = on;
}

QString OnlineQuotaForm::quota(const QString& variantId) const {
  const auto found = quota_.find(variantId);
  return found == quota_.end() ? QString() : found->second;
}

void OnlineQuotaForm::setQuota(const QString& variantId, const QString& text) {
  if (quota_.contains(variantId)) quota_[variantId] = digitsOnly(text, kOnlineQuotaDigits);
}

bool OnlineQuotaForm::quotaMissing(const QString& variantId) const {
  return limited(variantId) && quota(variantId).isEmpty();
}

bool OnlineQuotaForm::canSave() const {
  // A switched-on limit with an empty field would stop every web sale of that variant.
  return std::none_of(product_.variants.begin(), product_.variants.end(),
                      [this](const api::OnlineVariantDto& v) { return quotaMissing(v.id); });
}

api::OnlineQuotaChangeDto OnlineQuotaForm::body() const {
  api::OnlineQuotaChangeDto out;
  out.visibility = api::SetOnlineDtoVisibility::fromJson(visibility_);
  for (const api::OnlineVariantDto& variant : product_.variants) {
    api::OnlineQuotaLimitDto line;
    line.variantId = variant.id;
    if (limited(variant.id)) {
      // An empty field would read as 0 here, which is why canSave() comes first. The clamp matters
      // since ten digits can exceed the most: 9999999999 fits qint64 and is sent as 1073741824.
      const qint64 typed = quota(variant.id).toLongLong();
      line.onlineStock = std::int64_t(std::clamp<qint64>(typed, 0, kOnlineQuotaMost));
    } else {
      line.onlineStock = api::null;
    }
    out.variants.push_back(line);
  }
  return out;
}

KeyedRequest OnlineQuotaForm::request() const {
  return KeyedRequest{"PATCH", QStringLiteral("/api/v1/app/pos/online/products/") + product_.id,
                      writeBody(body().toJson())};
}

}  // namespace ivrelt::inventory
