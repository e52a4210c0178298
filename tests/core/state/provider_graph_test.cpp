// Synchronous providers and notifiers: building, watching, reading, listening, selecting,
// invalidating, overriding, families, failures and cycles.
#include <gtest/gtest.h>

#include <QString>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/state/provider_container.h"

namespace ivrelt {
namespace {

// Keyed by a short label for each builder. operator[] inserts a zero for a label it has not seen,
// so a builder that has not run reads as 0 and needs no entry beforehand.
std::map<std::string, int> builds;

class Counter : public Notifier<int> {
 public:
  int build() override { return 0; }
  void set(int v) { setState(v); }
};
const NotifierProvider<Counter> counterProvider{"counterProvider"};

const Provider<int> doubledProvider{"doubledProvider", [](Ref& ref) {
                                      ++builds["doubled"];
                                      return ref.watch(counterProvider) * 2;
                                    }};
const Provider<int> doubledPlusOneProvider{"doubledPlusOneProvider", [](Ref& ref) {
                                             ++builds["plusOne"];
                                             return ref.watch(doubledProvider) + 1;
                                           }};

// A diamond: counter -> left, right -> sum.
const Provider<int> leftProvider{"leftProvider", [](Ref& ref) {
                                   ++builds["left"];
                                   return ref.watch(counterProvider) + 1;
                                 }};
const Provider<int> rightProvider{"rightProvider", [](Ref& ref) {
                                    ++builds["right"];
                                    return ref.watch(counterProvider) * 10;
                                  }};
// With the counter at n this yields (n + 1) + n * 10. The two sides grow at different rates, so a
// sum made from one fresh and one stale side shows up as a wrong number.
const Provider<int> sumProvider{"sumProvider", [](Ref& ref) {
                                  ++builds["sum"];
                                  return ref.watch(leftProvider) + ref.watch(rightProvider);
                                }};

// Maps many counter values onto two, so the counter can change while this value stays equal. Going
// from 0 to 2 gives 0 both times.
const Provider<int> parityProvider{"parityProvider", [](Ref& ref) {
                                     ++builds["parity"];
                                     return ref.watch(counterProvider) % 2;
                                   }};
const Provider<QString> parityLabelProvider{"parityLabelProvider", [](Ref& ref) {
                                              ++builds["label"];
                                              return ref.watch(parityProvider) == 0 ? QString("even") : QString("odd");
                                            }};

struct Profile {
  QString name;
  int age = 0;
  friend bool operator==(const Profile&, const Profile&) = default;
};
// Each change builds a whole new Profile out of state() with one field replaced, so a selection of
// the other field stays equal. touch() sets a value equal to the current one, which must not count
// as a change.
class ProfileNotifier : public Notifier<Profile> {
 public:
  Profile build() override { return {"Rahim", 30}; }
  void rename(const QString& name) { setState({name, state().age}); }
  void birthday() { setState({state().name, state().age + 1}); }
  void touch() { setState(state()); }
};
const NotifierProvider<ProfileNotifier> profileProvider{"profileProvider"};
const Provider<int> nameLengthProvider{
    "nameLengthProvider", [](Ref& ref) {
      ++builds["nameLength"];
      // Watches the name alone, so a new age leaves this build valid. "Rahim" gives 5.
      return static_cast<int>(ref.watch(select(profileProvider, &Profile::name)).size());
    }};

// Every set notifies, also an equal one (a "last changed order" feed).
class Pulse : public Notifier<int> {
 public:
  int build() override { return 0; }
  void set(int v) { setState(v); }

 protected:
  // Accepts every pair of old and new values, which switches off the equality check that silences
  // Counter for the same call.
  bool updateShouldNotify(const int&, const int&) const override { return true; }
};
const NotifierProvider<Pulse> pulseProvider{"pulseProvider"};

// A type of its own, so that EXPECT_THROW can tell the builder's own exception from a StateError
// raised by the container.
struct Boom : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Read by flakyProvider each time it builds. The failure test turns it off halfway, so SetUp must
// turn it on again for the next test.
bool failing = true;
const Provider<int> flakyProvider{"flakyProvider", [](Ref&) {
                                    ++builds["flaky"];
                                    if (failing) throw Boom("boom");
                                    return 7;
                                  }};
// Has no failure handling of its own: when the watched build failed, its exception leaves through
// this watch and this build fails too.
const Provider<int> flakyPlusOneProvider{"flakyPlusOneProvider", [](Ref& ref) { return ref.watch(flakyProvider) + 1; }};

// pongProvider's lambda names pingProvider before its definition. The extern makes this line a
// mere declaration; without it the line would define a second object.
extern const Provider<int> pingProvider;
const Provider<int> pongProvider{"pongProvider", [](Ref& ref) { return ref.watch(pingProvider) + 1; }};
const Provider<int> pingProvider{"pingProvider", [](Ref& ref) { return ref.watch(pongProvider) + 1; }};
// Naming the object inside its own initializer works because the lambda body runs on a read, long
// after construction has finished.
const Provider<int> selfProvider{"selfProvider", [](Ref& ref) { return ref.watch(selfProvider); }};

struct Env {
  QString baseUrl;
};
// Carries no builder, so a container must be given a value for it before anything that depends on
// it can be read.
const OverrideOnly<Env> appEnvProvider{"appEnvProvider"};
const Provider<QString> statusUrlProvider{"statusUrlProvider",
                                          [](Ref& ref) { return ref.watch(appEnvProvider).baseUrl + "/status"; }};

// A family key. Two queries with equal fields must name the same member, hence both the equality
// here and the matching hash below.
struct Query {
  QString q;
  int page = 1;
  friend bool operator==(const Query&, const Query&) = default;
};
// Mixes in the same two fields that operator== compares. Equal keys must hash alike, so a field
// added to Query belongs in both places.
size_t qHash(const Query& k, size_t seed = 0) { return qHashMulti(seed, k.q, k.page); }

// The result shows both the key and the counter it was built with: {"a", 2} at counter 9 gives
// "a:2@9".
const Family<Provider<QString>, Query> pageProvider{"pageProvider", [](Ref& ref, const Query& k) {
                                                      ++builds["page"];
                                                      return k.q + ":" + QString::number(k.page) + "@" +
                                                             QString::number(ref.watch(counterProvider));
                                                    }};
const Family<Provider<int>, int> squareProvider{"squareProvider", [](Ref&, const int& n) {
                                                  ++builds["square"];
                                                  return n * n;
                                                }};

// build() watches the counter, so a counter change replaces the whole notifier and drops what
// shout() added. Counter and Profile watch nothing and keep their notifier across changes.
class Greeter : public Notifier<QString> {
 public:
  QString build() override { return "hi " + QString::number(ref().watch(counterProvider)); }
  void shout() { setState(state() + "!"); }
  // Hands out shared ownership, so a test can go on using the object after the container has
  // replaced it.
  std::shared_ptr<NotifierBase> hold() { return retain(); }
};
const NotifierProvider<Greeter> greeterProvider{"greeterProvider"};

// A notifier per argument, made with the argument.
class Shelf : public Notifier<QString> {
 public:
  // The argument comes in by reference but is stored by value, so build() does not depend on how
  // long the caller's number lives.
  explicit Shelf(const int& number) : number_(number) {}
  QString build() override { return "shelf " + QString::number(number_); }
  void label(const QString& text) { setState(text); }

 private:
  int number_;
};
const Family<NotifierProvider<Shelf>, int> shelfProvider{"shelfProvider"};

class Epoch : public Notifier<int> {
 public:
  int build() override { return 0; }
  void set(int v) { setState(v); }
};
const NotifierProvider<Epoch> epochProvider{"epochProvider"};
// Filled by the callback inside echoProvider. It lives at file scope because that provider is a
// global whose lambdas capture nothing.
std::vector<int> heard;
// Uses both kinds of dependency: listen passes counter values on without rebuilding, while watch
// ties the build to the epoch. A new epoch therefore replaces the build, and the listener
// registered by it goes too.
const Provider<int> echoProvider{"echoProvider", [](Ref& ref) {
                                   ref.listen(counterProvider, [](int v) { heard.push_back(v); });
                                   return ref.watch(epochProvider);
                                 }};

// The providers are shared constants and their values live in the container, so a new container
// per test starts from fresh state. The file-scope counters, list and flag are outside it and need
// the reset in SetUp.
class ProviderGraph : public ::testing::Test {
 protected:
  void SetUp() override {
    builds.clear();
    heard.clear();
    failing = true;
  }
  ProviderContainer c;
};

TEST_F(ProviderGraph, BuildsOnFirstReadOnceAndRebuildsDependentsWhenReadAfterAChange) {
  EXPECT_EQ(builds["doubled"], 0);
  EXPECT_EQ(c.read(doubledPlusOneProvider), 1);
  // The second read must come from the stored value, which the counts of 1 below confirm for the
  // whole chain.
  EXPECT_EQ(c.read(doubledPlusOneProvider), 1);
  EXPECT_EQ(builds["doubled"], 1);
  EXPECT_EQ(builds["plusOne"], 1);

  c.notifier(counterProvider).set(5);
  // Nobody listens: nothing is rebuilt until read.
  EXPECT_EQ(builds["doubled"], 1);
  // Counter 5 gives 5 * 2 + 1 = 11. Reading the end of the chain brings the middle up to date
  // first, and each builder runs once.
  EXPECT_EQ(c.read(doubledPlusOneProvider), 11);
  EXPECT_EQ(builds["doubled"], 2);
  EXPECT_EQ(builds["plusOne"], 2);
}

TEST_F(ProviderGraph, DiamondRebuildsEachDependentOnceAndListenersSeeConsistentValues) {
  std::vector<int> seen;
  // The subscription has to be kept in a named variable, because listening stops when that object
  // is destroyed.
  Subscription sub = c.listen(sumProvider, [&](int v) { seen.push_back(v); });
  EXPECT_EQ(c.read(sumProvider), 1);

  c.notifier(counterProvider).set(2);
  // Counter 2 gives 3 + 20 = 23. A single entry also proves that no half-updated sum got out: 3 +
  // 0 = 3 or 1 + 20 = 21 would have appeared before it.
  EXPECT_EQ(seen, std::vector<int>({23}));
  EXPECT_EQ(builds["left"], 2);
  EXPECT_EQ(builds["right"], 2);
  EXPECT_EQ(builds["sum"], 2);

  c.notifier(counterProvider).set(3);
  EXPECT_EQ(seen, std::vector<int>({23, 34}));
  EXPECT_EQ(builds["sum"], 3);
}

TEST_F(ProviderGraph, AnEqualRebuiltValueStopsTheCascade) {
  std::vector<QString> seen;
  Subscription sub = c.listen(parityLabelProvider, [&](const QString& v) { seen.push_back(v); });
  // From 0 to 2 the parity is rebuilt to 0 again, so its count rises to 2 while the label, whose
  // input is equal, keeps its first build and its listener stays silent.
  c.notifier(counterProvider).set(2);
  EXPECT_EQ(builds["parity"], 2);
  EXPECT_EQ(builds["label"], 1);
  EXPECT_TRUE(seen.empty());
  c.notifier(counterProvider).set(3);
  EXPECT_EQ(seen, std::vector<QString>({"odd"}));
}

TEST_F(ProviderGraph, SetStateNotifiesOnlyOnAChangeUnlessTheNotifierSaysOtherwise) {
  int counterCalls = 0;
  int pulseCalls = 0;
  Subscription a = c.listen(counterProvider, [&](int) { ++counterCalls; });
  Subscription b = c.listen(pulseProvider, [&](int) { ++pulseCalls; });
  // Both notifiers already hold 0, so this pair of calls separates them: the counter drops the
  // equal value and the pulse reports it.
  c.notifier(counterProvider).set(0);
  c.notifier(pulseProvider).set(0);
  EXPECT_EQ(counterCalls, 0);
  EXPECT_EQ(pulseCalls, 1);
  c.notifier(counterProvider).set(4);
  c.notifier(pulseProvider).set(4);
  EXPECT_EQ(counterCalls, 1);
  EXPECT_EQ(pulseCalls, 2);
  EXPECT_EQ(c.read(counterProvider), 4);
}

TEST_F(ProviderGraph, SelectReactsOnlyToTheSelectedField) {
  std::vector<int> ages;
  Subscription sub = c.listen(select(profileProvider, &Profile::age), [&](int age) { ages.push_back(age); });
  EXPECT_EQ(c.read(nameLengthProvider), 5);

  // The reference can be kept through the test because ProfileNotifier watches nothing and is not
  // invalidated here.
  auto& profile = c.notifier(profileProvider);
  profile.birthday();
  EXPECT_EQ(ages, std::vector<int>({31}));
  EXPECT_EQ(c.read(nameLengthProvider), 5);
  EXPECT_EQ(builds["nameLength"], 1);

  // The rename changes the name and leaves the age at 31, and touch() changes neither, so the age
  // listener gets nothing. The new name has 11 characters, counting the space.
  profile.rename("Karim Uddin");
  profile.touch();
  EXPECT_EQ(ages, std::vector<int>({31}));
  EXPECT_EQ(c.read(nameLengthProvider), 11);
  EXPECT_EQ(builds["nameLength"], 2);
}

TEST_F(ProviderGraph, ListenFiresAtOnceOnRequestAndStopsWhenTheSubscriptionEnds) {
  std::vector<int> quiet;
  std::vector<int> eager;
  {
    Subscription s1 = c.listen(doubledProvider, [&](int v) { quiet.push_back(v); });
    // The last argument asks for an immediate call with the current value, so eager starts with 0
    // while quiet waits for the first change.
    Subscription s2 = c.listen(
        doubledProvider, [&](int v) { eager.push_back(v); }, true);
    EXPECT_TRUE(quiet.empty());
    EXPECT_EQ(eager, std::vector<int>({0}));
    c.notifier(counterProvider).set(1);
    // Closed between two changes: eager has received 0 and 2 and misses the 4 that quiet still
    // gets. The end of the block then ends s1 as well, so the doubled 3 reaches neither.
    s2.close();
    EXPECT_FALSE(s2.active());
    c.notifier(counterProvider).set(2);
  }
  c.notifier(counterProvider).set(3);
  EXPECT_EQ(quiet, std::vector<int>({2, 4}));
  EXPECT_EQ(eager, std::vector<int>({0, 2}));
}

TEST_F(ProviderGraph, InvalidateRebuildsListenedValuesAtOnceAndOthersWhenRead) {
  int calls = 0;
  Subscription sub = c.listen(leftProvider, [&](int) { ++calls; });
  // Builds the right side once without listening to it. Otherwise there would be nothing to
  // invalidate and the expected count of 1 would not hold.
  c.read(rightProvider);

  c.invalidate(leftProvider);
  c.invalidate(rightProvider);
  EXPECT_EQ(builds["left"], 2);
  EXPECT_EQ(builds["right"], 1);
  EXPECT_EQ(calls, 0);  // rebuilt to an equal value
  c.read(rightProvider);
  EXPECT_EQ(builds["right"], 2);
}

TEST_F(ProviderGraph, AFailedBuildIsRethrownOnEveryReadUntilInvalidated) {
  EXPECT_THROW(c.read(flakyProvider), Boom);
  EXPECT_THROW(c.read(flakyProvider), Boom);
  EXPECT_THROW(c.read(flakyPlusOneProvider), Boom);
  // Three reads, one of them through the dependent, and the builder ran once: the failure is
  // stored and thrown again like a value.
  EXPECT_EQ(builds["flaky"], 1);

  failing = false;
  c.invalidate(flakyProvider);
  // Only flakyProvider was invalidated, yet its failed dependent recovers too, giving 7 + 1 = 8.
  // Reading the dependent first shows that the invalidation reached it.
  EXPECT_EQ(c.read(flakyPlusOneProvider), 8);
  EXPECT_EQ(c.read(flakyProvider), 7);
  EXPECT_EQ(builds["flaky"], 2);
}

TEST_F(ProviderGraph, CyclesFailClearly) {
  try {
    c.read(pingProvider);
    FAIL() << "a cycle must fail";
  } catch (const StateError& e) {
    // The path starts at the provider that was read and ends where it comes round again.
    // EXPECT_STREQ compares the characters; EXPECT_EQ would compare two pointers.
    EXPECT_STREQ(e.what(), "circular dependency: pingProvider -> pongProvider -> pingProvider");
  }
  EXPECT_THROW(c.read(pongProvider), StateError);
  EXPECT_THROW(c.read(selfProvider), StateError);
}

TEST_F(ProviderGraph, OverrideOnlyFailsWithoutItsOverride) {
  try {
    c.read(statusUrlProvider);
    FAIL() << "reading without the override must fail";
  } catch (const StateError& e) {
    // The message names the provider that lacks its override, not the one that was read, which
    // depends on it.
    EXPECT_STREQ(e.what(), "appEnvProvider must be overridden");
  }
  ProviderContainer root{override(appEnvProvider, Env{"https://api.test"})};
  EXPECT_EQ(root.read(statusUrlProvider), "https://api.test/status");
}

// The narrower override wins: the pinned query gets its own value although the whole family is
// replaced as well. Overriding member 3 of the squares leaves member 4 to the real builder, which
// gives 16.
TEST_F(ProviderGraph, OverridesReplaceProvidersFamiliesAndSingleMembers) {
  ProviderContainer t{
      overrideWith(doubledProvider, [](Ref&) { return 100; }),
      overrideWith(pageProvider, [](Ref&, const Query& k) { return "fake " + k.q; }),
      override(pageProvider({"pinned", 1}), QString("pinned value")),
      override(squareProvider(3), 0),
  };
  EXPECT_EQ(t.read(doubledPlusOneProvider), 101);
  EXPECT_EQ(t.read(pageProvider({"x", 2})), "fake x");
  EXPECT_EQ(t.read(pageProvider({"pinned", 1})), "pinned value");
  EXPECT_EQ(t.read(squareProvider(3)), 0);
  EXPECT_EQ(t.read(squareProvider(4)), 16);
  // The descriptors are untouched for other containers.
  EXPECT_EQ(c.read(doubledPlusOneProvider), 1);
}

TEST_F(ProviderGraph, FamilyMembersAreKeyedByArgumentAndInvalidatedTogether) {
  EXPECT_EQ(c.read(pageProvider({"a", 1})), "a:1@0");
  EXPECT_EQ(c.read(pageProvider({"a", 1})), "a:1@0");
  EXPECT_EQ(c.read(pageProvider({"a", 2})), "a:2@0");
  EXPECT_EQ(c.read(squareProvider(7)), 49);
  // Three page reads but two distinct keys, so two builds. A Query made afresh with equal fields
  // finds the existing member.
  EXPECT_EQ(builds["page"], 2);

  std::vector<QString> seen;
  Subscription sub = c.listen(pageProvider({"a", 2}), [&](const QString& v) { seen.push_back(v); });
  c.invalidate(pageProvider);
  // The listened member at once, the other when next used; other families are untouched.
  EXPECT_EQ(builds["page"], 3);
  EXPECT_EQ(c.read(pageProvider({"a", 1})), "a:1@0");
  EXPECT_EQ(builds["page"], 4);
  EXPECT_EQ(builds["square"], 1);

  c.notifier(counterProvider).set(9);
  // The rebuild caused by the invalidation gave an equal "a:2@0" and told the listener nothing, so
  // the counter change is the first entry.
  EXPECT_EQ(seen, std::vector<QString>({"a:2@9"}));
}

TEST_F(ProviderGraph, ANotifierIsReplacedWhenRebuiltAndTheOldOneNoLongerActs) {
  auto& first = c.notifier(greeterProvider);
  // Keeps the first notifier alive beyond its replacement, so that first can still be called. It
  // also keeps the address taken, without which the new notifier might land on it and spoil the
  // comparison below.
  auto held = first.hold();
  first.shout();
  EXPECT_EQ(c.read(greeterProvider), "hi 0!");

  c.notifier(counterProvider).set(1);
  // This read makes the replacement. The state comes from a new build(), so the "!" is gone.
  EXPECT_EQ(c.read(greeterProvider), "hi 1");
  EXPECT_FALSE(first.mounted());
  // The object still exists but is no longer mounted, so its setState must not reach the value of
  // its successor.
  first.shout();
  EXPECT_EQ(c.read(greeterProvider), "hi 1");

  auto& second = c.notifier(greeterProvider);
  EXPECT_NE(&second, &first);
  EXPECT_TRUE(second.mounted());
  second.shout();
  EXPECT_EQ(c.read(greeterProvider), "hi 1!");
}

TEST_F(ProviderGraph, NotifierFamilyMembersGetTheirArgumentAndKeepTheirOwnState) {
  c.notifier(shelfProvider(2)).label("tea");
  EXPECT_EQ(c.read(shelfProvider(2)), "tea");
  EXPECT_EQ(c.read(shelfProvider(3)), "shelf 3");
  c.invalidate(shelfProvider);
  // Invalidating the family makes member 2 build again from its argument, so the label "tea" is
  // lost.
  EXPECT_EQ(c.read(shelfProvider(2)), "shelf 2");
}

TEST_F(ProviderGraph, ARefListenEndsWhenItsBuildIsReplaced) {
  c.read(echoProvider);
  c.notifier(counterProvider).set(1);
  // The 0 that the counter held at registration is absent, because listen reports later changes
  // unless asked for the current value.
  EXPECT_EQ(heard, std::vector<int>({1}));

  // A change of what it watches ends that build at once, even before the rebuild.
  c.notifier(epochProvider).set(1);
  c.notifier(counterProvider).set(2);
  EXPECT_EQ(heard, std::vector<int>({1}));

  // Returns the new epoch and, by running the builder again, registers a new listener. The counter
  // value 2 fell between the two builds and is not delivered afterwards.
  EXPECT_EQ(c.read(echoProvider), 1);
  c.notifier(counterProvider).set(3);
  EXPECT_EQ(heard, std::vector<int>({1, 3}));
}

}  // namespace
}  // namespace ivrelt
