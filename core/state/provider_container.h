#pragma once
// The state container: providers are constant descriptors declared once at namespace scope; a
// ProviderContainer builds each value on first use, keeps it, rebuilds it when something it
// watches changes, and tells listeners, always on the container's (UI) thread.
//
//   inline const OverrideOnly<AppEnv> appEnvProvider{"appEnvProvider"};
//   inline const Provider<QUrl> baseUrlProvider{"baseUrlProvider",
//       [](Ref& ref) { return ref.watch(appEnvProvider).apiBaseUrl; }};
//   inline const FutureProvider<StoreDto> storeProvider{"storeProvider",
//       [](Ref& ref) -> QCoro::Task<StoreDto> { co_return co_await fetchStore(ref.watch(apiProvider)); }};
//   inline const Family<FutureProvider<SaleDto>, QString> saleProvider{"saleProvider",
//       [](Ref& ref, const QString& id) -> QCoro::Task<SaleDto> { ... }, Lifetime::autoDispose};
//
//   ProviderContainer container{override(appEnvProvider, env)};
//   Subscription sub = container.listen(storeProvider, [](const AsyncValue<StoreDto>& v) { ... });
//   container.invalidate(storeProvider);   // fetches again; the old value stays as the previous one
//   container.invalidate(saleProvider);    // every member of the family
//
// Kinds: Provider<T> (T build(Ref&)), OverrideOnly<T> (no build: "<name> must be overridden"),
// FutureProvider<T> (QCoro::Task<T>), StreamProvider<T> (QCoro::AsyncGenerator<T>), and
// NotifierProvider<N> for N a Notifier<S> or an AsyncNotifier<S> (commands live on N).
// Family<P, Arg> makes one provider per argument; Arg needs == and std::hash or qHash.
//
// Rules worth knowing:
// - read/watch return references that stay valid until that provider next changes (an
//   auto-dispose one that nothing holds: until the end of the event-loop turn).
// - A Provider rebuilt to a value equal (==) to its last one, or a setState of an equal state,
//   notifies nobody; types without == always notify.
// - A change reaches dependents and listeners before the outermost call that made it returns,
//   each dependent rebuilt once; a provider nobody listens to is rebuilt when next read.
// - Lifetime::autoDispose values go at the end of the event-loop turn in which their last
//   listener or dependent went (a rebuild therefore never disposes and re-creates them).
// - A coroutine still running for a value that was rebuilt or disposed finds ref.mounted()
//   false, and its result is dropped. A stream builder stops its waits from ref.onDispose.
// - A notifier command that waits keeps its notifier with `auto self = retain();` and checks
//   mounted() after each wait.
#include <QHashFunctions>

#include <qcoro/qcoroasyncgenerator.h>
#include <qcoro/qcorotask.h>

#include <concepts>
#include <cstddef>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/state/async_value.h"
#include "core/state/state_error.h"

namespace ivrelt {

enum class Lifetime { keepAlive, autoDispose };

class Ref;
class ProviderContainer;
class Subscription;
class NotifierBase;

namespace state_detail {

class Core;
struct Scope;
struct Listener;

enum class BuildCause { first, refresh, reload };

template <class A>
std::size_t hashOf(const A& a) {
  if constexpr (requires { std::hash<A>{}(a); }) {
    return std::hash<A>{}(a);
  } else {
    using ::qHash;
    return static_cast<std::size_t>(qHash(a));
  }
}

class ArgBase {
 public:
  virtual ~ArgBase() = default;
  // `other` belongs to the same family, so it holds the same type.
  virtual bool equals(const ArgBase& other) const = 0;
  virtual std::size_t hash() const = 0;
};

template <class A>
class Arg final : public ArgBase {
 public:
  explicit Arg(A v) : value(std::move(v)) {}
  bool equals(const ArgBase& other) const override {
    return static_cast<bool>(value == static_cast<const Arg&>(other).value);
  }
  std::size_t hash() const override { return hashOf(value); }
  A value;
};

template <class A>
const A& argOf(const ArgBase* arg) {
  return static_cast<const Arg<A>*>(arg)->value;
}

// The typed value of one provider in one container.
class Slot {
 public:
  virtual ~Slot() = default;
  // Runs one build; returns whether readers now see a different value.
  virtual bool build(const Ref& ref, BuildCause cause) = 0;
};

// What a descriptor carries: its name, lifetime and how to make its slot.
class DefBase : public std::enable_shared_from_this<DefBase> {
 public:
  DefBase(std::string name, Lifetime lifetime) : name_(std::move(name)), lifetime_(lifetime) {}
  virtual ~DefBase() = default;
  DefBase(const DefBase&) = delete;
  DefBase& operator=(const DefBase&) = delete;
  virtual std::unique_ptr<Slot> makeSlot(const std::shared_ptr<const ArgBase>& arg) const = 0;
  const std::string& name() const { return name_; }
  Lifetime lifetime() const { return lifetime_; }

 private:
  std::string name_;
  Lifetime lifetime_;
};

struct Key {
  std::shared_ptr<const DefBase> def;
  std::shared_ptr<const ArgBase> arg;  // family members only
};

using Filter = std::function<bool(const Slot&)>;
using Fire = std::function<void(const Slot&)>;

// Applies a change of the value of ref's build on the container's thread (queued there from any
// other thread) while that build is still current, then tells dependents and listeners when
// `apply` reports a change. During the build itself it only applies.
void deliver(const Ref& ref, std::function<bool()> apply);

}  // namespace state_detail

// Every provider is a cheap handle on its descriptor (and, for a family member, its argument).
class ProviderHandle {
 public:
  const std::string& name() const { return key_.def->name(); }
  const state_detail::Key& key() const { return key_; }

 protected:
  explicit ProviderHandle(state_detail::Key key) : key_(std::move(key)) {}

 private:
  state_detail::Key key_;
};

class FamilyHandle {
 public:
  const std::string& name() const { return def_->name(); }
  const std::shared_ptr<const state_detail::DefBase>& def() const { return def_; }

 protected:
  explicit FamilyHandle(std::shared_ptr<const state_detail::DefBase> def) : def_(std::move(def)) {}

 private:
  std::shared_ptr<const state_detail::DefBase> def_;
};

template <class P>
concept AnyProvider = std::derived_from<P, ProviderHandle> && requires {
  typename P::Value;
};

// One field of a provider's value: dependents and listeners hear of it only when it changes (==).
template <AnyProvider P, class F>
struct Selected {
  using Result = std::decay_t<std::invoke_result_t<const F&, const typename P::Value&>>;
  static_assert(state_detail::EqualityComparable<Result>, "a selected value needs ==");
  P provider;
  F fn;
};

template <AnyProvider P, class F>
Selected<P, F> select(const P& provider, F fn) {
  return Selected<P, F>{provider, std::move(fn)};
}

template <class N>
class NotifierProvider;

// Ends a listener when destroyed (or closed).
class Subscription {
 public:
  Subscription() = default;
  Subscription(Subscription&& other) noexcept = default;
  Subscription& operator=(Subscription&& other) noexcept;
  ~Subscription();
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

  void close();
  bool active() const;

 private:
  friend class state_detail::Core;
  Subscription(std::weak_ptr<state_detail::Core> core, std::shared_ptr<state_detail::Listener> listener)
      : core_(std::move(core)), listener_(std::move(listener)) {}
  std::weak_ptr<state_detail::Core> core_;
  std::shared_ptr<state_detail::Listener> listener_;
};

// Holds an auto-dispose value while nobody listens, until closed (or destroyed) or until that
// value is rebuilt.
class [[nodiscard]] KeepAliveLink {
 public:
  KeepAliveLink() = default;
  KeepAliveLink(KeepAliveLink&& other) noexcept = default;
  KeepAliveLink& operator=(KeepAliveLink&& other) noexcept;
  ~KeepAliveLink();
  KeepAliveLink(const KeepAliveLink&) = delete;
  KeepAliveLink& operator=(const KeepAliveLink&) = delete;

  void close();

 private:
  friend class Ref;
  explicit KeepAliveLink(std::shared_ptr<state_detail::Scope> scope) : scope_(std::move(scope)) {}
  std::shared_ptr<state_detail::Scope> scope_;
};

// What a build (or a notifier) uses to reach other providers. Cheap to copy; a coroutine
// builder may keep it across its waits.
class Ref {
 public:
  // The value, rebuilding this one whenever it changes.
  template <AnyProvider P>
  const typename P::Value& watch(const P& p) const {
    return P::get(access(p.key(), true, {}));
  }
  // One field, rebuilding this one only when that field changes.
  template <AnyProvider P, class F>
  typename Selected<P, F>::Result watch(const Selected<P, F>& s) const {
    using R = typename Selected<P, F>::Result;
    auto last = std::make_shared<std::optional<R>>();
    state_detail::Filter filter = [fn = s.fn, last](const state_detail::Slot& slot) {
      const auto* v = P::peek(slot);
      if (!v) return true;
      R next = std::invoke(fn, *v);
      if (*last && state_detail::sameValue(**last, next)) return false;
      *last = std::move(next);
      return true;
    };
    R now = std::invoke(s.fn, P::get(access(s.provider.key(), true, std::move(filter))));
    *last = now;
    return now;
  }
  // The value, without depending on it.
  template <AnyProvider P>
  const typename P::Value& read(const P& p) const {
    return P::get(access(p.key(), false, {}));
  }
  template <class N>
  N& notifier(const NotifierProvider<N>& p) const {
    return NotifierProvider<N>::instance(access(p.key(), false, {}));
  }
  // Calls cb on each change until this build is rebuilt or disposed.
  template <AnyProvider P, class F>
  void listen(const P& p, F cb, bool fireNow = false) const {
    state_detail::Slot& slot = subscribe(p.key(), [cb](const state_detail::Slot& s) {
      if (const auto* v = P::peek(s)) cb(*v);
    });
    if (fireNow) {
      if (const auto* v = P::peek(slot)) cb(*v);
    }
  }

  void invalidate(const ProviderHandle& p) const;
  void invalidate(const FamilyHandle& family) const;
  void invalidateSelf() const;
  // Runs when this build is replaced by a rebuild, or disposed.
  void onDispose(std::function<void()> fn) const;
  // Runs when the last listener or dependent goes (at the end of that event-loop turn).
  void onCancel(std::function<void()> fn) const;
  // Runs when a listener or dependent comes back after onCancel.
  void onResume(std::function<void()> fn) const;
  KeepAliveLink keepAlive() const;
  // False once this build was replaced or disposed (or its container destroyed).
  bool mounted() const;

 private:
  friend class state_detail::Core;
  friend void state_detail::deliver(const Ref&, std::function<bool()>);
  explicit Ref(std::shared_ptr<state_detail::Scope> scope) : scope_(std::move(scope)) {}
  state_detail::Slot& access(const state_detail::Key& key, bool watching, state_detail::Filter filter) const;
  state_detail::Slot& subscribe(const state_detail::Key& key, state_detail::Fire fire) const;
  std::shared_ptr<state_detail::Scope> scope_;
};

// Replaces a provider (or a whole family) in one container.
class Override {
 public:
  Override(state_detail::Key target, std::shared_ptr<const state_detail::DefBase> replacement)
      : target_(std::move(target)), replacement_(std::move(replacement)) {}
  const state_detail::Key& target() const { return target_; }
  const std::shared_ptr<const state_detail::DefBase>& replacement() const { return replacement_; }

 private:
  state_detail::Key target_;
  std::shared_ptr<const state_detail::DefBase> replacement_;
};

// ---- Provider<T> and OverrideOnly<T> -------------------------------------------------------

namespace state_detail {

template <class T>
class ValueDef final : public DefBase {
 public:
  using Build = std::function<T(Ref&, const ArgBase*)>;
  ValueDef(std::string name, Lifetime lifetime, Build build)
      : DefBase(std::move(name), lifetime), build_(std::move(build)) {}
  std::unique_ptr<Slot> makeSlot(const std::shared_ptr<const ArgBase>& arg) const override;
  Build build_;
};

template <class T>
class ValueSlot final : public Slot {
 public:
  ValueSlot(const ValueDef<T>* def, const ArgBase* arg) : def_(def), arg_(arg) {}

  bool build(const Ref& ref, BuildCause) override {
    Ref r = ref;
    try {
      T next = def_->build_(r, arg_);
      const bool changed = error_ || !value_ || !sameValue(*value_, next);
      error_ = nullptr;
      // An equal value keeps the old object, so references to it stay good.
      if (changed) value_.emplace(std::move(next));
      return changed;
    } catch (...) {
      error_ = std::current_exception();
      return true;
    }
  }
  const T* peek() const { return error_ || !value_ ? nullptr : &*value_; }
  const T& get() const {
    if (error_) std::rethrow_exception(error_);
    return *value_;
  }

 private:
  const ValueDef<T>* def_;
  const ArgBase* arg_;
  std::optional<T> value_;
  std::exception_ptr error_;
};

template <class T>
std::unique_ptr<Slot> ValueDef<T>::makeSlot(const std::shared_ptr<const ArgBase>& arg) const {
  return std::make_unique<ValueSlot<T>>(this, arg.get());
}

}  // namespace state_detail

template <class T>
class Provider : public ProviderHandle {
 public:
  using Value = T;
  using OverrideValue = T;
  using Builder = std::function<T(Ref&)>;
  template <class A>
  using FamilyBuilder = std::function<T(Ref&, const A&)>;

  Provider(std::string name, Builder build, Lifetime lifetime = Lifetime::keepAlive)
      : ProviderHandle({makeDef(std::move(name), lifetime, std::move(build)), nullptr}) {}
  explicit Provider(state_detail::Key key) : ProviderHandle(std::move(key)) {}

  // Used by the container, Family and override().
  static const T* peek(const state_detail::Slot& s) { return slotOf(s).peek(); }
  static const T& get(const state_detail::Slot& s) { return slotOf(s).get(); }
  static std::shared_ptr<const state_detail::DefBase> makeDef(std::string name, Lifetime lifetime, Builder build) {
    return std::make_shared<state_detail::ValueDef<T>>(
        std::move(name), lifetime,
        [build = std::move(build)](Ref& ref, const state_detail::ArgBase*) { return build(ref); });
  }
  template <class A>
  static std::shared_ptr<const state_detail::DefBase> familyDef(std::string name, Lifetime lifetime,
                                                                FamilyBuilder<A> build) {
    return std::make_shared<state_detail::ValueDef<T>>(
        std::move(name), lifetime, [build = std::move(build)](Ref& ref, const state_detail::ArgBase* arg) {
          return build(ref, state_detail::argOf<A>(arg));
        });
  }
  static std::shared_ptr<const state_detail::DefBase> valueDef(T value) {
    return makeDef({}, Lifetime::keepAlive, [value = std::move(value)](Ref&) { return value; });
  }

 private:
  static const state_detail::ValueSlot<T>& slotOf(const state_detail::Slot& s) {
    return static_cast<const state_detail::ValueSlot<T>&>(s);
  }
};

// A value that only an override supplies (the entry point's environment, its database).
template <class T>
class OverrideOnly : public Provider<T> {
 public:
  explicit OverrideOnly(std::string name)
      : Provider<T>(name, [name](Ref&) -> T { throw StateError(name + " must be overridden"); }) {}
};

// ---- FutureProvider<T> ----------------------------------------------------------------------

namespace state_detail {

template <class T>
class FutureDef final : public DefBase {
 public:
  using Build = std::function<QCoro::Task<T>(Ref&, const ArgBase*)>;
  FutureDef(std::string name, Lifetime lifetime, Build build)
      : DefBase(std::move(name), lifetime), build_(std::move(build)) {}
  std::unique_ptr<Slot> makeSlot(const std::shared_ptr<const ArgBase>& arg) const override;
  Build build_;
};

template <class T>
class FutureSlot final : public Slot {
 public:
  FutureSlot(std::shared_ptr<const FutureDef<T>> def, std::shared_ptr<const ArgBase> arg)
      : def_(std::move(def)), arg_(std::move(arg)) {}

  bool build(const Ref& ref, BuildCause cause) override {
    AsyncValue<T> start = cause == BuildCause::first ? AsyncValue<T>() : value_.toLoading(cause == BuildCause::refresh);
    settled_ = false;
    run(ref, this);
    if (!settled_) value_ = std::move(start);
    return true;
  }
  const AsyncValue<T>& value() const { return value_; }

 private:
  // `self` is touched only through deliver, which runs while this build is current.
  static QCoro::Task<void> run(Ref ref, FutureSlot* self) {
    // The builder's closure and argument outlive its waits, even when this value goes first.
    const auto def = self->def_;
    const auto arg = self->arg_;
    std::shared_ptr<const T> data;
    std::exception_ptr error;
    try {
      auto task = def->build_(ref, arg.get());
      T v = co_await task;
      data = std::make_shared<const T>(std::move(v));
    } catch (...) {
      error = std::current_exception();
    }
    deliver(ref, [self, data, error] {
      self->value_ = data ? AsyncValue<T>::data(data) : self->value_.toError(error);
      self->settled_ = true;
      return true;
    });
  }

  std::shared_ptr<const FutureDef<T>> def_;
  std::shared_ptr<const ArgBase> arg_;
  AsyncValue<T> value_;
  bool settled_ = false;
};

template <class T>
std::unique_ptr<Slot> FutureDef<T>::makeSlot(const std::shared_ptr<const ArgBase>& arg) const {
  return std::make_unique<FutureSlot<T>>(std::static_pointer_cast<const FutureDef>(shared_from_this()), arg);
}

}  // namespace state_detail

template <class T>
class FutureProvider : public ProviderHandle {
 public:
  using Value = AsyncValue<T>;
  using OverrideValue = T;
  using Builder = std::function<QCoro::Task<T>(Ref&)>;
  template <class A>
  using FamilyBuilder = std::function<QCoro::Task<T>(Ref&, const A&)>;

  FutureProvider(std::string name, Builder build, Lifetime lifetime = Lifetime::keepAlive)
      : ProviderHandle({makeDef(std::move(name), lifetime, std::move(build)), nullptr}) {}
  explicit FutureProvider(state_detail::Key key) : ProviderHandle(std::move(key)) {}

  static const Value* peek(const state_detail::Slot& s) { return &get(s); }
  static const Value& get(const state_detail::Slot& s) {
    return static_cast<const state_detail::FutureSlot<T>&>(s).value();
  }
  static std::shared_ptr<const state_detail::DefBase> makeDef(std::string name, Lifetime lifetime, Builder build) {
    return std::make_shared<state_detail::FutureDef<T>>(
        std::move(name), lifetime,
        [build = std::move(build)](Ref& ref, const state_detail::ArgBase*) { return build(ref); });
  }
  template <class A>
  static std::shared_ptr<const state_detail::DefBase> familyDef(std::string name, Lifetime lifetime,
                                                                FamilyBuilder<A> build) {
    return std::make_shared<state_detail::FutureDef<T>>(
        std::move(name), lifetime, [build = std::move(build)](Ref& ref, const state_detail::ArgBase* arg) {
          return build(ref, state_detail::argOf<A>(arg));
        });
  }
  static std::shared_ptr<const state_detail::DefBase> valueDef(T value) {
    return makeDef({}, Lifetime::keepAlive, [value = std::move(value)](Ref&) -> QCoro::Task<T> { co_return value; });
  }
};

// ---- StreamProvider<T> ----------------------------------------------------------------------

namespace state_detail {

template <class T>
class StreamDef final : public DefBase {
 public:
  using Build = std::function<QCoro::AsyncGenerator<T>(Ref&, const ArgBase*)>;
  StreamDef(std::string name, Lifetime lifetime, Build build)
      : DefBase(std::move(name), lifetime), build_(std::move(build)) {}
  std::unique_ptr<Slot> makeSlot(const std::shared_ptr<const ArgBase>& arg) const override;
  Build build_;
};

template <class T>
class StreamSlot final : public Slot {
 public:
  StreamSlot(std::shared_ptr<const StreamDef<T>> def, std::shared_ptr<const ArgBase> arg)
      : def_(std::move(def)), arg_(std::move(arg)) {}

  bool build(const Ref& ref, BuildCause cause) override {
    AsyncValue<T> start = cause == BuildCause::first ? AsyncValue<T>() : value_.toLoading(cause == BuildCause::refresh);
    settled_ = false;
    run(ref, this);
    if (!settled_) value_ = std::move(start);
    return true;
  }
  const AsyncValue<T>& value() const { return value_; }

 private:
  // Stops at the first step after this build was replaced; the generator ends with the frame.
  static QCoro::Task<void> run(Ref ref, StreamSlot* self) {
    const auto def = self->def_;
    const auto arg = self->arg_;
    std::exception_ptr error;
    try {
      auto gen = def->build_(ref, arg.get());
      auto it = co_await gen.begin();
      while (it != gen.end()) {
        if (!ref.mounted()) co_return;
        auto data = std::make_shared<const T>(*it);
        deliver(ref, [self, data] {
          self->value_ = AsyncValue<T>::data(data);
          self->settled_ = true;
          return true;
        });
        co_await ++it;
      }
    } catch (...) {
      error = std::current_exception();
    }
    if (error) {
      deliver(ref, [self, error] {
        self->value_ = self->value_.toError(error);
        self->settled_ = true;
        return true;
      });
    }
  }

  std::shared_ptr<const StreamDef<T>> def_;
  std::shared_ptr<const ArgBase> arg_;
  AsyncValue<T> value_;
  bool settled_ = false;
};

template <class T>
std::unique_ptr<Slot> StreamDef<T>::makeSlot(const std::shared_ptr<const ArgBase>& arg) const {
  return std::make_unique<StreamSlot<T>>(std::static_pointer_cast<const StreamDef>(shared_from_this()), arg);
}

}  // namespace state_detail

template <class T>
class StreamProvider : public ProviderHandle {
 public:
  using Value = AsyncValue<T>;
  using OverrideValue = T;
  using Builder = std::function<QCoro::AsyncGenerator<T>(Ref&)>;
  template <class A>
  using FamilyBuilder = std::function<QCoro::AsyncGenerator<T>(Ref&, const A&)>;

  StreamProvider(std::string name, Builder build, Lifetime lifetime = Lifetime::keepAlive)
      : ProviderHandle({makeDef(std::move(name), lifetime, std::move(build)), nullptr}) {}
  explicit StreamProvider(state_detail::Key key) : ProviderHandle(std::move(key)) {}

  static const Value* peek(const state_detail::Slot& s) { return &get(s); }
  static const Value& get(const state_detail::Slot& s) {
    return static_cast<const state_detail::StreamSlot<T>&>(s).value();
  }
  static std::shared_ptr<const state_detail::DefBase> makeDef(std::string name, Lifetime lifetime, Builder build) {
    return std::make_shared<state_detail::StreamDef<T>>(
        std::move(name), lifetime,
        [build = std::move(build)](Ref& ref, const state_detail::ArgBase*) { return build(ref); });
  }
  template <class A>
  static std::shared_ptr<const state_detail::DefBase> familyDef(std::string name, Lifetime lifetime,
                                                                FamilyBuilder<A> build) {
    return std::make_shared<state_detail::StreamDef<T>>(
        std::move(name), lifetime, [build = std::move(build)](Ref& ref, const state_detail::ArgBase* arg) {
          return build(ref, state_detail::argOf<A>(arg));
        });
  }
  static std::shared_ptr<const state_detail::DefBase> valueDef(T value) {
    return makeDef({}, Lifetime::keepAlive, [value = std::move(value)](Ref&) -> QCoro::AsyncGenerator<T> {
      T copy = value;
      co_yield copy;
    });
  }
};

// ---- Notifiers ------------------------------------------------------------------------------

namespace state_detail {
template <class N>
class NotifierSlot;
}

class NotifierBase : public std::enable_shared_from_this<NotifierBase> {
 public:
  NotifierBase() = default;
  virtual ~NotifierBase() = default;
  NotifierBase(const NotifierBase&) = delete;
  NotifierBase& operator=(const NotifierBase&) = delete;

  // False once this notifier's provider was rebuilt (a new notifier took over) or disposed.
  bool mounted() const { return ref_ && ref_->mounted(); }

 protected:
  // Valid from build() on.
  const Ref& ref() const {
    if (!ref_) throw StateError("a notifier's ref is there from build() on");
    return *ref_;
  }
  // Keeps this notifier alive across a command's waits.
  std::shared_ptr<NotifierBase> retain() { return shared_from_this(); }

 private:
  template <class>
  friend class state_detail::NotifierSlot;
  std::optional<Ref> ref_;
};

// A state S with commands that change it; setState notifies only when updateShouldNotify says so.
template <class S>
class Notifier : public NotifierBase {
 public:
  using State = S;
  using StateView = S;
  static constexpr bool isAsync = false;

  virtual S build() = 0;

  const S& state() const {
    if (!state_) throw StateError("the notifier has no state before build() returns");
    return *state_;
  }
  // Ignored once the notifier is no longer mounted.
  void setState(S next) {
    if (!mounted()) return;
    auto value = std::make_shared<S>(std::move(next));
    state_detail::deliver(ref(), [this, value] {
      if (state_ && !updateShouldNotify(*state_, *value)) return false;
      state_.emplace(std::move(*value));
      return true;
    });
  }

 protected:
  virtual bool updateShouldNotify(const S& previous, const S& next) const {
    return !state_detail::sameValue(previous, next);
  }

 private:
  template <class>
  friend class state_detail::NotifierSlot;
  std::optional<S> state_;
};

// A state S that starts with an asynchronous build; readers see AsyncValue<S>.
template <class S>
class AsyncNotifier : public NotifierBase {
 public:
  using State = S;
  using StateView = AsyncValue<S>;
  static constexpr bool isAsync = true;

  virtual QCoro::Task<S> build() = 0;

  const AsyncValue<S>& state() const { return state_; }
  void setState(AsyncValue<S> next) {
    if (!mounted()) return;
    auto value = std::make_shared<AsyncValue<S>>(std::move(next));
    state_detail::deliver(ref(), [this, value] {
      if (!updateShouldNotify(state_, *value)) return false;
      state_ = std::move(*value);
      return true;
    });
  }
  void setData(S value) { setState(AsyncValue<S>::data(std::move(value))); }

 protected:
  virtual bool updateShouldNotify(const AsyncValue<S>& previous, const AsyncValue<S>& next) const {
    return !(previous == next);
  }

 private:
  template <class>
  friend class state_detail::NotifierSlot;
  AsyncValue<S> state_;
};

namespace state_detail {

template <class N>
class NotifierDef final : public DefBase {
 public:
  using Make = std::function<std::shared_ptr<N>(const ArgBase*)>;
  NotifierDef(std::string name, Lifetime lifetime, Make make)
      : DefBase(std::move(name), lifetime), make_(std::move(make)) {}
  std::unique_ptr<Slot> makeSlot(const std::shared_ptr<const ArgBase>& arg) const override;
  Make make_;
};

// Each build makes a new notifier; the one before is no longer mounted.
template <class N>
class NotifierSlot final : public Slot {
 public:
  using S = typename N::State;
  using View = typename N::StateView;

  NotifierSlot(const NotifierDef<N>* def, const ArgBase* arg) : def_(def), arg_(arg) {}

  bool build(const Ref& ref, BuildCause cause) override {
    std::shared_ptr<N> next;
    try {
      next = def_->make_(arg_);
    } catch (...) {
      error_ = std::current_exception();
      return true;
    }
    static_cast<NotifierBase&>(*next).ref_ = ref;
    if constexpr (N::isAsync) {
      AsyncValue<S> start;
      if (current_ && cause != BuildCause::first) start = current_->state_.toLoading(cause == BuildCause::refresh);
      next->state_ = start;
      current_ = next;
      settled_ = false;
      run(ref, this, next);
      if (!settled_) next->state_ = std::move(start);
    } else {
      current_ = next;
      try {
        S s = next->build();
        next->state_.emplace(std::move(s));
        error_ = nullptr;
      } catch (...) {
        error_ = std::current_exception();
      }
    }
    return true;
  }

  const View* peek() const {
    if constexpr (N::isAsync) {
      return current_ ? &current_->state_ : nullptr;
    } else {
      return error_ || !current_ || !current_->state_ ? nullptr : &*current_->state_;
    }
  }
  const View& get() const {
    if (error_) std::rethrow_exception(error_);
    return *peek();
  }
  N& instance() {
    if (!current_) std::rethrow_exception(error_);
    return *current_;
  }

 private:
  static QCoro::Task<void> run(Ref ref, NotifierSlot* self, std::shared_ptr<N> n) {
    std::shared_ptr<const S> data;
    std::exception_ptr error;
    try {
      auto task = n->build();
      S v = co_await task;
      data = std::make_shared<const S>(std::move(v));
    } catch (...) {
      error = std::current_exception();
    }
    deliver(ref, [self, n, data, error] {
      n->state_ = data ? AsyncValue<S>::data(data) : n->state_.toError(error);
      self->settled_ = true;
      return true;
    });
  }

  const NotifierDef<N>* def_;
  const ArgBase* arg_;
  std::shared_ptr<N> current_;
  std::exception_ptr error_;
  bool settled_ = false;
};

template <class N>
std::unique_ptr<Slot> NotifierDef<N>::makeSlot(const std::shared_ptr<const ArgBase>& arg) const {
  return std::make_unique<NotifierSlot<N>>(this, arg.get());
}

}  // namespace state_detail

template <class N>
class NotifierProvider : public ProviderHandle {
 public:
  using Value = typename N::StateView;
  using Builder = std::function<std::shared_ptr<N>()>;
  template <class A>
  using FamilyBuilder = std::function<std::shared_ptr<N>(const A&)>;

  explicit NotifierProvider(std::string name,
                            Lifetime lifetime = Lifetime::keepAlive) requires std::default_initializable<N>
      : NotifierProvider(
            std::move(name), [] { return std::make_shared<N>(); }, lifetime) {}
  NotifierProvider(std::string name, Builder make, Lifetime lifetime = Lifetime::keepAlive)
      : ProviderHandle({makeDef(std::move(name), lifetime, std::move(make)), nullptr}) {}
  explicit NotifierProvider(state_detail::Key key) : ProviderHandle(std::move(key)) {}

  static const Value* peek(const state_detail::Slot& s) { return slotOf(s).peek(); }
  static const Value& get(const state_detail::Slot& s) { return slotOf(s).get(); }
  static N& instance(state_detail::Slot& s) { return static_cast<state_detail::NotifierSlot<N>&>(s).instance(); }
  static std::shared_ptr<const state_detail::DefBase> makeDef(std::string name, Lifetime lifetime, Builder make) {
    return std::make_shared<state_detail::NotifierDef<N>>(
        std::move(name), lifetime, [make = std::move(make)](const state_detail::ArgBase*) { return make(); });
  }
  template <class A>
  static std::shared_ptr<const state_detail::DefBase> familyDef(std::string name, Lifetime lifetime,
                                                                FamilyBuilder<A> make) {
    return std::make_shared<state_detail::NotifierDef<N>>(
        std::move(name), lifetime,
        [make = std::move(make)](const state_detail::ArgBase* arg) { return make(state_detail::argOf<A>(arg)); });
  }
  template <class A>
  requires std::constructible_from<N, const A&>
  static FamilyBuilder<A> defaultFamilyBuilder() {
    return [](const A& arg) { return std::make_shared<N>(arg); };
  }

 private:
  static const state_detail::NotifierSlot<N>& slotOf(const state_detail::Slot& s) {
    return static_cast<const state_detail::NotifierSlot<N>&>(s);
  }
};

// ---- Families -------------------------------------------------------------------------------

// One provider of kind P per argument; each member has its own value and lifetime, and
// invalidating the family invalidates every member.
template <AnyProvider P, class A>
class Family : public FamilyHandle {
 public:
  using Builder = typename P::template FamilyBuilder<A>;

  Family(std::string name, Builder build, Lifetime lifetime = Lifetime::keepAlive)
      : FamilyHandle(P::template familyDef<A>(std::move(name), lifetime, std::move(build))) {}
  // A notifier family whose notifier takes the argument in its constructor.
  explicit Family(std::string name, Lifetime lifetime = Lifetime::keepAlive) requires requires {
    P::template defaultFamilyBuilder<A>();
  } : Family(std::move(name), P::template defaultFamilyBuilder<A>(), lifetime) {
  }

  P operator()(A arg) const {
    return P(state_detail::Key{def(), std::make_shared<const state_detail::Arg<A>>(std::move(arg))});
  }
};

// ---- Overrides ------------------------------------------------------------------------------

template <AnyProvider P>
requires requires { typename P::OverrideValue; }
Override override(const P& p, typename P::OverrideValue value) {
  return Override(p.key(), P::valueDef(std::move(value)));
}

template <AnyProvider P>
Override overrideWith(const P& p, typename P::Builder build) {
  return Override(p.key(), P::makeDef(p.name(), Lifetime::keepAlive, std::move(build)));
}

template <AnyProvider P, class A>
Override overrideWith(const Family<P, A>& family, typename Family<P, A>::Builder build) {
  return Override(state_detail::Key{family.def(), nullptr},
                  P::template familyDef<A>(family.name(), Lifetime::keepAlive, std::move(build)));
}

// ---- The container --------------------------------------------------------------------------

namespace state_detail {
Slot& containerAccess(Core& core, const Key& key);
Subscription containerSubscribe(const std::shared_ptr<Core>& core, const Key& key, Fire fire, Slot** slot);
void invalidate(Core& core, const Key& key);
void invalidateFamily(Core& core, const DefBase* def);
}  // namespace state_detail

// Lives on the thread that creates it (the UI thread); use it only there.
class ProviderContainer {
 public:
  ProviderContainer();
  ProviderContainer(std::initializer_list<Override> overrides);
  explicit ProviderContainer(std::vector<Override> overrides);
  // Disposes every value (their onDispose hooks run); listeners and refs stop working.
  ~ProviderContainer();
  ProviderContainer(const ProviderContainer&) = delete;
  ProviderContainer& operator=(const ProviderContainer&) = delete;

  template <AnyProvider P>
  const typename P::Value& read(const P& p) {
    return P::get(state_detail::containerAccess(*core_, p.key()));
  }
  template <class N>
  N& notifier(const NotifierProvider<N>& p) {
    return NotifierProvider<N>::instance(state_detail::containerAccess(*core_, p.key()));
  }
  // Calls cb with the value after each change (and at once when fireNow) until the subscription
  // ends. A failed synchronous provider calls nobody; reading it rethrows.
  template <AnyProvider P, class F>
  [[nodiscard]] Subscription listen(const P& p, F cb, bool fireNow = false) {
    state_detail::Slot* slot = nullptr;
    Subscription sub = state_detail::containerSubscribe(
        core_, p.key(),
        [cb](const state_detail::Slot& s) {
          if (const auto* v = P::peek(s)) cb(*v);
        },
        &slot);
    if (fireNow) {
      if (const auto* v = P::peek(*slot)) cb(*v);
    }
    return sub;
  }
  // Calls cb with the selected field whenever it changes (==).
  template <AnyProvider P, class F, class C>
  [[nodiscard]] Subscription listen(const Selected<P, F>& s, C cb, bool fireNow = false) {
    using R = typename Selected<P, F>::Result;
    auto last = std::make_shared<std::optional<R>>();
    state_detail::Slot* slot = nullptr;
    Subscription sub = state_detail::containerSubscribe(
        core_, s.provider.key(),
        [fn = s.fn, cb, last](const state_detail::Slot& sl) {
          const auto* v = P::peek(sl);
          if (!v) return;
          R next = std::invoke(fn, *v);
          if (*last && state_detail::sameValue(**last, next)) return;
          *last = next;
          cb(**last);
        },
        &slot);
    if (const auto* v = P::peek(*slot)) {
      *last = std::invoke(s.fn, *v);
      if (fireNow) cb(**last);
    }
    return sub;
  }
  // Rebuilds the value: at once when listened to, else at its next read.
  void invalidate(const ProviderHandle& p) { state_detail::invalidate(*core_, p.key()); }
  void invalidate(const FamilyHandle& family) { state_detail::invalidateFamily(*core_, family.def().get()); }

 private:
  std::shared_ptr<state_detail::Core> core_;
};

}  // namespace ivrelt
