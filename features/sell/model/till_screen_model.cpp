/*
 * Derives what the till shows as plain values computed from the arguments; nothing is remembered
 * between calls, so the functions can be called in whatever order. The screen view settles the
 * page first and returns early when selling is out of the question; otherwise it picks one
 * register, and that register's open shift decides the page, the badge and part of what is
 * enabled. The product area chooses between search results and refreshed favourites, then between
 * progress, empty and grid. The chip rows follow the path down to the chosen category, and one
 * leaf test decides both which chips expand and whether brands appear.
 */
#include "features/sell/model/till_screen_model.h"

#include <algorithm>

#include "features/sell/model/category_paths.h"
#include "features/sell/model/offline_search.h"
#include "features/sell/model/product_search.h"

namespace ivrelt {

namespace {

const QString kScreenDot = QStringLiteral(" · ");

// Looks only among the active registers, so a till naming a deactivated one falls back like a till
// naming none. tillFactsOf has no such fallback: until the till is switched to the register found
// here, the keys see no open shift.
std::optional<api::PosRegisterDto> screenCurrentRegister(const PosContext& context, const TillState& till) {
  const std::vector<api::PosRegisterDto> active = context.activeRegisters();
  if (till.registerId) {
    for (const api::PosRegisterDto& reg : active)
      if (reg.id == *till.registerId) return reg;
  }
  if (active.empty()) return std::nullopt;
  return active.front();
}

// Brings its own leading separator, so it is appended straight to a label: 3 and "waiting" give "
// · 3 waiting".
QString screenCount(qsizetype n, const QString& word) { return kScreenDot + QString::number(n) + u' ' + word; }

}  // namespace

// Missing fields become empty strings, so one loop skips both kinds. A picked customer without a
// name but with a phone is labelled by the phone, even when a typed-in customer has a name.
std::optional<QString> customerLabelOf(const CartState& cart) {
  QStringList candidates;
  if (cart.customer) {
    candidates << cart.customer->name.value_or(QString()) << cart.customer->phone.value_or(QString())
               << cart.customer->email.value_or(QString());
  }
  if (cart.newCustomer) candidates << cart.newCustomer->name << cart.newCustomer->phone << cart.newCustomer->email;
  for (const QString& text : candidates)
    if (!text.isEmpty()) return text;
  return std::nullopt;
}

// insert replaces an earlier value: were a variant on two lines with 2 and then 3, the result
// would be 3, not 5.
QHash<QString, int> billQuantitiesOf(const CartState& cart) {
  QHash<QString, int> out;
  for (const CartLine& line : cart.lines) out.insert(line.variantId, line.quantity);
  return out;
}

QList<api::CounterItemDto> favouritesView(const QList<api::CounterItemDto>& favourites, const CatalogueLookup& current,
                                          const QString& searchText) {
  QList<api::CounterItemDto> now;
  now.reserve(favourites.size());
  for (const api::CounterItemDto& favourite : favourites) {
    std::optional<api::CounterItemDto> found = current ? current(favourite.variantId) : std::nullopt;
    // Each favourite yields one entry in its stored order, found or not. The search below runs on
    // these refreshed entries, so a renamed product matches by its new name.
    now << (found ? std::move(*found) : favourite);
  }
  return searchOffline(now, searchText, int(now.size()));
}

TillScreenView tillScreenView(const PosContext* context, const TillState& till, const std::vector<QueuedSale>& queued,
                              const PosStrings& s) {
  TillScreenView view;
  // An early return leaves everything but the page at its defaults, where controls count as shown
  // and enabled with empty labels; the page has to be looked at before them.
  if (!context || !till.restored) return view;
  if (!context->canSell()) {
    view.shows = TillShows::forbidden;
    return view;
  }
  view.current = screenCurrentRegister(*context, till);
  if (!view.current) {
    view.shows = TillShows::noRegister;
    return view;
  }
  // This reference and the next point into view.current, which therefore must not be reassigned
  // further down.
  const api::PosRegisterDto& current = *view.current;
  const std::optional<api::SessionSummaryDto>& shift = current.openSession;
  view.shows = shift ? TillShows::selling : TillShows::closedShift;
  // A till that names no register also compares unequal, so it gets switched too.
  view.switchRegister = till.registerId != current.id;
  if (shift) {
    // Register r1 with shift s1 gives "r1:s1:true" online and "r1:s1:false" offline, so losing or
    // regaining the connection changes the key as a new shift does.
    view.shiftKey =
        current.id + u':' + shift->id + u':' + (till.online ? QStringLiteral("true") : QStringLiteral("false"));
  }

  for (const api::PosRegisterDto& reg : context->activeRegisters()) {
    // The size before the push is the position this entry is about to take.
    if (reg.id == current.id) view.registerIndex = int(view.registers.size());
    QString label = reg.name;
    if (!reg.openSession) label += QStringLiteral(" (") + s("bar.closed") + u')';
    view.registers.push_back({reg.id, label});
  }

  view.shiftBadge.shown = shift.has_value();
  if (shift) view.shiftBadge.label = s("bar.shiftOpen") + kScreenDot + shift->openedBy.name;

  const auto waiting =
      std::count_if(queued.begin(), queued.end(), [](const QueuedSale& q) { return q.status == u"pending"; });
  const auto refused =
      std::count_if(queued.begin(), queued.end(), [](const QueuedSale& q) { return q.status == u"failed"; });
  view.offline = !till.online;
  // Online with an empty queue hides the control. Queued sales of another status than the two
  // counted still show it, but add no number.
  view.sync.shown = !till.online || !queued.empty();
  view.sync.label = s(till.online ? "bar.sync" : "bar.offline");
  if (waiting > 0) view.sync.label += screenCount(waiting, s("bar.waiting"));
  if (refused > 0) view.sync.label += screenCount(refused, s("bar.refused"));
  view.sync.danger = refused > 0;

  const CartState& cart = till.cart;
  const bool billPanel = till.panel == TillPanel::bill;
  // An exchange or add-to draft blocks both quotations and a new bill, just as decideTillKey then
  // ignores F8.
  const bool drafts = till.exchange.has_value() || till.addTo.has_value();
  view.customer.label = customerLabelOf(cart).value_or(s("bar.customer"));
  view.customer.enabled = shift.has_value();
  view.quotations.label = s("quote.bar");
  view.quotations.enabled = till.online && billPanel && !drafts;
  view.bills.label = s("bar.bills");
  if (!till.parked.isEmpty()) view.bills.label += kScreenDot + QString::number(till.parked.size());
  // Resuming a held bill replaces the bill: not while it is being paid.
  view.bills.enabled = !till.parked.isEmpty() && billPanel;
  view.newBill.label = s("bar.new");
  view.newBill.enabled = !cart.lines.isEmpty() && !drafts && billPanel;
  view.more.label = s("bar.more");

  view.closedTitle = s("register.closed", {{QStringLiteral("name"), current.name}});
  view.closedBody = s(context->canDrawer() ? "register.closedBody" : "register.closedAsk");
  view.openShiftShown = context->canDrawer();

  view.panel = till.panel == TillPanel::done && !till.done ? TillPanel::bill : till.panel;
  view.firstRunCard = context->isManager();
  view.listView = till.listView;
  view.viewToggleTip = s(till.listView ? "products.viewGrid" : "products.viewList");
  view.searchHint = s("products.search") + QStringLiteral("  (F2)");
  return view;
}

ProductAreaView productAreaView(const ProductAreaInput& input, const PosStrings& s) {
  ProductAreaView view;
  const TillState& till = *input.till;
  // Offline the categories stay empty, so the chips then depend on the favourites alone.
  if (till.online) view.categories = input.categories;
  view.chips = !view.categories.isEmpty() || !till.favourites.isEmpty();
  view.tree = view.chips && input.width >= kTreeFromWidth;
  const bool favourites = input.category == kFavouritesKey;
  // Favourites come from the till, not from the running search, so loading never shows progress
  // for them. Other results already present stay as a grid while loading.
  view.list = favourites ? favouritesView(till.favourites, input.current, input.searchText) : input.results;
  if (view.list.isEmpty() && input.loading && !favourites) {
    view.shows = ProductsShow::progress;
  } else if (view.list.isEmpty()) {
    view.shows = ProductsShow::empty;
    const bool searched = !input.searchText.isEmpty();
    view.emptyTitle = s(searched ? "products.noMatch" : "products.none");
    view.emptyBody = s(searched ? "products.noMatchBody" : "products.noneBody");
  } else {
    view.shows = ProductsShow::grid;
  }
  return view;
}

// An id that no category names as parent counts as a leaf, including an unknown id or an empty
// list.
bool isLeafCategory(const QList<api::CounterCategoryDto>& categories, const QString& id) {
  return std::none_of(categories.begin(), categories.end(),
                      [&id](const api::CounterCategoryDto& c) { return c.parentId == id; });
}

QList<ChipRow> categoryChipRows(const CategoryChoice& input, const PosStrings& s) {
  const QList<api::CounterCategoryDto>& all = input.categories;
  const bool favourites = input.category == input.favouritesKey;
  const QList<api::CounterCategoryDto> path =
      !favourites ? pathTo(all, input.category) : QList<api::CounterCategoryDto>();
  const auto hasChildren = [&all](const QString& id) { return !isLeafCategory(all, id); };

  QList<ChipRow> rows;
  ChipRow top;
  top << Chip{s("products.all"), Chip::Icon::all, !input.category, false, std::nullopt};
  if (input.hasFavourites) {
    top << Chip{s("products.favourites"), Chip::Icon::favourites, favourites, false, input.favouritesKey};
  }
  for (const api::CounterCategoryDto& c : all) {
    if (c.parentId) continue;
    top << Chip{c.name, Chip::Icon::none, !path.isEmpty() && path.first().id == c.id, hasChildren(c.id), c.id};
  }
  rows << top;

  // With Food > Drinks > Tea and Tea chosen, this adds Food's children with Drinks selected, then
  // Drinks' children with Tea selected; Tea is a leaf and adds no row. With Drinks chosen, its row
  // selects the "all in" chip instead, as no next step exists.
  for (qsizetype i = 0; i < path.size(); ++i) {
    const api::CounterCategoryDto& step = path[i];
    if (!hasChildren(step.id)) continue;
    ChipRow row;
    row << Chip{s("products.allIn", {{QStringLiteral("name"), step.name}}), Chip::Icon::none, i == path.size() - 1,
                false, step.id};
    const std::optional<QString> next = i + 1 < path.size() ? std::optional<QString>(path[i + 1].id) : std::nullopt;
    for (const api::CounterCategoryDto& child : all) {
      if (child.parentId != step.id) continue;
      row << Chip{child.name, Chip::Icon::none, next == child.id, hasChildren(child.id), child.id};
    }
    rows << row;
  }

  // The test that a category is chosen must stay ahead of the dereference at the end of the
  // condition.
  if (!input.brands.isEmpty() && input.category && !favourites && !hasChildren(*input.category)) {
    ChipRow row;
    row << Chip{s("products.allBrands"), Chip::Icon::none, !input.brand, false, std::nullopt, true};
    for (const api::CounterBrandDto& b : input.brands) {
      const QString key = brandKey(b);
      const QString name = b.unbranded ? s("products.noBrand") : b.name;
      const bool selected = input.brand == key;
      row << Chip{name + QStringLiteral("  ") + QString::number(b.count.toInt64()),
                  Chip::Icon::none,
                  selected,
                  false,
                  selected ? std::nullopt : std::optional<QString>(key),
                  true};
    }
    rows << row;
  }
  return rows;
}

// A count of zero adds no toast: 3 sent and 0 failed give just the good one, and an idle pass
// gives an empty list.
std::vector<std::pair<QString, ToastTone>> syncToasts(const SyncResult& result, const PosStrings& s) {
  std::vector<std::pair<QString, ToastTone>> out;
  if (result.sent >= 1) out.emplace_back(s("sync.synced", {{QStringLiteral("count"), result.sent}}), ToastTone::good);
  if (result.failed >= 1) {
    out.emplace_back(s("sync.refusedToast", {{QStringLiteral("count"), result.failed}}), ToastTone::bad);
  }
  return out;
}

}  // namespace ivrelt
