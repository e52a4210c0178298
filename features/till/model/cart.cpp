/*
 * Keeps the cart's lines in a list whose copies share storage, and writes and reads carts, drafts
 * and parked carts as JSON. New lines enter at the front in a short chain of cells; a full chain
 * becomes a leaf of a tree that holds the older lines. Changes copy just the shared cells and
 * nodes on their way, so other copies of the list keep their content. Each slot carries its line's
 * figures, and the list keeps running totals from them, so a slot must be counted in when it
 * enters and out when it is replaced.
 */
#include "features/till/model/cart.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/money/money.h"
#include "features/till/model/bill_math.h"

namespace ivrelt {

namespace {

// Has no zone offset, so a time written this way is read back as local time.
const QString kIsoLocalMs = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

// Being marked as never returning, it lets the readers use a pointer right after their check for
// null.
[[noreturn]] void fail(const char* model, const char* key, const char* cause, const Json& json) {
  throw api::ModelReadError(QString::fromLatin1(model), QString::fromLatin1(key), QString::fromLatin1(cause), json);
}

// Missing keys and JSON null both count as absent.
const Json* present(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// A stored text comes without its quotes and other values in their JSON spelling, so an amount can
// be read from "12.5" as well as from 12.5.
QString textForm(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return QString::fromStdString(value.dump());
}

Decimal moneyOf(const Json& value) { return parseMoney(textForm(value)); }

Json textOrNull(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(nullptr); }

// Amounts are written as text, which keeps their decimal digits out of binary floating point.
Json decimalText(const Decimal& value) { return value.toStdString(); }

// A replacement of a copy: left out keeps the field, api::null clears it, a value sets it.
template <class T>
void replace(std::optional<T>& field, const api::Tristate<T>& change) {
  if (change.isAbsent()) return;
  field = change.hasValue() ? std::optional<T>(*change) : std::nullopt;
}

// Reads fields with differing strictness: requiredText fails when the key is absent, optionalText,
// boolean and count fail just on a wrong type, and anyText and exactlyTrue do not fail. It holds a
// reference, so the JSON must outlive it; model is the name put in the error.
struct Reader {
  const Json& json;
  const char* model;

  void requireObject() const {
    if (!json.is_object()) fail(model, "", "not an object", json);
  }
  QString requiredText(const char* key) const {
    const Json* v = present(json, key);
    if (!v) fail(model, key, "missing", json);
    if (!v->is_string()) fail(model, key, "not a text", json);
    return QString::fromStdString(v->get<std::string>());
  }
  std::optional<QString> optionalText(const char* key) const {
    const Json* v = present(json, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) fail(model, key, "not a text", json);
    return QString::fromStdString(v->get<std::string>());
  }
  QString text(const char* key) const { return optionalText(key).value_or(QString()); }
  bool boolean(const char* key) const {
    const Json* v = present(json, key);
    if (!v) return false;
    if (!v->is_boolean()) fail(model, key, "not a boolean", json);
    return v->get<bool>();
  }
  std::optional<int> count(const char* key) const {
    const Json* v = present(json, key);
    if (!v) return std::nullopt;
    const auto number = api::JsonNumber::fromJson(*v);
    if (!number) fail(model, key, "not a number", json);
    return wholeCount(*number);
  }
  // The text form of whatever is stored, "" when absent; never fails.
  QString anyText(const char* key) const {
    const Json* v = present(json, key);
    return v ? textForm(*v) : QString();
  }
  // A value such as 1 or "true" counts as false here, where boolean would fail.
  bool exactlyTrue(const char* key) const {
    const Json* v = present(json, key);
    return v && v->is_boolean() && v->get<bool>();
  }
};

}  // namespace

// ---- CartLines ---------------------------------------------------------------------------------

namespace cart_detail {

// Figures and hash are taken from the member line, because l has been moved from by then. This
// needs line to be declared before them. They are computed once, so a changed line needs a new
// slot.
Slot::Slot(CartLine&& l) : line(std::move(l)), figures(lineFiguresOf(line)), hash(qHash(line.variantId)) {}

Slot::Slot(const CartLine& l) : line(l), figures(lineFiguresOf(line)), hash(qHash(line.variantId)) {}

}  // namespace cart_detail

namespace {

using cart_detail::Cell;
using cart_detail::kBits;
using cart_detail::kWidth;
using cart_detail::Node;
using cart_detail::NodeRef;
using cart_detail::SharedRef;
using cart_detail::Slot;

// The cast is unchecked. Whether a node's items are slots or further nodes follows from its level
// alone: slots at level 0, nodes above it.
Node& nodeOf(const NodeRef& ref) { return *static_cast<Node*>(ref.get()); }

// The object to change: itself while no other value holds it, else a copy put in its place.
template <class T, class R>
T& unshare(SharedRef<R>& ref) {
  // T must be the object's real type, since the copy is made through an unchecked cast. The copy
  // still shares what the original refers to, so a change deeper down must unshare each step in
  // turn.
  if (!ref.unique()) ref = SharedRef<R>::adopt(new T(*static_cast<T*>(ref.get())));
  return *static_cast<T*>(ref.get());
}

// Sums up the line hashes below a node in 64 bits. In a leaf the keys are hashes, and a hash of 70
// sets bit 70 & 63 = 6; higher up the keys are already the children's masks and are just joined. A
// clear bit proves that no line below has such a hash, while a set bit may come from another hash.
std::uint64_t maskOf(const Node& node, int level) {
  std::uint64_t mask = 0;
  for (int j = 0; j < kWidth; ++j) {
    if (!node.items[j]) continue;
    mask |= level == 0 ? std::uint64_t(1) << (node.keys[j] & 63) : node.keys[j];
  }
  return mask;
}

// The line is moved or copied once, into its slot.
template <class L>
SharedRef<Slot> slotOf(L&& line) {
  return SharedRef<Slot>::adopt(new Slot(std::forward<L>(line)));
}

// A chain of new nodes from `level` down to the leaf.
NodeRef pathTo(int level, NodeRef leaf) {
  if (level == 0) return leaf;
  NodeRef ref = NodeRef::adopt(new Node);
  Node& node = nodeOf(ref);
  // The mask is read before leaf is moved into the deeper call, which leaves it empty.
  node.mask = nodeOf(leaf).mask;
  node.keys[0] = node.mask;
  node.items[0] = pathTo(level - kBits, std::move(leaf));
  return ref;
}

}  // namespace

CartLines::CartLines(std::initializer_list<CartLine> lines) {
  // push puts a line at the front, so going backwards leaves the first given line at index 0.
  for (auto it = std::rbegin(lines); it != std::rend(lines); ++it) push(slotOf(*it));
}

CartLines::CartLines(const QList<CartLine>& lines) {
  for (auto it = lines.crbegin(); it != lines.crend(); ++it) push(slotOf(*it));
}

QList<CartLine> CartLines::toList() const {
  QList<CartLine> out;
  out.reserve(size_);
  for (const CartLine& line : *this) out.append(line);
  return out;
}

// k counts from the oldest line, which is 0, so a line keeps its place in the tree when newer ones
// arrive. Each level uses its own kBits bits of k. If kBits were 2, k = 9 in a tree of two levels
// would go to child 9 >> 2 = 2 and slot 9 & 3 = 1.
const Slot& CartLines::treeSlot(qsizetype k) const {
  const Node* node = &nodeOf(root_);
  for (int level = shift_; level > 0; level -= kBits) node = &node->node((k >> level) & kMask);
  return node->slot(k & kMask);
}

const Slot& CartLines::slot(qsizetype i) const {
  Q_ASSERT(i >= 0 && i < size_);
  // Indexes run from the newest line and the tree from the oldest, hence the reversal: with 10
  // lines of which 2 are in the chain, index 3 is k = 6.
  if (i >= headSize_) return treeSlot(size_ - 1 - i);
  const Cell* cell = head_.get();
  while (i-- > 0) cell = cell->next.get();
  return cell->line();
}

// Gives the same slot as the plain lookup but starts from where the cursor last stood, so a
// forward walk takes one step per line in the chain and descends the tree once per leaf. The
// cursor holds bare pointers, so it must not be used after the list has changed.
const Slot& CartLines::slot(qsizetype i, cart_detail::Cursor& cursor) const {
  Q_ASSERT(i >= 0 && i < size_);
  if (i < headSize_) {
    const Cell* cell = head_.get();
    qsizetype at = 0;
    // Cells link just towards older lines, so an index before the remembered one starts again from
    // the head.
    if (cursor.cell && cursor.cellAt >= 0 && cursor.cellAt <= i) {
      cell = cursor.cell;
      at = cursor.cellAt;
    }
    for (; at < i; ++at) cell = cell->next.get();
    cursor.cell = cell;
    cursor.cellAt = i;
    return cell->line();
  }
  const qsizetype k = size_ - 1 - i;
  // Clearing the low bits names the leaf: lines whose k differs only in those bits share it, and
  // the cursor's leaf can be reused.
  const qsizetype base = k & ~kMask;
  if (!cursor.leaf || cursor.leafBase != base) {
    const Node* node = &nodeOf(root_);
    for (int level = shift_; level > 0; level -= kBits) node = &node->node((k >> level) & kMask);
    cursor.leaf = node;
    cursor.leafBase = base;
  }
  return cursor.leaf->slot(k & kMask);
}

const CartLine& CartLines::find(qsizetype i, cart_detail::Cursor& cursor) const { return slot(i, cursor).line; }

const LineFigures& CartLines::findFigures(qsizetype i, cart_detail::Cursor& cursor) const {
  return slot(i, cursor).figures;
}

const CartLine& CartLines::operator[](qsizetype i) const { return slot(i).line; }

const LineFigures& CartLines::figuresAt(qsizetype i) const { return slot(i).figures; }

// Adds a slot to the running totals or, with a sign of zero or less, takes it out. The figures
// stored in the slot are used both times, so what is taken out equals what was added.
void CartLines::count(const Slot& s, int sign) {
  if (sign > 0) {
    gross_ += s.figures.gross;
    discounts_ += s.figures.discount;
    units_ += s.line.quantity;
  } else {
    gross_ -= s.figures.gross;
    discounts_ -= s.figures.discount;
    units_ -= s.line.quantity;
  }
}

void CartLines::push(SlotRef s) {
  count(*s, 1);
  CellRef cell = CellRef::adopt(new Cell);
  cell->hash = s->hash;
  cell->slot = std::move(s);
  cell->next = std::move(head_);
  head_ = std::move(cell);
  ++size_;
  if (++headSize_ < kWidth) return;
  // A full chain becomes a leaf of the tree, oldest first.
  NodeRef leaf = NodeRef::adopt(new Node);
  Node& node = nodeOf(leaf);
  const Cell* c = head_.get();
  // The chain starts with the newest line, so the leaf is filled from its last place down. The
  // slots are shared with the chain, not copied, because another list may still hold that chain.
  for (int j = kWidth - 1; j >= 0; --j, c = c->next.get()) {
    node.items[j] = c->slot;
    node.keys[j] = c->line().hash;
    node.mask |= c->line().bit();
  }
  head_ = CellRef();
  // The chain must be emptied before pushLeaf, which works out the leaf's place from a treeSize()
  // that already includes these lines.
  headSize_ = 0;
  pushLeaf(std::move(leaf));
}

// Hangs a full leaf at the right end of the tree. The test for a full root counts leaves with the
// new one included: if kBits were 2, the fifth leaf would give 20 >> 2 = 5, more than the 1 << 2 =
// 4 that a root of one level holds. The tree then grows by one level at the top, and the old root
// becomes the first child unchanged.
void CartLines::pushLeaf(NodeRef leaf) {
  const qsizetype last = treeSize() - 1;  // the leaf's last line, already counted in size_
  if (!root_) {
    root_ = pathTo(kBits, std::move(leaf));
    shift_ = kBits;
  } else if ((treeSize() >> kBits) > (qsizetype(1) << shift_)) {
    // The root is full: a new one above it.
    NodeRef up = NodeRef::adopt(new Node);
    Node& node = nodeOf(up);
    // Both masks are read before root_ and leaf are moved away below.
    node.keys[0] = nodeOf(root_).mask;
    node.keys[1] = nodeOf(leaf).mask;
    node.mask = node.keys[0] | node.keys[1];
    node.items[0] = std::move(root_);
    // Building the path from the old shift_ puts the new leaf at the same depth as the older ones,
    // which treeSlot relies on.
    node.items[1] = pathTo(shift_, std::move(leaf));
    root_ = std::move(up);
    shift_ += kBits;
  } else {
    pushLeafAt(root_, shift_, last, std::move(leaf));
  }
}

void CartLines::pushLeafAt(NodeRef& ref, int level, qsizetype last, NodeRef leaf) {
  Node& node = unshare<Node>(ref);
  // A leaf only adds lines, so joining its mask to those on the way is enough, and nothing has to
  // be recomputed. This has to come before the leaf is moved.
  node.mask |= nodeOf(leaf).mask;
  const qsizetype sub = (last >> level) & kMask;
  node.keys[sub] |= nodeOf(leaf).mask;
  if (level == kBits)
    node.items[sub] = std::move(leaf);
  else if (node.items[sub])
    pushLeafAt(node.items[sub], level - kBits, last, std::move(leaf));
  else
    node.items[sub] = pathTo(level - kBits, std::move(leaf));
}

void CartLines::setIn(NodeRef& ref, int level, qsizetype k, SlotRef s) {
  Node& node = unshare<Node>(ref);
  const qsizetype sub = (k >> level) & kMask;
  if (level == 0) {
    node.keys[sub] = s->hash;
    node.items[sub] = std::move(s);
  } else {
    setIn(node.items[sub], level - kBits, k, std::move(s));
    // The child may have been replaced by a copy with a new mask, so its key is taken again after
    // the call.
    node.keys[sub] = nodeOf(node.items[sub]).mask;
  }
  // The mask is rebuilt from all keys, since the replaced line's bit may have to go and joining
  // bits could not remove it.
  node.mask = maskOf(node, level);
}

// Lists the slots from index 0 on, so that insert and removeAt can rebuild the list without
// copying lines or computing figures again. The const_cast is there for the reference type; the
// slots themselves are not changed.
std::vector<CartLines::SlotRef> CartLines::slotList() const {
  std::vector<SlotRef> out;
  out.reserve(std::size_t(size_));
  for (qsizetype i = 0; i < size_; ++i) out.emplace_back(const_cast<Slot*>(&slot(i)));
  return out;
}

CartLines CartLines::of(const std::vector<SlotRef>& all) {
  CartLines out;
  for (auto it = all.rbegin(); it != all.rend(); ++it) out.push(*it);
  return out;
}

void CartLines::prepend(CartLine line) { push(slotOf(std::move(line))); }

void CartLines::replace(qsizetype i, CartLine line) {
  Q_ASSERT(i >= 0 && i < size_);
  // The old line has to leave the totals while it can still be found at i.
  count(slot(i), -1);
  SlotRef s = slotOf(std::move(line));
  count(*s, 1);
  if (i >= headSize_) {
    setIn(root_, shift_, size_ - 1 - i, std::move(s));
    return;
  }
  // The cells before it are copied unless this value alone holds them.
  CellRef* at = &head_;
  // Holds the link to a cell rather than the cell, so that unshare can put a copy into it. Going
  // from the front matters: copying a cell makes the next one shared, which is then copied in its
  // turn.
  for (qsizetype j = 0; j < i; ++j) at = &unshare<Cell>(*at).next;
  Cell& cell = unshare<Cell>(*at);
  cell.hash = s->hash;
  cell.slot = std::move(s);
}

void CartLines::append(CartLine line) { insert(size_, std::move(line)); }

// Unlike prepend, this rebuilds the whole list, so its cost grows with the number of lines. An
// index equal to the size is allowed and adds at the end, which is how append works.
void CartLines::insert(qsizetype i, CartLine line) {
  Q_ASSERT(i >= 0 && i <= size_);
  std::vector<SlotRef> all = slotList();
  all.insert(all.begin() + i, slotOf(std::move(line)));
  *this = of(all);
}

void CartLines::removeAt(qsizetype i) {
  Q_ASSERT(i >= 0 && i < size_);
  std::vector<SlotRef> all = slotList();
  all.erase(all.begin() + i);
  *this = of(all);
}

// Cuts off fractions towards zero, so 2.9 gives 2 and -2.9 gives -2. Limiting comes before the
// cast, because casting a double beyond the range of int is undefined; 5000000000 gives INT_MAX.
std::optional<int> wholeCount(const api::JsonNumber& number) {
  if (number.isInteger()) return int(std::clamp<std::int64_t>(number.toInt64(), INT_MIN, INT_MAX));
  const double d = number.toDouble();
  if (std::isnan(d)) return std::nullopt;
  return int(std::trunc(std::clamp(d, double(INT_MIN), double(INT_MAX))));
}

// ---- CartDiscount ------------------------------------------------------------------------------

Json CartDiscount::toJson() const {
  Json j = Json::object();
  j["type"] = type == DiscountType::percent ? "PERCENT" : "AMOUNT";
  j["value"] = decimalText(value);
  return j;
}

// Something other than an object gives no discount instead of an error. A type other than the
// exact "PERCENT" is read as an amount, and a missing value as zero.
std::optional<CartDiscount> CartDiscount::fromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const Json* type = present(json, "type");
  const Json* value = present(json, "value");
  CartDiscount d;
  d.type =
      type && type->is_string() && type->get<std::string>() == "PERCENT" ? DiscountType::percent : DiscountType::amount;
  d.value = value ? moneyOf(*value) : Decimal();
  return d;
}

// ---- CartLine ----------------------------------------------------------------------------------

CartLine CartLine::copyWith(int newQuantity, const Changes& changes) const {
  CartLine out = *this;
  out.quantity = newQuantity;
  replace(out.unitPrice, changes.unitPrice);
  replace(out.discount, changes.discount);
  replace(out.costPrice, changes.costPrice);
  if (changes.note) out.note = *changes.note;
  if (changes.serials) out.serials = *changes.serials;
  // Serials are cut after the changes are applied, so newly given ones are limited too. Five
  // serials with a new quantity of 3 keep the first three, and a negative quantity keeps none.
  const qsizetype keep = std::max(newQuantity, 0);
  if (out.serials.size() > keep) out.serials.resize(keep);
  return out;
}

CartLine CartLine::copyWith(int newQuantity) const { return copyWith(newQuantity, Changes{}); }

Json CartLine::toJson() const {
  Json j = Json::object();
  j["variantId"] = variantId.toStdString();
  j["name"] = name.toStdString();
  j["label"] = textOrNull(label);
  j["sku"] = sku.toStdString();
  j["imageUrl"] = textOrNull(imageUrl);
  j["listPrice"] = decimalText(listPrice);
  j["unitPrice"] = unitPrice ? decimalText(*unitPrice) : Json(nullptr);
  j["quantity"] = quantity;
  j["stockHere"] = stockHere ? Json(*stockHere) : Json(nullptr);
  j["tracked"] = tracked;
  j["note"] = note.toStdString();
  j["discount"] = discount ? discount->toJson() : Json(nullptr);
  j["trackSerials"] = trackSerials;
  Json list = Json::array();
  for (const QString& s : serials) list.push_back(s.toStdString());
  j["serials"] = std::move(list);
  j["costPrice"] = textOrNull(costPrice);
  return j;
}

// Only variantId must be there. Other absent fields take defaults, such as a quantity of 1, but a
// field of the wrong type may fail the whole line.
CartLine CartLine::fromJson(const Json& json) {
  const Reader r{json, "CartLine"};
  r.requireObject();
  CartLine line;
  line.variantId = r.requiredText("variantId");
  line.name = r.text("name");
  line.label = r.optionalText("label");
  line.sku = r.text("sku");
  line.imageUrl = r.optionalText("imageUrl");
  if (const Json* v = present(json, "listPrice")) line.listPrice = moneyOf(*v);
  if (const Json* v = present(json, "unitPrice")) line.unitPrice = moneyOf(*v);
  line.quantity = r.count("quantity").value_or(1);
  line.stockHere = r.count("stockHere");
  line.tracked = r.boolean("tracked");
  line.note = r.text("note");
  if (const Json* v = present(json, "discount")) line.discount = CartDiscount::fromJson(*v);
  line.trackSerials = r.boolean("trackSerials");
  if (const Json* v = present(json, "serials")) {
    if (!v->is_array()) fail("CartLine", "serials", "not a list", json);
    for (const Json& s : *v) line.serials.append(textForm(s));
  }
  line.costPrice = r.optionalText("costPrice");
  return line;
}

// ---- NewCustomer -------------------------------------------------------------------------------

NewCustomer NewCustomer::copyWith(const Changes& changes) const {
  NewCustomer out = *this;
  if (changes.phone) out.phone = *changes.phone;
  if (changes.email) out.email = *changes.email;
  if (changes.name) out.name = *changes.name;
  return out;
}

Json NewCustomer::toJson() const {
  Json j = Json::object();
  j["phone"] = phone.toStdString();
  j["email"] = email.toStdString();
  j["name"] = name.toStdString();
  j["byEmail"] = byEmail;
  j["manual"] = manual;
  return j;
}

// Does not fail on fields of an unexpected type: texts take whatever is stored, and the two flags
// are true only for a JSON true.
NewCustomer NewCustomer::fromJson(const Json& json) {
  const Reader r{json, "NewCustomer"};
  NewCustomer c;
  c.phone = r.anyText("phone");
  c.email = r.anyText("email");
  c.name = r.anyText("name");
  c.byEmail = r.exactlyTrue("byEmail");
  c.manual = r.exactlyTrue("manual");
  return c;
}

// ---- CartQuotation -----------------------------------------------------------------------------

namespace {

// Two absent discounts are the same, but an absent one differs from one with a value of zero.
bool sameDiscount(const std::optional<CartDiscount>& a, const std::optional<CartDiscount>& b) {
  if (!a || !b) return !a && !b;
  return a->type == b->type && a->value == b->value;
}

}  // namespace

QuotedTerms QuotedTerms::of(const CartLine& line) {
  // The values are given by position, so their order must follow the fields' declaration.
  return QuotedTerms{line.variantId, line.listPrice, line.unitPrice, line.quantity, line.discount};
}

// The quantity is part of the terms: going from 2 to 3 makes the line count as changed, and
// capOver then holds it to the cap. Notes and serials are not compared, so scanning a serial does
// not end the match.
bool QuotedTerms::holds(const CartLine& line) const {
  return line.variantId == variantId && line.listPrice == listPrice && line.unitPrice == unitPrice &&
         line.quantity == quantity && sameDiscount(line.discount, discount);
}

Json QuotedTerms::toJson() const {
  Json j = Json::object();
  j["variantId"] = variantId.toStdString();
  j["listPrice"] = decimalText(listPrice);
  j["unitPrice"] = unitPrice ? decimalText(*unitPrice) : Json(nullptr);
  j["quantity"] = quantity;
  j["discount"] = discount ? discount->toJson() : Json(nullptr);
  return j;
}

QuotedTerms QuotedTerms::fromJson(const Json& json) {
  const Reader r{json, "QuotedTerms"};
  r.requireObject();
  QuotedTerms t;
  t.variantId = r.anyText("variantId");
  if (const Json* v = present(json, "listPrice")) t.listPrice = moneyOf(*v);
  if (const Json* v = present(json, "unitPrice")) t.unitPrice = moneyOf(*v);
  t.quantity = r.count("quantity").value_or(1);
  if (const Json* v = present(json, "discount")) t.discount = CartDiscount::fromJson(*v);
  return t;
}

Json CartQuotation::toJson() const {
  Json j = Json::object();
  j["id"] = id.toStdString();
  j["number"] = number.toStdString();
  j["validUntil"] = validUntil.toStdString();
  j["held"] = held;
  j["note"] = textOrNull(note);
  // Without held the quoted terms are not written. Such a quotation comes back with no quoted
  // lines, and capOver then compares the lines with the cap like those of an ordinary bill.
  if (held) {
    Json lines = Json::array();
    for (const QuotedTerms& t : quotedLines) lines.push_back(t.toJson());
    j["quotedLines"] = lines;
    j["quotedDiscount"] = quotedDiscount ? quotedDiscount->toJson() : Json(nullptr);
  }
  return j;
}

std::optional<CartQuotation> CartQuotation::fromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const Reader r{json, "CartQuotation"};
  CartQuotation q;
  q.id = r.anyText("id");
  q.number = r.anyText("number");
  q.validUntil = r.anyText("validUntil");
  q.held = r.exactlyTrue("held");
  q.note = r.optionalText("note");
  if (const Json* lines = present(json, "quotedLines"); lines && lines->is_array())
    for (const Json& line : *lines) q.quotedLines.append(QuotedTerms::fromJson(line));
  if (const Json* v = present(json, "quotedDiscount")) q.quotedDiscount = CartDiscount::fromJson(*v);
  return q;
}

// ---- CartState ---------------------------------------------------------------------------------

CartState CartState::copyWith(const Changes& changes) const {
  CartState out = *this;
  if (changes.lines) out.lines = *changes.lines;
  replace(out.discount, changes.discount);
  replace(out.customer, changes.customer);
  replace(out.newCustomer, changes.newCustomer);
  replace(out.billDate, changes.billDate);
  // A copy can drop the quotation but not set another, and the note is carried over as it is.
  if (changes.dropQuotation) out.quotation.reset();
  return out;
}

Json CartState::toJson() const {
  Json j = Json::object();
  Json list = Json::array();
  for (const CartLine& line : lines) list.push_back(line.toJson());
  j["lines"] = std::move(list);
  j["discount"] = discount ? discount->toJson() : Json(nullptr);
  j["customer"] = customer ? customer->toJson() : Json(nullptr);
  j["newCustomer"] = newCustomer ? newCustomer->toJson() : Json(nullptr);
  j["note"] = note.toStdString();
  j["billDate"] = textOrNull(billDate);
  j["quotation"] = quotation ? quotation->toJson() : Json(nullptr);
  return j;
}

// A line that cannot be read fails the whole cart, so no line goes missing unnoticed. A customer
// or new customer that is not an object is passed over instead.
CartState CartState::fromJson(const Json& json) {
  const Reader r{json, "CartState"};
  r.requireObject();
  CartState cart;
  if (const Json* v = present(json, "lines")) {
    if (!v->is_array()) fail("CartState", "lines", "not a list", json);
    // The lines are gathered in a plain list first, because CartLines would rebuild itself on each
    // append.
    QList<CartLine> lines;
    lines.reserve(qsizetype(v->size()));
    for (const Json& line : *v) {
      if (!line.is_object()) fail("CartState", "lines", "a line is not an object", json);
      lines.append(CartLine::fromJson(line));
    }
    cart.lines = lines;
  }
  if (const Json* v = present(json, "discount")) cart.discount = CartDiscount::fromJson(*v);
  if (const Json* v = present(json, "customer"); v && v->is_object())
    cart.customer = api::CounterCustomerDto::fromJson(*v);
  if (const Json* v = present(json, "newCustomer"); v && v->is_object()) cart.newCustomer = NewCustomer::fromJson(*v);
  cart.note = r.text("note");
  cart.billDate = r.optionalText("billDate");
  if (const Json* v = present(json, "quotation")) cart.quotation = CartQuotation::fromJson(*v);
  return cart;
}

// ---- ParkedCart --------------------------------------------------------------------------------

namespace {

// Absent and empty both mean zero, but a text that does not parse fails, naming the model and key.
Decimal decimalAt(const Reader& r, const char* key) {
  const QString text = r.anyText(key);
  if (text.isEmpty()) return Decimal();
  const std::optional<Decimal> value = Decimal::parse(text);
  if (!value) fail(r.model, key, "not an amount", r.json);
  return *value;
}

}  // namespace

Json AddToDraft::toJson() const {
  Json j = Json::object();
  j["orderId"] = orderId.toStdString();
  j["orderNumber"] = orderNumber.toStdString();
  j["customerId"] = textOrNull(customerId);
  j["customerName"] = textOrNull(customerName);
  j["grandTotal"] = decimalText(grandTotal);
  return j;
}

AddToDraft AddToDraft::fromJson(const Json& json) {
  const Reader r{json, "AddToDraft"};
  r.requireObject();
  AddToDraft d;
  d.orderId = r.requiredText("orderId");
  d.orderNumber = r.text("orderNumber");
  d.customerId = r.optionalText("customerId");
  d.customerName = r.optionalText("customerName");
  d.grandTotal = decimalAt(r, "grandTotal");
  return d;
}

Json ExchangeDraft::toJson() const {
  Json j = Json::object();
  j["fromOrderId"] = fromOrderId.toStdString();
  j["orderNumber"] = orderNumber.toStdString();
  j["customerId"] = textOrNull(customerId);
  Json list = Json::array();
  for (const ExchangeReturn& back : returns) {
    Json serialList = Json::array();
    for (const QString& serial : back.serials) serialList.push_back(serial.toStdString());
    list.push_back(Json{{"orderItemId", back.orderItemId.toStdString()},
                        {"name", back.name.toStdString()},
                        {"quantity", back.quantity},
                        {"credit", decimalText(back.credit)},
                        {"serials", std::move(serialList)}});
  }
  j["returns"] = std::move(list);
  j["credit"] = decimalText(credit);
  j["restock"] = restock;
  j["reason"] = reason.toStdString();
  return j;
}

ExchangeDraft ExchangeDraft::fromJson(const Json& json) {
  const Reader r{json, "ExchangeDraft"};
  r.requireObject();
  ExchangeDraft d;
  d.fromOrderId = r.requiredText("fromOrderId");
  d.orderNumber = r.text("orderNumber");
  d.customerId = r.optionalText("customerId");
  const Json* list = present(json, "returns");
  // The list of returns has to be present, though it may be empty; serials may be absent and then
  // stay empty.
  if (!list || !list->is_array()) fail("ExchangeDraft", "returns", "not a list", json);
  for (const Json& item : *list) {
    const Reader b{item, "ExchangeReturn"};
    b.requireObject();
    ExchangeReturn back;
    back.orderItemId = b.requiredText("orderItemId");
    back.name = b.text("name");
    back.quantity = b.count("quantity").value_or(1);
    back.credit = decimalAt(b, "credit");
    if (const Json* serials = present(item, "serials")) {
      if (!serials->is_array()) fail("ExchangeReturn", "serials", "not a list", item);
      for (const Json& serial : *serials) {
        // Serials must be texts here, while CartLine also takes other values in their JSON
        // spelling.
        if (!serial.is_string()) fail("ExchangeReturn", "serials", "not a text", item);
        back.serials.append(QString::fromStdString(serial.get<std::string>()));
      }
    }
    d.returns.append(back);
  }
  d.credit = decimalAt(r, "credit");
  d.restock = r.boolean("restock");
  d.reason = r.text("reason");
  return d;
}

Json ParkedCart::toJson() const {
  Json j = Json::object();
  j["id"] = id.toStdString();
  j["parkedAt"] = parkedAt.toLocalTime().toString(kIsoLocalMs).toStdString();
  j["label"] = label.toStdString();
  j["cart"] = cart.toJson();
  // These three keys are left out when unset, where the cart writes null; present treats both
  // alike on reading.
  if (payKey) j["payKey"] = payKey->toStdString();
  if (exchange) j["exchange"] = exchange->toJson();
  if (addTo) j["addTo"] = addTo->toJson();
  return j;
}

ParkedCart ParkedCart::fromJson(const Json& json, const QDateTime& readAt) {
  const Reader r{json, "ParkedCart"};
  r.requireObject();
  ParkedCart p;
  p.id = r.requiredText("id");
  const QDateTime at = QDateTime::fromString(r.anyText("parkedAt"), Qt::ISODateWithMs);
  // A missing or unreadable time becomes the caller's readAt, so a bad time alone does not lose
  // the parked bill.
  p.parkedAt = at.isValid() ? at.toLocalTime() : readAt;
  p.label = r.text("label");
  const Json* cart = present(json, "cart");
  if (!cart) fail("ParkedCart", "cart", "missing", json);
  if (!cart->is_object()) fail("ParkedCart", "cart", "not an object", json);
  p.cart = CartState::fromJson(*cart);
  p.payKey = r.optionalText("payKey");
  // A draft that is present but malformed fails the whole parked cart, so an exchange is not taken
  // up as a plain bill.
  if (const Json* v = present(json, "exchange")) p.exchange = ExchangeDraft::fromJson(*v);
  if (const Json* v = present(json, "addTo")) p.addTo = AddToDraft::fromJson(*v);
  return p;
}

}  // namespace ivrelt
