/*
 * Loads one supplier, decides which actions its heading offers, builds the rows of its orders and
 * payments, and runs the commands that switch it off or on or link it to a customer. The commands
 * are coroutines that ask, call the service and then refresh, so that the page reads the changed
 * supplier again. The page's object may be destroyed while one waits, so each checks a guarded
 * pointer after a wait before it touches its members.
 */
#include "features/suppliers/model/supplier_page.h"

#include <QPointer>
#include <QUrl>

#include <utility>

#include "core/api/api_problem.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/format/dates.h"
#include "core/money/money.h"
#include "core/providers.h"
#include "core/screen/feedback.h"
#include "core/screen/invalidator.h"
#include "core/ui/shop_floor.h"
#include "features/ledgers/public/party_ledger_provider.h"

namespace ivrelt {

namespace {

QCoro::Task<api::SupplierDetailDto> loadSupplier(Ref& ref, const QString& id) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  co_return co_await apiCall(client->appShopSupplier(id));
}

// Escapes the characters that would split a query, so an id such as a&b travels as a%26b and stays
// one value.
QString supplierQueryValue(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

// A status this build does not know becomes an empty text before it reaches poStatus.
QString supplierStatusValue(const api::PurchaseOrderDtoStatus& status) {
  return status.isUnknown() ? QString() : QString::fromStdString(status.toJson().get<std::string>());
}

// A text of only spaces also shows the dash; any other text is returned as it is, untrimmed.
QString dashIfEmpty(const std::optional<QString>& text) {
  return text && !text->trimmed().isEmpty() ? *text : QStringLiteral("\u2014");
}

}  // namespace

const Family<FutureProvider<api::SupplierDetailDto>, QString> supplierProvider{"supplierProvider", loadSupplier,
                                                                               Lifetime::autoDispose};

SupplierHeadingActions supplierHeadingActions(const api::SupplierDetailDto& supplier, bool canManage, bool canDues) {
  // An empty customer id counts as not linked. Opening the partner and making a customer are
  // therefore never offered together.
  const bool linked = supplier.customerId.has_value() && !supplier.customerId->isEmpty();
  SupplierHeadingActions a;
  a.openPartner = linked;
  a.alsoCustomer = !linked && canManage && canDues;
  // This needs a negative balance, meaning the supplier owes the shop, but not an active supplier:
  // money can still come back from one that is switched off, while new orders and payments stop.
  a.moneyReceived = canManage && parseMoney(supplier.balance).isNegative();
  a.oldDue = canManage;
  a.newOrder = canManage && supplier.isActive;
  a.pay = canManage && supplier.isActive;
  a.more = canManage;
  return a;
}

QString supplierNewOrderRoute(const QString& supplierId) {
  return QStringLiteral("/shop/purchases/new?supplier=") + supplierQueryValue(supplierId);
}

QString supplierOrdersRoute(const QString& supplierId) {
  return QStringLiteral("/shop/purchases?supplierId=") + supplierQueryValue(supplierId);
}

// The four columns must stay in the order of the cells in supplierOrderRow.
std::vector<ColumnSpec> supplierOrderColumns() {
  return {
      {"sf.po.order", {.flex = 2}},
      {"sf.po.status", {.flex = 2, .badge = true}},
      {"sf.po.date", {.flex = 2}},
      {"sf.po.received", {.flex = 2, .numeric = true}},
  };
}

TableRow supplierOrderRow(const PosStrings& strings, const api::PurchaseOrderDto& order, const QString& currency) {
  const BadgeText badge = poStatus(strings, supplierStatusValue(order.status));
  // A placed order is dated by its placing, a draft by its writing.
  const QString& dated = order.orderedAt ? *order.orderedAt : order.createdAt;
  const std::optional<Instant> at = parseInstant(dated);
  TableCell number{order.number};
  number.strong = true;
  TableRow row;
  row.id = order.id;
  // The last cell is what was kept: 500.00 received with 120.00 returned shows 380.00.
  row.cells = {number, TableCell{badge.label, std::nullopt, badge.tone}, TableCell{at ? shortDateTime(*at) : dated},
               TableCell{money(parseMoney(order.receivedTotal) - parseMoney(order.returnedTotal), currency)}};
  return row;
}

// The voucher button must stay last, at index 5, because kSupplierVoucherColumn names that
// position.
std::vector<ColumnSpec> supplierPaymentColumns() {
  return {
      {"sf.po.date", {.flex = 2}},
      {"sf.sup.by", {.flex = 2}},
      {"sf.po.order", {.flex = 2}},
      {"sf.sup.note", {.flex = 3}},
      {"sf.sup.amount", {.flex = 2, .numeric = true}},
      {"sf.sup.voucher", {.width = 84, .iconButton = true}},
  };
}

TableRow supplierPaymentRow(const PosStrings& strings, const api::SupplierPaymentDto& payment,
                            const QString& currency) {
  const std::optional<Instant> at = parseInstant(payment.createdAt);
  TableCell note{dashIfEmpty(payment.note)};
  note.small = true;
  TableCell amount{money(payment.amount, currency)};
  amount.strong = true;
  // Printing a voucher is for everyone who sees the page.
  TableCell voucher;
  voucher.marks = {{Glyph::printer, Tone::neutral}};
  voucher.tip = strings("sf.sup.printVoucher");
  TableRow row;
  row.id = payment.id;
  row.cells = {TableCell{at ? shortDateTime(*at) : payment.createdAt},
               TableCell{strings.tenderName(payment.method)},
               TableCell{dashIfEmpty(payment.purchaseOrderNumber)},
               note,
               amount,
               voucher};
  return row;
}

// The invalidator and the feedback are held by reference and must outlive this object; the client
// is shared.
SupplierCommands::SupplierCommands(Deps deps, QString supplierId, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), supplierId_(std::move(supplierId)) {}

// The supplier is invalidated by its id, the ledger provider without a key, so the refresh is not
// limited to this supplier's statement.
void SupplierCommands::refresh() {
  deps_.invalidator.invalidate(supplierProvider(supplierId_));
  deps_.invalidator.invalidate(partyLedgerProvider);
}

// The supplier is taken by value so that the coroutine keeps its own copy while it waits, even if
// the page's data is replaced meanwhile.
QCoro::Task<> SupplierCommands::toggleActive(api::SupplierDetailDto supplier) {
  // Becomes null when this object is destroyed. Without the check after each wait, the lines that
  // use deps_ or refresh would run on a dead object.
  QPointer<SupplierCommands> self(this);
  const PosStrings s = t(this);
  const StringArgs name{{QStringLiteral("name"), supplier.name}};
  ConfirmRequest question;
  if (supplier.isActive) {
    question = {.confirmLabel = s("sf.sup.switchOff"),
                .title = s("sf.sup.offTitle", name),
                .body = s("sf.sup.offBody"),
                .danger = true};
  } else {
    question = {.confirmLabel = s("sf.sup.switchOn"), .title = s("sf.sup.onTitle", name)};
  }
  const bool sure = co_await deps_.feedback.confirm(question);
  if (!self || !sure) co_return;
  api::UpdateSupplierDto body;
  // The new state is the opposite of the one in the copy passed in, which is also the one the
  // question was worded from.
  body.isActive = !supplier.isActive;
  // A local share keeps the client alive through the call even if this object and its deps_ go
  // away.
  const std::shared_ptr<api::AppPosClient> client = deps_.client;
  try {
    (void)co_await apiCall(client->appShopUpdateSupplier(supplier.id, body));
  } catch (const ApiProblem& problem) {
    if (self) deps_.feedback.problem(std::make_exception_ptr(problem));
    co_return;
  }
  if (!self) co_return;
  refresh();
}

// Tries first to create a customer. If the service answers that one exists and gives its id, the
// member is asked whether to link that customer, and a second call does so. Declining, a failure
// or the loss of this object gives false.
QCoro::Task<bool> SupplierCommands::linkAsCustomer(api::SupplierDetailDto supplier) {
  QPointer<SupplierCommands> self(this);
  const std::shared_ptr<api::AppPosClient> client = deps_.client;
  // The refusal is carried out of the handler because C++ does not allow co_await inside a catch
  // block, and the question below has to be awaited.
  std::optional<ApiProblem> refused;
  try {
    api::LinkCustomerInputDto create;
    create.createCustomer = true;
    (void)co_await apiCall(client->appPartnersLink(supplier.id, create));
  } catch (const ApiProblem& problem) {
    refused = problem;
  }
  if (!self) co_return false;
  if (refused) {
    // Kept in a named variable because the iterator found below points into it until the customer
    // id has been read.
    const Json details = refused->details();
    const auto it = details.is_object() ? details.find("customerId") : details.end();
    // The question needs both the code and a usable id. With either missing, the refusal is shown
    // as an ordinary problem.
    const bool exists = refused->code() == QStringLiteral("CUSTOMER_EXISTS") && it != details.end() &&
                        it->is_string() && !it->get<std::string>().empty();
    if (!exists) {
      deps_.feedback.problem(std::make_exception_ptr(*refused));
      co_return false;
    }
    const QString customerId = QString::fromStdString(it->get<std::string>());
    const PosStrings s = t(this);
    const std::optional<QString> message = refused->message();
    ConfirmRequest question{.confirmLabel = s("tp.alsoCustomer"),
                            .title = s("tp.alsoCustomer"),
                            .body = message && !message->isEmpty()
                                        ? *message
                                        : s("tp.linkExisting", {{QStringLiteral("name"), supplier.name}})};
    const bool sure = co_await deps_.feedback.confirm(question);
    if (!self || !sure) co_return false;
    // A failure of this second call is shown and ends the command, even if it is another
    // CUSTOMER_EXISTS, so the member is asked at most once.
    try {
      api::LinkCustomerInputDto existing;
      existing.customerId = customerId;
      (void)co_await apiCall(client->appPartnersLink(supplier.id, existing));
    } catch (const ApiProblem& problem) {
      if (self) deps_.feedback.problem(std::make_exception_ptr(problem));
      co_return false;
    }
    if (!self) co_return false;
  }
  // Both ways of linking meet here, with this object known to be alive.
  const PosStrings s = t(this);
  deps_.feedback.toast(s("tp.linked", {{QStringLiteral("name"), supplier.name}}), ToastTone::good);
  refresh();
  co_return true;
}

}  // namespace ivrelt

#include "moc_supplier_page.cpp"
