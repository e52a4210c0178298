#pragma once
// The bill rung up at the till and a held bill: immutable values, changed only by copies.
// Their JSON is what the till keeps on the device between runs, so the readers accept what
// earlier versions wrote and fill defaults for missing keys.
#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <compare>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/api/generated/models/pos_counter.h"
#include "core/api/json.h"
#include "core/api/model_support.h"
#include "core/money/decimal.h"

namespace ivrelt {

enum class DiscountType { percent, amount };

// A bill or line discount: percent points for `percent` (10 = 10 %), money for `amount`.
struct CartDiscount {
  DiscountType type = DiscountType::amount;
  Decimal value{};

  Json toJson() const;
  // Never fails: anything but an object gives none, an unknown type an amount, an unreadable value 0.
  static std::optional<CartDiscount> fromJson(const Json& json);
};

struct CartLine {
  QString variantId{};
  QString name{};
  std::optional<QString> label{};
  QString sku{};
  std::optional<QString> imageUrl{};
  Decimal listPrice{};
  // Typed over the list price; none: the list price applies.
  std::optional<Decimal> unitPrice{};
  int quantity = 1;
  // Shelf units at the register's location when the line was made.
  std::optional<int> stockHere{};
  bool tracked = false;
  QString note{};
  std::optional<CartDiscount> discount{};
  bool trackSerials = false;
  QStringList serials{};  // in the order chosen
  std::optional<QString> costPrice{};

  struct Changes {
    api::Tristate<Decimal> unitPrice{};
    api::Tristate<CartDiscount> discount{};
    api::Tristate<QString> costPrice{};
    std::optional<QString> note{};
    std::optional<QStringList> serials{};
  };
  // The quantity is always given. The copy holds at most `quantity` serials: lowering the
  // quantity drops those at the end.
  CartLine copyWith(int quantity, const Changes& changes) const;
  CartLine copyWith(int quantity) const;

  bool serialsShort() const { return trackSerials && serials.size() < quantity; }

  Json toJson() const;
  // Throws api::ModelReadError on a missing "variantId" or a key of the wrong kind.
  static CartLine fromJson(const Json& json);
};

// A line's figures: its price times its quantity, the discount taken of that, what is left.
struct LineFigures {
  Decimal gross;
  Decimal discount;
  Decimal total;
};

namespace cart_detail {

inline constexpr int kBits = 4;
inline constexpr int kWidth = 1 << kBits;

// Reference counted, immutable once shared: a line with its figures, or a node of the line tree.
struct Shared {
  Shared() = default;
  Shared(const Shared&) : refs(0) {}
  Shared& operator=(const Shared&) = delete;
  virtual ~Shared() = default;
  mutable std::atomic<int> refs{0};
};

template <class T>
class SharedRef {
 public:
  SharedRef() = default;
  explicit SharedRef(T* p) : p_(p) { retain(); }
  // A new object, held by nothing else yet: no other thread can see its count.
  static SharedRef adopt(T* fresh) {
    fresh->refs.store(1, std::memory_order_relaxed);
    SharedRef out;
    out.p_ = fresh;
    return out;
  }
  SharedRef(const SharedRef& other) : p_(other.p_) { retain(); }
  SharedRef(SharedRef&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  SharedRef& operator=(SharedRef other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  template <class U>
  requires std::is_base_of_v<T, U> SharedRef(SharedRef<U> other)
  noexcept : p_(other.take()) {}  // NOLINT(google-explicit-constructor)
  ~SharedRef() { release(); }
  // Hands the reference over to the caller.
  T* take() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Only one holder: changing the object in place changes no other value.
  bool unique() const { return p_->refs.load(std::memory_order_acquire) == 1; }

 private:
  void retain() const {
    if (p_) p_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  void release() {
    if (p_ && p_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete p_;
  }
  T* p_ = nullptr;
};

struct Slot;
struct Node;
struct Cell;
using NodeRef = SharedRef<Shared>;

// Where an iterator last found a line, so that the next one needs no search from the top.
struct Cursor {
  const Cell* cell = nullptr;
  qsizetype cellAt = -1;
  const Node* leaf = nullptr;
  qsizetype leafBase = -1;
};

// Indexes into the lines (or their figures) through `find(index, cursor)`, for range-for and
// the algorithms.
template <class Owner, class Value>
class IndexIterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = Value;
  using difference_type = qsizetype;
  using pointer = const Value*;
  using reference = const Value&;

  IndexIterator() = default;
  IndexIterator(const Owner* owner, qsizetype index) : owner_(owner), index_(index) {}
  reference operator*() const { return owner_->find(index_, cursor_); }
  pointer operator->() const { return &owner_->find(index_, cursor_); }
  reference operator[](difference_type n) const { return (*owner_)[index_ + n]; }
  IndexIterator& operator++() { return ++index_, *this; }
  IndexIterator operator++(int) { return IndexIterator(owner_, index_++); }
  IndexIterator& operator--() { return --index_, *this; }
  IndexIterator operator--(int) { return IndexIterator(owner_, index_--); }
  IndexIterator& operator+=(difference_type n) { return index_ += n, *this; }
  IndexIterator& operator-=(difference_type n) { return index_ -= n, *this; }
  friend IndexIterator operator+(IndexIterator it, difference_type n) { return it += n; }
  friend IndexIterator operator+(difference_type n, IndexIterator it) { return it += n; }
  friend IndexIterator operator-(IndexIterator it, difference_type n) { return it -= n; }
  friend difference_type operator-(const IndexIterator& a, const IndexIterator& b) { return a.index_ - b.index_; }
  friend bool operator==(const IndexIterator& a, const IndexIterator& b) { return a.index_ == b.index_; }
  friend auto operator<=>(const IndexIterator& a, const IndexIterator& b) { return a.index_ <=> b.index_; }

 private:
  const Owner* owner_ = nullptr;
  qsizetype index_ = 0;
  mutable Cursor cursor_{};
};

}  // namespace cart_detail

// The bill's lines, newest first, each kept with its figures, and the sums of those figures.
// A value: copies share the lines, and an edit copies only the few nodes it passes through,
// so a scan onto a long bill neither copies the bill nor recomputes the other lines.
class CartLines {
 public:
  using const_iterator = cart_detail::IndexIterator<CartLines, CartLine>;
  using iterator = const_iterator;
  using value_type = CartLine;

  CartLines() = default;
  CartLines(std::initializer_list<CartLine> lines);
  CartLines(const QList<CartLine>& lines);               // NOLINT(google-explicit-constructor): newest first
  operator QList<CartLine>() const { return toList(); }  // NOLINT(google-explicit-constructor)
  QList<CartLine> toList() const;

  qsizetype size() const { return size_; }
  qsizetype count() const { return size_; }
  bool isEmpty() const { return size_ == 0; }
  bool empty() const { return size_ == 0; }
  const CartLine& operator[](qsizetype i) const;
  const CartLine& at(qsizetype i) const { return (*this)[i]; }
  const CartLine& front() const { return (*this)[0]; }
  const CartLine& first() const { return (*this)[0]; }
  const CartLine& back() const { return (*this)[size_ - 1]; }
  const CartLine& last() const { return (*this)[size_ - 1]; }
  const LineFigures& figuresAt(qsizetype i) const;
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }

  // The new line goes first; nothing else is copied.
  void prepend(CartLine line);
  // Copies the few nodes on the way to the line.
  void replace(qsizetype i, CartLine line);
  // These shift the lines after the place, so they rebuild the nodes (the lines and their
  // figures are kept, not copied).
  void append(CartLine line);
  void insert(qsizetype i, CartLine line);
  void removeAt(qsizetype i);
  void clear() { *this = CartLines(); }

  // Sums over the lines of their gross amounts, discounts and quantities.
  const Decimal& grossSum() const { return gross_; }
  const Decimal& discountSum() const { return discounts_; }
  std::int64_t units() const { return units_; }

  // The lines of the variant, newest first, while `visit(index, line)` returns true.
  template <class F>
  void forEachOfVariant(const QString& variantId, F&& visit) const;

 private:
  using SlotRef = cart_detail::SharedRef<cart_detail::Slot>;
  using CellRef = cart_detail::SharedRef<cart_detail::Cell>;
  static constexpr int kBits = cart_detail::kBits;
  static constexpr int kWidth = cart_detail::kWidth;
  static constexpr qsizetype kMask = kWidth - 1;

  // The newest lines are a chain, newest first, of fewer than kWidth; the older ones are the
  // full leaves of a tree, oldest first.
  qsizetype treeSize() const { return size_ - headSize_; }
  const cart_detail::Slot& slot(qsizetype i) const;  // by the bill's order
  const cart_detail::Slot& slot(qsizetype i, cart_detail::Cursor& cursor) const;
  const CartLine& find(qsizetype i, cart_detail::Cursor& cursor) const;
  const LineFigures& findFigures(qsizetype i, cart_detail::Cursor& cursor) const;
  friend class cart_detail::IndexIterator<CartLines, CartLine>;
  friend class LineFiguresList;
  const cart_detail::Slot& treeSlot(qsizetype k) const;
  void pushLeaf(cart_detail::NodeRef leaf);
  void pushLeafAt(cart_detail::NodeRef& node, int level, qsizetype last, cart_detail::NodeRef leaf);
  void setIn(cart_detail::NodeRef& node, int level, qsizetype k, SlotRef slot);
  void push(SlotRef slot);
  std::vector<SlotRef> slotList() const;  // by the bill's order
  static CartLines of(const std::vector<SlotRef>& all);
  void count(const cart_detail::Slot& slot, int sign);
  template <class F>
  bool visitTree(const cart_detail::Node& node, int level, qsizetype base, std::size_t hash, std::uint64_t bit,
                 const QString& variantId, F& visit) const;

  CellRef head_{};               // the newest headSize_ lines
  cart_detail::NodeRef root_{};  // a Node of level shift_, none while the tree is empty
  qsizetype size_ = 0;
  int headSize_ = 0;
  int shift_ = kBits;
  Decimal gross_{};
  Decimal discounts_{};
  std::int64_t units_ = 0;
};

namespace cart_detail {

struct Slot : Shared {
  explicit Slot(CartLine&& l);
  explicit Slot(const CartLine& l);
  CartLine line;
  LineFigures figures;
  std::size_t hash;
  std::uint64_t bit() const { return std::uint64_t(1) << (hash & 63); }
};

// Of level 0 its items are slots, else nodes of the level below. `mask` holds a bit of each
// variant below it, and `keys` each item's key (a leaf's: the slot's hash; above: the child's
// mask), so that a search by variant passes by most of a long bill without reading it.
struct Node : Shared {
  std::uint64_t mask = 0;
  NodeRef items[kWidth];
  std::uint64_t keys[kWidth] = {};
  const Slot& slot(qsizetype i) const { return *static_cast<const Slot*>(items[i].get()); }
  const Node& node(qsizetype i) const { return *static_cast<const Node*>(items[i].get()); }
};

// One of the newest lines; keeps the slot's hash so that a search need not read the line.
struct Cell : Shared {
  NodeRef slot;
  SharedRef<Cell> next;
  std::size_t hash = 0;
  const Slot& line() const { return *static_cast<const Slot*>(slot.get()); }
};

}  // namespace cart_detail

template <class F>
bool CartLines::visitTree(const cart_detail::Node& node, int level, qsizetype base, std::size_t hash, std::uint64_t bit,
                          const QString& variantId, F& visit) const {
  for (int j = kWidth - 1; j >= 0; --j) {
    if (!node.items[j]) continue;
    const qsizetype k = base + (qsizetype(j) << level);
    if (level > 0) {
      if ((node.keys[j] & bit) && !visitTree(node.node(j), level - kBits, k, hash, bit, variantId, visit)) return false;
    } else if (node.keys[j] == hash) {
      const CartLine& line = node.slot(j).line;
      if (line.variantId == variantId && !visit(size_ - 1 - k, line)) return false;
    }
  }
  return true;
}

template <class F>
void CartLines::forEachOfVariant(const QString& variantId, F&& visit) const {
  const std::size_t hash = qHash(variantId);
  qsizetype i = 0;
  for (const cart_detail::Cell* c = head_.get(); c; c = c->next.get(), ++i) {
    if (c->hash != hash) continue;
    const CartLine& line = c->line().line;
    if (line.variantId == variantId && !visit(i, line)) return;
  }
  const std::uint64_t bit = std::uint64_t(1) << (hash & 63);
  if (root_ && (static_cast<const cart_detail::Node*>(root_.get())->mask & bit)) {
    visitTree(*static_cast<const cart_detail::Node*>(root_.get()), shift_, 0, hash, bit, variantId, visit);
  }
}

// A customer typed in at the till rather than picked from the shop's customers.
struct NewCustomer {
  QString phone{};
  QString email{};  // lower case
  QString name{};
  // Identified by e-mail (or a bare name) rather than by phone.
  bool byEmail = false;
  // Typed into a blank form.
  bool manual = false;

  struct Changes {
    std::optional<QString> phone{};
    std::optional<QString> email{};
    std::optional<QString> name{};
  };
  NewCustomer copyWith(const Changes& changes) const;

  const QString& contact() const { return phone.isEmpty() ? email : phone; }

  Json toJson() const;
  static NewCustomer fromJson(const Json& json);
};

// A quoted line's price terms.
struct QuotedTerms {
  QString variantId{};
  Decimal listPrice{};
  std::optional<Decimal> unitPrice{};
  int quantity = 1;
  std::optional<CartDiscount> discount{};

  static QuotedTerms of(const CartLine& line);
  // Whether `line` still stands on these terms.
  bool holds(const CartLine& line) const;
  Json toJson() const;
  static QuotedTerms fromJson(const Json& json);
};

// The quotation a bill was loaded from.
struct CartQuotation {
  QString id{};
  QString number{};
  QString validUntil{};  // as the service sent it
  // Open when loaded: its prices and discounts were kept.
  bool held = false;
  std::optional<QString> note{};
  // The terms as quoted, for a held quotation: only these are exempt from a cashier's discount
  // cap, every later edit is not.
  QList<QuotedTerms> quotedLines{};
  std::optional<CartDiscount> quotedDiscount{};

  Json toJson() const;
  // None for anything but an object; throws api::ModelReadError on a "note" that is neither text nor null.
  static std::optional<CartQuotation> fromJson(const Json& json);
};

struct CartState {
  CartLines lines{};                       // newest first
  std::optional<CartDiscount> discount{};  // taken after the line discounts
  std::optional<api::CounterCustomerDto> customer{};
  std::optional<NewCustomer> newCustomer{};
  // Sent with the sale when not blank; no till command edits it.
  QString note{};
  std::optional<QString> billDate{};  // "yyyy-MM-dd" of a back-dated bill
  std::optional<CartQuotation> quotation{};

  // A field left out keeps its value, api::null clears it. A quotation link can only be
  // dropped here; a bill gets one from a loaded quotation or from storage.
  struct Changes {
    std::optional<CartLines> lines{};
    api::Tristate<CartDiscount> discount{};
    api::Tristate<api::CounterCustomerDto> customer{};
    api::Tristate<NewCustomer> newCustomer{};
    api::Tristate<QString> billDate{};
    bool dropQuotation = false;
  };
  CartState copyWith(const Changes& changes) const;

  bool isEmpty() const { return lines.isEmpty(); }

  Json toJson() const;
  // Throws api::ModelReadError (also the customer model's) on anything it cannot read whole.
  static CartState fromJson(const Json& json);
};

// An addition to an earlier sale.
struct AddToDraft {
  QString orderId;
  QString orderNumber;
  std::optional<QString> customerId;
  std::optional<QString> customerName;  // the sale's customer name, else its phone
  Decimal grandTotal{};                 // 0 when the sale's figure cannot be read
  friend bool operator==(const AddToDraft&, const AddToDraft&) = default;

  Json toJson() const;
  static AddToDraft fromJson(const Json& json);
};

// One line coming back in an exchange.
struct ExchangeReturn {
  QString orderItemId;
  QString name;
  int quantity = 1;
  Decimal credit{};  // unit price times quantity, rounded to 2 places
  QStringList serials;
  friend bool operator==(const ExchangeReturn&, const ExchangeReturn&) = default;
};

struct ExchangeDraft {
  QString fromOrderId;
  QString orderNumber;
  std::optional<QString> customerId;
  QList<ExchangeReturn> returns;
  Decimal credit{};
  bool restock = false;
  QString reason;  // trimmed
  friend bool operator==(const ExchangeDraft&, const ExchangeDraft&) = default;

  Json toJson() const;
  // Throws api::ModelReadError on anything it cannot read whole.
  static ExchangeDraft fromJson(const Json& json);
};

// A bill put aside under a label.
struct ParkedCart {
  QString id{};          // milliseconds since the epoch when it was held
  QDateTime parkedAt{};  // local time
  QString label{};
  CartState cart{};
  // The key of a payment of this bill that went out without a known outcome: paying the bill
  // again must use it, or a sale the service already made would be made twice.
  std::optional<QString> payKey{};
  // What that payment was: an exchange or an addition to an earlier sale must be paid again as
  // the same, or the service would record a plain sale beside the one it may have made.
  std::optional<ExchangeDraft> exchange{};
  std::optional<AddToDraft> addTo{};

  Json toJson() const;
  // An absent or unreadable "parkedAt" reads as `readAt`; an absent or null "payKey" as none.
  // Throws api::ModelReadError on a missing "id" or "cart".
  static ParkedCart fromJson(const Json& json, const QDateTime& readAt = QDateTime::currentDateTime());
};

// A JSON count with its fraction cut off toward zero, clamped to int's range first (casting a
// double beyond it is undefined); none for NaN, so that the caller's default applies.
std::optional<int> wholeCount(const api::JsonNumber& number);

// A replacement that sets the field to the value, or clears it when there is none.
template <class T>
api::Tristate<T> replaceWith(const std::optional<T>& value) {
  if (value) return api::Tristate<T>(*value);
  return api::null;
}

}  // namespace ivrelt
