/*
 * Keeps a graph of lazily built values on one thread, with edges from a value to its readers. A
 * change marks direct dependents dirty and nodes further down check, and queues work. When the
 * outermost batch ends, flush rebuilds listened nodes first, then tells listeners, then ends
 * outdated builds. Rebuilding is a pull: ensureFresh settles the sources of a node in doubt before
 * deciding about the node. Nodes without subscribers wait for a sweep posted to the event loop,
 * which may dispose them. Late results, refs and keep-alive links first check the alive flag of
 * their build's Scope.
 */
#include "core/state/provider_container.h"

#include <QDebug>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <unordered_map>

namespace ivrelt {
namespace state_detail {

struct Node;

// Owned by the dependent's `sources`; the source's `dependents` holds a bare pointer to the same
// object, so that pointer must be removed before the edge is destroyed.
struct Edge {
  Node* source;
  Node* dependent;
  Filter filter;  // null: every change of the source counts
};

struct Listener {
  Node* node = nullptr;
  Fire fire;
  bool active = true;
};

// One build of one node; refs and links of that build share it.
struct Scope {
  Scope(Core* c, Node* n) : core(c), node(n) {}
  Core* core;
  Node* node;
  // Cleared by unmount or shutdown before dispose hooks run. Atomic because deliver reads it from
  // other threads too.
  std::atomic<bool> alive{true};
  // Open KeepAliveLinks of this build. A rebuild makes a new Scope, so the count starts again at
  // zero.
  int pins = 0;
  std::vector<std::function<void()>> disposeHooks;
  std::vector<std::function<void()>> cancelHooks;
  std::vector<std::function<void()>> resumeHooks;
};

// clean: up to date; check: something upstream may have changed; dirty: must rebuild.
enum class Mark { clean, check, dirty };

// Member order matters: `slot` may hold bare pointers into `maker` and the key's argument, and
// members are destroyed in reverse order, so the slot goes first.
struct Node : std::enable_shared_from_this<Node> {
  Key key;
  std::shared_ptr<const DefBase> maker;  // the override's, else the descriptor's
  std::unique_ptr<Slot> slot;
  std::shared_ptr<Scope> scope;
  std::vector<std::unique_ptr<Edge>> sources;
  std::vector<Edge*> dependents;
  std::vector<std::shared_ptr<Listener>> listeners;
  // Creation order, used to order the teardown in shutdown.
  std::uint64_t serial = 0;
  // Stamp of the last pathTo search that reached this node; equal to visitStamp_ means already
  // searched.
  std::uint64_t visited = 0;
  Mark mark = Mark::dirty;
  bool autoDispose = false;
  bool built = false;
  bool building = false;
  // Set by an explicit invalidation, so the next rebuild reports BuildCause::refresh instead of
  // reload.
  bool refresh = false;
  bool disposed = false;
  // The cancel hooks have had their turn since the last subscriber went; gained() then owes a
  // resume.
  bool cancelled = false;
  bool effectQueued = false;
  bool notifyQueued = false;
  bool staleQueued = false;
  bool sweepQueued = false;

  // Counts edges, not distinct dependents: a node watching two selected fields of this one counts
  // twice.
  std::size_t subscribers() const { return dependents.size() + listeners.size(); }
  // Taken from the original descriptor, since the one made for an overriding value has an empty
  // name.
  const std::string& name() const { return key.def->name(); }
};

namespace {

struct KeyHash {
  std::size_t operator()(const Key& k) const {
    std::size_t h = std::hash<const void*>{}(k.def.get());
    if (k.arg) h ^= k.arg->hash() + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
  }
};

struct KeyEq {
  bool operator()(const Key& a, const Key& b) const {
    // Descriptors are compared by identity, and first: the same descriptor means the same family,
    // which Arg::equals relies on when it casts the other argument.
    if (a.def != b.def) return false;
    if (!a.arg || !b.arg) return !a.arg && !b.arg;
    return a.arg->equals(*b.arg);
  }
};

using NodeQueue = std::deque<std::shared_ptr<Node>>;

// Contains the exception so the remaining hooks still run and the caller's bookkeeping is not cut
// short.
void runHook(const std::function<void()>& hook) {
  try {
    hook();
  } catch (...) {
    qWarning("state: a provider hook threw; it was skipped");
  }
}

}  // namespace

class Core : public std::enable_shared_from_this<Core> {
 public:
  explicit Core(const std::vector<Override>& overrides) : owner_(QThread::currentThread()) {
    // With two overrides of the same target, the later one wins.
    for (const Override& o : overrides) overrides_[o.target()] = o.replacement();
  }

  Slot& access(Scope* from, const Key& key, bool watching, Filter filter);
  Subscription subscribe(const Key& key, Fire fire, Slot** slot);
  void removeListener(Listener& listener);
  void invalidate(const Key& key);
  void invalidateFamily(const DefBase* def);
  void invalidateNode(Node* n);
  void apply(Scope& scope, const std::function<bool()>& apply);
  // The queued call runs on the thread context_ lives in, the one that created the core. Qt drops
  // calls still pending when context_ is destroyed, so a posted lambda may capture `this`.
  void post(std::function<void()> fn) { QMetaObject::invokeMethod(&context_, std::move(fn), Qt::QueuedConnection); }
  void unpin(Scope& scope);
  bool onOwnerThread() const { return QThread::currentThread() == owner_; }
  void shutdown();

  // Changes made inside a batch reach dependents and listeners when the outermost one ends.
  class Batch {
   public:
    explicit Batch(Core& core) : core_(core) { ++core_.depth_; }
    ~Batch() {
      // Work queued at depth 2 or more waits here for the outermost batch. Inside a running flush
      // the nested call returns at once, and the loop already running picks the work up.
      if (--core_.depth_ == 0) core_.flush();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Core& core_;
  };

 private:
  Node* obtain(const Key& key);
  void ensureFresh(Node* n);
  void rebuild(Node* n);
  void unmount(Node* n);
  void detachSources(Node* n);
  void addEdge(Node* dependent, Node* source, Filter filter);
  void gained(Node* n);
  void valueChanged(Node* n);
  void markDirty(Node* n);
  void markCheck(Node* n);
  void enqueue(NodeQueue& queue, Node* n, bool Node::*flag);
  void flush();
  void queueSweep(Node* n);
  void sweep();
  void dispose(Node* n);
  bool pathTo(Node* from, Node* target, std::vector<Node*>& path);
  std::string cycleInBuild(Node* n) const;

  QThread* owner_;
  QObject context_;
  std::unordered_map<Key, std::shared_ptr<const DefBase>, KeyHash, KeyEq> overrides_;
  std::unordered_map<Key, std::shared_ptr<Node>, KeyHash, KeyEq> nodes_;
  std::vector<Node*> buildStack_;
  NodeQueue effects_;   // listened nodes that may need a rebuild
  NodeQueue notifies_;  // nodes whose listeners must hear of a change
  NodeQueue stale_;     // dirty nodes whose current build must end now
  NodeQueue sweeps_;    // nodes that lost their last subscriber
  std::uint64_t nextSerial_ = 0;
  std::uint64_t visitStamp_ = 0;
  int depth_ = 0;
  bool flushing_ = false;
  bool sweepPosted_ = false;
  bool shuttingDown_ = false;
};

Node* Core::obtain(const Key& key) {
  if (auto it = nodes_.find(key); it != nodes_.end()) return it->second.get();
  auto node = std::make_shared<Node>();
  node->key = key;
  auto ov = overrides_.find(key);
  // An override of this exact member wins over one for the whole family, which is stored under the
  // descriptor with no argument.
  if (ov == overrides_.end() && key.arg) ov = overrides_.find(Key{key.def, nullptr});
  node->maker = ov != overrides_.end() ? ov->second : key.def;
  node->slot = node->maker->makeSlot(node->key.arg);
  // Lifetime comes from the original descriptor even when overridden, so an override made with
  // keepAlive does not pin an auto-dispose provider.
  node->autoDispose = key.def->lifetime() == Lifetime::autoDispose;
  node->serial = nextSerial_++;
  Node* raw = node.get();
  nodes_.emplace(node->key, std::move(node));
  return raw;
}

std::string Core::cycleInBuild(Node* n) const {
  // With a build stack of X, A, B, where B asks for A, the text is "circular dependency: A -> B ->
  // A"; X is outside the loop and left out.
  std::string text = "circular dependency: ";
  for (auto it = std::find(buildStack_.begin(), buildStack_.end(), n); it != buildStack_.end(); ++it) {
    text += (*it)->name() + " -> ";
  }
  return text + n->name();
}

// Whether `target` is upstream of `from`; fills the way there, `from` first.
bool Core::pathTo(Node* from, Node* target, std::vector<Node*>& path) {
  // The caller must advance visitStamp_ before each search. Nodes reachable by several routes are
  // then searched once, and `path` keeps just the successful route.
  if (from->visited == visitStamp_) return false;
  from->visited = visitStamp_;
  path.push_back(from);
  if (from == target) return true;
  for (const auto& e : from->sources) {
    if (pathTo(e->source, target, path)) return true;
  }
  path.pop_back();
  return false;
}

Slot& Core::access(Scope* from, const Key& key, bool watching, Filter filter) {
  if (shuttingDown_) throw StateError("the provider container is being destroyed");
  Batch batch(*this);
  Node* n = obtain(key);
  // Catches a cycle among builds now on the stack.
  if (n->building) throw StateError(cycleInBuild(n));
  // Catches cycles the stack can't show, such as a coroutine that watches after its build
  // returned. If B already watches A and A now watches B, the path is B, A and the text reads A ->
  // B -> A.
  if (from && watching) {
    Node* d = from->node;
    std::vector<Node*> path;
    ++visitStamp_;
    if (pathTo(n, d, path)) {
      std::string text = "circular dependency: " + d->name();
      for (Node* p : path) text += " -> " + p->name();
      throw StateError(text);
    }
  }
  ensureFresh(n);
  // The new edge comes after the refresh. Were it there earlier, a rebuild of `n` would mark the
  // reader dirty for a value it is just about to receive.
  if (from && watching) addEdge(from->node, n, std::move(filter));
  return *n->slot;
}

Subscription Core::subscribe(const Key& key, Fire fire, Slot** slot) {
  if (shuttingDown_) throw StateError("the provider container is being destroyed");
  Batch batch(*this);
  Node* n = obtain(key);
  if (n->building) throw StateError(cycleInBuild(n));
  ensureFresh(n);
  auto listener = std::make_shared<Listener>();
  listener->node = n;
  listener->fire = std::move(fire);
  // Added after ensureFresh, so a rebuild done here does not queue a notice on this listener's
  // account alone.
  n->listeners.push_back(listener);
  gained(n);
  *slot = n->slot.get();
  return Subscription(weak_from_this(), std::move(listener));
}

void Core::removeListener(Listener& listener) {
  // Besides a second close, this covers listeners ended by shutdown, whose lists are already
  // empty: the erase below needs the listener to be found. An active listener keeps its node from
  // being swept, so listener.node is still valid.
  if (!listener.active) return;
  listener.active = false;
  Node* n = listener.node;
  auto& ls = n->listeners;
  ls.erase(std::find_if(ls.begin(), ls.end(), [&](const auto& l) { return l.get() == &listener; }));
  if (n->subscribers() == 0) queueSweep(n);
}

void Core::invalidate(const Key& key) {
  if (shuttingDown_) return;
  Batch batch(*this);
  // A key with no node is left alone; its first read builds it anyway.
  if (auto it = nodes_.find(key); it != nodes_.end()) invalidateNode(it->second.get());
}

void Core::invalidateFamily(const DefBase* def) {
  if (shuttingDown_) return;
  Batch batch(*this);
  std::vector<Node*> members;
  for (const auto& [key, node] : nodes_) {
    if (key.def.get() == def) members.push_back(node.get());
  }
  for (Node* n : members) invalidateNode(n);
}

// Only marks and queues, so callers hold a Batch to have the work carried out.
void Core::invalidateNode(Node* n) {
  // A build that invalidates itself already produces the newest value.
  if (n->disposed || n->building) return;
  // Set even if the node is already dirty, so a pending reload becomes a refresh.
  n->refresh = true;
  markDirty(n);
}

void Core::apply(Scope& scope, const std::function<bool()>& fn) {
  Node* n = scope.node;
  bool changed = false;
  if (n->building) {
    // The build in progress hands its value over itself.
    try {
      // The result is ignored: rebuild calls valueChanged itself, from what the slot's build
      // returns.
      fn();
    } catch (...) {
      qWarning("state: applying a value threw");
    }
    return;
  }
  Batch batch(*this);
  try {
    // A throw leaves `changed` false, so nobody is told.
    changed = fn();
  } catch (...) {
    qWarning("state: applying a value threw");
  }
  if (changed) valueChanged(n);
}

void Core::unpin(Scope& scope) {
  if (--scope.pins == 0 && scope.node->subscribers() == 0) queueSweep(scope.node);
}

// Brings a node up to date by pulling. For a check node it refreshes the sources in turn; one
// whose value really changed marks this node dirty through valueChanged. If none did, the node
// turns clean without a build. Example: A feeds B and C, both feed D. A changes, B and C become
// dirty, D check. B rebuilds to an equal value, C to a new one, so D rebuilds once; had C been
// equal too, D would not rebuild.
void Core::ensureFresh(Node* n) {
  if (n->building) return;
  if (n->mark == Mark::check) {
    for (std::size_t i = 0; i < n->sources.size(); ++i) {
      ensureFresh(n->sources[i]->source);
      // One changed source is enough; the build asks for the others it still needs.
      if (n->mark == Mark::dirty) break;
    }
    if (n->mark == Mark::check) n->mark = Mark::clean;
  }
  if (n->mark == Mark::dirty) rebuild(n);
}

// Ends the old build, drops its edges and runs a new one, which records its sources afresh as it
// watches them. Sources dropped here are merely queued for the sweep, so one watched again by the
// new build survives.
void Core::rebuild(Node* n) {
  const BuildCause cause = !n->built ? BuildCause::first : n->refresh ? BuildCause::refresh : BuildCause::reload;
  n->refresh = false;
  unmount(n);
  detachSources(n);
  n->scope = std::make_shared<Scope>(this, n);
  // Marks made while the build runs stay, so a change it causes upstream is not lost.
  n->mark = Mark::clean;
  n->cancelled = false;
  // From here until the build returns, reading this node throws the circular dependency error, and
  // deliver applies values without notifying.
  n->building = true;
  buildStack_.push_back(n);
  bool changed = true;
  try {
    changed = n->slot->build(Ref(n->scope), cause);
  } catch (...) {
    qWarning("state: a provider slot threw while building");
  }
  buildStack_.pop_back();
  n->building = false;
  const bool first = !n->built;
  n->built = true;
  // A first build replaces no earlier value, so there is no change to report.
  if (!first && changed) valueChanged(n);
  // Covers a value that was read but not watched: if auto-dispose and not pinned, it goes at the
  // next sweep.
  if (n->subscribers() == 0) queueSweep(n);
}

void Core::unmount(Node* n) {
  // Moving the scope out makes a second call harmless, as when a stale build was ended before its
  // rebuild.
  std::shared_ptr<Scope> s = std::move(n->scope);
  if (!s) return;
  // Must precede the hooks: refs of this build now throw, and its late results are dropped by
  // deliver.
  s->alive = false;
  auto hooks = std::move(s->disposeHooks);
  // A suspended coroutine may hold the Scope for long; clearing the hooks frees what they
  // captured.
  s->cancelHooks.clear();
  s->resumeHooks.clear();
  for (const auto& hook : hooks) runHook(hook);
}

void Core::detachSources(Node* n) {
  for (const auto& e : n->sources) {
    Node* src = e->source;
    auto& deps = src->dependents;
    // Unlinks the bare pointer while the edge still exists; the clear below destroys the edges.
    deps.erase(std::find(deps.begin(), deps.end(), e.get()));
    if (src->subscribers() == 0) queueSweep(src);
  }
  n->sources.clear();
}

void Core::addEdge(Node* dependent, Node* source, Filter filter) {
  // One unfiltered edge already reports every change, so a repeat adds nothing. Filtered edges are
  // kept apart, because each selector remembers its own last value.
  if (!filter) {
    for (const auto& e : dependent->sources) {
      if (e->source == source && !e->filter) return;
    }
  }
  auto edge = std::make_unique<Edge>(Edge{source, dependent, std::move(filter)});
  // The edge is on the heap, so this pointer stays good when the `sources` vector grows.
  source->dependents.push_back(edge.get());
  dependent->sources.push_back(std::move(edge));
  gained(source);
}

void Core::gained(Node* n) {
  if (!n->cancelled) return;
  n->cancelled = false;
  if (!n->scope) return;
  // A copy, since a hook may register further resume hooks while the loop runs.
  auto hooks = n->scope->resumeHooks;
  for (const auto& hook : hooks) runHook(hook);
}

// Marks direct dependents dirty rather than check, because the change is certain. Listeners are
// queued, not called: three changes in one batch give one call each, with the last value.
void Core::valueChanged(Node* n) {
  for (Edge* e : n->dependents) {
    if (e->filter) {
      bool relevant = true;
      try {
        // A selector's filter may store the new field as it compares, so it is run once per edge
        // for each change.
        relevant = e->filter(*n->slot);
      } catch (...) {
        // A selector that fails is treated as changed, so the dependent sees the failure.
      }
      if (!relevant) continue;
    }
    markDirty(e->dependent);
  }
  if (!n->listeners.empty()) enqueue(notifies_, n, &Node::notifyQueued);
}

void Core::markDirty(Node* n) {
  if (n->mark == Mark::dirty) return;
  const bool wasClean = n->mark == Mark::clean;
  n->mark = Mark::dirty;
  // Queued in stale_ even when listened to. Effects go first, so a listened node is normally clean
  // again by the time stale_ reaches it and keeps its new build.
  if (n->built) enqueue(stale_, n, &Node::staleQueued);
  if (!n->listeners.empty()) enqueue(effects_, n, &Node::effectQueued);
  // A node that was already check passed that mark on to its dependents earlier.
  if (wasClean) {
    for (Edge* e : n->dependents) markCheck(e->dependent);
  }
}

void Core::markCheck(Node* n) {
  // Stops at a marked node, whose dependents were reached when it was marked; this also keeps a
  // diamond from being walked twice.
  if (n->mark != Mark::clean) return;
  n->mark = Mark::check;
  if (!n->listeners.empty()) enqueue(effects_, n, &Node::effectQueued);
  for (Edge* e : n->dependents) markCheck(e->dependent);
}

// The flag keeps a node in a queue at most once. The shared pointer keeps it in memory until
// popped, possibly after disposal, hence the `disposed` checks in the consumers.
void Core::enqueue(NodeQueue& queue, Node* n, bool Node::*flag) {
  if (n->*flag) return;
  n->*flag = true;
  queue.push_back(n->shared_from_this());
}

void Core::flush() {
  // Callbacks below open batches of their own; this guard turns their flush into more work for the
  // running loop instead of recursion.
  if (flushing_ || shuttingDown_) return;
  flushing_ = true;
  auto pop = [](NodeQueue& q, bool Node::*flag) {
    std::shared_ptr<Node> n = std::move(q.front());
    q.pop_front();
    (*n).*flag = false;
    return n;
  };
  // Starts from the top after each item, as any step may queue more. Pending rebuilds thus finish
  // before the next node's listeners are told, and builds are ended last.
  for (;;) {
    if (!effects_.empty()) {
      auto n = pop(effects_, &Node::effectQueued);
      if (!n->disposed) ensureFresh(n.get());
      continue;
    }
    if (!notifies_.empty()) {
      auto n = pop(notifies_, &Node::notifyQueued);
      // A copy: callbacks may add or end listeners.
      const auto listeners = n->listeners;
      for (const auto& l : listeners) {
        // A callback may have closed a later listener of this same copy; its active flag then
        // stops the call.
        if (!l->active || n->disposed) continue;
        try {
          l->fire(*n->slot);
        } catch (...) {
          qWarning("state: a listener threw; the others were still told");
        }
      }
      continue;
    }
    if (!stale_.empty()) {
      // A dirty value nobody reads stops its work now and rebuilds when next read.
      auto n = pop(stale_, &Node::staleQueued);
      if (!n->disposed && !n->building && n->mark == Mark::dirty) {
        unmount(n.get());
        // Its keep-alive links went with that build.
        if (n->subscribers() == 0) queueSweep(n.get());
      }
      continue;
    }
    break;
  }
  flushing_ = false;
}

void Core::queueSweep(Node* n) {
  if (shuttingDown_ || n->disposed || n->sweepQueued) return;
  n->sweepQueued = true;
  sweeps_.push_back(n->shared_from_this());
  // One posted sweep serves all nodes queued until it ends. Posting instead of sweeping now gives
  // a node the rest of the turn to gain a subscriber.
  if (!sweepPosted_) {
    sweepPosted_ = true;
    post([this] { sweep(); });
  }
}

void Core::sweep() {
  Batch batch(*this);
  // Disposing a node may queue its sources, and the loop takes those too: if C alone watched B and
  // B alone watched A, all auto-dispose, one sweep removes C, B and A.
  while (!sweeps_.empty()) {
    std::shared_ptr<Node> n = std::move(sweeps_.front());
    sweeps_.pop_front();
    n->sweepQueued = false;
    if (n->disposed || n->building || n->subscribers() > 0) continue;
    if (!n->cancelled) {
      n->cancelled = true;
      if (n->scope) {
        auto hooks = n->scope->cancelHooks;
        for (const auto& hook : hooks) runHook(hook);
      }
    }
    // Worked out after the cancel hooks, and the subscriber count is checked again, because a hook
    // may have pinned the value or subscribed to it.
    const bool pinned = n->scope && n->scope->pins > 0;
    if (n->autoDispose && !pinned && n->subscribers() == 0 && !n->disposed) dispose(n.get());
  }
  sweepPosted_ = false;
}

void Core::dispose(Node* n) {
  auto keep = n->shared_from_this();
  n->disposed = true;
  // Erased before the hooks run, so a hook that reads this key gets a new node rather than the one
  // going away.
  nodes_.erase(n->key);
  unmount(n);
  detachSources(n);
  // The slot goes after unmount: pending coroutines hold a bare pointer to it, and use it only
  // through deliver, which now drops their results.
  n->slot.reset();
}

void Core::shutdown() {
  shuttingDown_ = true;
  std::vector<std::shared_ptr<Node>> all;
  all.reserve(nodes_.size());
  for (const auto& [key, node] : nodes_) all.push_back(node);
  // Newest first. A source first created during another node's build has a higher number than that
  // node, so it is unmounted before it.
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a->serial > b->serial; });
  // Ends all builds before the first hook runs, so no hook can reach the container through a ref
  // of another build.
  for (const auto& n : all) {
    n->disposed = true;
    if (n->scope) n->scope->alive = false;
  }
  for (const auto& n : all) unmount(n.get());
  // Done after all hooks, since those may close subscriptions and need the listener lists intact.
  // The bare edge pointers in `dependents` go before the edges owned by `sources`.
  for (const auto& n : all) {
    for (const auto& l : n->listeners) l->active = false;
    n->listeners.clear();
    n->dependents.clear();
  }
  for (const auto& n : all) n->sources.clear();
  effects_.clear();
  notifies_.clear();
  stale_.clear();
  sweeps_.clear();
  nodes_.clear();
  all.clear();
}

// ---- Entry points of the typed layer --------------------------------------------------------

Slot& containerAccess(Core& core, const Key& key) { return core.access(nullptr, key, false, {}); }

Subscription containerSubscribe(const std::shared_ptr<Core>& core, const Key& key, Fire fire, Slot** slot) {
  return core->subscribe(key, std::move(fire), slot);
}

void invalidate(Core& core, const Key& key) { core.invalidate(key); }

void invalidateFamily(Core& core, const DefBase* def) { core.invalidateFamily(def); }

void deliver(const Ref& ref, std::function<bool()> apply) {
  std::shared_ptr<Scope> scope = ref.scope_;
  if (!scope || !scope->alive) return;
  Core* core = scope->core;
  if (!core->onOwnerThread()) {
    core->post([scope, apply = std::move(apply)] {
      // Checked again on arrival, as the build may have been replaced while the call was queued.
      if (scope->alive) scope->core->apply(*scope, apply);
    });
    return;
  }
  core->apply(*scope, apply);
}

}  // namespace state_detail

// ---- Subscription, KeepAliveLink ------------------------------------------------------------

Subscription& Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    close();
    core_ = std::move(other.core_);
    listener_ = std::move(other.listener_);
  }
  return *this;
}

Subscription::~Subscription() { close(); }

void Subscription::close() {
  // Both members are emptied before the removal, so a repeated close does nothing. If the
  // container is gone, the lock yields null and there is nothing to remove.
  std::shared_ptr<state_detail::Listener> listener = std::move(listener_);
  std::shared_ptr<state_detail::Core> core = core_.lock();
  core_.reset();
  if (listener && core) core->removeListener(*listener);
}

bool Subscription::active() const { return listener_ && listener_->active && !core_.expired(); }

KeepAliveLink& KeepAliveLink::operator=(KeepAliveLink&& other) noexcept {
  if (this != &other) {
    close();
    scope_ = std::move(other.scope_);
  }
  return *this;
}

KeepAliveLink::~KeepAliveLink() { close(); }

void KeepAliveLink::close() {
  std::shared_ptr<state_detail::Scope> scope = std::move(scope_);
  // Once the build has ended its pins no longer count, and its bare core and node pointers must
  // not be followed.
  if (scope && scope->alive) scope->core->unpin(*scope);
}

// ---- Ref ------------------------------------------------------------------------------------

namespace {

state_detail::Scope& live(const std::shared_ptr<state_detail::Scope>& scope) {
  if (!scope || !scope->alive) throw StateError("a ref was used after its value was rebuilt or disposed");
  return *scope;
}

}  // namespace

state_detail::Slot& Ref::access(const state_detail::Key& key, bool watching, state_detail::Filter filter) const {
  state_detail::Scope& s = live(scope_);
  return s.core->access(&s, key, watching, std::move(filter));
}

state_detail::Slot& Ref::subscribe(const state_detail::Key& key, state_detail::Fire fire) const {
  state_detail::Scope& s = live(scope_);
  state_detail::Slot* slot = nullptr;
  // Shared because the hook below is stored in a std::function, which must be copyable, while a
  // Subscription can only be moved.
  auto sub = std::make_shared<Subscription>(s.core->subscribe(key, std::move(fire), &slot));
  // The flush at the end of subscribe may have rebuilt or disposed this very build. Its dispose
  // hooks have then already run, so the listener is closed here instead.
  if (s.alive) {
    s.disposeHooks.push_back([sub] { sub->close(); });
  } else {
    sub->close();
  }
  return *slot;
}

void Ref::invalidate(const ProviderHandle& p) const { live(scope_).core->invalidate(p.key()); }

void Ref::invalidate(const FamilyHandle& family) const { live(scope_).core->invalidateFamily(family.def().get()); }

void Ref::invalidateSelf() const {
  state_detail::Scope& s = live(scope_);
  state_detail::Core::Batch batch(*s.core);
  s.core->invalidateNode(s.node);
}

void Ref::onDispose(std::function<void()> fn) const { live(scope_).disposeHooks.push_back(std::move(fn)); }

void Ref::onCancel(std::function<void()> fn) const { live(scope_).cancelHooks.push_back(std::move(fn)); }

void Ref::onResume(std::function<void()> fn) const { live(scope_).resumeHooks.push_back(std::move(fn)); }

KeepAliveLink Ref::keepAlive() const {
  // A dead ref throws before the count changes, so each link made here matches one pin, given back
  // by its close.
  ++live(scope_).pins;
  return KeepAliveLink(scope_);
}

bool Ref::mounted() const { return scope_ && scope_->alive; }

// ---- ProviderContainer ----------------------------------------------------------------------

ProviderContainer::ProviderContainer() : ProviderContainer(std::vector<Override>{}) {}

ProviderContainer::ProviderContainer(std::initializer_list<Override> overrides)
    : ProviderContainer(std::vector<Override>(overrides)) {}

ProviderContainer::ProviderContainer(std::vector<Override> overrides)
    : core_(std::make_shared<state_detail::Core>(overrides)) {}

ProviderContainer::~ProviderContainer() {
  // Runs while core_ still holds the core, so dispose hooks that close subscriptions can still
  // lock it.
  core_->shutdown();
  core_.reset();
}

}  // namespace ivrelt
