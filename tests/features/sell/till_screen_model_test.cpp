// What the till screen shows, by table: the page, the top bar, the product area, the chip rows
// and the toasts of a replay.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "features/sell/model/product_search.h"
#include "features/sell/model/till_screen_model.h"
#include "features/till/model/bill_math.h"

using namespace ivrelt;

namespace {

// Every label the tables expect is compared as exact English text from these strings, so a
// reworded English string fails here even when the logic behind it is unchanged. The views take
// the strings as an argument, which is why no locale has to be set up first.
const PosStrings kEn(QStringLiteral("en"));

// Names are derived from the id: "a" gives the name "Till a" and, when open, the session "shift-a"
// opened by Rina. The expected badges, titles and shift keys are built on that pattern. Active and
// open are independent, so a switched-off register can still have an open shift.
api::PosRegisterDto screenRegister(const char* id, bool active, bool open) {
  api::PosRegisterDto r;
  r.id = QString::fromLatin1(id);
  r.name = QStringLiteral("Till ") + r.id;
  r.isActive = active;
  // A closed register is one whose openSession is left unset; there is no separate flag for it.
  if (open) {
    api::SessionSummaryDto s;
    s.id = QStringLiteral("shift-") + r.id;
    s.registerId = r.id;
    s.openedBy.name = QStringLiteral("Rina");
    r.openSession = s;
  }
  return r;
}

// The registers keep the order they are given in, which matters where the first active one is
// chosen.
PosContext screenShop(QStringList permissions, std::vector<api::PosRegisterDto> registers) {
  PosContext c;
  c.tenantId = QStringLiteral("t1");
  c.permissions = std::move(permissions);
  c.registers = std::move(registers);
  return c;
}

// Everything but the price, currency and visibility follows from the variant: "v1" becomes product
// "p-v1", SKU "SKU-v1" and, with no name given, "Item v1". Tests that search by text pass a name,
// so that the match does not hang on the generated one.
api::CounterItemDto screenItem(const QString& variant, const QString& name = {}) {
  api::CounterItemDto item;
  item.variantId = variant;
  item.productId = QStringLiteral("p-") + variant;
  item.name = name.isEmpty() ? QStringLiteral("Item ") + variant : name;
  item.sku = QStringLiteral("SKU-") + variant;
  item.price = QStringLiteral("10.00");
  item.currency = QStringLiteral("BDT");
  item.onlineVisibility = api::CounterItemDtoOnlineVisibility::sellable;
  return item;
}

// A till past its loading step, standing at register "a" unless told otherwise; std::nullopt
// stands for a till that has no register yet. The online flag is left at the default of TillState,
// which the product area test relies on being true.
TillState restoredTill(std::optional<QString> registerId = QStringLiteral("a")) {
  TillState t;
  t.restored = true;
  t.registerId = std::move(registerId);
  return t;
}

// The id comes from the status, so two sales of the same status share an id. The top bar case with
// two pending sales still expects "2 waiting": entries are counted, not distinct ids.
QueuedSale queuedSale(const char* status) {
  QueuedSale q;
  q.id = QStringLiteral("q-") + QString::fromLatin1(status);
  q.status = QString::fromLatin1(status);
  return q;
}

// Without a parent the parentId stays unset, which makes the category a top-level one. A parent is
// named by its id, not by its label.
api::CounterCategoryDto category(const char* id, const char* name, const char* parent = nullptr) {
  api::CounterCategoryDto c;
  c.id = QString::fromLatin1(id);
  c.name = QString::fromLatin1(name);
  if (parent) c.parentId = QString::fromLatin1(parent);
  return c;
}

}  // namespace

// Several rows meet more than one condition at once, which pins the precedence: progress, then
// forbidden, then noRegister, then closedShift, and selling only when none of these applies. A
// reordering of the checks shows up in the rows whose name says "outranks".
TEST(TillScreenModel, WhatTheScreenShowsInOrder) {
  const QString sell = QStringLiteral("pos.sell");
  const PosContext open = screenShop({sell}, {screenRegister("a", true, true)});
  const PosContext noSell = screenShop({QStringLiteral("shop.read")}, {screenRegister("a", true, true)});
  // The shift is open and the till stands at this very register, so noRegister can come only from
  // the register being inactive.
  const PosContext noneActive = screenShop({sell}, {screenRegister("a", false, true)});
  const PosContext closed = screenShop({sell}, {screenRegister("a", true, false)});
  // Differs from the usual till in this one flag, so the progress page in its rows cannot have
  // another cause.
  TillState notRestored = restoredTill();
  notRestored.restored = false;
  struct Case {
    const char* name;
    const PosContext* context;
    TillState till;
    TillShows want;
  };
  const Case cases[] = {
      {"no context yet", nullptr, restoredTill(), TillShows::progress},
      {"the till not restored yet", &open, notRestored, TillShows::progress},
      {"not restored outranks a missing permission", &noSell, notRestored, TillShows::progress},
      {"no permission to sell", &noSell, restoredTill(), TillShows::forbidden},
      {"no permission outranks no register", &noSell, restoredTill(std::nullopt), TillShows::forbidden},
      {"registers but none active", &noneActive, restoredTill(), TillShows::noRegister},
      {"the register's shift is closed", &closed, restoredTill(), TillShows::closedShift},
      {"selling", &open, restoredTill(), TillShows::selling},
  };
  for (const Case& c : cases) {
    // All rows share the same expectation lines, so the trace is what tells which row failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tillScreenView(c.context, c.till, {}, kEn).shows, c.want);
  }
}

// The switched-off register comes first and has an open shift, and "b" has one too, yet the
// fallback must be "a", whose shift is closed. The choice goes by active and by order, without
// regard to shifts.
TEST(TillScreenModel, RegisterChoiceAndShiftKey) {
  const PosContext shop = screenShop(
      {QStringLiteral("pos.sell")},
      {screenRegister("off", false, true), screenRegister("a", true, false), screenRegister("b", true, true)});
  struct Case {
    const char* name;
    std::optional<QString> tillRegister;
    bool online;
    const char* wantCurrent;
    bool wantSwitch;
    // The key joins register id, session id and online state, so "b:shift-b:true" turns into
    // "b:shift-b:false" when the connection drops. It is absent when the current register has no
    // open shift, as with "a".
    std::optional<QString> wantKey;
  };
  const Case cases[] = {
      {"the till's own register", QStringLiteral("b"), true, "b", false, QStringLiteral("b:shift-b:true")},
      {"offline changes the key", QStringLiteral("b"), false, "b", false, QStringLiteral("b:shift-b:false")},
      {"a switched-off register gives way to the first active", QStringLiteral("off"), true, "a", true, std::nullopt},
      {"no register yet", std::nullopt, true, "a", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TillState till = restoredTill(c.tillRegister);
    till.online = c.online;
    const TillScreenView view = tillScreenView(&shop, till, {}, kEn);
    // Stops the test here, since the lines below dereference the current register.
    ASSERT_TRUE(view.current);
    EXPECT_EQ(view.current->id, QString::fromLatin1(c.wantCurrent));
    EXPECT_EQ(view.switchRegister, c.wantSwitch);
    EXPECT_EQ(view.shiftKey, c.wantKey);
    // Three registers go in and two come out: the switched-off one is left out of the choice. The
    // size is asserted because the next lines index into the list.
    ASSERT_EQ(view.registers.size(), 2u);
    EXPECT_EQ(view.registers[0].label, QStringLiteral("Till a (closed)"));
    EXPECT_EQ(view.registers[1].label, QStringLiteral("Till b"));
    // The index counts within the filtered list, not within the context. Register "b" is third in
    // the context but has index 1 here, and an index taken from the context would run past the
    // end.
    EXPECT_EQ(view.registers[std::size_t(view.registerIndex)].id, view.current->id);
  }
}

// Each button follows its own rule. Bills needs a held bill; a new bill needs lines, the bill
// panel and no exchange; quotations need a connection, the bill panel and no exchange; the
// customer button needs an open shift.
TEST(TillScreenModel, TopBarShownEnabledAndLabelled) {
  const PosContext open = screenShop({QStringLiteral("pos.sell")}, {screenRegister("a", true, true)});
  const PosContext closed = screenShop({QStringLiteral("pos.sell")}, {screenRegister("a", true, false)});
  // One line is enough: the rows only tell a bill with lines from an empty one.
  CartState withLines = addItem(CartState{}, screenItem(QStringLiteral("v1")));
  ParkedCart held;
  held.id = QStringLiteral("1");
  struct Case {
    const char* name;
    const PosContext* context;
    bool online = true;
    bool lines = false;
    int parked = 0;
    TillPanel panel = TillPanel::bill;
    bool exchange = false;
    std::vector<QueuedSale> queued;
    // shift badge, sync, customer enabled, quotations, bills enabled, new enabled
    BarControl badge, sync;
    bool customer, quotations, bills, newBill;
    // The default fits the rows without held bills, where the label carries no count; with two
    // held it becomes "Bills · 2".
    QString billsLabel = QStringLiteral("Bills");
  };
  const Case cases[] = {
      {"an empty bill, online, nothing queued",
       &open,
       true,
       false,
       0,
       TillPanel::bill,
       false,
       {},
       {true, QStringLiteral("Shift open · Rina")},
       {false, QStringLiteral("Sync")},
       true,
       true,
       false,
       false},
      {"lines and held bills",
       &open,
       true,
       true,
       2,
       TillPanel::bill,
       false,
       {},
       {true, QStringLiteral("Shift open · Rina")},
       {false, QStringLiteral("Sync")},
       true,
       true,
       true,
       true,
       QStringLiteral("Bills · 2")},
      {"paying: no quotations, no new bill",
       &open,
       true,
       true,
       0,
       TillPanel::pay,
       false,
       {},
       {true, QStringLiteral("Shift open · Rina")},
       {false, QStringLiteral("Sync")},
       true,
       false,
       false,
       false},
      {"an exchange: no quotations, no new bill",
       &open,
       true,
       true,
       0,
       TillPanel::bill,
       true,
       {},
       {true, QStringLiteral("Shift open · Rina")},
       {false, QStringLiteral("Sync")},
       true,
       false,
       false,
       false},
      {"offline: the sync button, no quotations",
       &open,
       false,
       true,
       0,
       TillPanel::bill,
       false,
       {},
       {true, QStringLiteral("Shift open · Rina")},
       {true, QStringLiteral("Offline")},
       true,
       false,
       false,
       true},
      {"queued and refused sales, online",
       &open,
       true,
       false,
       0,
       TillPanel::bill,
       false,
       {queuedSale("pending"), queuedSale("pending"), queuedSale("failed")},
       {true, QStringLiteral("Shift open · Rina")},
       {true, QStringLiteral("Sync · 2 waiting · 1 refused"), true, true},
       true,
       true,
       false,
       false},
      {"closed shift: no badge, no customer; quotations and bills still work",
       &closed,
       true,
       false,
       1,
       TillPanel::bill,
       false,
       {},
       {false, QString()},
       {false, QStringLiteral("Sync")},
       false,
       true,
       true,
       false,
       QStringLiteral("Bills · 1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TillState till = restoredTill();
    till.online = c.online;
    if (c.lines) till.cart = withLines;
    // The same held bill is added again and again, so the count in the label is the number of
    // entries, whatever their ids.
    for (int i = 0; i < c.parked; ++i) till.parked << held;
    till.panel = c.panel;
    // An empty draft is enough: its presence is what makes the sale an exchange.
    if (c.exchange) till.exchange = ExchangeDraft{};
    const TillScreenView view = tillScreenView(c.context, till, c.queued, kEn);
    EXPECT_EQ(view.shiftBadge.shown, c.badge.shown);
    // A hidden badge may carry any label. The sync label, by contrast, is compared in every row,
    // so it must read "Sync" even while the button is hidden.
    if (c.badge.shown) {
      EXPECT_EQ(view.shiftBadge.label, c.badge.label);
    }
    EXPECT_EQ(view.sync.shown, c.sync.shown);
    EXPECT_EQ(view.sync.label, c.sync.label);
    EXPECT_EQ(view.sync.danger, c.sync.danger);
    EXPECT_EQ(view.customer.label, QStringLiteral("Customer"));
    EXPECT_EQ(view.customer.enabled, c.customer);
    EXPECT_EQ(view.quotations.enabled, c.quotations);
    EXPECT_EQ(view.bills.enabled, c.bills);
    EXPECT_EQ(view.bills.label, c.billsLabel);
    EXPECT_EQ(view.newBill.enabled, c.newBill);
    EXPECT_TRUE(view.more.shown && view.more.enabled);
  }
}

// The two contexts differ only in the pos.drawer permission. With it the closed card offers to
// open a shift; without it the card sends the cashier to a manager and hides the button.
TEST(TillScreenModel, ClosedCardPanelAndCustomerLabel) {
  const PosContext drawer =
      screenShop({QStringLiteral("pos.sell"), QStringLiteral("pos.drawer")}, {screenRegister("a", true, false)});
  const PosContext cashier = screenShop({QStringLiteral("pos.sell")}, {screenRegister("a", true, false)});
  TillScreenView view = tillScreenView(&drawer, restoredTill(), {}, kEn);
  EXPECT_EQ(view.closedTitle, QStringLiteral("Till a is closed"));
  EXPECT_EQ(view.closedBody, QStringLiteral("Open a shift with the cash in the drawer to start selling."));
  EXPECT_TRUE(view.openShiftShown);
  view = tillScreenView(&cashier, restoredTill(), {}, kEn);
  EXPECT_EQ(view.closedBody, QStringLiteral("Ask a manager to open a shift on this register."));
  EXPECT_FALSE(view.openShiftShown);

  TillState till = restoredTill();
  // The done panel has nothing to show without its info, so the view must fall back to the bill
  // until both are set.
  till.panel = TillPanel::done;
  EXPECT_EQ(tillScreenView(&drawer, till, {}, kEn).panel, TillPanel::bill) << "done without done info";
  till.done = DoneInfo{};
  EXPECT_EQ(tillScreenView(&drawer, till, {}, kEn).panel, TillPanel::done);

  struct Case {
    const char* name;
    // An unset field and an empty one are different inputs. The "picked, phone only" row passes
    // QString(), a name that is present but empty, and the label must still move on to the phone
    // "01711".
    std::optional<QString> name_, phone, email;
    std::optional<NewCustomer> typed;
    std::optional<QString> want;
  };
  const Case cases[] = {
      {"nobody", {}, {}, {}, {}, std::nullopt},
      {"picked, by name", QStringLiteral("Rahima"), QStringLiteral("017"), {}, {}, QStringLiteral("Rahima")},
      {"picked, phone only", QString(), QStringLiteral("01711"), {}, {}, QStringLiteral("01711")},
      {"typed in, phone only", {}, {}, {}, NewCustomer{QStringLiteral("01800"), {}, {}}, QStringLiteral("01800")},
      {"typed in, name",
       {},
       {},
       {},
       NewCustomer{QStringLiteral("01800"), {}, QStringLiteral("Karim")},
       QStringLiteral("Karim")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CartState cart;
    // This tests whether the optionals hold a value, not whether the text is empty, so a row with
    // an empty name still gets a picked customer. With none of the three, cart.customer stays
    // unset.
    if (c.name_ || c.phone || c.email) {
      api::CounterCustomerDto customer;
      customer.name = c.name_;
      customer.phone = c.phone;
      customer.email = c.email;
      cart.customer = customer;
    }
    cart.newCustomer = c.typed;
    EXPECT_EQ(customerLabelOf(cart), c.want);
  }
}

// The tree needs chips to be allowed and a width of at least 900: 900 shows it, 899 leaves only
// the rows. Chips in turn need either a connection or at least one favourite.
TEST(TillScreenModel, ProductAreaShowsTreeChipsProgressEmptyOrGrid) {
  const QList<api::CounterCategoryDto> cats = {category("c1", "Phones")};
  TillState online = restoredTill();
  TillState offline = restoredTill();
  offline.online = false;
  TillState offlineFavourites = offline;
  // The favourite's name matters: the search "phone" does not match "Tea cup", which gives the
  // "filtered to nothing" row its empty page.
  offlineFavourites.favourites = {screenItem(QStringLiteral("f1"), QStringLiteral("Tea cup"))};
  const QList<api::CounterItemDto> results = {screenItem(QStringLiteral("r1"))};
  struct Case {
    const char* name;
    // Points at the tills declared above, which must outlive the table.
    const TillState* till;
    int width;
    QString text;
    std::optional<QString> selected;
    QList<api::CounterItemDto> results;
    bool loading;
    bool chips, tree;
    ProductsShow shows;
    QString title;
  };
  // The last two rows pass loading as true on purpose. With the favourites chosen, neither loading
  // nor the search results count: one favourite gives the grid, and a text that filters it out
  // gives the empty page, although a result is present.
  const Case cases[] = {
      {"wide: the tree", &online, 900, {}, {}, results, false, true, true, ProductsShow::grid, {}},
      {"narrow: chip rows", &online, 899, {}, {}, results, false, true, false, ProductsShow::grid, {}},
      {"offline without favourites: no chips",
       &offline,
       1200,
       {},
       {},
       results,
       false,
       false,
       false,
       ProductsShow::grid,
       {}},
      {"offline with favourites: chips stay",
       &offlineFavourites,
       1200,
       {},
       {},
       results,
       false,
       true,
       true,
       ProductsShow::grid,
       {}},
      {"loading and empty: progress", &online, 1200, {}, {}, {}, true, true, true, ProductsShow::progress, {}},
      {"empty with a text",
       &online,
       1200,
       QStringLiteral("zz"),
       {},
       {},
       false,
       true,
       true,
       ProductsShow::empty,
       QStringLiteral("Nothing matches")},
      {"empty without a text",
       &online,
       1200,
       {},
       {},
       {},
       false,
       true,
       true,
       ProductsShow::empty,
       QStringLiteral("No products to sell")},
      {"favourites while loading: the favourites, never progress",
       &offlineFavourites,
       1200,
       {},
       kFavouritesKey,
       {},
       true,
       true,
       true,
       ProductsShow::grid,
       {}},
      {"favourites filtered to nothing", &offlineFavourites, 1200, QStringLiteral("phone"), kFavouritesKey, results,
       true, true, true, ProductsShow::empty, QStringLiteral("Nothing matches")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProductAreaInput input;
    input.till = c.till;
    input.categories = cats;
    input.searchText = c.text;
    input.category = c.selected;
    input.results = c.results;
    input.loading = c.loading;
    input.width = c.width;
    const ProductAreaView view = productAreaView(input, kEn);
    EXPECT_EQ(view.chips, c.chips);
    EXPECT_EQ(view.tree, c.tree);
    // The same single category goes in for every row, so an empty list offline shows that the view
    // drops the categories itself.
    EXPECT_EQ(view.categories.isEmpty(), !c.till->online);
    EXPECT_EQ(view.shows, c.shows);
    EXPECT_EQ(view.emptyTitle, c.title);
  }
}

// The stored copy and the current one differ only in price, 10.00 against 12.00, so the price in
// the view tells which of the two was used.
TEST(TillScreenModel, FavouritesTakeTheCatalogueAsItIsNow) {
  api::CounterItemDto stored = screenItem(QStringLiteral("v1"), QStringLiteral("Tea cup"));
  stored.price = QStringLiteral("10.00");
  api::CounterItemDto now = stored;
  now.price = QStringLiteral("12.00");
  const QList<api::CounterItemDto> favourites = {stored, screenItem(QStringLiteral("v2"), QStringLiteral("Saucer"))};
  // A render looks each favourite up once, whatever the catalogue's size: never a pass over it.
  int lookups = 0;
  // Knows only "v1", so "v2" plays the favourite that has left the catalogue. The counter is
  // captured by reference and has to be reset before each part that checks it.
  const CatalogueLookup current = [&](const QString& id) -> std::optional<api::CounterItemDto> {
    ++lookups;
    if (id == now.variantId) return now;
    return std::nullopt;
  };
  const QList<api::CounterItemDto> view = favouritesView(favourites, current, QString());
  ASSERT_EQ(view.size(), 2);
  EXPECT_EQ(view[0].price, QStringLiteral("12.00"));
  EXPECT_EQ(view[1].name, QStringLiteral("Saucer")) << "a favourite the catalogue lacks stays as stored";
  EXPECT_EQ(lookups, 2);
  EXPECT_EQ(favouritesView(favourites, CatalogueLookup(), QString()), favourites) << "no index yet: as stored";

  // Through the product area, as the screen asks, the search text applied after the look-ups.
  TillState till = restoredTill();
  till.favourites = favourites;
  // Starts the count afresh, or the two look-ups from the direct call above would be added in.
  lookups = 0;
  ProductAreaInput input;
  input.till = &till;
  input.category = kFavouritesKey;
  input.current = current;
  // Matches "Tea cup" whatever the case, and not "Saucer". One item is listed, yet two look-ups
  // are expected, because both favourites are resolved before the text narrows them.
  input.searchText = QStringLiteral("tea");
  const ProductAreaView area = productAreaView(input, kEn);
  ASSERT_EQ(area.list.size(), 1);
  EXPECT_EQ(area.list[0].price, QStringLiteral("12.00"));
  EXPECT_EQ(lookups, 2);

  // Adding "v1" twice and "v2" once must give 2 and 1: quantities are keyed by variant, the id the
  // product list also uses.
  CartState cart = addItem(CartState{}, stored);
  cart = addItem(cart, stored);
  cart = addItem(cart, screenItem(QStringLiteral("v2")));
  const QHash<QString, int> quantities = billQuantitiesOf(cart);
  EXPECT_EQ(quantities.value(QStringLiteral("v1")), 2);
  EXPECT_EQ(quantities.value(QStringLiteral("v2")), 1);
}

// The tree is Phones with Android and iPhone, Budget below Android, and Cups on its own. A choice
// opens one row per level on the way down to it, and a leaf adds a brand row when there are
// brands.
TEST(TillScreenModel, CategoryRows) {
  const QList<api::CounterCategoryDto> cats = {category("phones", "Phones"), category("android", "Android", "phones"),
                                               category("iphone", "iPhone", "phones"),
                                               category("budget", "Budget", "android"), category("cups", "Cups")};
  api::CounterBrandDto walton;
  walton.name = QStringLiteral("Walton");
  walton.count = 12;
  // Products without a brand come as an entry with an empty name and the unbranded flag; the chip
  // has to take its label from the strings, "No brand", followed by the count.
  api::CounterBrandDto none;
  none.name = QString();
  none.count = 3;
  none.unbranded = true;
  // Each chip as "label[*][>]=choice", * selected, > expands; "-" for choosing none.
  const auto text = [](const QList<ChipRow>& rows) {
    QStringList out;
    for (const ChipRow& row : rows) {
      QStringList chips;
      for (const Chip& chip : row)
        chips << chip.label + QString::fromLatin1(chip.selected ? "*" : "") +
                     QString::fromLatin1(chip.expands ? ">" : "") + u'=' + chip.choice.value_or(QStringLiteral("-"));
      out << chips.join(u" | ");
    }
    return out;
  };
  struct Case {
    const char* name;
    std::optional<QString> selected;
    bool favourites;
    QList<api::CounterBrandDto> brands;
    std::optional<QString> brand;
    // One string per chip row, top level first. For "budget" the first row marks Phones and the
    // second marks Android, as its ancestors, and the third marks Budget itself. The leading "All
    // Phones" chip carries the parent's id, so it is marked only when the parent itself is the
    // choice.
    QStringList want;
  };
  const Case cases[] = {
      {"nothing chosen", std::nullopt, false, {}, std::nullopt, {"All*=- | Phones>=phones | Cups=cups"}},
      {"favourites chosen",
       kFavouritesKey,
       true,
       {},
       std::nullopt,
       {"All=- | Favourites*=__favourites | Phones>=phones | Cups=cups"}},
      {"a parent chosen",
       QStringLiteral("phones"),
       false,
       {},
       std::nullopt,
       {"All=- | Phones*>=phones | Cups=cups", "All Phones*=phones | Android>=android | iPhone=iphone"}},
      {"a leaf two levels down, with brands, one chosen",
       QStringLiteral("budget"),
       false,
       {walton, none},
       kNoBrandKey,
       {"All=- | Phones*>=phones | Cups=cups", "All Phones=phones | Android*>=android | iPhone=iphone",
        "All Android=android | Budget*=budget", "All brands=- | Walton  12=Walton | No brand  3*=-"}},
      {"brands are not shown for a category with children",
       QStringLiteral("android"),
       false,
       {walton},
       std::nullopt,
       {"All=- | Phones*>=phones | Cups=cups", "All Phones=phones | Android*>=android | iPhone=iphone",
        "All Android*=android | Budget=budget"}},
      {"a top-level leaf with brands, none chosen",
       QStringLiteral("cups"),
       false,
       {walton},
       std::nullopt,
       {"All=- | Phones>=phones | Cups*=cups", "All brands*=- | Walton  12=Walton"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CategoryChoice input;
    input.categories = cats;
    input.category = c.selected;
    input.hasFavourites = c.favourites;
    input.brands = c.brands;
    input.brand = c.brand;
    EXPECT_EQ(text(categoryChipRows(input, kEn)), c.want);
  }
  // The same distinction decides the brand row above: "budget" has no children and gets one,
  // "android" has a child and gets none.
  EXPECT_TRUE(isLeafCategory(cats, QStringLiteral("budget")));
  EXPECT_FALSE(isLeafCategory(cats, QStringLiteral("android")));
}

TEST(TillScreenModel, ToastsOfAReplay) {
  struct Case {
    const char* name;
    // The first number is the refused sales and the second the sent ones: {1, 3} reads as three
    // synced and one refused. Swapping the fields would still compile.
    SyncResult result;
    // Compared as a whole, so order counts as well as text and tone. A zero count adds no toast,
    // and {0, 0} gives an empty list.
    std::vector<std::pair<QString, ToastTone>> want;
  };
  const Case cases[] = {
      {"two sent", {0, 2}, {{QStringLiteral("2 offline sales synced."), ToastTone::good}}},
      {"sent and refused: the refusal stays last",
       {1, 3},
       {{QStringLiteral("3 offline sales synced."), ToastTone::good},
        {QStringLiteral("1 offline sale was refused — open Sync to see why."), ToastTone::bad}}},
      {"nothing", {0, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(syncToasts(c.result, kEn), c.want);
  }
}
