#pragma once
// The shop's discounts as the discounts page lists them, 25 a page by phase and search text, and
// what each row shows: the offer, what it gives under which conditions, its use, when it runs,
// its phase and the actions a manager has on it.
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/discounts.h"
#include "core/state/provider_container.h"
#include "core/ui/list_view.h"
#include "core/ui/table_model.h"
#include "core/ui/tone.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace api {
class AppClient;
}

inline constexpr int kDiscountsPageSize = 25;

struct DiscountsKey {
  int page = 1;
  std::optional<QString> phase;  // none for all
  QString q;                     // trimmed; empty for no search
  friend bool operator==(const DiscountsKey&, const DiscountsKey&) = default;
};
size_t qHash(const DiscountsKey& key, size_t seed = 0) noexcept;

// Dropped once nothing shows it; coming back asks again.
extern const Family<FutureProvider<api::GetApiV1AppDiscountsResponse>, DiscountsKey> discountsProvider;

api::AppMoreDiscountListQuery discountsListParams(const DiscountsKey& key);
// The phase chips in order, "All" first.
std::vector<Choice> discountPhaseChoices(const PosStrings& strings);

struct PhaseLabel {
  QString label;
  Tone tone = Tone::neutral;
  friend bool operator==(const PhaseLabel&, const PhaseLabel&) = default;
};
// Expired and any phase this program does not know read as "Ended".
PhaseLabel phaseLabel(const PosStrings& strings, const api::DiscountDtoPhase& phase);

// "min ৳500.00 · at least 3 items · first order only · 1 per customer"; empty when none applies.
QString discountConditions(const PosStrings& strings, const api::DiscountDto& discount);
QString discountUsage(const PosStrings& strings, const api::DiscountDto& discount);
QString discountGivenAwayLine(const PosStrings& strings, const api::DiscountDto& discount);
// "From 05/03/2026, 10:00" (empty when the start does not read) and the end's line.
QString discountStartLine(const PosStrings& strings, const api::DiscountDto& discount);
QString discountEndLine(const PosStrings& strings, const api::DiscountDto& discount);

enum class DiscountAction { edit, pause, resume, archive };
// By status, for a manager only; an archived discount has none.
std::vector<DiscountAction> discountActions(const api::DiscountDto& discount, bool mayManage);
const char* discountActionKey(DiscountAction action);
// The code, or the title of a discount without one.
QString discountName(const api::DiscountDto& discount);

std::vector<ColumnSpec> discountColumns();
inline constexpr int kDiscountCopyColumn = 5;
inline constexpr int kDiscountMenuColumn = 6;
TableRow discountTableRow(const PosStrings& strings, const api::DiscountDto& discount, bool mayManage, bool busy);

struct DiscountsEmpty {
  QString title;
  std::optional<QString> body;
  bool newShown = false;
  friend bool operator==(const DiscountsEmpty&, const DiscountsEmpty&) = default;
};
DiscountsEmpty discountsEmpty(const PosStrings& strings, const DiscountsKey& key, bool mayManage);
int discountPages(const api::GetApiV1AppDiscountsResponse& answer);

// Pause, resume or archive; the service's answer is the changed discount.
QCoro::Task<api::DiscountDto> setDiscountStatus(std::shared_ptr<api::AppClient> client, QString id,
                                                api::UpdateDiscountDtoStatus status);

}  // namespace ivrelt
