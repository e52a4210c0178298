// The demo service as the program meets it: real HTTP on 127.0.0.1 through the generated
// clients, so that every answer is read by the very models the program reads it with and a
// drift between the two fails here; the catalogue's own rules; one sale per idempotency key.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "core/api/api_problem.h"
#include "core/api/endpoint_support.h"
#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/api/generated/models/account.h"
#include "core/api/generated/models/accounting.h"
#include "core/api/generated/models/barcodes.h"
#include "core/api/generated/models/expenses.h"
#include "core/api/generated/models/home.h"
#include "core/api/generated/models/inventory.h"
#include "core/api/generated/models/invoice_settings.h"
#include "core/api/generated/models/ledgers.h"
#include "core/api/generated/models/media.h"
#include "core/api/generated/models/online_listing.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/api/generated/models/pos_quotations.h"
#include "core/api/generated/models/pos_sales.h"
#include "core/api/generated/models/purchases.h"
#include "core/api/generated/models/store.h"
#include "core/api/generated/models/store_tenant.h"
#include "core/api/generated/models/suppliers.h"
#include "core/api/interceptors/idempotency_interceptor.h"
#include "core/api/interceptors/tenant_interceptor.h"
#include "core/api/ivrelt_api.h"
#include "core/async/async.h"
#include "core/format/dates.h"
#include "core/money/money.h"
#include "core/net/qt_http_client.h"
#include "core/time/instant.h"
#include "demo_data.h"
#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt {
namespace {

using demo::DemoShop;
using test::run;

// A client of one shop over the demo service; `keys` off leaves writes without a key.
struct DemoRig {
  // Builds the chain from the service outwards: script the service, point an HTTP client at its
  // address, add the interceptors, then put the generated clients on top. Passing an existing shop
  // lets two rigs with different settings work on the same records, as the test of sales without a
  // key does.
  explicit DemoRig(bool keys = true, std::shared_ptr<DemoShop> given = nullptr, const char* tenant = demo::kDemoShop) {
    shop = demo::scriptDemo(service, std::move(given));
    net::HttpClientOptions options = net::apiClientOptions(service.baseUrl(), QStringLiteral("IvreltPOS/test"));
    // Short limits, so an endpoint that never answers fails its test within seconds instead of
    // holding up the run.
    options.timeouts.receive = std::chrono::seconds(5);
    options.timeouts.connect = std::chrono::seconds(5);
    http = std::make_shared<net::QtHttpClient>(options);
    // The text is copied into a QString and then into the lambda, so the interceptor doesn't
    // depend on the caller's pointer for as long as it lives.
    const QString id = QString::fromLatin1(tenant);
    http->addInterceptor(std::make_unique<api::TenantInterceptor>([id]() -> std::optional<QString> { return id; }));
    if (keys) http->addInterceptor(std::make_unique<api::IdempotencyInterceptor>());
    facade = std::make_shared<api::IvreltApi>(http);
  }
  api::AppPosClient& pos() { return facade->appPos(); }
  api::AppClient& app() { return facade->app(); }

  // Declared first and therefore destroyed last: the facade and the HTTP client are gone before
  // the service they talk to.
  test::FakeService service;
  std::shared_ptr<DemoShop> shop;
  std::shared_ptr<net::QtHttpClient> http;
  std::shared_ptr<api::IvreltApi> facade;
};

// Extras with a key chosen by the test. A repeat under the same key, which is what the retry tests
// are about, needs the key to be known and not made up for each request.
net::RequestExtras keyed(const char* key) {
  net::RequestExtras extras;
  extras.idempotencyKey = QString::fromLatin1(key);
  return extras;
}

// In a coroutine, where gtest's fatal assertions cannot return: the step fails with a throw.
void require(bool condition, const char* what) {
  // gtest's ASSERT macros use a plain return, which a coroutine doesn't allow. The throw ends the
  // step instead and surfaces in the EXPECT_NO_THROW around it; the steps after it still run.
  if (!condition) throw std::runtime_error(what);
}

// Runs a call that is expected to fail and hands back its problem. If the call succeeds, the test
// is marked as failed and a problem of kind unknown is returned, so the caller's comparison still
// has something to look at. An exception of another type isn't caught here.
template <class T>
ApiProblem problemOf(QCoro::Task<T>&& call) {
  try {
    run(apiCall(std::move(call)));
  } catch (const ApiProblem& problem) {
    return problem;
  }
  ADD_FAILURE() << "the call succeeded";
  return ApiProblem(ApiProblemKind::unknown);
}

// The reference points into the shop's own catalogue, so the shop must outlive it. When nothing
// matches, the failure is recorded and the first item is returned just to give back a valid
// reference; that needs a catalogue that isn't empty.
const demo::DemoItem& firstItem(const DemoShop& shop, const std::function<bool(const demo::DemoItem&)>& pred) {
  for (const auto& item : shop.catalogue().items)
    if (pred(item)) return item;
  ADD_FAILURE() << "no such item in the demo catalogue";
  return shop.catalogue().items.front();
}

// One line and one cash tender. paidTaka is in whole taka while the items' prices are in
// hundredths: 1000 paid is compared with a price as 100000. Paying more than the price is allowed
// and comes back as change.
api::SaleInputDto cashSale(const QString& registerId, const demo::DemoItem& item, int quantity, int paidTaka) {
  api::SaleInputDto sale;
  sale.registerId = registerId;
  api::SaleLineInputDto line;
  line.variantId = QString::fromStdString(item.variantId);
  line.quantity = api::JsonNumber(static_cast<long long>(quantity));
  sale.lines = {line};
  api::TenderInputDto cash;
  cash.tender = api::TenderInputDtoTender::cash;
  cash.amount = api::DecimalNumber(QString::number(paidTaka));
  sale.tenders = {cash};
  return sale;
}

// Every answer a counter screen asks for, in the order a cashier's day asks for them, each read
// through the generated model of its endpoint (a read failure throws and names the model).
TEST(DemoService, EveryCounterAnswerReadsAsTheProgramsModels) {
  DemoRig rig;
  api::AppPosClient& pos = rig.pos();
  const QString reg = QStringLiteral("demo-reg-1");
  // Each condition serves a later step: the barcode for the lookup, no serials so that a sale line
  // needs none, and stock for the quote of two and the sale of one.
  const demo::DemoItem& plain =
      firstItem(*rig.shop, [](const auto& i) { return i.barcode && !i.trackSerials && i.stock > 3; });
  const demo::DemoItem& gadget =
      firstItem(*rig.shop, [](const auto& i) { return i.trackSerials && !i.serials.empty(); });
  // Filled in by the steps "open a shift" and "sell" and read by the later ones, so the order of
  // the table matters. If the step that fills one fails, those after it run with an empty id and
  // fail too.
  QString sessionId;
  QString saleId;

  struct Step {
    const char* name;
    // The steps are coroutines that reach their captures through the lambda object. The table
    // keeps those objects alive until run() has finished each task; a temporary lambda would leave
    // the coroutine with dangling captures.
    std::function<QCoro::Task<>()> call;
  };
  const Step steps[] = {
      {"store",
       [&]() -> QCoro::Task<> {
         const api::StoreDto store = co_await apiCall(rig.app().appOnboardingStore());
         EXPECT_EQ(store.name, QStringLiteral("Corner Store"));
       }},
      {"the dashboard",
       [&]() -> QCoro::Task<> {
         const api::AppHomeDto home = co_await apiCall(rig.app().appHomeGet(7));
         // The figure is optional in the model, so its presence is settled before the next line
         // dereferences it.
         require(home.kpis.orders.has_value(), "an orders figure");
         EXPECT_GT(home.kpis.orders->value.toInt64(), 0) << "the seeded days";
         EXPECT_EQ(home.series.size(), 7u);
       }},
      {"settings",
       [&]() -> QCoro::Task<> {
         const api::ShopSettingsDto settings = co_await apiCall(pos.appPosShopSettings());
         EXPECT_EQ(settings.receiptPaper, api::ShopSettingsDtoReceiptPaper::value80);
       }},
      {"invoice design", [&]() -> QCoro::Task<> { co_await apiCall(rig.app().appLotsInvoiceSettings()); }},
      {"locations",
       [&]() -> QCoro::Task<> {
         const auto list = co_await apiCall(rig.app().appInventoryLocations());
         // The shop, its back store and a closed godown.
         EXPECT_EQ(list.size(), 3u);
       }},
      {"registers, none open",
       [&]() -> QCoro::Task<> {
         // Taken before any shift is opened by this test. The next steps open one and expect it on
         // this same first entry.
         const auto list = co_await apiCall(pos.appPosRegisterList());
         require(list.size() == 2, "two registers");
         EXPECT_FALSE(list[0].openSession.has_value());
       }},
      {"past shifts",
       [&]() -> QCoro::Task<> {
         const api::SessionPageDto page = co_await apiCall(pos.appPosSessions(1));
         // Both seeded shifts are closed ones. The first is then opened in full, so the list's
         // model and the detail's model are read against the same record.
         EXPECT_EQ(page.total.toInt64(), 2);
         require(!page.data.empty(), "a page of data");
         EXPECT_EQ(page.data[0].status, api::SessionSummaryDtoStatus::closed);
         const api::SessionDetailDto past = co_await apiCall(pos.appPosSession(page.data[0].id));
         EXPECT_GT(past.salesCount.toInt64(), 0);
       }},
      {"open a shift",
       [&]() -> QCoro::Task<> {
         api::OpenSessionDto body;
         body.openingFloat = api::DecimalNumber(QStringLiteral("2000"));
         const api::SessionDetailDto shift = co_await apiCall(pos.appPosOpenShift(reg, body, keyed("open-1")));
         EXPECT_EQ(shift.status, api::SessionDetailDtoStatus::open);
         EXPECT_EQ(shift.cash.expected, QStringLiteral("2000.00"));
         sessionId = shift.id;
         // Asks for the registers again: the shift must show on the register itself and not only
         // in the answer to the call that opened it.
         const auto list = co_await apiCall(pos.appPosRegisterList());
         require(list[0].openSession.has_value(), "the shift on the register");
         EXPECT_EQ(list[0].openSession->id, sessionId);
       }},
      {"pay in",
       [&]() -> QCoro::Task<> {
         api::CashMovementInputDto body;
         body.type = api::CashMovementInputDtoType::payIn;
         body.amount = api::DecimalNumber(QStringLiteral("500"));
         body.reason = QStringLiteral("খুচরা টাকা");
         const api::SessionDetailDto shift = co_await apiCall(pos.appPosMoveCash(sessionId, body, keyed("cash-1")));
         // The float of 2000 from the step before plus 500 paid in makes 2500.00, still without
         // any sale.
         EXPECT_EQ(shift.cash.expected, QStringLiteral("2500.00"));
       }},
      {"catalogue",
       [&]() -> QCoro::Task<> {
         const auto list = co_await apiCall(pos.appPosCatalogue(reg));
         EXPECT_EQ(list.size(), rig.shop->catalogue().items.size());
       }},
      {"categories and brands",
       [&]() -> QCoro::Task<> {
         const auto categories = co_await apiCall(pos.appPosCategories());
         EXPECT_GE(categories.size(), 10u);
         const auto brands = co_await apiCall(pos.appPosBrands(QStringLiteral("cat-stationery")));
         // Goods without a brand come as one entry of their own with the unbranded flag set, so
         // the category isn't answered with an empty list.
         require(brands.size() == 1, "one brand entry");
         EXPECT_TRUE(brands[0].unbranded);
       }},
      {"search",
       [&]() -> QCoro::Task<> {
         const auto list = co_await apiCall(pos.appPosProducts(reg, 60, {.q = QStringLiteral("চাল")}));
         EXPECT_FALSE(list.empty());
       }},
      {"lookup",
       [&]() -> QCoro::Task<> {
         const api::CounterItemDto item =
             co_await apiCall(pos.appPosLookup(QString::fromStdString(*plain.barcode), reg));
         EXPECT_EQ(item.variantId, QString::fromStdString(plain.variantId));
       }},
      {"serials",
       [&]() -> QCoro::Task<> {
         const auto list = co_await apiCall(pos.appPosSerials(QString::fromStdString(gadget.variantId), reg));
         EXPECT_EQ(list.size(), gadget.serials.size());
       }},
      {"customers and dues",
       [&]() -> QCoro::Task<> {
         const auto customers = co_await apiCall(pos.appPosCustomerSearch({.q = QStringLiteral("0181")}));
         EXPECT_FALSE(customers.empty());
         const api::DuePageDto dues = co_await apiCall(pos.appPosDueList(20));
         EXPECT_GT(dues.customersOwing.toInt64(), 0);
         require(!dues.data.empty(), "someone owes");
         const api::DueLedgerDto ledger = co_await apiCall(pos.appPosDueLedger(dues.data[0].id, QStringLiteral("1")));
         // Three answers must agree on what the customer owes: the list, the ledger's head and the
         // balance after the ledger's first entry. The ledger therefore has to start with its
         // newest entry.
         EXPECT_EQ(ledger.customer.dueBalance, dues.data[0].dueBalance);
         require(!ledger.data.empty(), "a ledger entry");
         EXPECT_EQ(ledger.data[0].balanceAfter, dues.data[0].dueBalance);
       }},
      {"quote",
       [&]() -> QCoro::Task<> {
         api::SaleQuoteInputDto body;
         // Only the line is taken from the helper; its tender of 0 is left behind, since a quote
         // has no payment.
         body.lines = cashSale(reg, plain, 2, 0).lines;
         const api::SaleQuoteDto quote = co_await apiCall(pos.appPosQuote(body));
         EXPECT_EQ(quote.grandTotal, QString::fromStdString(demo::moneyText(plain.price * 2)));
       }},
      {"sell",
       [&]() -> QCoro::Task<> {
         const api::SaleResultDto sold =
             co_await apiCall(pos.appPosSell(cashSale(reg, plain, 1, 1000), keyed("sale-1")));
         // 1000 taka is 100000 in hundredths. For a price of 6500 the change would be 93500, that
         // is 935 taka.
         EXPECT_EQ(sold.change, QString::fromStdString(demo::moneyText(100000 - plain.price)));
         saleId = sold.orderId;
       }},
      {"the sale and its receipt",
       [&]() -> QCoro::Task<> {
         const api::SaleDetailDto sale = co_await apiCall(pos.appPosSale(saleId));
         EXPECT_EQ(sale.sessionId, sessionId);
         // The cash row holds what the shop keeps; the change beside it.
         require(sale.tenders.size() == 1, "one tender");
         // The tender row holds the price and not the 1000 handed over. Together with the change
         // it adds up to what the customer gave.
         EXPECT_EQ(sale.tenders[0].amount, QString::fromStdString(demo::moneyText(plain.price)));
         EXPECT_EQ(sale.tenders[0].changeGiven, QString::fromStdString(demo::moneyText(100000 - plain.price)));
         const api::ReceiptDto receipt = co_await apiCall(pos.appPosReceipt(saleId));
         EXPECT_EQ(receipt.sale.id, saleId);
       }},
      {"quotations",
       [&]() -> QCoro::Task<> {
         const api::QuotationPageDto page = co_await apiCall(pos.appPosQuotationList({}));
         EXPECT_TRUE(page.data.empty());
       }},
      {"sales list and report",
       [&]() -> QCoro::Task<> {
         const api::SalePageDto page = co_await apiCall(pos.appPosSales(20));
         require(!page.data.empty(), "a page of data");
         EXPECT_EQ(page.data[0].id, saleId) << "newest first";
         const QDateTime now = QDateTime::currentDateTimeUtc();
         // The window ends an hour from now, so the sale made a moment ago is surely inside it.
         // The report must count as many orders as the list has sales in total, the seeded ones
         // included.
         const api::SalesReportDto report = co_await apiCall(pos.appPosSalesReport(
             *Instant::fromQDateTime(now.addDays(-3)), *Instant::fromQDateTime(now.addSecs(3600))));
         EXPECT_EQ(report.orders.toInt64(), page.total.toInt64());
       }},
      {"quick product",
       [&]() -> QCoro::Task<> {
         api::QuickProductDto body;
         body.registerId = reg;
         body.barcode = QStringLiteral("8901234567890");
         body.name = QStringLiteral("নতুন পণ্য");
         body.price = api::DecimalNumber(QStringLiteral("120"));
         const api::CounterItemDto item = co_await apiCall(pos.appPosQuickProduct(body, keyed("quick-1")));
         // Looks the new product up by the barcode it was made with; the same variant id proves
         // that it was stored and isn't just an echo of the request.
         const api::CounterItemDto found = co_await apiCall(pos.appPosLookup(QStringLiteral("8901234567890"), reg));
         EXPECT_EQ(found.variantId, item.variantId);
       }},
      {"a register added and renamed",
       [&]() -> QCoro::Task<> {
         api::CreatePosRegisterDto body;
         body.name = QStringLiteral("Side till");
         body.locationId = QStringLiteral("demo-loc-1");
         const api::PosRegisterDto made = co_await apiCall(pos.appShopCreateRegister(body, keyed("reg-1")));
         api::UpdatePosRegisterDto change;
         // Only the name is set on the change; the answer must carry it under the id of the
         // register just made.
         change.name = QStringLiteral("Side counter");
         const api::PosRegisterDto renamed = co_await apiCall(pos.appShopUpdateRegister(made.id, change));
         EXPECT_EQ(renamed.name, QStringLiteral("Side counter"));
       }},
      {"no sale and close the shift",
       [&]() -> QCoro::Task<> {
         api::NoSaleInputDto noSale;
         noSale.reason = QStringLiteral("Change for a note");
         co_await apiCall(pos.appPosNoSale(reg, noSale, keyed("nosale-1")));
         api::CloseSessionDto body;
         // The drawer is counted short on purpose. Expected are 2000 float, 500 paid in and the
         // price of the one item sold, so the count of 2500 is below it by that price. Closing
         // must still go through, and the no-sale opening adds nothing.
         body.countedCash = api::DecimalNumber(QStringLiteral("2500"));
         const api::SessionDetailDto closed = co_await apiCall(pos.appPosCloseShift(sessionId, body, keyed("close-1")));
         EXPECT_EQ(closed.status, api::SessionDetailDtoStatus::closed);
         const QString expected = QString::fromStdString(demo::moneyText(250000 + plain.price));
         EXPECT_EQ(closed.expectedCash, expected);
       }},
  };
  // Each step runs to its end before the next one starts. A throw is reported under the step's
  // name and the loop goes on, so one drifting model doesn't hide the others.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_NO_THROW(run(step.call())) << step.name;
  }
}

TEST(DemoService, ASaleIsRecordedOncePerKeyAndARetryGetsTheFirstAnswer) {
  DemoRig rig;
  api::AppPosClient& pos = rig.pos();
  const QString reg = QStringLiteral("demo-reg-1");
  const demo::DemoItem& item = firstItem(*rig.shop, [](const auto& i) { return !i.trackSerials && i.stock > 3; });

  // Before a shift is open the sale is refused, and nothing is kept under its key.
  EXPECT_EQ(problemOf(pos.appPosSell(cashSale(reg, item, 1, 5000), keyed("k-1"))).kind(), ApiProblemKind::conflict);
  // The shift the sales below need. The sale refused above used k-1, the very key that now has to
  // succeed; a refusal remembered under its key would break the next call.
  api::OpenSessionDto open;
  open.openingFloat = api::DecimalNumber(QStringLiteral("0"));
  run(apiCall(pos.appPosOpenShift(reg, open, keyed("open-1"))));

  const api::SaleResultDto first = run(apiCall(pos.appPosSell(cashSale(reg, item, 1, 5000), keyed("k-1"))));
  const api::SaleResultDto again = run(apiCall(pos.appPosSell(cashSale(reg, item, 1, 5000), keyed("k-1"))));
  // The whole answer is compared, not just the order id, so the retry must get the first result
  // back unchanged.
  EXPECT_EQ(again, first);
  const api::SaleResultDto other = run(apiCall(pos.appPosSell(cashSale(reg, item, 2, 5000), keyed("k-2"))));
  EXPECT_NE(other.orderId, first.orderId);
  const std::vector<DemoShop::RecordedSale> sales = rig.shop->sales(demo::kDemoShop);
  ASSERT_EQ(sales.size(), 2u);
  EXPECT_EQ(sales[0].key, "k-1");
  // Two requests under k-1: the sale and its retry. The attempt made before the shift was open
  // isn't among them.
  EXPECT_EQ(sales[0].requests, 2);
  EXPECT_EQ(sales[1].requests, 1);

  // A retried shift opening gets its first answer, not a second shift.
  const api::SessionDetailDto reopened = run(apiCall(pos.appPosOpenShift(reg, open, keyed("open-1"))));
  EXPECT_EQ(reopened.status, api::SessionDetailDtoStatus::open);

  // Without a key nothing is recorded.
  DemoRig bare(false, rig.shop);
  // This rig has no interceptor to add a key and the call passes none, so the service sees a write
  // without one and answers 400. It works on the same shop, which is why the counts below are read
  // from the first rig.
  EXPECT_EQ(problemOf(bare.pos().appPosSell(cashSale(reg, item, 1, 5000))).status(), 400);
  EXPECT_EQ(rig.shop->sales(demo::kDemoShop).size(), 2u);
  // One refusal for the sale before the shift was open and one for the sale without a key. The
  // retry under k-1 isn't a refusal.
  EXPECT_EQ(rig.shop->refusedSales(), 2u);
  // The other shop has sold nothing.
  EXPECT_TRUE(rig.shop->sales(demo::kDemoNewShop).empty());
}

// Corner Store's dues: owing and settled customers with their search, a ledger over two pages
// and its statement, a payment (cash only into a register with an open shift) and a correction,
// each recorded once per key.
TEST(DemoService, DuesListPagesAndRecordsEachPaymentAndCorrectionOnce) {
  DemoRig rig;
  api::AppPosClient& pos = rig.pos();
  const api::DuePageDto owing = run(apiCall(pos.appPosDueList(20)));
  const api::DuePageDto everyone = run(apiCall(pos.appPosDueList(20, {.all = true})));
  EXPECT_GT(everyone.total.toInt64(), owing.total.toInt64()) << "settled customers only in the everyone view";
  // The default view lists only those who owe, so its own total and the count of owing customers
  // have to be equal.
  EXPECT_EQ(owing.customersOwing.toInt64(), owing.total.toInt64());
  bool nameless = false;
  // The name is optional in the model. At least one row without it proves that such a customer is
  // read and not rejected.
  for (const api::DueCustomerDto& c : owing.data) nameless = nameless || !c.name;
  EXPECT_TRUE(nameless) << "one customer is known only by a phone";
  const api::DuePageDto found = run(apiCall(pos.appPosDueList(20, {.q = QStringLiteral("karim")})));
  ASSERT_EQ(found.data.size(), 1u);
  // A copy taken before anything is paid; the later balances are compared with it.
  const api::DueCustomerDto karim = found.data[0];
  ASSERT_TRUE(karim.owingSince.has_value());
  EXPECT_EQ(owedDays(*parseInstant(karim.owingSince)), 31);

  const api::DueLedgerDto first = run(apiCall(pos.appPosDueLedger(karim.id, QStringLiteral("1"))));
  const api::DueLedgerDto second = run(apiCall(pos.appPosDueLedger(karim.id, QStringLiteral("2"))));
  EXPECT_GT(first.total.toInt64(), first.limit.toInt64()) << "two pages";
  // The two pages together hold the ledger's whole total. With the check above that one page can't
  // hold it, this proves exactly two pages, with nothing left out at the break.
  EXPECT_EQ(first.data.size() + second.data.size(), std::size_t(first.total.toInt64()));
  EXPECT_EQ(first.data[0].balanceAfter, karim.dueBalance);
  const api::PartyLedgerDto statement = run(apiCall(pos.appLedgersCustomer(karim.id, 1, 100, Instant::nowUtc())));
  // The statement is a separate report over the same customer, asked for up to now. Its closing
  // figure must meet the balance in the dues list.
  EXPECT_EQ(statement.closing, karim.dueBalance);

  api::DuePaymentInputDto cash;
  cash.amount = api::DecimalNumber(QStringLiteral("100"));
  cash.method = api::DuePaymentInputDtoMethod::cash;
  cash.registerId = QStringLiteral("demo-reg-1");
  EXPECT_EQ(problemOf(pos.appPosReceiveDue(karim.id, cash, keyed("due-1"))).kind(), ApiProblemKind::conflict)
      << "no shift is open on that register";
  api::OpenSessionDto open;
  open.openingFloat = api::DecimalNumber(QStringLiteral("0"));
  run(apiCall(pos.appPosOpenShift(QStringLiteral("demo-reg-1"), open, keyed("open-1"))));
  // Uses due-1 again, the key of the attempt refused for want of an open shift. The refusal must
  // not have been stored as that key's answer.
  const api::DueBalanceDto paid = run(apiCall(pos.appPosReceiveDue(karim.id, cash, keyed("due-1"))));
  const api::DueBalanceDto again = run(apiCall(pos.appPosReceiveDue(karim.id, cash, keyed("due-1"))));
  EXPECT_EQ(again, paid) << "the same key records the payment once";
  // Exactly 100 less than before. The balance is compared as a decimal and not as text, so the way
  // it is written doesn't matter.
  EXPECT_EQ(parseMoney(paid.dueBalance), parseMoney(karim.dueBalance) - Decimal(100));

  api::DueAdjustInputDto takeOff;
  // The sign carries the direction: a negative amount lowers what the customer owes, here by 50.
  takeOff.amount = api::DecimalNumber(QStringLiteral("-50"));
  takeOff.note = QStringLiteral("Counted twice");
  // This endpoint takes its key as an argument of its own and not through the extras. The call
  // below repeats it and must get an equal answer.
  const api::DueBalanceDto adjusted = run(apiCall(pos.appShopAdjustDue(karim.id, takeOff, QStringLiteral("adj-1"))));
  EXPECT_EQ(run(apiCall(pos.appShopAdjustDue(karim.id, takeOff, QStringLiteral("adj-1")))), adjusted);
  EXPECT_EQ(parseMoney(adjusted.dueBalance), parseMoney(paid.dueBalance) - Decimal(50));
  const api::DueLedgerDto after = run(apiCall(pos.appPosDueLedger(karim.id, QStringLiteral("1"))));
  // Two more entries than at the start: the payment and the correction. Neither the two repeats
  // nor the refused first payment left one.
  EXPECT_EQ(after.total.toInt64(), first.total.toInt64() + 2);
  EXPECT_EQ(after.customer.dueBalance, adjusted.dueBalance);
}

// The counter's and the books' keyed writes as a careful service keeps them: the same bytes again
// under a key get the first answer and record nothing more; other bytes under it are refused as
// a reused key.
TEST(DemoService, AKnownKeyWithOtherBytesIsRefusedAsReused) {
  DemoRig rig;
  api::AppPosClient& pos = rig.pos();
  // A problem's code is optional, so the expected value is wrapped the same way; a refusal without
  // a code doesn't match.
  const std::optional<QString> reused(QStringLiteral("IDEMPOTENCY_KEY_REUSED"));
  const QString reg = QStringLiteral("demo-reg-1");
  api::OpenSessionDto open;
  open.openingFloat = api::DecimalNumber(QStringLiteral("0"));
  const api::SessionDetailDto shift = run(apiCall(pos.appPosOpenShift(reg, open, keyed("open-r"))));
  EXPECT_EQ(run(apiCall(pos.appPosOpenShift(reg, open, keyed("open-r")))).id, shift.id);
  // Only the float changes, from 0 to 100, while the key stays. The service has to compare the
  // content, because the register and the address are the same as before.
  open.openingFloat = api::DecimalNumber(QStringLiteral("100"));
  EXPECT_EQ(problemOf(pos.appPosOpenShift(reg, open, keyed("open-r"))).code(), reused);

  api::NoSaleInputDto why;
  why.reason = QStringLiteral("Change for a 1000 note");
  run(apiCall(pos.appPosNoSale(reg, why, keyed("no-sale-1"))));
  // There is no answer to compare here. What counts is that the repeat isn't refused, while the
  // changed reason below is.
  run(apiCall(pos.appPosNoSale(reg, why, keyed("no-sale-1"))));
  why.reason = QStringLiteral("Another reason");
  EXPECT_EQ(problemOf(pos.appPosNoSale(reg, why, keyed("no-sale-1"))).code(), reused);

  api::AppClient& app = rig.app();
  const std::vector<api::CourierCashDto> couriers = run(apiCall(app.appAccountingCouriers()));
  // Stops the test here if the seeded books are empty, since the payout below takes the first
  // courier, parcel and account without further checks.
  ASSERT_FALSE(couriers.empty());
  ASSERT_FALSE(couriers.front().unsettled.empty());
  const std::vector<api::MoneyAccountDto> accounts = run(apiCall(app.appAccountingMoneyAccounts()));
  ASSERT_FALSE(accounts.empty());
  api::CreateSettlementDto payout;
  payout.provider = couriers.front().provider;
  payout.intoMoneyAccountId = accounts.front().id;
  payout.settledOn = QStringLiteral("2025-03-15");
  payout.shipmentIds = {couriers.front().unsettled.front().shipmentId};
  payout.netReceived = api::DecimalNumber(QStringLiteral("100"));
  const std::vector<api::CourierSettlementDto> first = run(apiCall(app.appAccountingSettle(payout, "payout-1")));
  // The parcel was settled by the first call. Run as a new write, the repeat would meet a parcel
  // that is no longer waiting; under its known key it gets the first list again.
  EXPECT_EQ(run(apiCall(app.appAccountingSettle(payout, "payout-1"))), first);
  payout.netReceived = api::DecimalNumber(QStringLiteral("90"));
  EXPECT_EQ(problemOf(app.appAccountingSettle(payout, "payout-1")).code(), reused);
}

TEST(DemoService, LookupAndSearchFindWhatTheTillAsksFor) {
  DemoRig rig;
  api::AppPosClient& pos = rig.pos();
  const QString reg = QStringLiteral("demo-reg-1");
  // Three kinds of goods for the three ways to find one: by barcode, by SKU where there is no
  // barcode, and by the serial of a single piece.
  const demo::DemoItem& coded = firstItem(*rig.shop, [](const auto& i) { return i.barcode.has_value(); });
  const demo::DemoItem& uncoded = firstItem(*rig.shop, [](const auto& i) { return !i.barcode.has_value(); });
  const demo::DemoItem& gadget = firstItem(*rig.shop, [](const auto& i) { return !i.serials.empty(); });

  struct Lookup {
    const char* name;
    QString code;
    std::optional<std::string> variant;  // none: not found
    std::optional<std::string> serial;
  };
  // Blanks around a code and the case of a SKU must not matter, as a scanner or a hand may add
  // either. A receipt number is a code the shop uses but names no goods, so it has to be not found
  // here.
  const Lookup lookups[] = {
      {"barcode", QString::fromStdString(*coded.barcode), coded.variantId, std::nullopt},
      {"barcode with blanks", u"  "_qs + QString::fromStdString(*coded.barcode) + u" "_qs, coded.variantId,
       std::nullopt},
      {"SKU in lower case", QString::fromStdString(uncoded.sku).toLower(), uncoded.variantId, std::nullopt},
      {"serial", QString::fromStdString(gadget.serials.front()), gadget.variantId, gadget.serials.front()},
      {"a receipt number", QStringLiteral("CS-1001"), std::nullopt, std::nullopt},
      {"nothing", QStringLiteral("0000000000000"), std::nullopt, std::nullopt},
  };
  for (const Lookup& c : lookups) {
    SCOPED_TRACE(c.name);
    if (!c.variant) {
      EXPECT_EQ(problemOf(pos.appPosLookup(c.code, reg)).kind(), ApiProblemKind::notFound);
      continue;
    }
    const api::CounterItemDto item = run(apiCall(pos.appPosLookup(c.code, reg)));
    EXPECT_EQ(item.variantId.toStdString(), *c.variant);
    // Compared both ways: a serial must be reported when the code was a serial, and must be absent
    // when the item was found by barcode or SKU.
    EXPECT_EQ(item.matchedSerial.has_value(), c.serial.has_value());
    if (c.serial) {
      EXPECT_EQ(item.matchedSerial->toStdString(), *c.serial);
    }
  }

  struct Search {
    const char* name;
    api::AppPosProductsQuery query;
    std::function<bool(const api::CounterItemDto&)> each;
    // Says whether the search should find anything at all. The check on each row passes for an
    // empty list, so without this a search that finds nothing would look right.
    bool some = true;
  };
  const Search searches[] = {
      {"Bengali word",
       {.q = QStringLiteral("মসুর")},
       [](const api::CounterItemDto& i) { return i.name.contains(QStringLiteral("মসুর")); }},
      {"English words in any case",
       {.q = QStringLiteral("soybean OIL")},
       [](const api::CounterItemDto& i) { return i.name.contains(QStringLiteral("Soybean Oil")); }},
      {"a variant's label",
       {.q = QStringLiteral("128 GB")},
       [](const api::CounterItemDto& i) { return i.label == QStringLiteral("128 GB"); }},
      {"a category and what is under it",
       {.categoryId = QStringLiteral("cat-accessories")},
       [](const api::CounterItemDto& i) {
         // The category is asked for by its own id, but the goods may sit in the categories below
         // it. All three SKU prefixes are accepted, since the answer covers the whole branch.
         return i.sku.startsWith(u"CHG") || i.sku.startsWith(u"AUD") || i.sku.startsWith(u"PWR");
       }},
      {"a brand",
       {.brand = QStringLiteral("Voltra")},
       [](const api::CounterItemDto& i) { return i.name.contains(u"Voltra") || i.name.contains(u"ভোল্ট্রা"); }},
      {"unbranded goods",
       {.unbranded = true},
       [](const api::CounterItemDto& i) { return i.sku.startsWith(u"STN") || i.sku.startsWith(u"SRV"); }},
      {"nothing matches", {.q = QStringLiteral("zzzz")}, [](const api::CounterItemDto&) { return false; }, false},
  };
  for (const Search& c : searches) {
    SCOPED_TRACE(c.name);
    // Asks for at most 60 rows, and the size is checked below, so a broad search can't answer with
    // the whole catalogue.
    const std::vector<api::CounterItemDto> list = run(apiCall(pos.appPosProducts(reg, 60, c.query)));
    EXPECT_EQ(!list.empty(), c.some);
    EXPECT_LE(list.size(), 60u);
    for (const auto& item : list) EXPECT_TRUE(c.each(item)) << item.name.toStdString() << " " << item.sku.toStdString();
  }
}

// The demo account is the shop's owner: it may lock this computer to the counter, and the live
// event stream of its shop is answered and stays open, so the program has no reason to ask again.
TEST(DemoService, TheOwnerHasTheOwnersRightsAndTheLiveStreamStaysOpen) {
  DemoRig rig;
  const api::AppAccessDto access = run(apiCall(rig.app().appMeAccess()));
  EXPECT_EQ(access.role, QStringLiteral("OWNER"));
  // Turned into a set, so that the check asks only whether a right is there; its place in the list
  // and any further rights don't matter.
  const std::set<QString> rights(access.permissions.begin(), access.permissions.end());
  // The counter stock screen offers its counts only with "inventory.adjust".
  for (const char* right :
       {"store.update", "store.read", "shop.manage", "pos.sell", "pos.refund", "team.manage", "inventory.adjust"}) {
    EXPECT_TRUE(rights.count(QString::fromLatin1(right))) << right;
  }

  // Plain Qt networking instead of the rig's client: the headers the interceptors would add are
  // set by hand, and the reply can be watched while it is still open.
  QNetworkAccessManager network;
  QNetworkRequest request(QUrl(rig.service.baseUrl() + QStringLiteral("/api/v1/app/stream")));
  request.setRawHeader("x-tenant-id", demo::kDemoShop);
  request.setRawHeader("accept", "text/event-stream");
  // Declared after the manager and so destroyed before it. The owner of the reply is this pointer,
  // which also covers an assertion that leaves the test early.
  std::unique_ptr<QNetworkReply> reply(network.get(request));
  // Waits for the status and not for the end of the reply, because a stream that stays open has no
  // end to wait for.
  ASSERT_TRUE(test::spinUntil([&] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid(); }));
  EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
  EXPECT_TRUE(reply->header(QNetworkRequest::ContentTypeHeader).toString().startsWith(u"text/event-stream"));
  // Open a while later, not answered and closed.
  test::spinUntil([] { return false; }, std::chrono::milliseconds(300));
  // The wait above has a condition that is never true, so the event loop turns for the full 300
  // ms. Had the service closed the connection meanwhile, the reply would be finished by now.
  EXPECT_TRUE(reply->isRunning());
  reply->abort();
}

// The books the accounts screen shows, each answer read through its endpoint's model; a payout
// takes its parcels off the courier once per key, and a new report job ends after a few looks.
TEST(DemoService, EveryAccountingAnswerReadsAsTheProgramsModels) {
  DemoRig rig;
  api::AppClient& app = rig.app();
  EXPECT_EQ(run(apiCall(app.appAccountingSetup())).baseCurrency, QStringLiteral("BDT"));
  const api::AccountingOverviewDto overview = run(apiCall(app.appAccountingOverview()));
  // The seeded books are in an unfinished state on purpose, with a check that doesn't match, so
  // the screens can show more than the good case.
  EXPECT_EQ(overview.status, api::AccountingOverviewDtoStatus::backfilling);
  ASSERT_TRUE(overview.booksCheck.has_value());
  EXPECT_FALSE(overview.booksCheck->matches);
  EXPECT_EQ(run(apiCall(app.appAccountingProfitAndLoss(QStringLiteral("2025-03-01"), QStringLiteral("2025-03-15")))).to,
            QStringLiteral("2025-03-15"));
  EXPECT_EQ(run(apiCall(app.appAccountingBalanceSheet(QStringLiteral("2025-03-15")))).asOf,
            QStringLiteral("2025-03-15"));
  EXPECT_FALSE(run(apiCall(app.appAccountingReceivables(QStringLiteral("2025-03-15")))).rows.empty());
  EXPECT_FALSE(run(apiCall(app.appAccountingPayables(QStringLiteral("2025-03-15")))).rows.empty());
  EXPECT_TRUE(run(apiCall(app.appAccountingVat(QStringLiteral("2025-03-01"), QStringLiteral("2025-03-15")))).bin);
  EXPECT_FALSE(run(apiCall(app.appAccountingMoneyAccounts())).empty());
  const std::vector<api::MoneyTransferDto> transfers = run(apiCall(app.appAccountingTransfers()));
  // At least one transfer has been reversed, so the optional field is read with a value in it and
  // not only as absent.
  EXPECT_TRUE(std::any_of(transfers.begin(), transfers.end(), [](const auto& t) { return t.reversedAt.has_value(); }));

  std::vector<api::CourierCashDto> couriers = run(apiCall(app.appAccountingCouriers()));
  ASSERT_EQ(couriers.size(), 2u);
  // The counts are asserted before the first two parcels are picked by index, and 12 is the figure
  // the later count is held against.
  ASSERT_EQ(couriers[0].unsettled.size(), 12u);
  api::CreateSettlementDto payout;
  payout.provider = couriers[0].provider;
  payout.intoMoneyAccountId = QStringLiteral("dma-bank");
  payout.settledOn = QStringLiteral("2025-03-15");
  payout.shipmentIds = {couriers[0].unsettled[0].shipmentId, couriers[0].unsettled[1].shipmentId};
  payout.netReceived = api::DecimalNumber(QStringLiteral("1700.50"));
  run(apiCall(app.appAccountingSettle(payout, QStringLiteral("demo-payout-1"))));
  // The same payout under the same key. Its two parcels leave the courier's list once: 12 become
  // 10, whatever the repeat does to the answer.
  run(apiCall(app.appAccountingSettle(payout, QStringLiteral("demo-payout-1"))));
  couriers = run(apiCall(app.appAccountingCouriers()));
  EXPECT_EQ(couriers[0].unsettled.size(), 10u);

  api::ReportJobInputDto request;
  request.report = api::ReportJobInputDtoReport::balanceSheet;
  request.asOf = QStringLiteral("2025-03-15");
  api::ReportJobDto job = run(apiCall(app.appAccountingRequestJob(request)));
  EXPECT_EQ(job.status, api::ReportJobDtoStatus::queued);
  // The job moves on as it is looked at. It is queued when made and has to be done by the third
  // look, so the test needs no waiting.
  for (int look = 0; look < 3; ++look) job = run(apiCall(app.appAccountingJob(job.id)));
  EXPECT_EQ(job.status, api::ReportJobDtoStatus::succeeded);
  // Can only be asked for once the job has succeeded; the first bytes show that the answer is a
  // PDF and not an error text.
  EXPECT_TRUE(run(apiCall(app.appAccountingJobDownload(job.id))).startsWith("%PDF-"));
  const std::vector<api::ReportJobDto> jobs = run(apiCall(app.appAccountingListJobs()));
  std::set<QString> states;
  for (const api::ReportJobDto& each : jobs) states.insert(each.status.toString());
  // The set must be exactly these three. The job just finished accounts for the success; the
  // failed and the expired one come with the shop.
  EXPECT_EQ(states,
            (std::set<QString>{QStringLiteral("SUCCEEDED"), QStringLiteral("FAILED"), QStringLiteral("EXPIRED")}));
}

TEST(DemoCatalogue, IsTheSameOnEveryRunAndHoldsWhatTheTillNeeds) {
  // Two independent builds compared field by field. Ids, prices, barcodes and serials must not
  // depend on a clock or an unseeded random number, as other tests pick their items from this
  // catalogue.
  const demo::DemoCatalogue a = demo::makeCatalogue();
  const demo::DemoCatalogue b = demo::makeCatalogue();
  ASSERT_EQ(a.items.size(), b.items.size());
  for (size_t i = 0; i < a.items.size(); ++i) {
    EXPECT_EQ(a.items[i].variantId, b.items[i].variantId);
    EXPECT_EQ(a.items[i].price, b.items[i].price);
    EXPECT_EQ(a.items[i].barcode, b.items[i].barcode);
    EXPECT_EQ(a.items[i].serials, b.items[i].serials);
  }

  std::set<std::string> products, variants, skus, barcodes, serials;
  int bengali = 0, english = 0, serialTracked = 0, withoutBarcode = 0, variantLabels = 0;
  // The range U+0980 to U+09FF is the Bengali block of Unicode. A name that mixes both scripts
  // matches both patterns, so the two counts below may add up to more than the number of items.
  const QRegularExpression bengaliLetters(QStringLiteral("[\\x{0980}-\\x{09FF}]"));
  const QRegularExpression latinLetters(QStringLiteral("[A-Za-z]"));
  for (const demo::DemoItem& item : a.items) {
    products.insert(item.productId);
    // insert() reports false in second when the value was already there, so building the set is
    // the check for duplicates. The product id above is inserted without it, because variants of
    // one product share it.
    EXPECT_TRUE(variants.insert(item.variantId).second) << item.variantId;
    EXPECT_TRUE(skus.insert(item.sku).second) << item.sku;
    const QString name = QString::fromStdString(item.name);
    bengali += name.contains(bengaliLetters) ? 1 : 0;
    english += name.contains(latinLetters) ? 1 : 0;
    EXPECT_GT(item.price, 0) << item.sku;
    if (item.barcode) {
      EXPECT_TRUE(barcodes.insert(*item.barcode).second) << *item.barcode;
      // Fatal, because the next line cuts out the first 12 digits. ean13 completes those 12 with
      // the check digit, and the outcome must be the stored code itself.
      ASSERT_EQ(item.barcode->size(), 13u);
      EXPECT_EQ(demo::ean13(item.barcode->substr(0, 12)), *item.barcode);
    } else {
      ++withoutBarcode;
    }
    if (item.label) ++variantLabels;
    if (item.trackSerials) {
      ++serialTracked;
      // Goods tracked by serial have one serial for each piece in stock: a stock of 4 needs 4
      // serials. Otherwise the till could offer a piece that can't be named.
      EXPECT_EQ(static_cast<std::int64_t>(item.serials.size()), item.stock) << item.sku;
      EXPECT_TRUE(item.warrantyMonths.has_value());
    }
    for (const auto& s : item.serials) EXPECT_TRUE(serials.insert(s).second) << s;
  }
  // A range and not an exact figure, so a product may be added or dropped without touching the
  // test while the size stays that of a small shop.
  EXPECT_GE(products.size(), 180u);
  EXPECT_LE(products.size(), 220u);
  EXPECT_GT(a.items.size(), products.size()) << "products with variants";
  EXPECT_GT(bengali, 50);
  EXPECT_GT(english, 50);
  EXPECT_GT(serialTracked, 10);
  EXPECT_GT(withoutBarcode, 5);
  EXPECT_GT(variantLabels, 100);

  // Every category's parent exists, and the tree is three levels deep at most.
  for (const demo::DemoCategory& c : a.categories) {
    // Counts the category itself and then one more for each parent: a top category gives 1, its
    // grandchild 3. The limit of 10 in the loop ends it should two categories name each other as
    // parent; the check below then fails.
    int depth = 1;
    std::optional<std::string> parent = c.parentId;
    while (parent && depth < 10) {
      const auto it = std::find_if(a.categories.begin(), a.categories.end(),
                                   [&](const demo::DemoCategory& p) { return p.id == *parent; });
      // Fatal, since the iterator is dereferenced on the next line.
      ASSERT_NE(it, a.categories.end()) << c.id;
      parent = it->parentId;
      ++depth;
    }
    EXPECT_LE(depth, 3) << c.id;
  }
}

// Corner Store's purchase orders read as the program's models: a filtered page, an order with its
// returns and price review, a delivery recorded once for its key (its repeat with another body
// refused) and a return with a number of its own.
TEST(DemoService, PurchaseOrdersReadAsTheProgramsModelsAndRecordEachKeyOnce) {
  DemoRig rig;
  api::AppPosClient& pos = rig.pos();
  api::AppShopPurchasesListQuery ordered;
  ordered.status = api::PurchaseStatusFilter::ordered;
  const api::PurchasePageDto page = run(apiCall(pos.appShopPurchasesList(1, 20, ordered)));
  ASSERT_FALSE(page.data.empty());
  // Every order on the filtered page must have the status that was asked for; the list was checked
  // for being empty before, so the loop has something to look at.
  for (const api::PurchaseOrderDto& order : page.data) EXPECT_EQ(order.status, api::PurchaseOrderDtoStatus::ordered);
  const api::PurchasePageDto all = run(apiCall(pos.appShopPurchasesList(1, 20)));
  EXPECT_EQ(all.total.toInt(), 15);
  bool unknown = false;
  // A status the enumeration doesn't list must not fail the reading of the page. It arrives as
  // unknown, and the other orders stay readable.
  for (const api::PurchaseOrderDto& order : all.data) unknown = unknown || order.status.isUnknown();
  EXPECT_TRUE(unknown) << "one order's status is one the program does not know";

  const QString id = page.data.front().id;
  const api::PurchaseOrderDetailDto order = run(apiCall(pos.appShopPurchase(id)));
  ASSERT_FALSE(order.items.empty());
  api::ReceivePurchaseDto delivery;
  api::ReceiveLineInputDto line;
  line.itemId = order.items.front().id;
  // One piece only, so the order isn't complete and its status has to turn to partial.
  line.quantity = 1;
  delivery.lines = {line};
  const api::PurchaseOrderDetailDto received = run(apiCall(pos.appShopReceivePurchase(id, delivery, "demo-po-key")));
  EXPECT_EQ(received.status, api::PurchaseOrderDetailDtoStatus::partial);
  const api::PurchaseOrderDetailDto again = run(apiCall(pos.appShopReceivePurchase(id, delivery, "demo-po-key")));
  // The repeat is answered with the same received quantity. Booked again, it would be one higher.
  EXPECT_EQ(again.items.front().qtyReceived.toInt(), received.items.front().qtyReceived.toInt());
  // Same key, but 2 pieces instead of 1: now it is another delivery, and the key must not cover
  // it.
  delivery.lines.front().quantity = 2;
  EXPECT_EQ(problemOf(pos.appShopReceivePurchase(id, delivery, "demo-po-key")).code(),
            std::optional<QString>(QStringLiteral("IDEMPOTENCY_KEY_REUSED")));

  const api::PriceReviewDto review = run(apiCall(pos.appShopPriceReview(id)));
  // The one line that was delivered above is the one up for review.
  EXPECT_EQ(review.lines.size(), 1u);
  api::PurchaseReturnInputDto goods;
  api::PurchaseReturnLineInputDto back;
  back.purchaseOrderItemId = order.items.front().id;
  // Gives back the piece received above. The id is that of the order's line, not of the variant.
  back.quantity = 1;
  goods.lines = {back};
  const api::PurchaseReturnDto record = run(apiCall(pos.appPartnersReturnGoods(id, goods, "demo-return-key")));
  EXPECT_FALSE(record.number.isEmpty());
  const std::vector<api::PurchaseReturnDto> returns = run(apiCall(pos.appPartnersPurchaseReturns(id)));
  ASSERT_EQ(returns.size(), 1u);
  // The number in the answer and the number in the list read afterwards have to be the same, so it
  // was stored with the return.
  EXPECT_EQ(returns.front().number, record.number);

  const api::PurchaseOrderDetailDto returned = run(apiCall(pos.appShopPurchase(QStringLiteral("demo-po-2"))));
  EXPECT_FALSE(run(apiCall(pos.appPartnersPurchaseReturns(returned.id))).empty());
  const api::PriceReviewDto flagged = run(apiCall(pos.appShopPriceReview(QStringLiteral("demo-po-4"))));
  ASSERT_EQ(flagged.lines.size(), 3u);
  // Three lines with only the first two flagged, so the model is read with both values of the flag
  // and in a fixed order.
  EXPECT_TRUE(flagged.lines[0].needsReview && flagged.lines[1].needsReview && !flagged.lines[2].needsReview);
}

TEST(DemoService, SuppliersAndTheOrderEditorsWritesReadAsTheProgramsModels) {
  DemoRig rig;
  api::AppPosClient& pos = rig.pos();
  const api::SupplierPageDto active = run(apiCall(pos.appShopSuppliers(20)));
  EXPECT_EQ(active.data.size(), 20u);
  for (const api::SupplierDto& s : active.data) EXPECT_TRUE(s.isActive);
  api::AppShopSuppliersQuery everyone;
  everyone.includeInactive = true;
  const api::SupplierPageDto all = run(apiCall(pos.appShopSuppliers(20, everyone)));
  // The default list leaves out inactive suppliers, and the flag adds them. Comparing totals
  // avoids relying on which page they fall on.
  EXPECT_GT(all.total.toInt(), active.total.toInt()) << "some suppliers are switched off";
  api::AppShopSuppliersQuery byPhone;
  byPhone.q = QStringLiteral("01711");
  const api::SupplierPageDto found = run(apiCall(pos.appShopSuppliers(20, byPhone)));
  ASSERT_EQ(found.data.size(), 1u);
  EXPECT_EQ(found.data[0].name, QStringLiteral("Rahim Traders"));

  api::CreateSupplierDto fresh;
  fresh.name = QStringLiteral("Karim Store 2");
  fresh.phone = QStringLiteral("01600000000");
  // This local variable hides the helper function of the same name for the rest of the test. Both
  // calls below pass it, so they share one key.
  net::RequestExtras keyed;
  keyed.idempotencyKey = QStringLiteral("demo-sup-key");
  const api::SupplierDto made = run(apiCall(pos.appShopCreateSupplier(fresh, keyed)));
  EXPECT_EQ(run(apiCall(pos.appShopCreateSupplier(fresh, keyed))).id, made.id) << "one supplier per key";
  api::UpdateSupplierDto change;
  change.name = QStringLiteral("Karim Store 2");
  // Left empty, the phone given on creation is cleared, and the answer has no phone at all rather
  // than an empty text.
  change.phone = QString();
  change.email = QString();
  change.address = QStringLiteral("Road 4");
  change.note = QString();
  const api::SupplierDto changed = run(apiCall(pos.appShopUpdateSupplier(made.id, change)));
  EXPECT_EQ(changed.phone, std::nullopt);
  EXPECT_EQ(changed.address, std::optional<QString>(QStringLiteral("Road 4")));

  api::AppShopBarcodesQuery tea;
  tea.q = QStringLiteral("tea");
  const api::BarcodePageDto goods = run(apiCall(pos.appShopBarcodes(10, tea)));
  // The order's goods come first in the shop's list, before the catalogue's teas.
  ASSERT_FALSE(goods.data.empty());
  // Fixes the position as well, because the purchase order below is written for this first
  // variant.
  EXPECT_EQ(goods.data[0].variantId, u"demo-var-0");

  api::CreatePurchaseOrderDto order;
  order.supplierId = made.id;
  order.locationId = QStringLiteral("demo-loc-1");
  // 3 pieces at 12.5 make the 37.50 expected below; the total is worked out by the service, as the
  // request doesn't carry one.
  order.items = {{.variantId = goods.data[0].variantId, .quantity = 3, .unitCost = "12.5"}};
  order.expectedAt = QStringLiteral("2026-12-12T18:00:00.000Z");
  // Keeps the new order a draft, which the edit and the separate placing further down start from.
  order.placeNow = false;
  const api::PurchaseOrderDetailDto draft = run(apiCall(pos.appShopCreatePurchase(order, "po-create-demo")));
  EXPECT_EQ(draft.status, api::PurchaseOrderDetailDtoStatus::draft);
  EXPECT_EQ(draft.supplier.name, QStringLiteral("Karim Store 2"));
  EXPECT_EQ(draft.orderedTotal, QStringLiteral("37.50"));
  EXPECT_EQ(run(apiCall(pos.appShopCreatePurchase(order, "po-create-demo"))).id, draft.id) << "one order per key";
  api::UpdatePurchaseOrderDto edit;
  edit.items = {{.variantId = goods.data[0].variantId, .quantity = 4, .unitCost = "10"}};
  edit.note = QString();
  // An explicit null, which asks for the date to be removed, as opposed to a field that is simply
  // not set. The answer must then have no date, though the order was made with one.
  edit.expectedAt = api::null;
  const api::PurchaseOrderDetailDto edited = run(apiCall(pos.appShopUpdatePurchase(draft.id, edit)));
  EXPECT_EQ(edited.expectedAt, std::nullopt);
  // The edit replaces the line: 4 pieces at 10 give 40.00. Lines added to the old ones would give
  // 77.50.
  EXPECT_EQ(edited.orderedTotal, QStringLiteral("40.00"));
  EXPECT_EQ(run(apiCall(pos.appShopPlacePurchase(draft.id))).status, api::PurchaseOrderDetailDtoStatus::ordered);
  // Reads the order once more, so the new status is shown to be stored and not just returned by
  // the call that set it.
  EXPECT_EQ(run(apiCall(pos.appShopPurchase(draft.id))).status, api::PurchaseOrderDetailDtoStatus::ordered);

  // The supplier page: one supplier in full, a payment once per key, money handed back.
  const api::SupplierDetailDto rahim = run(apiCall(pos.appShopSupplier(QStringLiteral("demo-sup-1"))));
  EXPECT_EQ(rahim.payments.size(), 4u);
  api::SupplierPaymentInputDto payment;
  payment.amount = "500";
  payment.method = api::SupplierPaymentInputDtoMethod::card;
  const QString payKey = QStringLiteral("supplier-pay-1");
  const api::SupplierDetailDto paid = run(apiCall(pos.appShopPaySupplier(rahim.id, payment, payKey)));
  EXPECT_EQ(paid.balance, QStringLiteral("12000.00"));
  // Same key, same balance. Taken off a second time, the 500 would leave 11500.00.
  EXPECT_EQ(run(apiCall(pos.appShopPaySupplier(rahim.id, payment, payKey))).balance, QStringLiteral("12000.00"));
  api::SupplierRefundInputDto back;
  back.amount = "150.5";
  back.method = api::SupplierRefundInputDtoMethod::card;
  const QString refundKey = QStringLiteral("supplier-refund-1");
  EXPECT_EQ(run(apiCall(pos.appPartnersRefund(QStringLiteral("demo-sup-3"), back, refundKey))).amount,
            QStringLiteral("150.5"));
  // After the refund nothing is left open between the shop and this supplier; the balance is read
  // from the supplier's page and not from the refund's answer.
  EXPECT_EQ(run(apiCall(pos.appShopSupplier(QStringLiteral("demo-sup-3")))).balance, QStringLiteral("0.00"));

  // Old dues of all three states; an addition once per key, a correction and a void each move
  // what is owed and keep the old entry on file.
  ASSERT_EQ(rahim.oldDues.size(), 3u);
  EXPECT_FALSE(rahim.oldDues[0].voidedAt.has_value());
  EXPECT_TRUE(rahim.oldDues[1].voidedAt.has_value() && !rahim.oldDues[1].replacedById.has_value());
  // The replaced entry points at the one that took its place, which is how a corrected due is told
  // from one that was simply voided: the second entry has no such link.
  EXPECT_EQ(rahim.oldDues[2].replacedById, rahim.oldDues[0].id);
  // Only the entry in force counts. The voided and the replaced one stay in the list but add
  // nothing.
  EXPECT_EQ(rahim.oldDueTotal, QStringLiteral("1200.00"));
  api::SupplierOldDueInputDto due;
  due.amount = "300";
  const QString dueKey = QStringLiteral("supplier-old-due-1");
  const api::SupplierOldDueDto added = run(apiCall(pos.appPartnersAddOldDue(rahim.id, due, dueKey)));
  EXPECT_EQ(run(apiCall(pos.appPartnersAddOldDue(rahim.id, due, dueKey))).id, added.id);
  api::SupplierOldDueEditInputDto fix;
  fix.amount = "200";
  fix.reason = QStringLiteral("Checked the ledger");
  // A correction doesn't change the entry in place. It makes a new one of kind correction with an
  // id of its own, and that id is the one to void next.
  const api::SupplierOldDueDto corrected = run(apiCall(pos.appPartnersEditOldDue(rahim.id, added.id, fix)));
  EXPECT_EQ(corrected.kind, api::SupplierOldDueKind::correction);
  api::SupplierPaymentVoidInputDto why;
  why.reason = QStringLiteral("Typed twice");
  EXPECT_TRUE(run(apiCall(pos.appPartnersVoidOldDue(rahim.id, corrected.id, why))).voidedAt.has_value());
  const api::SupplierDetailDto after = run(apiCall(pos.appShopSupplier(rahim.id)));
  // Three seeded entries, the added one and its correction make 5; the repeated addition made
  // none.
  EXPECT_EQ(after.oldDues.size(), 5u);
  // The total rose by 300, became 200 through the correction and lost that again through the void,
  // so it is back at 1200.00. The balance below returns to its value after the payment in the same
  // way.
  EXPECT_EQ(after.oldDueTotal, QStringLiteral("1200.00"));
  EXPECT_EQ(after.balance, QStringLiteral("12000.00"));

  // Trade partners: one owing both ways, one settled; a set-off once per key lowers both sides,
  // its reversal raises them again, and unlinking takes the partner off the list.
  const api::TradePartnerPageDto partners = run(apiCall(pos.appPartnersList(1, 20)));
  ASSERT_EQ(partners.data.size(), 2u);
  EXPECT_EQ(partners.data[0].canSetOff, QStringLiteral("900.00"));
  EXPECT_EQ(partners.data[1].net, QStringLiteral("0.00"));
  const api::PartnerStatementDto statement = run(apiCall(pos.appPartnersStatement(QStringLiteral("demo-sup-5"), 20)));
  EXPECT_TRUE(statement.truncated);
  // The page is full with 20 entries and the flag says that there are more, so a screen can tell a
  // cut statement from one that happens to have 20.
  EXPECT_EQ(statement.data.size(), 20u);
  EXPECT_EQ(statement.setoffs.size(), 2u);
  api::SetoffInputDto setoff;
  setoff.amount = "400";
  const QString setoffKey = QStringLiteral("setoff-1");
  const api::SetoffResultDto setOff =
      run(apiCall(pos.appPartnersSetoff(QStringLiteral("demo-sup-5"), setoff, setoffKey)));
  // 900.00 could be set off before, and 400 of it now is. The repeat below has to name the same
  // set-off instead of taking another 400.
  EXPECT_EQ(setOff.partner.canSetOff, QStringLiteral("500.00"));
  EXPECT_EQ(run(apiCall(pos.appPartnersSetoff(QStringLiteral("demo-sup-5"), setoff, setoffKey))).setoff.id,
            setOff.setoff.id);
  api::SetoffReverseInputDto reason;
  reason.note = QStringLiteral("Wrong amount");
  // Goes by the id of the set-off, not by the partner, and brings the figure from 500.00 back to
  // 900.00.
  EXPECT_EQ(run(apiCall(pos.appPartnersReverse(setOff.setoff.id, reason))).partner.canSetOff, QStringLiteral("900.00"));
  run(apiCall(pos.appPartnersUnlink(QStringLiteral("demo-sup-4"))));
  EXPECT_EQ(run(apiCall(pos.appPartnersList(1, 20))).data.size(), 1u);
}

}  // namespace
}  // namespace ivrelt

namespace ivrelt {
namespace {

// One raw exchange with the demo as the corner store, for the back-office writes whose answers
// the screens then read back.
struct DemoExchange {
  // Stays 0 when no status arrived, for instance because the connection failed; no HTTP status has
  // that value.
  int status = 0;
  QByteArray body;
  // Parsing with exceptions switched off: a body that isn't JSON gives a discarded value instead
  // of a throw, so the test goes on to its own checks of status and content.
  Json json() const { return Json::parse(body.toStdString(), nullptr, false); }
};

// Sends one request and waits for its answer, past the rig's client and its interceptors. Tenant
// and key are therefore set here by hand.
DemoExchange demoSend(DemoRig& rig, const QByteArray& method, const QString& pathOrUrl, const QByteArray& body = {},
                      const QByteArray& type = "application/json") {
  // Counts over the whole run, so no two exchanges share a key. Two equal writes sent through this
  // helper are two writes; it isn't meant for testing retries.
  static int keys = 0;
  QNetworkAccessManager manager;
  // Upload and image addresses come from the service's answers and may be complete already, so
  // only a bare path gets the base address put in front.
  const QUrl url(pathOrUrl.startsWith(u"http") ? pathOrUrl : rig.service.baseUrl() + pathOrUrl);
  QNetworkRequest request(url);
  request.setRawHeader("x-tenant-id", demo::kDemoShop);
  request.setRawHeader("idempotency-key", "demo-key-" + QByteArray::number(++keys));
  if (!body.isEmpty()) request.setHeader(QNetworkRequest::ContentTypeHeader, type);
  QNetworkReply* reply = manager.sendCustomRequest(request, method, body);
  // Turns the event loop until the reply is done, which also lets a service in this process
  // answer. A timeout is recorded as a failure, but the function still returns what it has.
  EXPECT_TRUE(test::spinUntil([&] { return reply->isFinished(); }));
  // Status and body are copied out before the reply and, at the end of the function, its manager
  // go away.
  DemoExchange out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
  reply->deleteLater();
  return out;
}

QByteArray jsonBytes(const Json& value) { return QByteArray::fromStdString(value.dump()); }

// What a new user meets after each write: the booked parcel on its order, the placed phone
// order's page at its quoted total, a created product in the list and its figures, and a photo
// that goes up and comes back.
TEST(DemoBackOffice, WhatAWriteCreatesIsWhatTheScreensReadBack) {
  DemoRig rig;

  // An order that is confirmed and has no parcel yet.
  const Json page = demoSend(rig, "GET", QStringLiteral("/api/v1/app/orders?status=CONFIRMED&limit=50")).json();
  std::string orderId;
  // Falls back to an empty array when the answer has no data, so a failed request ends at the
  // assertion below and not in the loop.
  for (const Json& row : page.value("data", Json::array())) {
    // Going by this code, an order without a parcel has no such key at all, so the test is on its
    // presence and not on its value.
    if (!row.contains("shipmentStatus")) {
      orderId = row["id"];
      break;
    }
  }
  ASSERT_FALSE(orderId.empty());
  const QString base = QStringLiteral("/api/v1/app/orders/") + QString::fromStdString(orderId);
  const DemoExchange booked =
      demoSend(rig, "POST", base + QStringLiteral("/courier"),
               jsonBytes({{"connectionId", "conn-steadfast"}, {"codAmount", "0.00"}, {"autoDetectLocation", false}}));
  ASSERT_EQ(booked.status, 200) << booked.body.toStdString();
  const Json detail = demoSend(rig, "GET", base).json();
  ASSERT_TRUE(detail.contains("shipment"));
  // The id from the booking's answer must be the one on the order's page, so both speak of the
  // same parcel.
  EXPECT_EQ(detail["shipment"]["id"], booked.json()["id"]);
  EXPECT_EQ(detail["shipment"]["status"], "BOOKED");
  EXPECT_EQ(detail["shipment"]["provider"], "STEADFAST");

  // A phone order: its page opens and keeps the quote's total, fee and delivery included.
  const demo::DemoItem& item = firstItem(*rig.shop, [](const demo::DemoItem& i) { return !i.tracked || i.stock > 3; });
  // The quote gets a ready subtotal for two pieces and the delivery area. The order below names
  // the variant and the quantity instead, with the same area, and has to arrive at the same total
  // by its own reckoning.
  const Json quote =
      demoSend(rig, "POST", QStringLiteral("/api/v1/app/orders/phone-quote"),
               jsonBytes({{"subtotal", demo::moneyText(item.price * 2)}, {"deliveryArea", "INSIDE_DHAKA"}}))
          .json();
  const DemoExchange placed =
      demoSend(rig, "POST", QStringLiteral("/api/v1/app/orders"),
               jsonBytes({{"lines", Json::array({{{"variantId", item.variantId}, {"quantity", 2}}})},
                          {"shippingAddress",
                           {{"contactName", "Nusrat"},
                            {"phone", "01833445566"},
                            {"line1", "Road 5"},
                            {"deliveryArea", "INSIDE_DHAKA"}}},
                          {"source", "PHONE"}}));
  ASSERT_EQ(placed.status, 200) << placed.body.toStdString();
  const DemoExchange opened = demoSend(
      rig, "GET",
      QStringLiteral("/api/v1/app/orders/") + QString::fromStdString(placed.json()["orderId"].get<std::string>()));
  // Opening the page by the id from the placing shows that the order can be found; its total is
  // compared only after that.
  ASSERT_EQ(opened.status, 200) << opened.body.toStdString();
  EXPECT_EQ(opened.json()["grandTotal"], quote["total"]);

  // A created product heads the list and counts in the figures.
  const int before = demoSend(rig, "GET", QStringLiteral("/api/v1/app/products/stats")).json()["total"];
  // The price is sent as the number 1450 and read back below as the text "1450.00". The figure
  // taken before this call is what the new total is held against.
  const DemoExchange made = demoSend(rig, "POST", QStringLiteral("/api/v1/app/products"),
                                     jsonBytes({{"name", "Linen kurta"},
                                                {"basePrice", 1450},
                                                {"requiresShipping", true},
                                                {"isFeatured", false},
                                                {"categoryIds", Json::array()},
                                                {"mediaIds", Json::array()}}));
  ASSERT_EQ(made.status, 201) << made.body.toStdString();
  const Json stats = demoSend(rig, "GET", QStringLiteral("/api/v1/app/products/stats")).json();
  EXPECT_EQ(stats["total"], before + 1);
  // One row, newest first: the product just made has to be that row, or a user would look for it
  // in vain at the top of the list.
  const Json first =
      demoSend(rig, "GET", QStringLiteral("/api/v1/app/products?limit=1&sortBy=createdAt&sortOrder=desc")).json();
  EXPECT_EQ(first["data"][0]["id"], made.json()["id"]);
  EXPECT_EQ(first["data"][0]["priceMin"], "1450.00");

  // A photo: presigned onto the demo, put, confirmed, and served back byte for byte.
  const QByteArray photo("\x89PNG\r\n\x1a\n-demo-bytes", 19);
  // The announced size is the 19 bytes of the photo: 8 of a PNG signature and 11 of text. The
  // answer gives the id to confirm and the address to upload to.
  const DemoExchange presigned = demoSend(
      rig, "POST", QStringLiteral("/api/v1/app/media/presign"),
      jsonBytes(
          {{"filename", "kurta.png"}, {"mimeType", "image/png"}, {"size", photo.size()}, {"folder", "products"}}));
  ASSERT_EQ(presigned.status, 200) << presigned.body.toStdString();
  const std::string mediaId = presigned.json()["id"];
  const QString uploadUrl = QString::fromStdString(presigned.json()["uploadUrl"].get<std::string>());
  // Confirming before the bytes have arrived is a conflict. The same call succeeds after the
  // upload, so this early attempt must not spoil the record.
  EXPECT_EQ(
      demoSend(rig, "POST", QStringLiteral("/api/v1/app/media/%1/confirm").arg(QString::fromStdString(mediaId)), "{}")
          .status,
      409);
  // Sent to the address exactly as the service gave it, with the type that was announced.
  EXPECT_EQ(demoSend(rig, "PUT", uploadUrl, photo, "image/png").status, 200);
  const Json confirmed =
      demoSend(rig, "POST", QStringLiteral("/api/v1/app/media/%1/confirm").arg(QString::fromStdString(mediaId)), "{}")
          .json();
  EXPECT_EQ(confirmed["status"], "READY");
  EXPECT_EQ(confirmed["size"], photo.size());
  // Fetches by the address in the confirmed record, so the link the screens use is tested along
  // with the bytes.
  const DemoExchange back = demoSend(rig, "GET", QString::fromStdString(confirmed["url"].get<std::string>()));
  EXPECT_EQ(back.status, 200);
  EXPECT_EQ(back.body, photo);
}

// The ledger reports of Corner Store through the generated endpoints: three pages of customers,
// the owing filter and the search, amounts over 90 days, a day that paid out more than came in,
// and every report's files as a reader opens them.
TEST(DemoService, LedgerReportsReadAsTheProgramsModelsAndTheirFilesOpen) {
  DemoRig rig;
  api::AppPosClient& pos = rig.pos();
  // 90 days back from now, written as UTC text with milliseconds and parsed again to get an
  // Instant. Relative to today, so the seeded entries don't fall out of the window as time goes
  // by.
  const Instant from = *Instant::parseIso8601(QDateTime::currentDateTimeUtc().addDays(-90).toString(Qt::ISODateWithMs));
  const api::CustomerSummaryDto first = run(apiCall(pos.appLedgersCustomers(1, from)));
  EXPECT_EQ(first.total.toInt64(), 120);
  EXPECT_EQ(first.data.size(), 50u);
  const api::CustomerSummaryDto last = run(apiCall(pos.appLedgersCustomers(3, from)));
  // 120 customers at 50 to a page: the first two pages are full and the third has the remaining
  // 20.
  EXPECT_EQ(last.data.size(), 20u);
  EXPECT_EQ(last.totals.closing, first.totals.closing) << "the totals cover every page";
  api::AppLedgersCustomersQuery owing;
  owing.owing = true;
  const api::CustomerSummaryDto owingOnly = run(apiCall(pos.appLedgersCustomers(1, from, owing)));
  EXPECT_LT(owingOnly.total.toInt64(), 120);
  // The filter must leave only customers with something still open at the end; a closing figure of
  // zero or less doesn't belong here.
  for (const auto& row : owingOnly.data) EXPECT_GT(row.closing.toDouble(), 0) << row.id.toStdString();
  api::AppLedgersCustomersQuery search;
  search.q = QStringLiteral("Fatema");
  EXPECT_EQ(run(apiCall(pos.appLedgersCustomers(1, from, search))).total.toInt64(), 1);

  EXPECT_FALSE(run(apiCall(pos.appLedgersSuppliers(1, from))).data.empty());
  // The kind is part of what is asked for, so both sides are tried through the same model, and
  // each must have something in its oldest column.
  for (const api::LedgerAgingKind kind : {api::LedgerAgingKind::customers, api::LedgerAgingKind::suppliers}) {
    SCOPED_TRACE(kind.toString().toStdString());
    const api::PartyAgingDto aging = run(apiCall(pos.appLedgersAging(kind, 1)));
    EXPECT_GT(aging.totals.d91.toDouble(), 0);
  }
  const api::PartyCashFlowDto cash = run(apiCall(pos.appLedgersCash(from)));
  // One day with a negative net is enough; it makes sure that the sign survives the reading.
  EXPECT_TRUE(std::any_of(cash.days.begin(), cash.days.end(), [](const auto& d) { return d.net.toDouble() < 0; }));
  EXPECT_FALSE(cash.methods.empty());

  // Five reports in two formats, ten files in all, each traced by its path and format.
  for (const char* path : {"customers", "suppliers", "aging/customers", "aging/suppliers", "cash"}) {
    for (const char* format : {"pdf", "xlsx"}) {
      SCOPED_TRACE(std::string(path) + " " + format);
      // Put together by hand because path and format vary with the loop. It still goes through the
      // rig's HTTP client, so the interceptors add the tenant as for any other call.
      net::RequestOptions options = api::detail::requestOptions(
          "GET",
          QStringLiteral("/api/v1/app/pos/ledger-reports/") + QString::fromLatin1(path) + QStringLiteral("/export"), {},
          net::ResponseType::bytes);
      api::detail::addQuery(options.query, "format", QString::fromLatin1(format));
      const net::HttpResponse answer = run(rig.http->fetch(std::move(options)));
      EXPECT_EQ(answer.status, 200);
      // Points into the answer, which lives until the end of this round. It is null when the body
      // was read as something other than bytes.
      const QByteArray* bytes = std::get_if<QByteArray>(&answer.data);
      ASSERT_NE(bytes, nullptr);
      // An xlsx file is a ZIP archive and so starts with "PK" and the bytes 3 and 4; a PDF starts
      // with "%PDF-".
      EXPECT_TRUE(bytes->startsWith(std::string(format) == "pdf" ? QByteArray("%PDF-") : QByteArray("PK\x03\x04")));
    }
  }
}

TEST(DemoService, TheOnlineListingAndTheExpensesReadAsTheProgramsModelsAndTheirWritesHold) {
  DemoRig rig;
  api::AppPosClient& pos = rig.pos();
  const api::OnlinePageDto first = run(apiCall(pos.appShopOnline(1, 20)));
  ASSERT_EQ(first.data.size(), 20u);
  const qint64 sellable = first.counts.sellable.toInt64();
  EXPECT_GT(first.counts.hidden.toInt64(), 0);
  // The four kinds of visibility cover every product exactly once, so their counts must add up to
  // the total; a product counted twice or not at all shows here.
  EXPECT_EQ(sellable + first.counts.inquiry.toInt64() + first.counts.showcase.toInt64() + first.counts.hidden.toInt64(),
            first.total.toInt64());
  api::BulkOnlineDto bulk;
  // The first two rows of the page, which the size check above makes certain to exist. The
  // answer's count of 2 covers both.
  bulk.ids = {first.data[0].id, first.data[1].id};
  bulk.visibility = api::BulkOnlineDtoVisibility::hidden;
  EXPECT_EQ(run(apiCall(pos.appShopBulkOnline(bulk))).updated.toInt64(), 2);
  api::AppShopOnlineQuery hidden;
  hidden.visibility = api::OnlineVisibilityFilter::hidden;
  const api::OnlinePageDto shut = run(apiCall(pos.appShopOnline(1, 20, hidden)));
  // After the bulk change the filtered list may hold nothing but hidden products.
  for (const api::OnlineProductDto& p : shut.data)
    EXPECT_EQ(p.onlineVisibility, api::OnlineProductDtoOnlineVisibility::hidden);

  const std::vector<api::ExpenseCategoryDto> categories = run(apiCall(pos.appShopExpenseCategories()));
  ASSERT_EQ(categories.size(), 3u);
  // Exactly one of the three is switched off, so both states of a category are read.
  EXPECT_EQ(std::count_if(categories.begin(), categories.end(), [](const auto& c) { return !c.isActive; }), 1);
  // The shop's calendar day at UTC+6, not the computer's. At 19:00 UTC it is already 01:00 of the
  // next day there, and an expense dated by UTC could land on the wrong side of the window.
  const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(6 * 3600)).date();
  // From the first day of last month to today: on 15 March this starts on 1 February. Going to the
  // first of the month before stepping back avoids days the shorter month doesn't have.
  const InstantWindow twoMonths = shopWindow(QDate(today.year(), today.month(), 1).addMonths(-1), today);
  const api::ExpensePageDto page = run(apiCall(pos.appShopExpensesList(twoMonths.start, twoMonths.end, 1)));
  EXPECT_EQ(page.total.toInt64(), 8);
  api::CreateExpenseDto created;
  created.categoryId = categories[0].id;
  created.amount = api::DecimalNumber(QStringLiteral("450"));
  created.paidFrom = api::CreateExpenseDtoPaidFrom::bank;
  // Today lies inside the window, so the new expense must show in the count below.
  created.spentOn = today.toString(Qt::ISODate);
  const api::ExpenseDto once = run(apiCall(pos.appShopCreateExpense(created, QStringLiteral("expense-1"))));
  EXPECT_EQ(run(apiCall(pos.appShopCreateExpense(created, QStringLiteral("expense-1")))).id, once.id) << "once per key";
  // 8 and the one new expense make 9, although it was sent twice. Deleting it brings back 8.
  EXPECT_EQ(run(apiCall(pos.appShopExpensesList(twoMonths.start, twoMonths.end, 1))).total.toInt64(), 9);
  run(apiCall(pos.appShopDeleteExpense(once.id)));
  EXPECT_EQ(run(apiCall(pos.appShopExpensesList(twoMonths.start, twoMonths.end, 1))).total.toInt64(), 8);
}

}  // namespace
}  // namespace ivrelt

namespace ivrelt {
namespace {

// The store settings page's reads and writes: the record with every settings key, each write
// echoing what it stored (a null clears a key), the search-engine record, the tenant and the
// branding images, all read through the program's models.
TEST(DemoSettings, TheStoreRecordsWritesAnswerWithWhatTheyStored) {
  DemoRig rig;
  // The raw answer is fed to the program's own model by hand, so this test has both the reading
  // through the model and the plain JSON to look at.
  const api::StoreDto store = api::StoreDto::fromJson(demoSend(rig, "GET", QStringLiteral("/api/v1/app/store")).json());
  EXPECT_EQ(store.name, QStringLiteral("Corner Store"));
  ASSERT_TRUE(store.settings.has_value());
  // Asks only for the presence of each key, so a changed value doesn't break the test; a missing
  // one would leave its field on the settings page without anything to show.
  for (const char* key : {"codEnabled", "codFee", "insideDhakaRate", "flatShippingRate", "freeShippingOver",
                          "shippingZones", "orderNotesEnabled", "contactDockPhone", "contactDockWhatsapp",
                          "contactDockMessenger", "contactDockMessengerId", "contactDockWhatsappText"})
    EXPECT_TRUE(store.settings->json().contains(key)) << key;
  ASSERT_TRUE(store.socialLinks.has_value());
  // The links are kept as the JSON they came in, so an entry the program has no field for isn't
  // lost on reading.
  EXPECT_TRUE(store.socialLinks->json().contains("pinterest")) << "a network the program does not list";

  // A partial write: only the keys named are touched. null removes its key altogether, 25 is
  // stored as sent, and the shipping rate that wasn't named stays at 120.00.
  const Json settings = demoSend(rig, "POST", QStringLiteral("/api/v1/app/store/settings"),
                                 jsonBytes({{"insideDhakaRate", nullptr}, {"codFee", 25}}))
                            .json();
  EXPECT_FALSE(settings["settings"].contains("insideDhakaRate"));
  EXPECT_EQ(settings["settings"]["codFee"], 25);
  EXPECT_EQ(settings["settings"]["flatShippingRate"], "120.00") << "the other keys stay";
  const Json details = demoSend(rig, "POST", QStringLiteral("/api/v1/app/store"),
                                jsonBytes({{"name", "Corner Shop"}, {"tagline", nullptr}}))
                           .json();
  EXPECT_EQ(api::StoreDto::fromJson(details).name, QStringLiteral("Corner Shop"));
  // The cleared line is absent from the answer and not there as null, the same as with a cleared
  // settings key.
  EXPECT_FALSE(details.contains("tagline"));
  // Clearing the logo goes through the branding address, and the model has to read the result as
  // no logo.
  const Json branding =
      demoSend(rig, "POST", QStringLiteral("/api/v1/app/store/branding"), jsonBytes({{"logoMediaId", nullptr}})).json();
  EXPECT_FALSE(api::StoreDto::fromJson(branding).logoMediaId.has_value());
  EXPECT_EQ(demoSend(rig, "POST", QStringLiteral("/api/v1/app/store/status"), jsonBytes({{"status", "CLOSED"}}))
                .json()["status"],
            "CLOSED");
  // Read afresh after three further writes: the name was stored by the first of them, and neither
  // the branding nor the status write put the old one back.
  EXPECT_EQ(api::StoreDto::fromJson(demoSend(rig, "GET", QStringLiteral("/api/v1/app/store")).json()).name,
            QStringLiteral("Corner Shop"));

  const api::StoreSeoDto seo = api::StoreSeoDto::fromJson(
      demoSend(rig, "POST", QStringLiteral("/api/v1/app/store/seo"), jsonBytes({{"title", ""}})).json());
  // An empty text is a value of its own here and is kept, unlike null in the writes above. The
  // image that wasn't named in the request stays.
  EXPECT_EQ(seo.title, QStringLiteral(""));
  EXPECT_EQ(seo.ogImageMediaId, QStringLiteral("media-brand-share"));
  // The answer is the whole tenant as the model wants it, not just the one field that was sent.
  const api::TenantDto tenant = api::TenantDto::fromJson(
      demoSend(rig, "POST", QStringLiteral("/api/v1/app/tenant"), jsonBytes({{"salesChannel", "SHOP"}})).json());
  EXPECT_EQ(tenant.salesChannel, api::TenantDtoSalesChannel::shop);

  const api::MediaDto cover =
      api::MediaDto::fromJson(demoSend(rig, "GET", QStringLiteral("/api/v1/app/media/media-brand-cover")).json());
  // The address is optional in the model and is dereferenced on the next line, so the test has to
  // stop here without it.
  ASSERT_TRUE(cover.url.has_value());
  const DemoExchange image = demoSend(rig, "GET", *cover.url);
  EXPECT_EQ(image.status, 200);
  // Data that can't be decoded gives a null image of width 0, so one comparison covers both the
  // decoding and the size.
  EXPECT_TRUE(QImage::fromData(image.body).width() == 320) << "a PNG the program can draw";
}

}  // namespace
}  // namespace ivrelt
