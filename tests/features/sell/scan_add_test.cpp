// Scanning and adding over fakes of the service and the screen: what a code finds, what happens
// when it finds nothing, and when the line editor opens.
#include <gtest/gtest.h>

#include <QStringList>

#include <qcoro/qcorotimer.h>

#include <map>
#include <optional>
#include <vector>

#include "features/sell/model/scan_add.h"
#include "features/till/model/bill_math.h"
#include "support/coro.h"

using namespace ivrelt;
using namespace ivrelt::test;

namespace {

// The other texts derive from the variant id: "v1" gives product "p-v1" and name "Item v1", the
// name a toast quotes.
api::CounterItemDto scanItem(const QString& variant, const QString& barcode, const QString& sku) {
  api::CounterItemDto item;
  item.variantId = variant;
  item.productId = QStringLiteral("p-") + variant;
  item.name = QStringLiteral("Item ") + variant;
  item.sku = sku;
  item.barcode = barcode;
  item.price = QStringLiteral("120.00");
  item.currency = QStringLiteral("BDT");
  item.onlineVisibility = api::CounterItemDtoOnlineVisibility::sellable;
  return item;
}

// A shop with the single register reg-1, which has shift-1 open unless a test asks for it closed.
PosContext scanShop(QStringList permissions, bool open = true) {
  PosContext c;
  c.tenantId = QStringLiteral("t1");
  c.permissions = std::move(permissions);
  api::PosRegisterDto reg;
  reg.id = QStringLiteral("reg-1");
  reg.name = QStringLiteral("Front");
  reg.isActive = true;
  if (open) {
    api::SessionSummaryDto shift;
    shift.id = QStringLiteral("shift-1");
    shift.registerId = reg.id;
    reg.openSession = shift;
  }
  // The list takes a copy of the register, so the shift has to be attached before this line.
  c.registers = {reg};
  return c;
}

// The screen around ScanAdd: the counter and every signal record what they were asked.
struct ScanRig final : ScanAdd::Counter {
  // context() hands out a pointer to this member, so a test can replace the shop before it scans.
  PosContext shop = scanShop({QStringLiteral("pos.sell")});
  // till() returns a reference to this, so a change made while a lookup is waiting is what ScanAdd
  // sees when it resumes.
  TillState state;
  // What the lookup answers: an item, or a problem of this kind.
  std::optional<api::CounterItemDto> answer;
  // Thrown when neither a code's own answer nor the general one is set, so a plain rig knows no
  // codes.
  ApiProblemKind failure = ApiProblemKind::notFound;
  // What the quick product form gives back; empty means that no product was made.
  std::optional<api::CounterItemDto> created;
  // Answers and hold-ups of single codes.
  std::map<QString, api::CounterItemDto> answers;
  // Delays the lookup of a code, which leaves a test room to act between the question and the
  // answer.
  std::map<QString, std::chrono::milliseconds> heldFor;
  // The till refuses additions (its bill is frozen).
  bool refuses = false;

  // Entries read "code@register", so one comparison checks both what was asked and for which
  // register.
  QStringList lookedUp;
  QStringList events;  // "ok", "bad", "exchange:<code>", "quick:<code>", "problem:<kind>", "offline", "pay", ...
  QStringList toasts;
  QList<api::CounterItemDto> shown;
  // Declared last so that it is destroyed first: its signals write into the lists above, which
  // must outlive it.
  std::unique_ptr<ScanAdd> scan;

  // The register id matches the one scanShop makes. The lambdas capture this, so a rig has to stay
  // where it was built.
  ScanRig() {
    state.registerId = QStringLiteral("reg-1");
    state.restored = true;
    scan = std::make_unique<ScanAdd>(*this);
    // Signals and counter calls are written to one list, which lets a test check their order
    // across both, such as the sound before the addition.
    QObject::connect(scan.get(), &ScanAdd::exchangeWanted,
                     [this](const QString& code) { events << QStringLiteral("exchange:") + code; });
    QObject::connect(scan.get(), &ScanAdd::scanOk, [this] { events << QStringLiteral("ok"); });
    QObject::connect(scan.get(), &ScanAdd::scanBad, [this] { events << QStringLiteral("bad"); });
    QObject::connect(scan.get(), &ScanAdd::toast, [this](const QString& text, ToastTone) { toasts << text; });
    QObject::connect(scan.get(), &ScanAdd::problem, [this](const ApiProblem& p) {
      events << QStringLiteral("problem:") + apiProblemKindName(p.kind());
    });
    // Reads like "editor:v1:2:new": the variant, the quantity offered, and whether the line is
    // still to be added or already on the bill.
    QObject::connect(scan.get(), &ScanAdd::editLine, [this](const CartLine& line, bool newLine) {
      events << QStringLiteral("editor:%1:%2:%3").arg(line.variantId).arg(line.quantity).arg(newLine ? "new" : "old");
    });
    QObject::connect(scan.get(), &ScanAdd::focusSearch, [this] { events << QStringLiteral("focus"); });
    // Recorded as "clear" because this signal is what empties the search field.
    QObject::connect(scan.get(), &ScanAdd::submitted, [this](const QString&) { events << QStringLiteral("clear"); });
  }

  const PosContext* context() const override { return &shop; }
  const TillState& till() const override { return state; }
  // A QCoro task starts running when it is called, so the code is noted before the caller gets the
  // task back. The parameters are taken by value so that they survive the wait.
  QCoro::Task<api::CounterItemDto> lookup(QString code, QString registerId) override {
    lookedUp << code + u'@' + registerId;
    const auto held = heldFor.find(code);
    // Codes with no delay skip the suspension and are answered within the call itself.
    if (held != heldFor.end()) co_await QCoro::sleepFor(held->second);
    // A code's own answer goes before the general one, so two codes can give two different items
    // in one test.
    const auto own = answers.find(code);
    if (own != answers.end()) co_return api::CounterItemDto(own->second);
    if (answer) co_return *answer;
    throw ApiProblem(failure);
  }
  // The register is ignored here; the event shows only which code the form was opened for.
  QCoro::Task<std::optional<api::CounterItemDto>> quickProduct(QString, QString code) override {
    events << QStringLiteral("quick:") + code;
    co_return created;
  }
  QList<api::CounterItemDto> listed() const override { return shown; }
  PosStrings strings() const override { return PosStrings(QStringLiteral("en")); }
  bool add(const api::CounterItemDto& item) override {
    if (refuses) {
      events << QStringLiteral("refused:") + item.variantId;
      return false;
    }
    // Uses the real bill arithmetic, so tests can check true quantities: the same variant added
    // twice makes one line of 2.
    state.cart = addItem(state.cart, item);
    events << QStringLiteral("add:") + item.variantId;
    return true;
  }
  // Also flips the state, as the scan goes on to the device's catalogue after calling this.
  void markOffline() override {
    state.online = false;
    events << QStringLiteral("offline");
  }
  void goPay() override { events << QStringLiteral("pay"); }
};

}  // namespace

// Folding turns Bengali digits into ASCII ones and drops blanks and tabs at the ends. Of the
// receipt numbers, five and six digits pass while three and eight fail; a prefix may stand with or
// without one hyphen.
TEST(ScanAdd, CodesAreFoldedAndTrimmedAndReceiptNumbersRecognised) {
  EXPECT_EQ(scanCode(u"  ১২৩৪৫\t"), QStringLiteral("12345"));
  EXPECT_EQ(scanCode(u"   "), QString());
  struct Case {
    const char* name;
    const char* code;
    bool receipt;
  };
  const Case cases[] = {
      {"digits only", "123456", true},           {"prefix and hyphen", "INV-00412", true},
      {"prefix without hyphen", "S00412", true}, {"three digits", "123", false},
      {"eight digits", "INV-12345678", false},   {"seven letters", "INVOICE-1234", false},
      {"two hyphens", "IN--1234", false},        {"trailing letter", "1234A", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isReceiptNumber(QString::fromLatin1(c.code)), c.receipt);
  }
}

// Follows one online scan per row and checks its result, its events in order and its toasts. An
// unknown code can end in the quick product form, the exchange, a refusal or silence, depending on
// permissions, the kind of failure and how the scan was started.
TEST(ScanAdd, OutcomesOfAScan) {
  const QString refund = QStringLiteral("pos.refund");
  const QString create = QStringLiteral("products.create");
  const QString sell = QStringLiteral("pos.sell");
  struct Case {
    const char* name;
    const char* code;
    QStringList permissions;
    bool found = false;
    // Matters only in rows where nothing is found.
    ApiProblemKind failure = ApiProblemKind::notFound;
    // Passed on to scan(); a quiet scan leaves out the sound and the toast when nothing matches.
    bool quiet = false;
    // Puts the till in the state of adding to an earlier sale, where a receipt number must not
    // lead away to an exchange.
    bool addTo = false;
    // Makes the quick product form return the new item v9 instead of nothing.
    bool createdItem = false;
    // The value scan() returns: true for a found item and for an exchange. It is false for an
    // unknown code even when the quick product form then adds an item, as the second row shows.
    bool want = false;
    QStringList events;
    QStringList toasts;
  };
  // INV-00412 opens the exchange only after a plain "not found". A server error or a refusal says
  // nothing about whether the code exists, so those rows report the problem instead. The first
  // row's empty failure is not used, because its lookup answers.
  const std::vector<Case> cases = {
      {"found", " 8901234 ", {sell}, true, {}, false, false, false, true, {"ok", "add:v1", "focus"}, {}},
      {"unknown code, may create: the quick product is offered",
       "ZX-1",
       {sell, create},
       false,
       ApiProblemKind::notFound,
       false,
       false,
       true,
       false,
       {"bad", "quick:ZX-1", "ok", "add:v9", "focus"},
       {"Item v9 added to the shop and the bill."}},
      {"unknown code, may not create",
       "ZX-1",
       {sell},
       false,
       ApiProblemKind::notFound,
       false,
       false,
       false,
       false,
       {"bad"},
       {"Nothing in the shop has the code ZX-1. Ask a manager to add it."}},
      {"receipt number not found opens the exchange, silently",
       "INV-00412",
       {sell, refund},
       false,
       ApiProblemKind::notFound,
       false,
       false,
       false,
       true,
       {"exchange:INV-00412"},
       {}},
      {"receipt number on a server error is no exchange",
       "INV-00412",
       {sell, refund},
       false,
       ApiProblemKind::server,
       false,
       false,
       false,
       false,
       {"bad", "problem:server"},
       {}},
      {"receipt number refused is no exchange",
       "INV-00412",
       {sell, refund},
       false,
       ApiProblemKind::forbidden,
       false,
       false,
       false,
       false,
       {"bad", "problem:forbidden"},
       {}},
      {"receipt number while adding to a sale is an unknown code",
       "INV-00412",
       {sell, refund},
       false,
       ApiProblemKind::notFound,
       false,
       true,
       false,
       false,
       {"bad"},
       {"Nothing in the shop has the code INV-00412. Ask a manager to add it."}},
      {"eight digits are no receipt number",
       "INV-12345678",
       {sell, refund},
       false,
       ApiProblemKind::notFound,
       false,
       false,
       false,
       false,
       {"bad"},
       {"Nothing in the shop has the code INV-12345678. Ask a manager to add it."}},
      {"quiet: nothing found stays silent",
       "ZX-1",
       {sell, create},
       false,
       ApiProblemKind::notFound,
       true,
       false,
       false,
       false,
       {},
       {}},
      {"quiet still opens the exchange",
       "INV-00412",
       {sell, refund},
       false,
       ApiProblemKind::notFound,
       true,
       false,
       false,
       true,
       {"exchange:INV-00412"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanRig rig;
    rig.shop = scanShop(c.permissions);
    // The general answer matches any code, so the blanks around " 8901234 " are tested by the
    // lookup list below and not by the match.
    if (c.found) rig.answer = scanItem(QStringLiteral("v1"), QStringLiteral("8901234"), QStringLiteral("A-1"));
    rig.failure = c.failure;
    if (c.createdItem) rig.created = scanItem(QStringLiteral("v9"), QStringLiteral("ZX-1"), QStringLiteral("Q-9"));
    if (c.addTo) {
      AddToDraft draft;
      draft.orderId = QStringLiteral("o1");
      rig.state.addTo = draft;
    }
    const bool dealt = run(rig.scan->scan(QString::fromUtf8(c.code), c.quiet));
    EXPECT_EQ(dealt, c.want);
    // Exactly one lookup, with the trimmed code. Receipt numbers are looked up as products too,
    // before an exchange is considered.
    EXPECT_EQ(rig.lookedUp, QStringList{QString::fromUtf8(c.code).trimmed() + QStringLiteral("@reg-1")});
    EXPECT_EQ(rig.events, c.events);
    EXPECT_EQ(rig.toasts, c.toasts);
  }
}

// These scans end without a sound, a toast or a lookup, and return false.
TEST(ScanAdd, NothingIsLookedUpWithoutACodeARegisterOrAShift) {
  struct Case {
    const char* name;
    const char* code;
    bool open;
    bool registerSet;
  };
  const Case cases[] = {
      {"blanks only", "   ", true, true},
      {"no shift open", "8901234", false, true},
      {"no register", "8901234", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanRig rig;
    rig.shop = scanShop({QStringLiteral("pos.sell")}, c.open);
    // The shop still lists reg-1; what is missing is the till's own choice of register.
    if (!c.registerSet) rig.state.registerId.reset();
    // An item is ready to be found, so a lookup that slipped through would show up as an addition.
    rig.answer = scanItem(QStringLiteral("v1"), QStringLiteral("8901234"), QStringLiteral("A-1"));
    EXPECT_FALSE(run(rig.scan->scan(QString::fromLatin1(c.code))));
    EXPECT_TRUE(rig.lookedUp.isEmpty());
    EXPECT_TRUE(rig.events.isEmpty());
  }
}

// Two ways lead to the device's catalogue: a till already offline goes there directly, and one
// whose lookup times out or loses the network is first marked offline. The scan then ends like any
// other, with the same sound and addition.
TEST(ScanAdd, OfflineAndTimedOutScansAreAnsweredFromTheCatalogue) {
  const QList<api::CounterItemDto> catalogue = {
      scanItem(QStringLiteral("v1"), QStringLiteral("111"), QStringLiteral("SHIRT-L")),
      scanItem(QStringLiteral("v2"), QStringLiteral("222"), QStringLiteral("CUP-6"))};
  struct Case {
    const char* name;
    // When false the lookup is skipped, so the row's failure is not thrown.
    bool online;
    ApiProblemKind failure;
    // Separates a device with no catalogue from one whose catalogue lacks the code; the two give
    // different messages.
    bool catalogueHeld;
    const char* code;
    bool want;
    QStringList events;
    QStringList toasts;
  };
  // The SKU match ignores case, so "shirt-l" finds SHIRT-L, while "222" is matched by barcode.
  const Case cases[] = {
      {"offline, by barcode", false, ApiProblemKind::notFound, true, "222", true, {"ok", "add:v2", "focus"}, {}},
      {"time-out, by SKU in another case",
       true,
       ApiProblemKind::timeout,
       true,
       "shirt-l",
       true,
       {"offline", "ok", "add:v1", "focus"},
       {}},
      {"network failure, nothing matches",
       true,
       ApiProblemKind::network,
       true,
       "999",
       false,
       {"offline", "bad"},
       {"Nothing on this device has the code 999"}},
      {"offline without a catalogue",
       false,
       ApiProblemKind::notFound,
       false,
       "222",
       false,
       {"bad"},
       {"Offline, and this device has no copy of the catalogue yet."}},
      {"offline, receipt numbers are not recognised",
       false,
       ApiProblemKind::notFound,
       true,
       "INV-00412",
       false,
       {"bad"},
       {"Nothing on this device has the code INV-00412"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanRig rig;
    // The refund permission is granted so that INV-00412 fails because the till is offline and not
    // because an exchange is forbidden.
    rig.shop = scanShop({QStringLiteral("pos.sell"), QStringLiteral("pos.refund")});
    rig.state.online = c.online;
    rig.failure = c.failure;
    if (c.catalogueHeld) rig.state.catalogue = CatalogueStore(catalogue);
    EXPECT_EQ(run(rig.scan->scan(QString::fromLatin1(c.code))), c.want);
    // A failed lookup is not repeated: one call when the scan began online, none when it began
    // offline.
    EXPECT_EQ(rig.lookedUp.size(), c.online ? 1 : 0);
    EXPECT_EQ(rig.events, c.events);
    EXPECT_EQ(rig.toasts, c.toasts);
  }
}

// There are two reasons for the editor. With edit on add, a tapped item is offered before it
// reaches the bill; a product with serials is added first and then opened so that its serial can
// be entered.
TEST(ScanAdd, TheLineEditorOpensForEditOnAddAndForSerials) {
  struct Case {
    const char* name;
    bool editOnAdd;
    // True for an item picked on screen and false for a scanned one, which must not be held up by
    // an editor.
    bool tapped;
    bool serials;
    // True when the scanned code was the serial itself, so there is nothing left to ask.
    bool matchedSerial;
    QStringList events;
  };
  // Each row starts with one v1 on the bill. "editor:v1:2:new" proposes 2 while the bill still
  // holds 1; "editor:v1:2:old" comes after the addition, when the line really is 2.
  const Case cases[] = {
      {"tapped, edit on add: the editor with one more, nothing added", true, true, false, false, {"editor:v1:2:new"}},
      {"scanned, edit on add: added", true, false, false, false, {"add:v1", "focus"}},
      {"tapped, no edit on add: added", false, true, false, false, {"add:v1", "focus"}},
      {"serial product by barcode: the editor for the serial",
       false,
       false,
       true,
       false,
       {"add:v1", "editor:v1:2:old"}},
      {"serial product by its serial: no editor", false, false, true, true, {"add:v1", "focus"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanRig rig;
    rig.shop.settings.editItemOnAdd = c.editOnAdd;
    api::CounterItemDto item = scanItem(QStringLiteral("v1"), QStringLiteral("111"), QStringLiteral("A"));
    item.trackSerials = c.serials;
    rig.state.cart = addItem(rig.state.cart, item);  // one already on the bill
    // Set after the first addition, so only the second one carries the serial.
    if (c.matchedSerial) item.matchedSerial = QStringLiteral("SN-1");
    // Calls add() directly, without a scan, which is why no row expects "ok".
    rig.scan->add(item, c.tapped);
    EXPECT_EQ(rig.events, c.events);
    // The expected quantity follows from the first event: 2 if the item was added, or 1 if the
    // editor opened instead.
    EXPECT_EQ(rig.state.cart.lines.first().quantity, c.events.first().startsWith(u"add") ? 2 : 1);
  }
}

// Enter tries the text as a code first and falls back on the listed results only when no item has
// that code. "clear" appears just in the rows where something was added, so unmatched text stays
// in the field to be corrected.
TEST(ScanAdd, EnterInTheSearchField) {
  struct Case {
    const char* name;
    const char* text;
    // How many results the search shows below the field when Enter is pressed.
    int listed;
    bool found;
    TillPanel panel;
    QStringList events;
    QStringList toasts;
  };
  // With three results listed, the code 111 still adds v1 and not a listed item. A single result
  // is added without the "ok" sound, and with two the choice is left to the person at the till.
  const Case cases[] = {
      {"empty text goes to payment", "  ", 0, false, TillPanel::bill, {"pay"}, {}},
      {"a code adds and empties the field", "111", 3, true, TillPanel::bill, {"ok", "add:v1", "focus", "clear"}, {}},
      {"no code, one result: it is added quietly", "cup", 1, false, TillPanel::bill, {"add:r0", "focus", "clear"}, {}},
      {"no code, several results: the text stays, silently", "cup", 2, false, TillPanel::bill, {}, {}},
      // The bill stands while it is paid: the text is refused aloud and looked up nowhere.
      {"while paying, one result", "cup", 1, false, TillPanel::pay, {"bad"}, {"Go back to the bill (Esc) to add cup."}},
      {"while paying, several results",
       "cup",
       2,
       false,
       TillPanel::pay,
       {"bad"},
       {"Go back to the bill (Esc) to add cup."}},
      {"while paying, a code", "111", 0, true, TillPanel::pay, {"bad"}, {"Go back to the bill (Esc) to add 111."}},
      {"no code, no results: the unknown-code path",
       "cup",
       0,
       false,
       TillPanel::bill,
       {"bad"},
       {"Nothing in the shop has the code cup. Ask a manager to add it."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanRig rig;
    rig.state.panel = c.panel;
    if (c.found) rig.answer = scanItem(QStringLiteral("v1"), QStringLiteral("111"), QStringLiteral("A"));
    // The listed items get ids r0, r1 and so on and have no barcode, so an added "r0" can only
    // have come from the list.
    for (int i = 0; i < c.listed; ++i)
      rig.shown << scanItem(QStringLiteral("r%1").arg(i), QString(), QStringLiteral("R%1").arg(i));
    run(rig.scan->submit(QString::fromLatin1(c.text)));
    EXPECT_EQ(rig.events, c.events);
    EXPECT_EQ(rig.toasts, c.toasts);
    // Paying is checked before the lookup, so even a code that would be found is not asked for.
    if (c.panel == TillPanel::pay) EXPECT_TRUE(rig.lookedUp.isEmpty());
  }
}

// Lookups run side by side, but their results are applied in the order of scanning. The quick
// answer for 222 has to wait for the slow one for 111.
TEST(ScanAdd, ScansEndInTheOrderTheyWereReadEachOnce) {
  ScanRig rig;
  rig.answers[QStringLiteral("111")] = scanItem(QStringLiteral("v1"), QStringLiteral("111"), QStringLiteral("A"));
  rig.answers[QStringLiteral("222")] = scanItem(QStringLiteral("v2"), QStringLiteral("222"), QStringLiteral("B"));
  // Long enough for the second answer to be ready first, which is the situation under test.
  rig.heldFor[QStringLiteral("111")] = std::chrono::milliseconds(80);
  // Both tasks start on being called, so the second scan begins while the first is still held up.
  QCoro::Task<bool> first = rig.scan->scan(QStringLiteral("111"));
  QCoro::Task<bool> second = rig.scan->scan(QStringLiteral("222"));
  EXPECT_EQ(rig.lookedUp, (QStringList{QStringLiteral("111@reg-1"), QStringLiteral("222@reg-1")}))
      << "both are looked up at once";
  // Waiting for the second scan first shows that it completes by itself and does not need someone
  // to await the first.
  EXPECT_TRUE(run(std::move(second)));
  EXPECT_TRUE(run(std::move(first)));
  // Six events in all: each code is added once, and the sounds and additions of the two scans do
  // not mix.
  EXPECT_EQ(rig.events, (QStringList{QStringLiteral("ok"), QStringLiteral("add:v1"), QStringLiteral("focus"),
                                     QStringLiteral("ok"), QStringLiteral("add:v2"), QStringLiteral("focus")}));
}

// The state is compared again once the answer arrives, because the till may have moved on during
// the wait. A switch of shop or register drops the answer silently; a move to payment is
// announced.
TEST(ScanAdd, AnAnswerForAnotherShopRegisterOrPanelChangesNothing) {
  struct Case {
    const char* name;
    // Applied to the till while the lookup is still waiting.
    std::function<void(TillState&)> change;
    QStringList events;  // a scan the bill being paid missed is said, never lost unseen
  };
  const Case cases[] = {
      {"the shop was switched", [](TillState& t) { t.tenantId = QStringLiteral("t2"); }, {}},
      {"the register was switched", [](TillState& t) { t.registerId = QStringLiteral("reg-2"); }, {}},
      {"the till went to payment", [](TillState& t) { t.panel = TillPanel::pay; }, {QStringLiteral("bad")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanRig rig;
    // Matches the shop's own tenant, so that "t2" is a real switch and the other two rows begin
    // from a consistent state.
    rig.state.tenantId = QStringLiteral("t1");
    rig.answer = scanItem(QStringLiteral("v1"), QStringLiteral("111"), QStringLiteral("A"));
    // Keeps the lookup suspended until the event loop runs, which first happens in run() below.
    rig.heldFor[QStringLiteral("111")] = std::chrono::milliseconds(30);
    QCoro::Task<bool> scan = rig.scan->scan(QStringLiteral("111"));
    // Made before the loop turns, so the change is in place by the time the item arrives.
    c.change(rig.state);
    EXPECT_FALSE(run(std::move(scan)));
    EXPECT_EQ(rig.events, c.events);
    // One toast goes with the one "bad" sound, and none with a silent drop.
    EXPECT_EQ(rig.toasts.size(), c.events.size());
    EXPECT_TRUE(rig.state.cart.lines.isEmpty());
  }
}

// Here the till is paying before the scan begins, so it is refused without a lookup, unlike a scan
// overtaken by payment.
TEST(ScanAdd, AScanWhilePayingIsRefusedAloud) {
  ScanRig rig;
  rig.state.panel = TillPanel::pay;
  // The code would be found if it were asked for, so the empty bill is due to the refusal.
  rig.answer = scanItem(QStringLiteral("v1"), QStringLiteral("111"), QStringLiteral("A"));
  EXPECT_FALSE(run(rig.scan->scan(QStringLiteral("111"))));
  EXPECT_TRUE(rig.lookedUp.isEmpty());
  EXPECT_EQ(rig.events, QStringList{QStringLiteral("bad")});
  EXPECT_EQ(rig.toasts, QStringList{QStringLiteral("Go back to the bill (Esc) to add 111.")});
  EXPECT_TRUE(rig.state.cart.lines.isEmpty());
}

// A bill whose payment went out without an answer takes nothing: a scan, a tap and a scan answered
// from the device's catalogue are refused aloud, and the bill stays as it went out.
TEST(ScanAdd, AFrozenBillTakesNothingAndSaysSo) {
  // Serves as both the service's answer and the catalogue's content, so each of the three ways in
  // would have something to add.
  const api::CounterItemDto item = scanItem(QStringLiteral("v1"), QStringLiteral("111"), QStringLiteral("A"));
  struct Case {
    const char* name;
    bool online;
    bool tapped;
  };
  // The rows differ in where the item comes from, but all of them must end in the same sound, the
  // same message and an unchanged bill.
  const Case cases[] = {{"a scan", true, false}, {"a tap in the grid", true, true}, {"a scan offline", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanRig rig;
    // A different variant from the scanned one, so an addition would show as a second line.
    rig.state.cart =
        addItem(rig.state.cart, scanItem(QStringLiteral("v0"), QStringLiteral("000"), QStringLiteral("Z")));
    // A pay key on the state is what freezes the bill here; the panel is left as it was, so the
    // refusal does not come from the payment view.
    rig.state.payKey = QStringLiteral("k-out");
    rig.state.online = c.online;
    rig.state.catalogue = CatalogueStore(QList<api::CounterItemDto>{item});
    rig.answer = item;
    if (c.tapped) {
      // A tap goes straight to add() without passing through scan(), so the refusal has to hold
      // there as well.
      rig.scan->add(item, true);
    } else {
      EXPECT_FALSE(run(rig.scan->scan(QStringLiteral("111"))));
    }
    EXPECT_EQ(rig.events, QStringList{QStringLiteral("bad")});
    // Looked up by its key and not written out, so the test holds to the message chosen and not to
    // its wording.
    EXPECT_EQ(rig.toasts, QStringList{PosStrings(QStringLiteral("en"))("bill.frozen")});
    EXPECT_EQ(rig.state.cart.lines.size(), 1);
  }
}
