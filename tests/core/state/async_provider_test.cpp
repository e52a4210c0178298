// Future, stream and async notifier providers: loading, data, errors, previous values, dropped
// results of overtaken asyncBuilds, and delivery on the container's thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QThread>

#include <future>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/state/provider_container.h"
#include "gate.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

struct AsyncBoom : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The providers below are constants shared by the tests, so what their builders record is kept in
// globals that SetUp clears.
std::map<std::string, int> asyncBuilds;
std::vector<bool> asyncMountedAfterWait;
// Waits are numbered from 0 in the order they begin, across all providers that share the gate.
// resolve(1, ...) therefore answers the second wait of the test, whichever build made it.
test::Gate<int> asyncNumbers;
test::Gate<QString> words;

const FutureProvider<int> numberProvider{"numberProvider", [](Ref& ref) -> QCoro::Task<int> {
                                           // Counted before the wait, so a build that is overtaken
                                           // later still counts.
                                           ++asyncBuilds["number"];
                                           int v = co_await asyncNumbers.wait();
                                           // An overtaken build is not cancelled: it runs on after
                                           // its wait, and mounted() is how it learns that it was
                                           // replaced.
                                           asyncMountedAfterWait.push_back(ref.mounted());
                                           co_return v;
                                         }};

class Factor : public Notifier<int> {
 public:
  int build() override { return 1; }
  void set(int v) { setState(v); }
};
const NotifierProvider<Factor> factorProvider{"factorProvider"};
const FutureProvider<int> scaledProvider{"scaledProvider", [](Ref& ref) -> QCoro::Task<int> {
                                           // Read before the wait, so each build multiplies by the
                                           // factor it started with.
                                           const int f = ref.watch(factorProvider);
                                           int v = co_await asyncNumbers.wait();
                                           co_return v* f;
                                         }};

// The shape of a store record and the currency derived from it.
const FutureProvider<QString> storeCurrencyProvider{
    "storeCurrencyProvider", [](Ref&) -> QCoro::Task<QString> { co_return co_await words.wait(); }};
const Provider<QString> currencyProvider{"currencyProvider", [](Ref& ref) {
                                           // The pointer is null until a first value has loaded.
                                           // After that it keeps giving the last value through
                                           // reloads and failures, so "BDT" shows only at the
                                           // start.
                                           const QString* c = ref.watch(storeCurrencyProvider).valueOrPrevious();
                                           return c ? *c : QString("BDT");
                                         }};

int streamDisposals = 0;
const StreamProvider<int> tickerProvider{"tickerProvider",
                                         [](Ref& ref) -> QCoro::AsyncGenerator<int> {
                                           // Registered once per run of the generator, before its
                                           // first wait, so streamDisposals counts runs and not
                                           // values.
                                           ref.onDispose([] { ++streamDisposals; });
                                           for (;;) {
                                             // Each turn of the loop takes a new wait, so the
                                             // gate's index moves on by one per value. A negative
                                             // number ends the stream, 99 breaks it, and others
                                             // are yielded.
                                             int v = co_await asyncNumbers.wait();
                                             if (v < 0) co_return;
                                             if (v == 99) throw AsyncBoom("stream broke");
                                             co_yield v;
                                           }
                                         },
                                         Lifetime::autoDispose};

const Family<FutureProvider<QString>, QString> saleProvider{"saleProvider",
                                                            [](Ref&, const QString& id) -> QCoro::Task<QString> {
                                                              QString status = co_await words.wait();
                                                              // id is a reference used after a suspension, so the
                                                              // argument has to stay alive as long as the
                                                              // coroutine, even when the member was disposed
                                                              // meanwhile.
                                                              co_return id + " " + status;
                                                            },
                                                            Lifetime::autoDispose};

// Both the build and the add() command wait on words, so the order in which they begin decides
// which index answers which.
class Basket : public AsyncNotifier<QStringList> {
 public:
  QCoro::Task<QStringList> build() override {
    QString first = co_await words.wait();
    co_return QStringList{first};
  }
  QCoro::Task<void> add() {
    // Held across the wait so that the notifier can still be asked whether it is mounted after a
    // rebuild has replaced it.
    auto self = retain();
    QString item = co_await words.wait();
    // A command of a replaced notifier stops here, before it can write into the state of its
    // successor.
    if (!mounted()) co_return;
    // Dereferenced without a check, so add() must not complete before the first load has given a
    // value. The list is a copy; the state changes only through setData().
    QStringList list = *state().valueOrPrevious();
    list << item;
    setData(list);
  }
};
const NotifierProvider<Basket> basketProvider{"basketProvider"};

// The promise holds the worker back until the test is ready. The worker must be joined before this
// is destroyed, as a joinable std::thread ends the program in its destructor.
struct OffThread {
  std::promise<void> go;
  std::thread worker;
};
OffThread* offThread = nullptr;
// Resumes the coroutine on a worker thread once the test lets it.
struct ResumeOnWorker {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) {
    // The worker is started while the coroutine suspends but blocks on the future, so the
    // coroutine cannot resume before the test calls go.set_value(). Everything after the co_await
    // then runs on the worker thread.
    OffThread* off = offThread;
    off->worker = std::thread([h, f = off->go.get_future()]() mutable {
      f.wait();
      h.resume();
    });
  }
  void await_resume() const noexcept {}
};
const FutureProvider<int> remoteProvider{"remoteProvider", [](Ref&) -> QCoro::Task<int> {
                                           co_await ResumeOnWorker{};
                                           co_return 42;
                                         }};

class AsyncProviders : public ::testing::Test {
 protected:
  void SetUp() override {
    asyncBuilds.clear();
    asyncMountedAfterWait.clear();
    // A fresh gate also starts the wait numbers at 0 again, which the fixed indexes in the tests
    // rely on.
    asyncNumbers = {};
    words = {};
    streamDisposals = 0;
  }
  ProviderContainer c;
};

TEST_F(AsyncProviders, FutureLoadsThenRefreshKeepsThePreviousValueWhileLoading) {
  std::vector<AsyncValue<int>> seen;
  // The last argument asks for the current state at once, which is why the loading state is seen
  // before anything resolves.
  Subscription sub = c.listen(
      numberProvider, [&](const AsyncValue<int>& v) { seen.push_back(v); }, true);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].isLoading());
  EXPECT_FALSE(seen[0].hasValue());
  EXPECT_FALSE(seen[0].isRefreshing());

  // resolve() resumes the coroutine inside the call, so the new state can be checked without
  // running the event loop.
  asyncNumbers.resolve(0, 1);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FALSE(seen[1].isLoading());
  EXPECT_EQ(seen[1].value(), 1);

  // With a listener attached the rebuild starts right away and reports its loading state, with no
  // read needed.
  c.invalidate(numberProvider);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[2].isLoading());
  EXPECT_TRUE(seen[2].isRefreshing());
  ASSERT_NE(seen[2].valueOrPrevious(), nullptr);
  EXPECT_EQ(*seen[2].valueOrPrevious(), 1);

  asyncNumbers.resolve(1, 2);
  EXPECT_EQ(c.read(numberProvider).value(), 2);
  EXPECT_EQ(asyncBuilds["number"], 2);
}

TEST_F(AsyncProviders, AnOvertakenBuildIsNotMountedAndItsResultIsDropped) {
  Subscription sub = c.listen(numberProvider, [](const AsyncValue<int>&) {});
  // The first build is still waiting, so two builds are now under way: wait 0 is the old one and
  // wait 1 the current one.
  c.invalidate(numberProvider);
  ASSERT_EQ(asyncNumbers.waits(), 2u);

  // The old build finishes first, and its 10 must not end the loading state that belongs to the
  // newer build.
  asyncNumbers.resolve(0, 10);
  EXPECT_EQ(asyncMountedAfterWait, std::vector<bool>({false}));
  EXPECT_TRUE(c.read(numberProvider).isLoading());
  EXPECT_FALSE(c.read(numberProvider).hasValue());

  asyncNumbers.resolve(1, 20);
  EXPECT_EQ(asyncMountedAfterWait, std::vector<bool>({false, true}));
  EXPECT_EQ(c.read(numberProvider).value(), 20);
}

TEST_F(AsyncProviders, AFailureKeepsThePreviousValueAndExposesTheError) {
  Subscription sub = c.listen(numberProvider, [](const AsyncValue<int>&) {});
  asyncNumbers.resolve(0, 1);
  c.invalidate(numberProvider);
  asyncNumbers.reject(1, AsyncBoom("service down"));

  const AsyncValue<int>& v = c.read(numberProvider);
  EXPECT_FALSE(v.isLoading());
  EXPECT_TRUE(v.hasError());
  ASSERT_NE(v.errorAs<AsyncBoom>(), nullptr);
  EXPECT_STREQ(v.errorAs<AsyncBoom>()->what(), "service down");
  // A base class matches as it would in a catch clause, and an unrelated type gives null.
  EXPECT_NE(v.errorAs<std::runtime_error>(), nullptr);
  EXPECT_EQ(v.errorAs<std::logic_error>(), nullptr);
  // value() throws the stored error even though an earlier value is known; valueOrPrevious() hands
  // that value out instead.
  EXPECT_THROW(v.value(), AsyncBoom);
  ASSERT_NE(v.valueOrPrevious(), nullptr);
  EXPECT_EQ(*v.valueOrPrevious(), 1);

  // Loading again keeps the error visible until the new result replaces it.
  c.invalidate(numberProvider);
  EXPECT_TRUE(c.read(numberProvider).isRefreshing());
  EXPECT_TRUE(c.read(numberProvider).hasError());
  asyncNumbers.resolve(2, 3);
  EXPECT_FALSE(c.read(numberProvider).hasError());
  EXPECT_EQ(c.read(numberProvider).value(), 3);
}

TEST_F(AsyncProviders, AChangeOfAWatchedProviderReloadsAndKeepsThePreviousValue) {
  Subscription sub = c.listen(scaledProvider, [](const AsyncValue<int>&) {});
  asyncNumbers.resolve(0, 5);
  EXPECT_EQ(c.read(scaledProvider).value(), 5);

  c.notifier(factorProvider).set(2);
  const AsyncValue<int>& v = c.read(scaledProvider);
  // A change in a watched provider counts as reloading, while an explicit invalidate() counts as
  // refreshing. Both keep the previous value.
  EXPECT_TRUE(v.isReloading());
  EXPECT_FALSE(v.isRefreshing());
  EXPECT_EQ(*v.valueOrPrevious(), 5);
  // The gate gives 5 again, but this build started with factor 2, hence 10.
  asyncNumbers.resolve(1, 5);
  EXPECT_EQ(c.read(scaledProvider).value(), 10);
}

TEST_F(AsyncProviders, ASynchronousProviderFollowsTheLastKnownAsyncValue) {
  std::vector<QString> seen;
  Subscription sub = c.listen(
      currencyProvider, [&](const QString& v) { seen.push_back(v); }, true);
  words.resolve(0, "USD");
  c.invalidate(storeCurrencyProvider);
  words.reject(1, AsyncBoom("offline"));
  // Loading and failing again both keep "USD", so only one change reached the listener.
  EXPECT_EQ(seen, std::vector<QString>({"BDT", "USD"}));
}

TEST_F(AsyncProviders, OverridesOfAsyncProvidersGiveDataAtOnce) {
  ProviderContainer t{override(numberProvider, 7),
                      overrideWith(scaledProvider, [](Ref&) -> QCoro::Task<int> { co_return 8; }),
                      override(tickerProvider, 9)};
  EXPECT_FALSE(t.read(numberProvider).isLoading());
  EXPECT_EQ(t.read(numberProvider).value(), 7);
  EXPECT_EQ(t.read(scaledProvider).value(), 8);
  EXPECT_EQ(t.read(tickerProvider).value(), 9);
  // No wait was begun, so the replaced builders did not run.
  EXPECT_EQ(asyncNumbers.waits(), 0u);
}

TEST_F(AsyncProviders, EachFamilyMemberLoadsOnItsOwn) {
  Subscription a = c.listen(saleProvider("S-1"), [](const AsyncValue<QString>&) {});
  Subscription b = c.listen(saleProvider("S-2"), [](const AsyncValue<QString>&) {});
  // S-1 was listened to first and holds wait 0; answering wait 1 alone finishes S-2 and leaves S-1
  // loading.
  words.resolve(1, "void");
  EXPECT_TRUE(c.read(saleProvider("S-1")).isLoading());
  EXPECT_EQ(c.read(saleProvider("S-2")).value(), "S-2 void");
  words.resolve(0, "paid");
  EXPECT_EQ(c.read(saleProvider("S-1")).value(), "S-1 paid");
}

TEST_F(AsyncProviders, AMemberDisposedWhileLoadingEndsItsBuildSafely) {
  {
    Subscription a = c.listen(saleProvider("S-9"), [](const AsyncValue<QString>&) {});
  }
  // Auto-dispose happens at the end of the event-loop turn, so the member goes here while its
  // build is still waiting.
  test::drainEvents();
  // The builder still reads its argument after the wait; its result goes nowhere.
  words.resolve(0, "paid");
  // Reading the disposed member starts a new build with a wait of its own, index 1.
  EXPECT_TRUE(c.read(saleProvider("S-9")).isLoading());
  ASSERT_EQ(words.waits(), 2u);
  words.resolve(1, "paid");
}

TEST_F(AsyncProviders, StreamDeliversEachValueThenItsErrorWithThePreviousValue) {
  std::vector<int> values;
  Subscription sub = c.listen(tickerProvider, [&](const AsyncValue<int>& v) {
    if (!v.isLoading() && !v.hasError()) values.push_back(v.value());
  });
  EXPECT_TRUE(c.read(tickerProvider).isLoading());
  asyncNumbers.resolve(0, 1);
  asyncNumbers.resolve(1, 2);
  EXPECT_EQ(values, std::vector<int>({1, 2}));

  asyncNumbers.resolve(2, 99);
  const AsyncValue<int>& v = c.read(tickerProvider);
  EXPECT_TRUE(v.hasError());
  EXPECT_EQ(*v.valueOrPrevious(), 2);

  // A stream that ends without a value leaves the provider loading.
  c.invalidate(tickerProvider);
  // Wait 3 belongs to the generator started by the invalidation; the first three went to the one
  // that broke.
  asyncNumbers.resolve(3, -1);
  EXPECT_TRUE(c.read(tickerProvider).isLoading());
  // The one disposal is that of the broken stream. Ending without a value does not dispose the new
  // one.
  EXPECT_EQ(streamDisposals, 1);
}

TEST_F(AsyncProviders, ADisposedStreamStopsAtItsNextStep) {
  int calls = 0;
  {
    Subscription sub = c.listen(tickerProvider, [&](const AsyncValue<int>&) { ++calls; });
    // After yielding 1 the generator goes on to its second wait, so it is suspended there when the
    // listener leaves.
    asyncNumbers.resolve(0, 1);
  }
  test::drainEvents();
  EXPECT_EQ(streamDisposals, 1);
  ASSERT_EQ(asyncNumbers.waits(), 2u);
  // The generator is woken once more, finds its build gone and ends.
  asyncNumbers.resolve(1, 2);
  EXPECT_EQ(calls, 1);
  // A third wait would mean that the loop had gone round again after its build was disposed.
  EXPECT_EQ(asyncNumbers.waits(), 2u);
}

TEST_F(AsyncProviders, AsyncNotifierLoadsRunsCommandsAndDropsCommandsOfAReplacedNotifier) {
  std::vector<QStringList> seen;
  Subscription sub = c.listen(basketProvider, [&](const AsyncValue<QStringList>& v) {
    if (v.hasValue() && !v.isLoading()) seen.push_back(v.value());
  });
  words.resolve(0, "tea");
  c.notifier(basketProvider).add();
  words.resolve(1, "milk");
  EXPECT_EQ(seen, std::vector<QStringList>({{"tea"}, {"tea", "milk"}}));

  // The order matters: this command takes wait 2 on the old notifier, and the invalidation then
  // starts a build that takes wait 3.
  c.notifier(basketProvider).add();
  c.invalidate(basketProvider);
  EXPECT_TRUE(c.read(basketProvider).isRefreshing());
  // The old notifier is no longer mounted, so "late" is dropped and the state stays loading.
  words.resolve(2, "late");
  EXPECT_TRUE(c.read(basketProvider).isLoading());
  words.resolve(3, "fresh");
  EXPECT_EQ(c.read(basketProvider).value(), QStringList({"fresh"}));
  // The two lists from before, then "fresh"; the dropped command added nothing.
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(AsyncProviders, ACompletionOnAnotherThreadIsDeliveredOnTheContainersThread) {
  OffThread off;
  // Set before listening, because listening starts the build, and its suspension reads this
  // pointer to start the worker.
  offThread = &off;
  std::vector<bool> onMainThread;
  Subscription sub = c.listen(remoteProvider, [&](const AsyncValue<int>&) {
    onMainThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
  });
  off.go.set_value();
  // The result reaches the container through the event loop of this thread, so the loop has to run
  // until it arrives.
  EXPECT_TRUE(test::spinUntil([&] { return c.read(remoteProvider).hasValue(); }));
  off.worker.join();
  offThread = nullptr;
  EXPECT_EQ(c.read(remoteProvider).value(), 42);
  EXPECT_EQ(onMainThread, std::vector<bool>({true}));
}

}  // namespace
}  // namespace ivrelt
