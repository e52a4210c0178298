/*
 * Carries a discount from the service into an editable draft of plain texts and back into request
 * bodies, and words a stored discount as one line. DiscountDraft::from() fills the draft,
 * validateDiscount() lists what is wrong with it, and discountBody() parses the same texts into
 * JSON. That order matters: building a body checks nothing and writes a text it cannot read as
 * null, so a draft has to pass the check first. Create and update both start from discountBody()
 * and then go through different models. Apart from the compiled code pattern, nothing is kept
 * between calls.
 */
#include "features/discounts/model/discount_form.h"

#include <QChar>

#include <utility>

#include "core/api/endpoint_support.h"
#include "core/api/generated/clients/app_client.h"
#include "core/format/contact.h"
#include "core/format/dates.h"
#include "core/format/money_input.h"
#include "core/money/money.h"

namespace ivrelt {

namespace {

constexpr char kDiscountsPath[] = "/api/v1/app/discounts";

// A missing count becomes a blank text, the form's sign for "no condition". wholeOrNull() turns
// that blank back into null, so an untouched field goes out as it came in.
QString countText(const std::optional<api::JsonNumber>& number) {
  return number ? QString::number(number->toInt64()) : QString();
}

QString plainOrEmpty(const std::optional<QString>& text) { return text ? discountPlain(*text) : QString(); }

template <class E>
QString enumText(const E& value, const char* fallback) {
  return value.isUnknown() ? QString::fromLatin1(fallback) : value.toString();
}

// The check and the body read amounts through this one parser, so a text that passed
// validateDiscount() gives the same number in discountBody().
std::optional<Decimal> typedNumber(const QString& text) { return parseMoneyInput(text); }

Json numberJson(const Decimal& value) { return value.toJsonNumberWholeAsInteger(); }

// A blank gives null; a text that is not a number also gives null, and the check refuses it.
Json amountOrNull(const QString& text) {
  const std::optional<Decimal> number = typedNumber(text);
  return number ? numberJson(*number) : Json(nullptr);
}

Json wholeOrNull(const QString& text) {
  const std::optional<std::int64_t> whole = discountWhole(text);
  return whole ? Json(*whole) : Json(nullptr);
}

// Zero is refused, because "no limit" is said with a blank and not with 0. With most = 1000, "1"
// and "1000" pass while "0", "1001" and "2.5" fail. A blank fails too, so callers skip blanks
// first.
bool wholeWithin(const QString& text, std::int64_t most) {
  const std::optional<std::int64_t> whole = discountWhole(text);
  return whole && *whole >= 1 && *whole <= most;
}

api::JsonNumber jsonNumberOf(const Json& number) {
  return api::JsonNumber::fromJson(number).value_or(api::JsonNumber());
}

// Expects the value of a key that is present: null becomes an explicit null, not the unset state.
// For a key that may be missing, the caller tests contains() before calling.
api::Tristate<api::JsonNumber> tristateNumber(const Json& value) {
  if (value.is_null()) return api::null;
  return jsonNumberOf(value);
}

// Keeps three cases apart: a missing key stays unset, a null stays an explicit null, and a text
// becomes an instant. A text that does not parse counts as null.
api::Tristate<Instant> tristateInstant(const Json& body, const char* key) {
  if (!body.contains(key)) return {};
  if (body[key].is_null()) return api::null;
  const std::optional<Instant> at = Instant::parseIso8601(QString::fromStdString(body[key].get<std::string>()));
  if (!at) return api::null;
  return *at;
}

std::vector<QString> idsOf(const Json& list) {
  std::vector<QString> out;
  for (const Json& id : list) out.push_back(QString::fromStdString(id.get<std::string>()));
  return out;
}

Json idsJson(const QStringList& ids) {
  Json out = Json::array();
  for (const QString& id : ids) out.push_back(id.toStdString());
  return out;
}

}  // namespace

// Absent amounts and counts become blank texts and amounts are shortened, so a stored "10.00"
// stands in the field as "10".
DiscountDraft DiscountDraft::from(const api::DiscountDto& d) {
  DiscountDraft out;
  out.method = enumText(d.method, "CODE");
  out.code = d.code.value_or(QString());
  out.title = d.title;
  out.type = enumText(d.type, "PERCENTAGE");
  out.value = discountPlain(d.value);
  out.maxDiscountAmount = plainOrEmpty(d.maxDiscountAmount);
  out.appliesTo = enumText(d.appliesTo, "ORDER");
  out.productIds = QStringList(d.productIds.begin(), d.productIds.end());
  out.categoryIds = QStringList(d.categoryIds.begin(), d.categoryIds.end());
  out.minSubtotal = plainOrEmpty(d.minSubtotal);
  out.minQuantity = countText(d.minQuantity);
  out.firstOrderOnly = d.firstOrderOnly;
  out.startsAt = Instant::parseIso8601(d.startsAt);
  out.endsAt = d.endsAt ? Instant::parseIso8601(*d.endsAt) : std::nullopt;
  out.usageLimit = countText(d.usageLimit);
  out.usageLimitPerCustomer = countText(d.usageLimitPerCustomer);
  return out;
}

DiscountDraft DiscountDraft::copyWith(const DiscountChange& c) const {
  DiscountDraft out = *this;
  if (c.method) out.method = *c.method;
  if (c.code) out.code = *c.code;
  if (c.title) out.title = *c.title;
  if (c.type) out.type = *c.type;
  if (c.value) out.value = *c.value;
  if (c.maxDiscountAmount) out.maxDiscountAmount = *c.maxDiscountAmount;
  if (c.appliesTo) out.appliesTo = *c.appliesTo;
  if (c.productIds) out.productIds = *c.productIds;
  if (c.categoryIds) out.categoryIds = *c.categoryIds;
  if (c.minSubtotal) out.minSubtotal = *c.minSubtotal;
  if (c.minQuantity) out.minQuantity = *c.minQuantity;
  if (c.firstOrderOnly) out.firstOrderOnly = *c.firstOrderOnly;
  // The test asks whether a function was given, not what it returns: no function keeps the date,
  // while one that returns nullopt clears it.
  if (c.startsAt) out.startsAt = c.startsAt();
  if (c.endsAt) out.endsAt = c.endsAt();
  if (c.usageLimit) out.usageLimit = *c.usageLimit;
  if (c.usageLimitPerCustomer) out.usageLimitPerCustomer = *c.usageLimitPerCustomer;
  return out;
}

const char* discountErrorKey(DiscountError error) {
  switch (error) {
    case DiscountError::titleShort:
      return "desk.discounts.errTitle";
    case DiscountError::codeFormat:
      return "desk.discounts.errCode";
    case DiscountError::valueMissing:
      return "desk.discounts.errValue";
    case DiscountError::percentOver100:
      return "desk.discounts.errPercent";
    case DiscountError::maxTooSmall:
      return "desk.discounts.errMax";
    case DiscountError::minSubtotalInvalid:
      return "desk.discounts.errAmount";
    case DiscountError::wholeNumber:
      return "desk.discounts.errWhole";
    case DiscountError::endBeforeStart:
      return "desk.discounts.errEnd";
    case DiscountError::noProducts:
      return "desk.discounts.errProducts";
    case DiscountError::noCategories:
      return "desk.discounts.errCategories";
    case DiscountError::tooMany:
      return "desk.discounts.errTooMany";
  }
  // Reached only by a value outside the enum. The switch has no default label, so compilers can
  // warn when a new error is added without a key.
  return "desk.discounts.errTitle";
}

// {max} is the pick limit, 50, whatever the error, so the text of an error about another limit
// cannot use it.
QString discountErrorText(const PosStrings& strings, DiscountError error) {
  return strings(discountErrorKey(error), {{QStringLiteral("max"), kDiscountPickLimit}});
}

// The pointer leads into the caller's vector: it ends with that vector or with the next change to
// it, so do not pass a temporary and keep the result.
const DiscountError* discountErrorOf(const DiscountErrors& errors, QStringView field) {
  for (const auto& [key, error] : errors) {
    if (key == field) return &error;
  }
  return nullptr;
}

// Works on its own copy and drops each entry of the field; the caller's list changes only if the
// result is assigned back.
DiscountErrors withoutError(DiscountErrors errors, QStringView field) {
  std::erase_if(errors, [&](const auto& entry) { return entry.first == field; });
  return errors;
}

const QRegularExpression& discountCodePattern() {
  // One first character and 2 to 39 more make 3 to 40 in all, so the 39 has to move together with
  // kDiscountCodeMax. Lower-case letters do not match; the check upper-cases the code beforehand.
  static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9][A-Z0-9_-]{2,39}$"));
  return pattern;
}

// Goes through all the checks instead of stopping at the first error, so several fields can be
// marked at once. The checks on one field exclude each other, which leaves at most one error per
// field.
DiscountErrors validateDiscount(const DiscountDraft& d, bool creating) {
  DiscountErrors out;
  const auto add = [&out](const char* field, DiscountError error) {
    out.emplace_back(QString::fromLatin1(field), error);
  };
  if (d.title.trimmed().size() < 2) add("title", DiscountError::titleShort);
  // Checked only for a create, since an update sends no code. Trimming and upper-casing match
  // discountBody(), so the text tested is the text sent: " eid25 " is judged as "EID25".
  if (creating && d.method == u"CODE" && !discountCodePattern().match(d.code.trimmed().toUpper()).hasMatch()) {
    add("code", DiscountError::codeFormat);
  }
  // Types without a typed value skip this, whatever the field still holds. 100 passes as a
  // percentage and 100.5 does not, while a fixed amount may be 150.
  if (d.needsValue()) {
    const std::optional<Decimal> value = typedNumber(d.value);
    if (!value || *value <= Decimal(0)) {
      add("value", DiscountError::valueMissing);
    } else if (d.isPercentage() && *value > Decimal(100)) {
      add("value", DiscountError::percentOver100);
    }
  }
  // A blank cap means no cap. For other types the field is ignored, because discountBody() then
  // sends null for it.
  if (d.isPercentage() && !d.maxDiscountAmount.trimmed().isEmpty()) {
    const std::optional<Decimal> cap = typedNumber(d.maxDiscountAmount);
    if (!cap || *cap < Decimal(1)) add("maxDiscountAmount", DiscountError::maxTooSmall);
  }
  if (!d.minSubtotal.trimmed().isEmpty() && !typedNumber(d.minSubtotal)) {
    add("minSubtotal", DiscountError::minSubtotalInvalid);
  }
  // Each row names the field, points at its text in the draft and gives the highest count allowed;
  // a new count field needs one more row here.
  const std::pair<const char*, std::pair<const QString*, std::int64_t>> counts[] = {
      {"minQuantity", {&d.minQuantity, kDiscountMinItemsMax}},
      {"usageLimit", {&d.usageLimit, kDiscountTotalUsesMax}},
      {"usageLimitPerCustomer", {&d.usageLimitPerCustomer, kDiscountPerCustomerMax}},
  };
  for (const auto& [field, count] : counts) {
    if (count.first->trimmed().isEmpty()) continue;
    if (!wholeWithin(*count.first, count.second)) add(field, DiscountError::wholeNumber);
  }
  // Tested only when both dates are set. An end equal to the start is refused as well, since the
  // offer would last no time at all.
  if (d.startsAt && d.endsAt && !(d.endsAt->utcMicros() > d.startsAt->utcMicros())) {
    add("endsAt", DiscountError::endBeforeStart);
  }
  // Uses scope() and not appliesTo: a free-delivery draft that still holds PRODUCTS with an empty
  // list counts as ORDER and passes.
  const QString scope = d.scope();
  if (scope == u"PRODUCTS") {
    if (d.productIds.isEmpty()) add("productIds", DiscountError::noProducts);
    // 50 products pass, 51 do not.
    if (d.productIds.size() > kDiscountPickLimit) add("productIds", DiscountError::tooMany);
  }
  if (scope == u"CATEGORIES") {
    if (d.categoryIds.isEmpty()) add("categoryIds", DiscountError::noCategories);
    if (d.categoryIds.size() > kDiscountPickLimit) add("categoryIds", DiscountError::tooMany);
  }
  return out;
}

Json discountBody(const DiscountDraft& d, bool creating) {
  Json body = Json::object();
  // Method and code go out with a create only; an update body carries neither.
  if (creating) body["method"] = d.method.toStdString();
  if (creating && d.method == u"CODE") body["code"] = d.code.trimmed().toUpper().toStdString();
  body["title"] = d.title.trimmed().toStdString();
  body["type"] = d.type.toStdString();
  // A buy-X-get-Y offer is made elsewhere: its stored value and cap are its terms, and an update
  // that sent 0 would turn "Buy 2, get 1 free" into nothing off.
  const bool keepOffer = !creating && d.type == u"BUY_X_GET_Y";
  // For a kept offer both keys are left out altogether, not set to null. discountSettings() relies
  // on that and tests contains() for them.
  if (!keepOffer) {
    // A percentage of "10" gives 10, while free delivery gives 0 and a null cap, even if the draft
    // still holds texts from a type chosen earlier.
    body["value"] = d.needsValue() ? amountOrNull(d.value) : Json(0);
    body["maxDiscountAmount"] = d.isPercentage() && !d.maxDiscountAmount.trimmed().isEmpty()
                                    ? amountOrNull(d.maxDiscountAmount)
                                    : Json(nullptr);
  }
  const QString scope = d.scope();
  body["appliesTo"] = scope.toStdString();
  // Ids are sent only for the scope in force, so a list left over from another scope stays behind
  // in the draft.
  if (scope == u"PRODUCTS") body["productIds"] = idsJson(d.productIds);
  if (scope == u"CATEGORIES") body["categoryIds"] = idsJson(d.categoryIds);
  body["minSubtotal"] = amountOrNull(d.minSubtotal);
  body["minQuantity"] = wholeOrNull(d.minQuantity);
  body["firstOrderOnly"] = d.firstOrderOnly;
  // The two dates differ on purpose of meaning: without a start the key is left out, without an
  // end an explicit null is sent.
  if (d.startsAt) body["startsAt"] = d.startsAt->toUtc().toIso8601().toStdString();
  body["endsAt"] = d.endsAt ? Json(d.endsAt->toUtc().toIso8601().toStdString()) : Json(nullptr);
  body["usageLimit"] = wholeOrNull(d.usageLimit);
  body["usageLimitPerCustomer"] = wholeOrNull(d.usageLimitPerCustomer);
  return body;
}

KeyedRequest discountCreateRequest(const DiscountDraft& draft) {
  const api::CreateDiscountDto create = api::CreateDiscountDto::fromJson(discountBody(draft, true));
  return KeyedRequest{"POST", QString::fromLatin1(kDiscountsPath), writeBody(create.toJson())};
}

// Fills the model from the finished body instead of parsing the draft again, so the number rules
// and the kept offer are decided in one place, discountBody(). Type, scope and firstOrderOnly need
// no parsing and come straight from the draft.
api::DiscountSettingsDto discountSettings(const DiscountDraft& draft) {
  const Json body = discountBody(draft, false);
  api::DiscountSettingsDto out;
  out.title = QString::fromStdString(body["title"].get<std::string>());
  out.type = api::CreateDiscountDtoType::fromJson(draft.type);
  if (body.contains("value")) out.value = tristateNumber(body["value"]);
  if (body.contains("maxDiscountAmount")) out.maxDiscountAmount = tristateNumber(body["maxDiscountAmount"]);
  out.appliesTo = api::CreateDiscountDtoAppliesTo::fromJson(draft.scope());
  if (body.contains("productIds")) out.productIds = idsOf(body["productIds"]);
  if (body.contains("categoryIds")) out.categoryIds = idsOf(body["categoryIds"]);
  // No contains() from here on for the numbers, because discountBody() writes these keys on each
  // path. A key made conditional there needs a test here.
  out.minSubtotal = tristateNumber(body["minSubtotal"]);
  out.minQuantity = tristateNumber(body["minQuantity"]);
  out.firstOrderOnly = draft.firstOrderOnly;
  out.startsAt = tristateInstant(body, "startsAt");
  out.endsAt = tristateInstant(body, "endsAt");
  out.usageLimit = tristateNumber(body["usageLimit"]);
  out.usageLimitPerCustomer = tristateNumber(body["usageLimitPerCustomer"]);
  return out;
}

// An update goes out as a POST too, told from a create by the id at the end of the path.
KeyedRequest discountUpdateRequest(const QString& id, const DiscountDraft& draft) {
  return KeyedRequest{"POST", QString::fromLatin1(kDiscountsPath) + u'/' + api::detail::pathSegment(id),
                      writeBody(discountSettings(draft).toJson())};
}

// The client is dereferenced at once and must not be null. An answer counts as readable exactly
// when readDiscount() can make a discount of it.
KeyedWrite discountWrite(const std::shared_ptr<api::AppClient>& client) {
  KeyedWrite write;
  write.send = keyedSender(client->httpClient());
  write.readable = [](const Json& answer) { return readDiscount(answer).has_value(); };
  return write;
}

std::optional<api::DiscountDto> readDiscount(const Json& answer) {
  // Whatever fromJson() throws on an answer of another shape ends here as nullopt, so callers test
  // the result and need no handler of their own.
  try {
    return api::DiscountDto::fromJson(answer);
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<std::int64_t> discountWhole(QStringView text) {
  const std::optional<Decimal> number = parseMoneyInput(text);
  if (!number || !number->isWhole()) return std::nullopt;
  bool ok = false;
  // "12.00" is whole and prints as "12", which toLongLong() can read; "12.5" has already been
  // turned away. A whole number beyond 64 bits, such as 9223372036854775808, leaves ok false and
  // gives none.
  const std::int64_t whole = number->toString().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return whole;
}

QString discountPlain(const QString& text) {
  const std::optional<Decimal> number = Decimal::parse(text.trimmed());
  if (!number) return text;
  return number->toString();
}

// Free delivery returns alone, without cap or scope. Otherwise up to three parts are joined: 10
// percent with a cap on 3 products gives the percentage, the cap and the product count. A scope of
// the whole order adds no part.
QString summariseDiscount(const api::DiscountDto& d, const PosStrings& strings,
                          const std::function<QString(const QString&)>& amount) {
  if (d.type == api::DiscountDtoType::freeShipping) return strings("desk.discounts.freeDelivery");
  QStringList parts;
  if (d.type == api::DiscountDtoType::buyXGetY) {
    // A quantity missing from the stored offer is shown as 1.
    const StringArgs args{{QStringLiteral("buy"), qlonglong(d.buyQuantity ? d.buyQuantity->toInt64() : 1)},
                          {QStringLiteral("get"), qlonglong(d.getQuantity ? d.getQuantity->toInt64() : 1)},
                          {QStringLiteral("value"), discountPlain(d.value)}};
    // The value is the percentage off the items received: 100 or more picks the "free" wording, 50
    // the one for a partial reduction.
    parts << strings(parseMoney(d.value) >= Decimal(100) ? "desk.discounts.buyGetFree" : "desk.discounts.buyGetOff",
                     args);
  } else if (d.type == api::DiscountDtoType::percentage) {
    parts << strings("desk.discounts.percentOff", {{QStringLiteral("value"), discountPlain(d.value)}});
  } else {
    // Also takes a type the model does not know, which is then worded as an amount off.
    parts << strings("desk.discounts.amountOff", {{QStringLiteral("amount"), amount(d.value)}});
  }
  if (d.type == api::DiscountDtoType::percentage && d.maxDiscountAmount) {
    parts << strings("desk.discounts.upTo", {{QStringLiteral("amount"), amount(*d.maxDiscountAmount)}});
  }
  if (d.appliesTo == api::DiscountDtoAppliesTo::products) {
    parts << strings("desk.discounts.onProducts", {{QStringLiteral("count"), qlonglong(d.productIds.size())}});
  } else if (d.appliesTo == api::DiscountDtoAppliesTo::categories) {
    parts << strings("desk.discounts.onCategories", {{QStringLiteral("count"), qlonglong(d.categoryIds.size())}});
  }
  return parts.join(QStringLiteral(" · "));
}

Decimal givenAway(const api::DiscountDto& d) {
  return parseMoney(d.totalDiscounted) + parseMoney(d.totalShippingDiscounted);
}

// Letters are tested before upper-casing, so only ASCII gets through: "eid 25%-off" becomes
// "EID25-OFF". Length and first character are not looked at; validateDiscount() does that.
QString discountCodeInput(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    const bool allowed =
        (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
    if (allowed) out.append(c.toUpper());
  }
  return out;
}

// One wrong character refuses the whole text: "12a" gives none, not "12". An empty text passes as
// empty, so a field can be cleared. The range is left to validateDiscount().
std::optional<QString> wholeInputRule(QStringView text) {
  QString folded = asciiDigits(text);
  for (const QChar c : folded) {
    if (c < u'0' || c > u'9') return std::nullopt;
  }
  return folded;
}

}  // namespace ivrelt
