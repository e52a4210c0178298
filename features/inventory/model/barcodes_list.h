#pragma once
// The barcodes list without widgets: its page query (search, the missing-only filter, the page),
// the page family, the table's columns and rows, what the heading offers to whom, the barcode
// dialog's write and the generation of shop barcodes for every item without one.
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "l10n/strings.h"

#include "core/access/shop_access.h"
#include "core/api/generated/models/barcodes.h"
#include "core/form/opening_key.h"
#include "core/state/async_value.h"
#include "core/state/provider_container.h"
#include "core/ui/list_view.h"
#include "core/ui/table_model.h"

namespace ivrelt {
class Feedback;
class Invalidator;
namespace api {
class AppPosClient;
}
}  // namespace ivrelt

namespace ivrelt::inventory {

inline constexpr int kBarcodesLimit = 20;
inline constexpr int kBarcodeMost = 64;

struct BarcodesQuery {
  bool missing = false;
  int page = 1;
  QString q = {};

  // A filter or a search starts again at page 1; a search is kept trimmed.
  BarcodesQuery withMissing(bool on) const;
  BarcodesQuery withSearch(const QString& text) const;
  BarcodesQuery withPage(int number) const;

  friend bool operator==(const BarcodesQuery&, const BarcodesQuery&) = default;
};
size_t qHash(const BarcodesQuery& query, size_t seed = 0) noexcept;

// "q" only when there is text, "missing" only when the filter is on.
api::AppShopBarcodesQuery barcodesRequest(const BarcodesQuery& query);

extern const Family<FutureProvider<api::BarcodePageDto>, BarcodesQuery> barcodesPageProvider;

// Loaded access that grants "shop.manage"; none loaded counts as no.
bool mayManageShop(const std::optional<ShopAccess>* access);

enum BarcodeColumn { itemColumn, skuColumn, barcodeColumn, priceColumn, labelColumn, editColumn };
std::vector<ColumnSpec> barcodeColumns();
TableRow barcodeTableRow(const PosStrings& strings, const api::BarcodeRowDto& row, const QString& currency,
                         bool mayManage);

// What the heading, the filter chip and the list show.
struct BarcodesView {
  // None: the button is hidden.
  std::optional<QString> generate;
  qint64 missing = 0;
  std::optional<QString> print;
  QString missingChip;
  ListFrameView list;
};
struct BarcodesInput {
  const AsyncValue<api::BarcodePageDto>* page = nullptr;
  bool mayManage = false;
  qsizetype selected = 0;
};
BarcodesView barcodesView(const PosStrings& strings, const BarcodesQuery& query, const BarcodesInput& input);

// The dialog's title: the product name and the variant label.
QString barcodeDialogTitle(const api::BarcodeRowDto& row);

// The barcode dialog's PUT: the trimmed text, or an explicit null for a blank field (which takes
// the barcode away).
KeyedRequest barcodeRequest(const QString& variantId, const QString& typed);
// The toast after the write the field's text made.
QString barcodeSavedText(const PosStrings& strings, const api::BarcodeRowDto& row, const QString& typed);

// Asks first, then gives every item without a barcode one; a stored answer refreshes the list and
// says how many were made. A failure is shown and refreshes nothing.
class BarcodeCommands {
 public:
  struct Deps {
    std::shared_ptr<api::AppPosClient> client;
    Invalidator& invalidator;
    Feedback& feedback;
  };
  explicit BarcodeCommands(Deps deps) : deps_(std::move(deps)) {}

  // False when the question was declined or the call failed, or the commands went meanwhile.
  QCoro::Task<bool> generate(PosStrings strings, qint64 missing);

 private:
  Deps deps_;
  // Gone with the commands: a late answer after the screen closed touches nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ivrelt::inventory
