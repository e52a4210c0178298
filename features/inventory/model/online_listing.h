#pragma once
// How each product shows on the shop's website, without widgets: the page of products per
// search, visibility filter and page number, the figures and the row menu it offers, the one and
// the bulk change of visibility, and the quota form of one product with its body.
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/online_listing.h"
#include "core/form/opening_key.h"
#include "core/state/async_value.h"
#include "core/state/provider_container.h"
#include "core/ui/list_view.h"
#include "core/ui/table_model.h"
#include "core/ui/tone.h"

namespace ivrelt {
class PosStrings;
namespace api {
class AppPosClient;
}
}  // namespace ivrelt

namespace ivrelt::inventory {

inline constexpr int kOnlinePageLimit = 20;
inline constexpr std::int64_t kOnlineQuotaMost = 1073741824;
inline constexpr int kOnlineQuotaDigits = 10;

// The four visibilities by their JSON value, in the order they are always listed.
const QStringList& onlineVisibilities();
// A product's visibility; one this client does not know shows and edits as "HIDDEN".
QString visibilityOf(const api::OnlineProductDto& product);
QString visibilityLabel(const PosStrings& strings, const QString& visibility);
Tone visibilityTone(const QString& visibility);

struct OnlineQuery {
  int page = 1;
  QString q;
  std::optional<QString> visibility;
  friend bool operator==(const OnlineQuery&, const OnlineQuery&) = default;

  // Search and filter changes go back to page 1.
  OnlineQuery searched(const QString& text) const;
  OnlineQuery filtered(const std::optional<QString>& value) const;
  // A card sets its filter, or lifts it when it is already the one set.
  OnlineQuery carded(const QString& value) const;
  OnlineQuery atPage(int number) const;
};
size_t qHash(const OnlineQuery& query, size_t seed = 0) noexcept;

api::AppShopOnlineQuery onlineParams(const OnlineQuery& query);
extern const Family<FutureProvider<api::OnlinePageDto>, OnlineQuery> onlineProvider;

// The count of a visibility in the page's figures.
qint64 onlineCount(const api::OnlineCountsDto& counts, const QString& visibility);
// What the website may still sell of a product sold online; none for the other visibilities.
struct OnlineSellable {
  qint64 available = 0;
  bool quotaSet = false;
};
std::optional<OnlineSellable> sellableOnline(const api::OnlineProductDto& product);
// The row menu's visibilities: the three other than the product's own, in order.
QStringList rowMenuVisibilities(const api::OnlineProductDto& product);
// Pages of a total, at least 1 and at most 1,048,576.
int onlinePages(qint64 total, qint64 limit);

// The table: tick, product, price, in stock, online, sellable online, menu.
inline constexpr int kOnlineMenuColumn = 5;
std::vector<ColumnSpec> onlineColumns();
TableRow onlineTableRow(const PosStrings& strings, const api::OnlineProductDto& product, const QString& currency);
// The page as the list frame shows it: the four cards (their figures from the page of this very
// query, "—" until it has loaded; a tap through `choose`), the rows' state and the pager.
ListFrameView onlineListView(const PosStrings& strings, const OnlineQuery& query,
                             const AsyncValue<api::OnlinePageDto>& page,
                             const std::function<void(const OnlineQuery&)>& choose);
// The toast after one product's change: "Name: sold online."
QString setVisibilityToast(const PosStrings& strings, const QString& name, const QString& visibility);

KeyedRequest setVisibilityRequest(const QString& productId, const QString& visibility);
KeyedRequest bulkVisibilityRequest(const QStringList& ids, const QString& visibility);
// The number of products the service says it changed; none when the answer does not say.
std::optional<qint64> bulkUpdated(const Json& answer);

// The quota dialog's input for one product.
class OnlineQuotaForm {
 public:
  explicit OnlineQuotaForm(api::OnlineProductDto product);

  const api::OnlineProductDto& product() const { return product_; }
  const QString& visibility() const { return visibility_; }
  void setVisibility(const QString& visibility);
  bool limited(const QString& variantId) const;
  void setLimited(const QString& variantId, bool on);
  QString quota(const QString& variantId) const;
  // Digits only, as typed or pasted.
  void setQuota(const QString& variantId, const QString& text);
  // A switched-on limit with nothing in its field: no number to send.
  bool quotaMissing(const QString& variantId) const;
  bool canSave() const;
  // Every variant, in the product's order, whatever the visibility: its quota held within
  // 0..1,073,741,824 when limited, an explicit null when not.
  api::OnlineQuotaChangeDto body() const;
  KeyedRequest request() const;

 private:
  api::OnlineProductDto product_;
  QString visibility_;
  std::map<QString, bool> limited_;
  std::map<QString, QString> quota_;
};

}  // namespace ivrelt::inventory
