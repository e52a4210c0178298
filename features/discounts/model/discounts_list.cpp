/*
 * Loads one page of discounts per key and turns each discount into the text, tones and marks of a
 * table row. The provider maps a DiscountsKey to query parameters and fetches through the client
 * it watches; the key's equality and hash decide which requests share a result. discountTableRow
 * puts a row together from the small line builders, which hold no state and take the strings and
 * the discount as arguments. Status changes go out separately through setDiscountStatus and do not
 * touch the loaded pages here.
 */
#include "features/discounts/model/discounts_list.h"

#include <QHashFunctions>
#include <QStringList>

#include <algorithm>
#include <utility>

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/format/dates.h"
#include "core/money/money.h"
#include "core/providers.h"
#include "features/discounts/model/discount_form.h"

namespace ivrelt {

namespace {

QCoro::Task<api::GetApiV1AppDiscountsResponse> loadDiscounts(Ref& ref, const DiscountsKey& key) {
  // The client is watched and the parameters built before the first wait, so nothing after it
  // reads ref or key.
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  const api::AppMoreDiscountListQuery query = discountsListParams(key);
  co_return co_await apiCall(client->appMoreDiscountList(key.page, kDiscountsPageSize, query));
}

QString countOf(const api::JsonNumber& number) { return QString::number(number.toInt64()); }

}  // namespace

size_t qHash(const DiscountsKey& key, size_t seed) noexcept {
  return qHashMulti(seed, key.page, key.phase.value_or(QStringLiteral("\x01")), key.q);
}

const Family<FutureProvider<api::GetApiV1AppDiscountsResponse>, DiscountsKey> discountsProvider{
    "discountsProvider", loadDiscounts, Lifetime::autoDispose};

api::AppMoreDiscountListQuery discountsListParams(const DiscountsKey& key) {
  api::AppMoreDiscountListQuery out;
  // Empty text leaves q unset, so the request carries no search at all rather than a search for
  // nothing.
  if (!key.q.isEmpty()) out.q = key.q;
  if (key.phase) out.phase = api::Phase::fromJson(*key.phase);
  return out;
}

std::vector<Choice> discountPhaseChoices(const PosStrings& s) {
  // The second value of each choice is the word that goes into DiscountsKey::phase and from there
  // through Phase::fromJson, so it must stay the service's spelling, as in used_up, and is never
  // translated.
  return {{s("m.allLabel"), std::nullopt},
          {s("m.discountActive"), QStringLiteral("live")},
          {s("m.discountScheduled"), QStringLiteral("scheduled")},
          {s("m.discountPaused"), QStringLiteral("paused")},
          {s("m.discountExpired"), QStringLiteral("expired")},
          {s("m.discountUsedUp"), QStringLiteral("used_up")},
          {s("m.discountArchived"), QStringLiteral("archived")}};
}

PhaseLabel phaseLabel(const PosStrings& s, const api::DiscountDtoPhase& phase) {
  switch (phase) {
    case api::DiscountDtoPhase::live:
      return {s("m.discountActive"), Tone::good};
    case api::DiscountDtoPhase::paused:
      return {s("m.discountPaused"), Tone::warn};
    case api::DiscountDtoPhase::scheduled:
      return {s("m.discountScheduled"), Tone::info};
    case api::DiscountDtoPhase::usedUp:
      return {s("m.discountUsedUp"), Tone::neutral};
    case api::DiscountDtoPhase::archived:
      return {s("m.discountArchived"), Tone::neutral};
    default:
      return {s("m.discountExpired"), Tone::neutral};
  }
}

QString discountConditions(const PosStrings& s, const api::DiscountDto& d) {
  // Each condition is added only when set, so the separator stands between parts and never at an
  // end. With a minimum of 3 items and first order only, two parts are joined by one dot.
  QStringList parts;
  if (d.minSubtotal) parts << s("m.minOrder", {{QStringLiteral("amount"), money(*d.minSubtotal, d.currency)}});
  if (d.minQuantity) parts << s("desk.discounts.minItemsLine", {{QStringLiteral("count"), countOf(*d.minQuantity)}});
  if (d.firstOrderOnly) parts << s("desk.discounts.firstOrderShort");
  if (d.usageLimitPerCustomer) {
    parts << s("desk.discounts.perCustomerLine", {{QStringLiteral("count"), countOf(*d.usageLimitPerCustomer)}});
  }
  return parts.join(QStringLiteral(" · "));
}

QString discountUsage(const PosStrings& s, const api::DiscountDto& d) {
  // Without a limit only the count is told; with one, 4 uses out of 10 fill used and limit
  // separately, so each language can order them as it likes.
  if (!d.usageLimit) return s("m.usedTimes", {{QStringLiteral("count"), countOf(d.usedCount)}});
  return s("m.usedOf",
           {{QStringLiteral("used"), countOf(d.usedCount)}, {QStringLiteral("limit"), countOf(*d.usageLimit)}});
}

QString discountGivenAwayLine(const PosStrings& s, const api::DiscountDto& d) {
  return s("desk.discounts.givenAway", {{QStringLiteral("amount"), money(givenAway(d), d.currency)}});
}

QString discountStartLine(const PosStrings& s, const api::DiscountDto& d) {
  const std::optional<Instant> start = Instant::parseIso8601(d.startsAt);
  if (!start) return {};
  return s("desk.discounts.fromDate", {{QStringLiteral("date"), shortDateTime(*start)}});
}

QString discountEndLine(const PosStrings& s, const api::DiscountDto& d) {
  const std::optional<Instant> end = parseInstant(d.endsAt);
  // Whatever parseInstant gives nothing for is shown as a discount without an end.
  if (!end) return s("desk.discounts.noEnd");
  return s("m.endsOn", {{QStringLiteral("date"), shortDateTime(*end)}});
}

std::vector<DiscountAction> discountActions(const api::DiscountDto& d, bool mayManage) {
  if (!mayManage || d.status == api::DiscountDtoStatus::archived) return {};
  // The order here is the order of the actions. An active discount gets edit, pause, archive; a
  // paused one edit, resume, archive; one with another status that is not archived gets edit and
  // archive.
  std::vector<DiscountAction> out{DiscountAction::edit};
  if (d.status == api::DiscountDtoStatus::active) out.push_back(DiscountAction::pause);
  if (d.status == api::DiscountDtoStatus::paused) out.push_back(DiscountAction::resume);
  out.push_back(DiscountAction::archive);
  return out;
}

const char* discountActionKey(DiscountAction action) {
  switch (action) {
    case DiscountAction::edit:
      return "desk.discounts.edit";
    case DiscountAction::pause:
      return "m.pause";
    case DiscountAction::resume:
      return "m.resume";
    case DiscountAction::archive:
      return "desk.discounts.archive";
  }
  // Reached only by a value outside the enum, since the switch returns for all four actions.
  return "desk.discounts.edit";
}

QString discountName(const api::DiscountDto& d) { return d.code && !d.code->isEmpty() ? *d.code : d.title; }

std::vector<ColumnSpec> discountColumns() {
  // The order must match the cells pushed in discountTableRow. The two untitled columns sit at
  // indexes 5 and 6, which kDiscountCopyColumn and kDiscountMenuColumn name.
  return {{"desk.discounts.colOffer", {.flex = 4}},
          {"desk.discounts.colGives", {.flex = 4}},
          {"desk.discounts.colUsage", {.flex = 3}},
          {"desk.discounts.colWhen", {.flex = 3}},
          {"desk.discounts.colStatus", {.flex = 2, .badge = true}},
          {"", {.width = 60, .iconButton = true}},
          {"", {.width = 60, .iconButton = true}}};
}

TableRow discountTableRow(const PosStrings& s, const api::DiscountDto& d, bool mayManage, bool busy) {
  const bool hasCode = d.code && !d.code->isEmpty();
  const QString conditions = discountConditions(s, d);
  // Holds d by reference, so it must not be kept beyond this call.
  const std::function<QString(const QString&)> amount = [&d](const QString& value) { return money(value, d.currency); };
  const PhaseLabel phase = phaseLabel(s, d.phase);
  TableRow row;
  row.id = d.id;
  // With a code the title moves to the second line; without one the title is already the main
  // text, so the second line says the offer is automatic.
  row.cells.push_back({.text = discountName(d), .sub = hasCode ? d.title : s("m.automaticOffer")});
  TableCell gives{.text = summariseDiscount(d, s, amount)};
  if (!conditions.isEmpty()) gives.sub = conditions;
  row.cells.push_back(std::move(gives));
  row.cells.push_back({.text = discountUsage(s, d), .sub = discountGivenAwayLine(s, d)});
  row.cells.push_back({.text = discountStartLine(s, d), .sub = discountEndLine(s, d)});
  row.cells.push_back({.text = phase.label, .tone = phase.tone});
  TableCell copy;
  if (hasCode) {
    copy.marks = {{Glyph::copy, Tone::neutral}};
    copy.tip = s("m.copyCode");
  }
  // The cell is pushed even when empty; leaving it out would shift the menu into the copy column.
  row.cells.push_back(std::move(copy));
  TableCell menu;
  if (busy) {
    // The status change runs: no second one until it ends.
    menu.text = QStringLiteral("…");
  } else if (!discountActions(d, mayManage).empty()) {
    menu.marks = {{Glyph::moreVertical, Tone::neutral}};
    menu.tip = s("m.moreActions");
  }
  row.cells.push_back(std::move(menu));
  return row;
}

DiscountsEmpty discountsEmpty(const PosStrings& s, const DiscountsKey& key, bool mayManage) {
  // An empty list under a filter says nothing about the shop having no discounts, so it gets
  // neither the explaining body nor the button for a new one.
  const bool filtered = key.phase.has_value() || !key.q.isEmpty();
  if (filtered) return {s("m.noMatches"), std::nullopt, false};
  return {s("m.noDiscounts"), s("m.noDiscountsBody"), mayManage};
}

int discountPages(const api::GetApiV1AppDiscountsResponse& answer) {
  if (!answer.meta) return 1;
  // An empty list may report 0 pages; the floor of 1 keeps page 1 a valid page.
  return std::max(1, answer.meta->totalPages.toInt());
}

QCoro::Task<api::DiscountDto> setDiscountStatus(std::shared_ptr<api::AppClient> client, QString id,
                                                api::UpdateDiscountDtoStatus status) {
  api::UpdateDiscountDto body;
  // Only the status is set in the body; the other fields stay unset.
  body.status = status;
  co_return co_await apiCall(client->appMoreUpdateDiscount(id, body));
}

}  // namespace ivrelt
