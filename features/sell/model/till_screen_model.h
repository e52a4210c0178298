#pragma once
// What the till screen shows, decided from the counter context, the till and its queued sales:
// which page (in the order progress, forbidden, no register, closed shift, selling), the top
// bar's controls, the closed-shift card, the right panel, and the product area. Plain values,
// so that the widget only sets properties.
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "core/api/generated/models/pos_counter.h"
#include "core/db/records.h"
#include "core/ui/tone.h"
#include "features/pos/public/pos_context.h"
#include "features/sell/model/category_paths.h"
#include "features/till/public/bill_math.h"
#include "features/till/public/till_controller.h"
#include "features/till/public/till_state.h"
#include "l10n/strings.h"

namespace ivrelt {

enum class TillShows { progress, forbidden, noRegister, closedShift, selling };

// One control of the top bar.
struct BarControl {
  bool shown = true;
  QString label;
  bool enabled = true;
  bool danger = false;  // drawn in the danger colour
  friend bool operator==(const BarControl&, const BarControl&) = default;
};

struct RegisterChoice {
  QString id;
  QString label;  // the name, and "(closed)" without an open shift
  friend bool operator==(const RegisterChoice&, const RegisterChoice&) = default;
};

struct TillScreenView {
  TillShows shows = TillShows::progress;
  // The register the till sells from: the till's own when active, else the first active one.
  std::optional<api::PosRegisterDto> current;
  // The till names another register (or none): it is switched to `current` after the frame.
  bool switchRegister = false;
  // Register, shift and connection; a change starts the loads. None without an open shift.
  std::optional<QString> shiftKey;

  std::vector<RegisterChoice> registers;
  int registerIndex = -1;
  BarControl shiftBadge;
  BarControl sync;
  bool offline = false;  // the sync control's icon
  BarControl customer;
  BarControl quotations;
  BarControl bills;
  BarControl newBill;
  BarControl more;

  // The closed-shift card.
  QString closedTitle;
  QString closedBody;
  bool openShiftShown = false;

  TillPanel panel = TillPanel::bill;  // done only with done info
  bool firstRunCard = false;
  bool listView = false;
  QString viewToggleTip;
  QString searchHint;
};

TillScreenView tillScreenView(const PosContext* context, const TillState& till, const std::vector<QueuedSale>& queued,
                              const PosStrings& strings);

// The first non-empty of the picked customer's name, phone and e-mail, then the typed-in one's.
std::optional<QString> customerLabelOf(const CartState& cart);
// Variant id to the quantity of its bill line.
QHash<QString, int> billQuantitiesOf(const CartState& cart);
// The favourites as `current` has them now (one look-up each, no pass over the catalogue; as
// stored where it has none), matching the search text.
QList<api::CounterItemDto> favouritesView(const QList<api::CounterItemDto>& favourites, const CatalogueLookup& current,
                                          const QString& searchText);

enum class ProductsShow { progress, empty, grid };

struct ProductAreaView {
  bool chips = false;                         // the categories or the favourites can be chosen
  bool tree = false;                          // as the tree beside the list; else as chip rows above it
  QList<api::CounterCategoryDto> categories;  // none offline
  QList<api::CounterItemDto> list;
  ProductsShow shows = ProductsShow::progress;
  QString emptyTitle;
  QString emptyBody;
};

inline constexpr int kTreeFromWidth = 900;

struct ProductAreaInput {
  const TillState* till = nullptr;
  QList<api::CounterCategoryDto> categories;  // as loaded
  QString searchText;
  std::optional<QString> category;
  QList<api::CounterItemDto> results;
  CatalogueLookup current;  // a variant as the catalogue has it now (the offline index's answer)
  bool loading = true;
  int width = 0;  // of the product area
};
ProductAreaView productAreaView(const ProductAreaInput& input, const PosStrings& strings);

// One chip of the category and brand rows.
struct Chip {
  enum class Icon { none, all, favourites };
  QString label;
  Icon icon = Icon::none;
  bool selected = false;
  bool expands = false;           // the category has children
  std::optional<QString> choice;  // what choosing it selects; none for "All"
  bool brand = false;             // a brand chip rather than a category chip
  friend bool operator==(const Chip&, const Chip&) = default;
};
using ChipRow = QList<Chip>;

// The rows top to bottom: the top level, one row per chosen category with children, the brands.
QList<ChipRow> categoryChipRows(const CategoryChoice& choice, const PosStrings& strings);
// A category that is no category's parent; brands are asked only for such.
bool isLeafCategory(const QList<api::CounterCategoryDto>& categories, const QString& id);

// The toasts of one replay pass, in the order shown (the second replaces the first).
std::vector<std::pair<QString, ToastTone>> syncToasts(const SyncResult& result, const PosStrings& strings);

}  // namespace ivrelt
