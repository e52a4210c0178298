/*
 * Turns one partner's statement and set-offs into table rows and builds the requests that act on
 * them. partnerStatementProvider fetches a statement by partner id, and partnerStatementRow makes
 * each of its lines into cells through the small text helpers here. Amounts arrive as text and are
 * parsed to Decimal wherever a sign or a limit matters. setoffReady is the check to pass before
 * setoffRequest builds a body. The free functions keep no state; PartnerCommands holds its
 * dependencies and runs unlinking as a coroutine that may outlive it.
 */
#include "features/suppliers/model/partner_page.h"

#include <QPointer>

#include "core/access/shop_access.h"
#include "core/api/api_problem.h"
#include "core/api/endpoint_support.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/format/dates.h"
#include "core/format/money_input.h"
#include "core/money/money.h"
#include "core/providers.h"
#include "core/screen/feedback.h"
#include "features/suppliers/model/partners_list.h"

namespace ivrelt {

namespace {

QCoro::Task<api::PartnerStatementDto> loadPartnerStatement(Ref& ref, const QString& id) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  co_return co_await apiCall(client->appPartnersStatement(id, kPartnerStatementLimit));
}

// Absent, empty and whitespace-only text all count as not present. A true result is what lets the
// callers dereference the optional; they then use the text untrimmed.
bool partnerPresent(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

}  // namespace

const Family<FutureProvider<api::PartnerStatementDto>, QString> partnerStatementProvider{
    "partnerStatementProvider", loadPartnerStatement, Lifetime::autoDispose};

// A null pointer and an empty optional both leave every right false. Reversing builds on managing,
// so shop.manage alone grants nothing.
PartnerRights partnerRights(const std::optional<ShopAccess>* access) {
  PartnerRights rights;
  if (access == nullptr || !access->has_value()) return rights;
  const ShopAccess& a = **access;
  rights.manage = a.can(QStringLiteral("purchases.manage")) && a.can(QStringLiteral("dues.manage"));
  rights.reverse = rights.manage && a.can(QStringLiteral("shop.manage"));
  return rights;
}

// A negative value is negated before formatting, so money gets a positive amount and the sign
// comes from here alone: -150.00 is formatted as 150.00 behind the minus sign.
QString signedChange(const QString& amount, const QString& currency) {
  const Decimal value = parseMoney(amount);
  if (value.isZero()) return QStringLiteral("\u2014");
  if (value.isNegative()) return QStringLiteral("\u2212") + money(-value, currency);
  return u'+' + money(value, currency);
}

QString partnerItemLine(const api::PartnerStatementItemDto& item) {
  QString line = item.quantity.toString() + QStringLiteral(" \u00d7 ") + item.name;
  if (partnerPresent(item.variantLabel)) line += QStringLiteral(" (") + *item.variantLabel + u')';
  return line + QStringLiteral(" @ ") + item.unitPrice;
}

QString partnerLineLabel(const PosStrings& strings, const api::PartnerStatementLineDto& line) {
  QStringList parts;
  if (line.kind.isUnknown()) {
    // No text names a kind the client does not know: the reference says what it is.
    if (!partnerPresent(line.reference)) parts << line.kind.unknownValue().value_or(QStringLiteral("?"));
  } else {
    // The text key ends in the kind's own JSON text, so every kind the client learns needs a
    // matching tp.kind text.
    parts << strings(QStringLiteral("tp.kind.") + QString::fromStdString(line.kind.toJson().get<std::string>()));
  }
  if (partnerPresent(line.reference)) parts << *line.reference;
  if (partnerPresent(line.method)) parts << strings.tenderName(*line.method);
  return parts.join(QStringLiteral(" \u00b7 "));
}

std::vector<ColumnSpec> partnerStatementColumns() {
  return {
      {"tp.date", {.flex = 2}},
      {"tp.what", {.flex = 5}},
      {"tp.theyOwe", {.flex = 2, .numeric = true}},
      {"tp.youOwe", {.flex = 2, .numeric = true}},
      {"tp.netAfter", {.flex = 2, .numeric = true}},
  };
}

TableRow partnerStatementRow(const PosStrings& strings, const api::PartnerStatementLineDto& line,
                             const QString& currency) {
  const std::optional<Instant> at = parseInstant(line.at);
  TableCell what{partnerLineLabel(strings, line)};
  // At most kPartnerItemLines items are listed: of eight, the first six become lines, and the tip
  // below is built from those same six.
  for (std::size_t i = 0; i < line.items.size() && i < std::size_t(kPartnerItemLines); ++i)
    what.lines.push_back(partnerItemLine(line.items[i]));
  // A line cut at the column's width is read whole in the tip.
  if (!what.lines.empty()) {
    QStringList tip{what.text};
    for (const QString& item : what.lines) tip << item;
    what.tip = tip.join(u'\n');
  }
  TableCell net{partnerNet(strings, line.netAfter, currency)};
  net.strong = true;
  TableRow row;
  row.id = line.id;
  // A time that does not parse is shown as it was sent. The cells must keep the order of
  // partnerStatementColumns.
  row.cells = {TableCell{at ? shortDateTime(*at) : line.at}, what, TableCell{signedChange(line.theyOwe, currency)},
               TableCell{signedChange(line.youOwe, currency)}, net};
  return row;
}

// The last column holds the reverse icon. Its position is also fixed in kPartnerReverseColumn, so
// moving or adding a column means changing that constant and partnerSetoffRow together.
std::vector<ColumnSpec> partnerSetoffColumns() {
  return {
      {"tp.partner", {.flex = 2}},
      {"tp.date", {.flex = 2}},
      {"tp.what", {.flex = 2, .badge = true}},
      {"tp.amount", {.flex = 2, .numeric = true}},
      {"", {.width = 48, .iconButton = true}},
  };
}

TableRow partnerSetoffRow(const PosStrings& strings, const api::SetoffDto& setoff, const QString& currency,
                          bool mayReverse) {
  const bool active = setoff.status == api::PartySetoffStatus::active;
  const std::optional<Instant> at = parseInstant(setoff.createdAt);
  TableCell number{setoff.number};
  number.strong = true;
  TableCell amount{money(setoff.amount, currency)};
  amount.strong = true;
  // Stays an empty cell when the set-off is not active or may not be reversed, so the row still
  // has one cell per column.
  TableCell reverse;
  if (active && mayReverse) {
    reverse.marks = {{Glyph::close, Tone::neutral}};
    reverse.tip = strings("tp.reverse");
  }
  TableRow row;
  row.id = setoff.id;
  row.cells = {
      number, TableCell{at ? shortDateTime(*at) : setoff.createdAt},
      TableCell{strings(active ? "tp.active" : "tp.reversed"), std::nullopt, active ? Tone::good : Tone::neutral},
      amount, reverse};
  return row;
}

// Text that does not parse fails like zero or a negative amount. The cap itself is allowed:
// against 120.00, 120.00 leaves 0 and passes, while 120.01 leaves -0.01 and fails.
bool setoffReady(const QString& amount, const QString& cap) {
  const std::optional<Decimal> typed = parseMoneyInput(amount);
  if (!typed || typed->isZero() || typed->isNegative()) return false;
  const Decimal room = parseMoney(cap) - *typed;
  return room.isZero() || !room.isNegative();
}

KeyedRequest setoffRequest(const QString& supplierId, const QString& amount, const QString& note) {
  api::SetoffInputDto body;
  // Unparsable text falls back to a default Decimal instead of failing here, which is why the
  // amount should have passed setoffReady. The parsed value is sent, not the text as typed.
  body.amount = parseMoneyInput(amount).value_or(Decimal()).toString();
  const QString trimmed = note.trimmed();
  // A blank note is left out of the body, unlike in reverseRequest, which sets the trimmed reason
  // even when it is empty.
  if (!trimmed.isEmpty()) body.note = trimmed;
  return KeyedRequest{
      "POST",
      QStringLiteral("/api/v1/app/pos/partners/") + api::detail::pathSegment(supplierId) + QStringLiteral("/setoffs"),
      writeBody(body.toJson())};
}

KeyedRequest reverseRequest(const QString& setoffId, const QString& reason) {
  api::SetoffReverseInputDto body;
  body.note = reason.trimmed();
  return KeyedRequest{
      "POST",
      QStringLiteral("/api/v1/app/pos/setoffs/") + api::detail::pathSegment(setoffId) + QStringLiteral("/reverse"),
      writeBody(body.toJson())};
}

PartnerCommands::PartnerCommands(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

// The partner is taken by value because the coroutine reads it again after suspending, when a
// caller's object could be gone.
QCoro::Task<> PartnerCommands::unlink(api::TradePartnerDto partner) {
  // The object can be destroyed while the question or the call is pending. The pointer then reads
  // null, and it must be checked after each co_await before deps_ is touched.
  QPointer<PartnerCommands> self(this);
  const PosStrings s = t(this);
  const ConfirmRequest question{.confirmLabel = s("tp.unlink"),
                                .title = s("tp.unlinkTitle", {{QStringLiteral("name"), partner.name}}),
                                .body = s("tp.unlinkBody")};
  const bool sure = co_await deps_.feedback.confirm(question);
  if (!self || !sure) co_return;
  // The coroutine's own copy of the shared pointer keeps the client alive through the call, even
  // if this object and its deps_ are destroyed meanwhile.
  const std::shared_ptr<api::AppPosClient> client = deps_.client;
  try {
    co_await apiCall(client->appPartnersUnlink(partner.supplierId));
  } catch (const ApiProblem& problem) {
    // Only an ApiProblem is handled here. Returning afterwards skips the navigation below, so the
    // page stays open after a failed unlink.
    if (self) deps_.feedback.problem(std::make_exception_ptr(problem));
    co_return;
  }
  if (!self) co_return;
  // The route callback is optional; calling an empty std::function would throw.
  if (deps_.open) deps_.open(QStringLiteral("/shop/partners"));
}

}  // namespace ivrelt

#include "moc_partner_page.cpp"
