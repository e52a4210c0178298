#pragma once
// The line editor's fields, the line they make, and whether it may go on the bill.
#include <QString>
#include <QStringList>

#include <optional>

#include "features/pos/public/pos_context.h"
#include "features/till/model/cart.h"

namespace ivrelt {

inline constexpr int kMaxLineQuantity = 10000;
// Past this many serials in stock the picker gets a search field.
inline constexpr int kSerialsWithoutFilter = 8;

struct LineFields {
  QString quantity{};
  QString price{};
  QString discount{};
  QString note{};
  QString serials{};  // one per text line
  DiscountType type = DiscountType::amount;
};
// The fields as the dialog opens on the line.
LineFields lineFieldsOf(const CartLine& line);

// The quantity field read as a whole number; 0 when empty or unreadable.
int typedQuantity(const QString& text);

// The line the fields make. Without the discount permission the line's own price and discount
// stay: that member sees no such fields.
CartLine lineDraft(const CartLine& line, const LineFields& fields, const PosContext& context);

// What Apply puts on the bill: only the fields the cashier changed from `edited` (the line the
// editor opened on), laid over the bill's line as it stands now (`now`); `opened` is the bill's
// line when the editor opened, none when the editor adds a line not yet on the bill. Units added
// meanwhile (a scan) stay. None when the line changed under a changed field, or was taken off
// the bill: then Apply is refused.
std::optional<CartLine> lineToApply(const CartLine& edited, const LineFields& fields, const PosContext& context,
                                    const std::optional<CartLine>& opened, const std::optional<CartLine>& now);

struct LineCheck {
  int quantity = 1;     // of the draft
  int serialCount = 0;  // pieces in the serial field
  bool overCap = false;
  std::optional<int> cap;  // the cap a cashier is held to
  bool serialMismatch = false;
  bool valid = false;
};
LineCheck checkLine(const CartLine& line, const LineFields& fields, const PosContext& context);

// A tapped serial chip: the serial's pieces removed when the field has it, else appended; the
// quantity follows while at least one piece is left.
struct PickedSerials {
  QString text;
  std::optional<int> quantity;
};
PickedSerials pickSerial(const QString& field, const QString& serial);

inline bool serialFilterShown(qsizetype inStock) { return inStock > kSerialsWithoutFilter; }

// The in-stock serials whose lower-case text holds the filter (trimmed, lower case).
QStringList filteredSerials(const QStringList& stock, const QString& filter);

}  // namespace ivrelt
