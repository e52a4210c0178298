/*
 * Turns a barcodes query into a server request, caches each page under its query, and shapes the
 * answer into table rows and heading texts. The query is a plain value: each change returns a new
 * copy, and equality with qHash makes it the key of barcodesPageProvider, so a changed field names
 * another page. barcodesView reads the page's load state and fetches nothing itself. Writes come
 * back through invalidation: BarcodeCommands asks, posts, then marks the whole page family stale.
 */
#include "features/inventory/model/barcodes_list.h"

#include <QHashFunctions>

#include <algorithm>

#include "core/api/endpoint_support.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/format/page_count.h"
#include "core/money/money.h"
#include "core/providers.h"
#include "core/screen/feedback.h"
#include "core/screen/invalidator.h"
#include "l10n/strings.h"

namespace ivrelt::inventory {

namespace {

// Both references are used before the co_await only; after that the coroutine works on its own
// client and params.
QCoro::Task<api::BarcodePageDto> loadBarcodesPage(Ref& ref, const BarcodesQuery& query) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  const api::AppShopBarcodesQuery params = barcodesRequest(query);
  co_return co_await apiCall(client->appShopBarcodes(kBarcodesLimit, params));
}

}  // namespace

BarcodesQuery BarcodesQuery::withMissing(bool on) const {
  BarcodesQuery next = *this;
  next.missing = on;
  // The filtered list can be shorter, so the old page number might lie past its end.
  next.page = 1;
  return next;
}

BarcodesQuery BarcodesQuery::withSearch(const QString& text) const {
  BarcodesQuery next = *this;
  next.q = text.trimmed();
  next.page = 1;
  return next;
}

BarcodesQuery BarcodesQuery::withPage(int number) const {
  BarcodesQuery next = *this;
  // Only the lower end is known here; barcodesView clamps the upper one once the page count has
  // arrived.
  next.page = std::max(1, number);
  return next;
}

// Hashes the same three fields that equality compares, so equal queries find the same cached page.
size_t qHash(const BarcodesQuery& query, size_t seed) noexcept {
  return qHashMulti(seed, query.missing, query.page, query.q);
}

api::AppShopBarcodesQuery barcodesRequest(const BarcodesQuery& query) {
  api::AppShopBarcodesQuery params;
  // Trimmed again because q is a public field and can be set without withSearch.
  const QString q = query.q.trimmed();
  if (!q.isEmpty()) params.q = q;
  if (query.missing) params.missing = true;
  params.page = query.page;
  return params;
}

const Family<FutureProvider<api::BarcodePageDto>, BarcodesQuery> barcodesPageProvider{
    "inventoryBarcodesPageProvider", loadBarcodesPage, Lifetime::keepAlive};

// A null pointer means nothing has loaded, an empty optional means no access; both are ruled out
// before the permission is asked.
bool mayManageShop(const std::optional<ShopAccess>* access) {
  return access != nullptr && access->has_value() && (*access)->can(QStringLiteral("shop.manage"));
}

std::vector<ColumnSpec> barcodeColumns() {
  // These six entries follow the order of BarcodeColumn, and barcodeTableRow pushes its cells in
  // that order too. A column that moves must move in all three places.
  return {
      {"sf.po.item", {.flex = 5}},
      {"SKU", {.flex = 3, .mono = true}},
      {"sf.bar.barcode", {.flex = 3, .mono = true}},
      {"sf.online.price", {.flex = 2, .numeric = true}},
      {"", {.width = 48, .iconButton = true}},
      {"", {.width = 48, .iconButton = true}},
  };
}

TableRow barcodeTableRow(const PosStrings& strings, const api::BarcodeRowDto& row, const QString& currency,
                         bool mayManage) {
  TableRow out;
  out.id = row.variantId;
  TableCell item{.text = row.productName};
  if (row.label && !row.label->isEmpty()) item.sub = *row.label;
  out.cells.push_back(item);
  out.cells.push_back({.text = row.sku});
  // An absent barcode and an empty one count the same, here and in the edit cell's glyph and tip
  // below.
  const bool has = row.barcode && !row.barcode->isEmpty();
  TableCell code;
  if (has) {
    code.text = *row.barcode;
  } else {
    code.badgeAfter = CellBadge{strings("sf.bar.noBarcode"), Tone::warn};
    code.csv = QString();
  }
  out.cells.push_back(code);
  out.cells.push_back({.text = money(row.price, currency)});
  TableCell label{.marks = {{Glyph::printer, Tone::neutral}}};
  label.tip = strings("sf.bar.label");
  out.cells.push_back(label);
  TableCell edit;
  // Without the permission the cell stays blank but is still pushed, so the row keeps six cells.
  if (mayManage) {
    edit.marks = {{has ? Glyph::noteEdit : Glyph::noteAdd, Tone::neutral}};
    edit.tip = strings(has ? "sf.po.edit" : "sf.bar.set");
  }
  out.cells.push_back(edit);
  return out;
}

BarcodesView barcodesView(const PosStrings& strings, const BarcodesQuery& query, const BarcodesInput& input) {
  BarcodesView view;
  ListFrameView& list = view.list;
  list.title = strings("sf.bar.title");
  list.subtitle = strings("sf.bar.description");
  list.exportShown = false;
  list.page = query.page;
  list.emptyTitle = strings("sf.bar.none");
  list.emptyBody = strings("sf.bar.noneBody");
  // valueOrPrevious lets the earlier rows stay up during a reload or after a failed one; the
  // failure then shows only as refreshFailed.
  const api::BarcodePageDto* held = input.page ? input.page->valueOrPrevious() : nullptr;
  if (held != nullptr) {
    view.missing = std::max<qint64>(0, held->missing.toInt64());
    list.state = held->data.empty() ? PageState::empty : PageState::content;
    list.pages = listPageCount(held->total.toInt64(), held->limit.toInt64());
    // A query for page 5 of a list that has shrunk to 3 pages shows 3. std::clamp needs list.pages
    // to be at least 1.
    list.page = std::clamp(query.page, 1, list.pages);
    list.refreshFailed = input.page->hasError();
  } else if (input.page != nullptr && input.page->hasError()) {
    list.state = PageState::failed;
    list.error = input.page->error();
  } else {
    list.state = PageState::loading;
  }
  const StringArgs missing{{QStringLiteral("count"), view.missing}};
  // While nothing is loaded view.missing is 0, so the button stays hidden even for someone who may
  // manage the shop.
  if (input.mayManage && view.missing > 0) view.generate = strings("sf.bar.generateCount", missing);
  view.missingChip = strings("sf.bar.missingOnly", missing);
  if (input.selected > 0) {
    view.print = strings("sf.bar.printSelected", {{QStringLiteral("count"), qint64(input.selected)}});
  }
  return view;
}

QString barcodeDialogTitle(const api::BarcodeRowDto& row) {
  if (!row.label || row.label->isEmpty()) return row.productName;
  return row.productName + QStringLiteral(" — ") + *row.label;
}

KeyedRequest barcodeRequest(const QString& variantId, const QString& typed) {
  api::SetBarcodeDto body;
  // " 123 " is sent as "123", while a field of spaces only becomes the null that removes the
  // barcode.
  const QString trimmed = typed.trimmed();
  if (trimmed.isEmpty()) {
    body.barcode = api::null;
  } else {
    body.barcode = trimmed;
  }
  return KeyedRequest{"PUT", QStringLiteral("/api/v1/app/pos/barcodes/") + api::detail::pathSegment(variantId),
                      writeBody(body.toJson())};
}

QString barcodeSavedText(const PosStrings& strings, const api::BarcodeRowDto& row, const QString& typed) {
  // Uses the same trimmed test as barcodeRequest, so the toast matches what was written.
  return strings(typed.trimmed().isEmpty() ? "sf.bar.removed" : "sf.bar.saved",
                 {{QStringLiteral("name"), row.productName}});
}

QCoro::Task<bool> BarcodeCommands::generate(PosStrings strings, qint64 missing) {
  const ConfirmRequest question{.confirmLabel = strings("sf.bar.generate"),
                                .title = strings("sf.bar.generateTitle", {{QStringLiteral("count"), missing}}),
                                .body = strings("sf.bar.generateBody")};
  // Taken before the first co_await, because the object may be destroyed during any wait. The
  // local weak pointer lives in the coroutine's frame and must be checked before deps_ is touched
  // again.
  const std::weak_ptr<bool> alive = alive_;
  const bool sure = co_await deps_.feedback.confirm(question);
  if (!sure || alive.expired()) co_return false;
  try {
    api::GenerateBarcodesDto body;
    body.allMissing = true;
    const api::GeneratedCountDto answer = co_await apiCall(deps_.client->appShopGenerateBarcodes(body));
    // The server may have made the barcodes by now; the result is false all the same, and neither
    // the refresh nor the toast runs.
    if (alive.expired()) co_return false;
    // The whole family goes stale, since new barcodes can change rows on any page and the missing
    // count that each page carries.
    deps_.invalidator.invalidate(barcodesPageProvider);
    deps_.feedback.toast(strings("sf.bar.generated", {{QStringLiteral("count"), qint64(answer.generated.toInt64())}}),
                         ToastTone::good);
    co_return true;
  } catch (...) {
    if (!alive.expired()) deps_.feedback.problem(std::current_exception());
  }
  co_return false;
}

}  // namespace ivrelt::inventory
