/*
 * Turns service codes into display texts and badge tones, mainly through constant tables. A row
 * pairs its code with either a MobileStrings getter, called on the strings the caller passes, or a
 * fixed text. The table-based functions go through findRow, which gives a null row both for an
 * absent code and for an unknown one, and each then applies its own fallback: the code itself, a
 * spaced form of it, another table or a default tone. Nothing is stored between calls, so they can
 * come in any order.
 */
#include "core/orders/order_labels.h"

#include "l10n/mobile_strings.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

using Getter = QString (MobileStrings::*)() const;

// Holds a getter rather than a text, so one constant table serves whichever MobileStrings object a
// call brings.
struct Translated {
  const char16_t* code;
  Getter label;
};

// For labels that do not depend on the strings object; courierName therefore needs no strings
// argument.
struct Fixed {
  const char16_t* code;
  const char16_t* label;
};

// Works for any row type with a code member and takes the table's length from the array itself, so
// adding a row needs no other change. The scan returns the first exact match, so a duplicate code
// further down would never be reached. The pointer leads into a constant table and stays valid
// after the call.
template <class Row, std::size_t N>
const Row* findRow(const Row (&rows)[N], const OptionalCode& code) {
  if (!code) return nullptr;
  for (const Row& row : rows) {
    if (*code == QStringView(row.code)) return &row;
  }
  return nullptr;
}

// Takes the result of findRow as it is, null included. An unknown code comes back unchanged and an
// absent one as an empty text, so callers need no check of their own.
QString translated(const Translated* row, const MobileStrings& strings, const OptionalCode& code) {
  // The arrow binds tighter than the member-pointer operator, so the getter is fetched from the
  // row first; the outer parentheses are needed to call it.
  if (row != nullptr) return (strings.*row->label)();
  return code.value_or(QString());
}

// An absent code equals nothing, not even an empty value.
bool is(const OptionalCode& code, QStringView value) { return code && *code == value; }

// The readable form of a code the tables do not know yet.
QString spaced(const OptionalCode& code) {
  QString text = code.value_or(QString());
  text.replace(u'_', u' ');
  return text.toLower();
}

// Label and tone share a row, so a new status added here reaches both orderStatusLabel and
// orderStatusTone.
struct OrderStatus {
  const char16_t* code;
  Getter label;
  Tone tone;
};

const OrderStatus kOrderStatuses[] = {
    {u"PENDING", &MobileStrings::statusPENDING, Tone::warn},
    {u"CONFIRMED", &MobileStrings::statusCONFIRMED, Tone::info},
    {u"PROCESSING", &MobileStrings::statusPROCESSING, Tone::info},
    {u"SHIPPED", &MobileStrings::statusSHIPPED, Tone::info},
    {u"DELIVERED", &MobileStrings::statusDELIVERED, Tone::good},
    {u"CANCELLED", &MobileStrings::statusCANCELLED, Tone::bad},
    {u"RETURN_REQUESTED", &MobileStrings::statusRETURN_REQUESTED, Tone::bad},
    {u"RETURNED", &MobileStrings::statusRETURNED, Tone::bad},
    {u"REFUNDED", &MobileStrings::statusREFUNDED, Tone::neutral},
};

// Holds labels only: the tones are chosen in paymentStatusTone, so a new status that should not be
// neutral needs a line there too. paymentRecordStatusLabel also looks here before trying the
// transactions' labels.
const Translated kPaymentStatuses[] = {
    {u"UNPAID", &MobileStrings::payUNPAID},     {u"PENDING", &MobileStrings::payPENDING},
    {u"PAID", &MobileStrings::payPAID},         {u"PARTIALLY_REFUNDED", &MobileStrings::payPARTIALLY_REFUNDED},
    {u"REFUNDED", &MobileStrings::payREFUNDED}, {u"FAILED", &MobileStrings::payFAILED},
};

// Kept apart from the courier and source tables because MANUAL occurs in all three with a label of
// its own in each.
const Translated kTranslatedProviders[] = {
    {u"COD", &MobileStrings::cashOnDeliveryShort},
    {u"MANUAL", &MobileStrings::manualPayment},
};

const Fixed kBrandProviders[] = {
    {u"BKASH", u"bKash"},           {u"NAGAD", u"Nagad"},       {u"ROCKET", u"Rocket"},
    {u"SSLCOMMERZ", u"SSLCommerz"}, {u"AAMARPAY", u"aamarPay"}, {u"STRIPE", u"Card (Stripe)"},
};

// The live flag feeds parcelIsLive and is independent of the tone: OUT_FOR_DELIVERY warns, yet is
// live.
struct ShipmentStatus {
  const char16_t* code;
  Getter label;
  Tone tone;
  bool live;
};

const ShipmentStatus kShipmentStatuses[] = {
    {u"DRAFT", &MobileStrings::shipDraft, Tone::info, true},
    {u"BOOKED", &MobileStrings::shipBooked, Tone::info, true},
    {u"PICKED_UP", &MobileStrings::shipPickedUp, Tone::info, true},
    {u"IN_TRANSIT", &MobileStrings::shipInTransit, Tone::info, true},
    {u"OUT_FOR_DELIVERY", &MobileStrings::shipOutForDelivery, Tone::warn, true},
    {u"DELIVERED", &MobileStrings::shipDelivered, Tone::good, true},
    {u"RETURNED", &MobileStrings::shipReturned, Tone::bad, false},
    {u"CANCELLED", &MobileStrings::shipCancelled, Tone::bad, false},
    {u"FAILED", &MobileStrings::shipFailed, Tone::bad, false},
};

const Fixed kCouriers[] = {
    {u"PATHAO", u"Pathao"},       {u"REDX", u"RedX"},
    {u"STEADFAST", u"Steadfast"}, {u"CARRYBEE", u"Carrybee"},
    {u"PAPERFLY", u"Paperfly"},   {u"SUNDARBAN", u"Sundarban"},
    {u"ECOURIER", u"eCourier"},   {u"OWN_FLEET", u"Own delivery"},
    {u"MANUAL", u"Manual"},
};

const Translated kTranslatedSources[] = {
    {u"STOREFRONT", &MobileStrings::srcStorefront},
    {u"PHONE", &MobileStrings::srcPhone},
    {u"MANUAL", &MobileStrings::srcManual},
    {u"POS", &MobileStrings::srcPos},
};

const Fixed kNamedSources[] = {
    {u"FACEBOOK", u"Facebook"},
    {u"MESSENGER", u"Messenger"},
    {u"INSTAGRAM", u"Instagram"},
    {u"API", u"API"},
};

// These codes are lower case and matched exactly, so "HOME" would find no row and placedOnLabel
// would fall back to the source. "other" does have a row, so it reads as the storefront whatever
// the source is.
const Translated kPlacements[] = {
    {u"landing_page", &MobileStrings::placedLandingPage},
    {u"product_page", &MobileStrings::placedProductPage},
    {u"checkout", &MobileStrings::placedCheckout},
    {u"home", &MobileStrings::placedHomePage},
    {u"other", &MobileStrings::srcStorefront},
};

const Translated kFraudReasons[] = {
    {u"PHONE_TENANT_FRAUD", &MobileStrings::frPhoneTenantFraud},
    {u"PHONE_TENANT_RETURNS", &MobileStrings::frPhoneTenantReturns},
    {u"PHONE_PLATFORM_RISK", &MobileStrings::frPhonePlatformRisk},
    {u"PHONE_COURIER_RTO", &MobileStrings::frPhoneCourierRto},
    {u"PHONE_VELOCITY_24H", &MobileStrings::frPhoneVelocity24h},
    {u"PHONE_VELOCITY_7D", &MobileStrings::frPhoneVelocity7d},
    {u"DUPLICATE_OPEN_ORDER", &MobileStrings::frDuplicateOpenOrder},
    {u"DUPLICATE_SAME_CART", &MobileStrings::frDuplicateSameCart},
    {u"IP_MANY_PHONES_24H", &MobileStrings::frIpManyPhones},
    {u"IP_BURST_1H", &MobileStrings::frIpBurst},
    {u"IP_REPUTATION_RISK", &MobileStrings::frIpReputation},
    {u"ADDRESS_IS_PHONE", &MobileStrings::frAddressIsPhone},
    {u"ADDRESS_TOO_SHORT", &MobileStrings::frAddressTooShort},
    {u"NAME_SUSPICIOUS", &MobileStrings::frNameSuspicious},
    {u"TRUSTED_CUSTOMER", &MobileStrings::frTrustedCustomer},
    {u"TRUSTED_ON_PLATFORM", &MobileStrings::frTrustedPlatform},
    {u"TRUSTED_BY_COURIER", &MobileStrings::frTrustedCourier},
    {u"MERCHANT_RULE", &MobileStrings::frMerchantRule},
    {u"MERCHANT_HOLD", &MobileStrings::frMerchantHold},
    {u"MERCHANT_BLOCK", &MobileStrings::frMerchantBlock},
    {u"MERCHANT_ALLOW", &MobileStrings::frMerchantAllow},
};

}  // namespace

QString orderStatusLabel(const MobileStrings& strings, const OptionalCode& status) {
  if (const auto* row = findRow(kOrderStatuses, status)) return (strings.*row->label)();
  return status.value_or(QString());
}

Tone orderStatusTone(const OptionalCode& status) {
  const auto* row = findRow(kOrderStatuses, status);
  return row != nullptr ? row->tone : Tone::neutral;
}

QString paymentStatusLabel(const MobileStrings& strings, const OptionalCode& status) {
  return translated(findRow(kPaymentStatuses, status), strings, status);
}

QString paymentRecordStatusLabel(const MobileStrings& strings, const OptionalCode& status) {
  if (const Translated* row = findRow(kPaymentStatuses, status)) return (strings.*row->label)();
  // Leaves before the key is built, since an empty status would make a key that is only the
  // prefix.
  if (!status || status->isEmpty()) return QString();
  // A payment's or refund's own states (captured, authorised, completed...) have the
  // transactions' labels; a code neither table knows is shown as it comes.
  const QString key = QStringLiteral("desk.transactions.status.") + *status;
  return strings.strings().has(key) ? strings.strings()(key) : *status;
}

// Comparing an empty optional with a text is false, so an absent status passes every test and ends
// as neutral, as REFUNDED and PARTIALLY_REFUNDED do.
Tone paymentStatusTone(const OptionalCode& status) {
  if (status == u"PAID") return Tone::good;
  if (status == u"UNPAID" || status == u"PENDING") return Tone::warn;
  if (status == u"FAILED") return Tone::bad;
  return Tone::neutral;
}

// No code stands in both provider tables, so the order of the two lookups does not affect the
// result.
QString paymentProviderLabel(const MobileStrings& strings, const OptionalCode& provider) {
  if (const auto* row = findRow(kBrandProviders, provider)) return QString::fromUtf16(row->label);
  return translated(findRow(kTranslatedProviders, provider), strings, provider);
}

QString shipmentStatusLabel(const MobileStrings& strings, const OptionalCode& status) {
  if (const auto* row = findRow(kShipmentStatuses, status)) return (strings.*row->label)();
  return status.value_or(QString());
}

Tone shipmentStatusTone(const OptionalCode& status) {
  const auto* row = findRow(kShipmentStatuses, status);
  return row != nullptr ? row->tone : Tone::info;
}

bool parcelIsLive(const OptionalCode& status) {
  // Has to come before the lookup: findRow also returns null for an absent status, and the last
  // line would then count a missing parcel as live.
  if (!status) return false;
  const auto* row = findRow(kShipmentStatuses, status);
  return row == nullptr || row->live;
}

QString courierName(const OptionalCode& courier) {
  if (const auto* row = findRow(kCouriers, courier)) return QString::fromUtf16(row->label);
  return courier.value_or(QString());
}

// Tries the fixed names, then the translated ones, and only then spells out the code.
QString sourceLabel(const MobileStrings& strings, const OptionalCode& source) {
  if (const auto* row = findRow(kNamedSources, source)) return QString::fromUtf16(row->label);
  if (const auto* row = findRow(kTranslatedSources, source)) return (strings.*row->label)();
  return spaced(source);
}

std::optional<QString> trafficLabel(const MobileStrings& strings, const OptionalCode& traffic) {
  if (is(traffic, u"paid")) return strings.trafficPaid();
  if (is(traffic, u"organic")) return strings.trafficOrganic();
  return std::nullopt;
}

// An absent or unknown kind is good as well, although trafficLabel gives no text for it.
Tone trafficTone(const OptionalCode& traffic) { return is(traffic, u"paid") ? Tone::info : Tone::good; }

QString placedOnLabel(const MobileStrings& strings, const OptionalCode& source, const OptionalCode& placement) {
  if (const auto* row = findRow(kPlacements, placement)) return (strings.*row->label)();
  return sourceLabel(strings, source);
}

QString attributionLabel(const PosStrings& strings, const QString& source) {
  struct Brand {
    const char16_t* code;
    const char16_t* label;
  };
  static constexpr Brand kBrands[] = {{u"facebook", u"Facebook"}, {u"instagram", u"Instagram"},
                                      {u"google", u"Google"},     {u"messenger", u"Messenger"},
                                      {u"tiktok", u"TikTok"},     {u"youtube", u"YouTube"},
                                      {u"whatsapp", u"WhatsApp"}, {u"sms", u"SMS"}};
  // Unlike the exact lookups above, this one ignores case, so "Facebook" and "FACEBOOK" both
  // match; the codes in kBrands must therefore stay lower case.
  const QString code = source.toLower();
  if (code == u"unknown") return strings("desk.analytics.sourceUnknown");
  if (code == u"direct") return strings("desk.analytics.sourceDirect");
  if (code == u"email") return strings("desk.analytics.sourceEmail");
  for (const Brand& brand : kBrands) {
    if (code == QStringView(brand.code)) return QString::fromUtf16(brand.label);
  }
  if (source.isEmpty()) return source;
  // Built from source, not from the lowered code, so the rest keeps its spelling: "newsLetter_a"
  // becomes "NewsLetter_a", underscore included.
  return source.left(1).toUpper() + source.mid(1);
}

QString fraudReasonLabel(const MobileStrings& strings, const OptionalCode& reason) {
  if (const auto* row = findRow(kFraudReasons, reason)) return (strings.*row->label)();
  return spaced(reason);
}

// The result is a fraction, not a percentage: 120 after 100 gives 0.2, and 80 after 100 gives
// -0.2. A previous value of 0 is refused because the division would yield infinity or NaN.
std::optional<double> changeRatio(double current, std::optional<double> previous) {
  if (!previous || *previous == 0) return std::nullopt;
  return (current - *previous) / *previous;
}

}  // namespace ivrelt
