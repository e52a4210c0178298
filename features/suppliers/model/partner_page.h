#pragma once
// One trade partner's page: its statement (the service's default period, at most 200 lines,
// dropped when unwatched), the rights of its actions, how the statement's lines and set-offs
// read, the set-off's rules and bodies, and unlinking.
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/partners.h"
#include "core/form/opening_key.h"
#include "core/state/provider_container.h"
#include "core/ui/table_model.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace api {
class AppPosClient;
}

class Feedback;
struct ShopAccess;

inline constexpr int kPartnerStatementLimit = 200;
inline constexpr int kPartnerItemLines = 6;
inline constexpr int kPartnerNoteMax = 250;

extern const Family<FutureProvider<api::PartnerStatementDto>, QString> partnerStatementProvider;

struct PartnerRights {
  bool manage = false;   // purchases.manage and dues.manage
  bool reverse = false;  // and shop.manage
  friend bool operator==(const PartnerRights&, const PartnerRights&) = default;
};
// Nothing while the access is not known.
PartnerRights partnerRights(const std::optional<ShopAccess>* access);

// "+৳150.00", "−৳150.00" (a minus sign), or "—" for no change.
QString signedChange(const QString& amount, const QString& currency);
// "2 × Tea (500g) @ 180.00": the quantity as read, the price as sent.
QString partnerItemLine(const api::PartnerStatementItemDto& item);
// The kind's label, the reference and the method, those present, joined by " · "; a kind the
// client does not know shows its reference, else its raw text.
QString partnerLineLabel(const PosStrings& strings, const api::PartnerStatementLineDto& line);

std::vector<ColumnSpec> partnerStatementColumns();
TableRow partnerStatementRow(const PosStrings& strings, const api::PartnerStatementLineDto& line,
                             const QString& currency);
std::vector<ColumnSpec> partnerSetoffColumns();
inline constexpr int kPartnerReverseColumn = 4;
// An unknown status reads as reversed and offers no reversal.
TableRow partnerSetoffRow(const PosStrings& strings, const api::SetoffDto& setoff, const QString& currency,
                          bool mayReverse);

// Above zero and not above the cap, both read from their texts.
bool setoffReady(const QString& amount, const QString& cap);
KeyedRequest setoffRequest(const QString& supplierId, const QString& amount, const QString& note);
KeyedRequest reverseRequest(const QString& setoffId, const QString& reason);

class PartnerCommands : public QObject {
  Q_OBJECT

 public:
  struct Deps {
    std::shared_ptr<api::AppPosClient> client;
    Feedback& feedback;
    std::function<void(const QString& route)> open;
  };
  PartnerCommands(Deps deps, QObject* parent);

  // Asks, unlinks and goes to the list; a problem is shown and the page stays.
  QCoro::Task<> unlink(api::TradePartnerDto partner);

 private:
  Deps deps_;
};

}  // namespace ivrelt
