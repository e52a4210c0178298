#pragma once
// The three stock writes of the inventory screen as the form kit sends them (one key per
// opening of their dialog, the same bytes on every retry of an unknown outcome), and the state of
// their dialogs: the adjustment's kind, sign and quantity, the transfer's destinations and the
// threshold's answer for the panel.
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/inventory.h"
#include "core/form/opening_key.h"

namespace ivrelt {
class Invalidator;
class PosStrings;
}  // namespace ivrelt

namespace ivrelt::inventory {

inline constexpr int kAdjustMost = 99999;
inline constexpr int kAdjustDigits = 5;
inline constexpr int kReasonMost = 500;
inline constexpr int kPanelDigits = 6;

// ASCII digits only, at most `most` of them: a Bengali digit is refused, not folded.
QString digitsOnly(const QString& text, int most);
// The field read as a whole number; 0 when empty.
int wholeCount(const QString& text);

// The text of an adjustment kind (also a movement's).
QString adjustLabel(const PosStrings& strings, api::AdjustStockDtoType type);

struct AdjustForm {
  api::AdjustStockDtoType type = api::AdjustStockDtoType::purchase;
  // Only the correction reads it; kept while another kind is chosen.
  bool remove = false;
  QString quantity = QStringLiteral("1");
  QString reason = {};

  int count() const { return wholeCount(quantity); }
  // Damage, and a correction that removes, take stock off.
  int signedQuantity() const;
  // ±1 within 0..99999.
  void step(int delta);
  int before(const api::StockLevelDto& level) const { return int(level.quantity.toInt64()); }
  int after(const api::StockLevelDto& level) const { return before(level) + signedQuantity(); }
  // Nothing typed, or only zeros, sends nothing.
  bool canSave() const { return signedQuantity() != 0; }
  // Blanks only are no reason.
  std::optional<QString> sentReason() const;
  KeyedRequest request(const api::StockLevelDto& level) const;
};

// Active locations other than the level's own, in the service's order.
std::vector<api::LocationDto> transferCandidates(const std::vector<api::LocationDto>* locations,
                                                 const api::StockLevelDto& level);
KeyedRequest transferRequest(const api::StockLevelDto& level, const QString& toLocationId, int quantity,
                             const QString& reason);
// The source location's level among the levels a transfer changed.
std::optional<api::StockLevelDto> transferredLevel(const api::StockLevelDto& panel,
                                                   const std::vector<api::StockLevelDto>& answer);

KeyedRequest thresholdRequest(const api::StockLevelDto& level, int threshold);
// The answer when it is for the panel's location; else the panel's level with the new threshold
// and its low flag worked out from its own figures.
api::StockLevelDto thresholdLevel(const api::StockLevelDto& panel, const api::StockLevelDto& answer, int threshold);

// Sends through `send` and, once the service stored the write, runs the stock refresh: also when
// the dialog that asked is gone by then.
KeyedSend stockWriteSender(KeyedSend send, std::shared_ptr<Invalidator> invalidator, std::optional<QString> productId);

}  // namespace ivrelt::inventory
