#pragma once
// The rules of a shop's discounts, free of any screen: the editable form of one discount, its
// check, the request bodies built from it, and the one-line description of a stored discount.
// The draft holds the service's upper-case texts ("CODE", "PERCENTAGE", "ORDER") and every
// amount and count exactly as typed, until a body is built.
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/api/generated/models/discounts.h"
#include "core/api/json.h"
#include "core/form/opening_key.h"
#include "core/money/decimal.h"
#include "core/time/instant.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace api {
class AppClient;
}

// At most this many products or categories; the pickers and the check share it.
inline constexpr int kDiscountPickLimit = 50;
inline constexpr int kDiscountNameMax = 120;
inline constexpr int kDiscountCodeMax = 40;
inline constexpr int kDiscountMinItemsMax = 1000;
inline constexpr std::int64_t kDiscountTotalUsesMax = 1000000;
inline constexpr int kDiscountPerCustomerMax = 1000;

// What copyWith replaces; a field left out keeps its value. The dates are given as a function so
// that a copy can clear them.
struct DiscountChange;

struct DiscountDraft {
  QString method = QStringLiteral("CODE");
  QString code;
  QString title;
  QString type = QStringLiteral("PERCENTAGE");
  QString value = QStringLiteral("10");
  QString maxDiscountAmount;
  QString appliesTo = QStringLiteral("ORDER");
  QStringList productIds;
  QStringList categoryIds;
  QString minSubtotal;
  QString minQuantity;
  bool firstOrderOnly = false;
  std::optional<Instant> startsAt;
  std::optional<Instant> endsAt;
  QString usageLimit;
  QString usageLimitPerCustomer;

  // The draft of a stored discount; a catch-all method, type or scope reads as CODE, PERCENTAGE
  // and ORDER.
  static DiscountDraft from(const api::DiscountDto& discount);
  DiscountDraft copyWith(const DiscountChange& change) const;

  bool isPercentage() const { return type == u"PERCENTAGE"; }
  bool isFixed() const { return type == u"FIXED_AMOUNT"; }
  bool needsValue() const { return isPercentage() || isFixed(); }
  // Free delivery always applies to the whole order, whatever appliesTo still holds.
  QString scope() const { return type == u"FREE_SHIPPING" ? QStringLiteral("ORDER") : appliesTo; }

  friend bool operator==(const DiscountDraft&, const DiscountDraft&) = default;
};

struct DiscountChange {
  std::optional<QString> method;
  std::optional<QString> code;
  std::optional<QString> title;
  std::optional<QString> type;
  std::optional<QString> value;
  std::optional<QString> maxDiscountAmount;
  std::optional<QString> appliesTo;
  std::optional<QStringList> productIds;
  std::optional<QStringList> categoryIds;
  std::optional<QString> minSubtotal;
  std::optional<QString> minQuantity;
  std::optional<bool> firstOrderOnly;
  std::function<std::optional<Instant>()> startsAt = {};
  std::function<std::optional<Instant>()> endsAt = {};
  std::optional<QString> usageLimit;
  std::optional<QString> usageLimitPerCustomer;
};

enum class DiscountError {
  titleShort,
  codeFormat,
  valueMissing,
  percentOver100,
  maxTooSmall,
  minSubtotalInvalid,
  wholeNumber,
  endBeforeStart,
  noProducts,
  noCategories,
  tooMany,
};

// The text key of an error; its text with {max} filled.
const char* discountErrorKey(DiscountError error);
QString discountErrorText(const PosStrings& strings, DiscountError error);

// Field key to error, in the order of the checks; empty when the draft may be saved.
using DiscountErrors = std::vector<std::pair<QString, DiscountError>>;
const DiscountError* discountErrorOf(const DiscountErrors& errors, QStringView field);
// The errors without that field's.
DiscountErrors withoutError(DiscountErrors errors, QStringView field);

// 3 to 40 upper-case letters, digits, "_" and "-", not starting with "_" or "-".
const QRegularExpression& discountCodePattern();

DiscountErrors validateDiscount(const DiscountDraft& draft, bool creating);

// The body of a create (creating) or an update: keys in a fixed order, a blank condition as null,
// whole amounts and counts as JSON integers.
Json discountBody(const DiscountDraft& draft, bool creating);

// The create as it goes out: the body read by the create model, which leaves its nulls out.
KeyedRequest discountCreateRequest(const DiscountDraft& draft);
// The update's model: the same keys, order and nulls as discountBody.
api::DiscountSettingsDto discountSettings(const DiscountDraft& draft);
KeyedRequest discountUpdateRequest(const QString& id, const DiscountDraft& draft);
// How the editor's writes go out and how their answer is read.
KeyedWrite discountWrite(const std::shared_ptr<api::AppClient>& client);
// The stored discount of an answer; none when it does not read as one.
std::optional<api::DiscountDto> readDiscount(const Json& answer);

// The text read as a number when it is a whole one.
std::optional<std::int64_t> discountWhole(QStringView text);
// The number in its shortest form ("10.00" -> "10", "12.50" -> "12.5"); other text unchanged.
QString discountPlain(const QString& text);

// What a stored discount gives, on one line; `amount` shows a decimal text as money.
QString summariseDiscount(const api::DiscountDto& discount, const PosStrings& strings,
                          const std::function<QString(const QString&)>& amount);
// Off the goods and off delivery together.
Decimal givenAway(const api::DiscountDto& discount);

// Texts that shoppers never type in a code are dropped, the rest upper-cased.
QString discountCodeInput(QStringView text);
// Bengali digits as ASCII; none when anything else than digits is left.
std::optional<QString> wholeInputRule(QStringView text);

}  // namespace ivrelt
