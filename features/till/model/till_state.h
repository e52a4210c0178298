#pragma once
// The till's whole working state for one shop, as the panels and the till screen read it.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/api/generated/models/pos_counter.h"
#include "core/api/generated/models/pos_sales.h"
#include "core/api/json.h"
#include "core/api/model_support.h"
#include "core/money/decimal.h"
#include "features/till/model/cart.h"
#include "features/till/model/catalogue_store.h"

namespace ivrelt {

enum class TillPanel { bill, pay, done };
// "TillPanel.pay"
QString toString(TillPanel panel);

enum class DoneKind { sale, added, exchange, queued };
QString toString(DoneKind kind);

// The outcome of one completed payment; amounts are decimal texts.
struct DoneInfo {
  DoneKind kind = DoneKind::sale;
  std::optional<QString> orderId;      // none for a queued sale
  std::optional<QString> orderNumber;  // none for a queued sale
  QString total;
  QString change;
  QString due;
  std::optional<QString> dueBalance;
  QString refund = QStringLiteral("0");
  std::optional<api::ReceiptDto> receipt;  // the provisional receipt of a queued sale
  std::optional<QString> localNumber;

  friend bool operator==(const DoneInfo&, const DoneInfo&) = default;
  // The receipt is not kept: a restored result is shown, not printed again.
  Json toJson() const;
  // Throws api::ModelReadError on anything it cannot read.
  static DoneInfo fromJson(const Json& json);
};

struct TillState {
  QString tenantId;
  std::optional<QString> registerId;
  CartState cart;
  QList<ParkedCart> parked;               // newest first, at most 20
  QList<api::CounterItemDto> favourites;  // oldest pin first, at most 30
  TillPanel panel = TillPanel::bill;
  std::optional<ExchangeDraft> exchange;
  std::optional<AddToDraft> addTo;
  std::optional<DoneInfo> done;
  bool online = true;
  std::optional<CatalogueStore> catalogue;
  bool restored = false;
  bool listView = false;
  // The idempotency key of the bill's payment once a submission of it started (kept across a
  // crash, so that paying the restored bill again cannot make a second sale), or of the result
  // shown on the done panel.
  std::optional<QString> payKey;

  // A field left out keeps its value; api::null clears an optional one.
  struct Changes {
    api::Tristate<QString> registerId{};
    std::optional<CartState> cart{};
    std::optional<QList<ParkedCart>> parked{};
    std::optional<QList<api::CounterItemDto>> favourites{};
    std::optional<TillPanel> panel{};
    api::Tristate<ExchangeDraft> exchange{};
    api::Tristate<AddToDraft> addTo{};
    api::Tristate<DoneInfo> done{};
    std::optional<bool> online{};
    api::Tristate<CatalogueStore> catalogue{};
    std::optional<bool> restored{};
    std::optional<bool> listView{};
    api::Tristate<QString> payKey{};
  };
  TillState copyWith(const Changes& changes) const;

  // The state while no counter context exists.
  static TillState idle() { return TillState{}; }
};

}  // namespace ivrelt
