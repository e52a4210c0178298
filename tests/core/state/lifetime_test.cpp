// Lifetimes: auto-dispose at the end of the event-loop turn, keep-alive, family members,
// keep-alive links with cancel and resume, and the container's own end.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/state/provider_container.h"
#include "gate.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

std::map<std::string, int> lifetimeBuilds;
std::map<std::string, int> disposals;

// Makes a builder that counts its runs and disposals under one name. The disposal is registered
// per build, so a build replaced by a newer one counts as disposed too.
Provider<int>::Builder counted(const std::string& name, int value) {
  return [name, value](Ref& ref) {
    ++lifetimeBuilds[name];
    ref.onDispose([name] { ++disposals[name]; });
    return value;
  };
}

const Provider<int> tempProvider{"tempProvider", counted("temp", 1), Lifetime::autoDispose};
const Provider<int> keptProvider{"keptProvider", counted("kept", 2)};
const Provider<int> userProvider{"userProvider",
                                 [](Ref& ref) {
                                   ++lifetimeBuilds["user"];
                                   ref.onDispose([] { ++disposals["user"]; });
                                   // Watching makes this provider a user of tempProvider, which
                                   // therefore lives at least as long as this build does.
                                   return ref.watch(tempProvider) + 1;
                                 },
                                 Lifetime::autoDispose};
const Family<Provider<int>, int> memberProvider{"memberProvider",
                                                [](Ref& ref, const int& n) {
                                                  ref.onDispose([n] { ++disposals["member" + std::to_string(n)]; });
                                                  return n;
                                                },
                                                Lifetime::autoDispose};

std::vector<std::string> events;
// Kept outside the builder so that the link outlives the build and a test can close it when it
// likes.
std::optional<KeepAliveLink> link;
const Provider<int> listProvider{"listProvider",
                                 [](Ref& ref) {
                                   events.push_back("build");
                                   link = ref.keepAlive();
                                   // Cancel means that the last listener left and resume that one
                                   // came back to the same build. Neither says anything about
                                   // disposal.
                                   ref.onCancel([] { events.push_back("cancel"); });
                                   ref.onResume([] { events.push_back("resume"); });
                                   ref.onDispose([] { events.push_back("dispose"); });
                                   return 1;
                                 },
                                 Lifetime::autoDispose};

test::Gate<int> lifetimeNumbers;
std::vector<bool> lifetimeMountedAfterWait;
const FutureProvider<int> pendingProvider{"pendingProvider", [](Ref& ref) -> QCoro::Task<int> {
                                            int v = co_await lifetimeNumbers.wait();
                                            lifetimeMountedAfterWait.push_back(ref.mounted());
                                            co_return v;
                                          }};

class Lifetimes : public ::testing::Test {
 protected:
  void SetUp() override {
    lifetimeBuilds.clear();
    disposals.clear();
    events.clear();
    link.reset();
    // Starts the wait numbers at 0 again for each test.
    lifetimeNumbers = {};
    lifetimeMountedAfterWait.clear();
  }
  // The container is a member and is destroyed after TearDown, so the link is given up while its
  // container still exists.
  void TearDown() override { link.reset(); }
  ProviderContainer c;
};

TEST_F(Lifetimes, AutoDisposeGoesAtTheEndOfTheTurnInWhichTheLastListenerWent) {
  {
    Subscription s = c.listen(tempProvider, [](int) {});
  }
  // Losing the last listener only marks the value for disposal; it is still there until the event
  // loop runs.
  EXPECT_EQ(disposals["temp"], 0);
  test::drainEvents();
  EXPECT_EQ(disposals["temp"], 1);

  // A listener that comes back within the same turn keeps the value.
  {
    Subscription s = c.listen(tempProvider, [](int) {});
  }
  Subscription again = c.listen(tempProvider, [](int) {});
  test::drainEvents();
  // The second build was made by the listener just closed. The one that followed reused it,
  // otherwise this would be 3.
  EXPECT_EQ(lifetimeBuilds["temp"], 2);
  EXPECT_EQ(disposals["temp"], 1);
}

TEST_F(Lifetimes, ReadingWithoutListeningDisposesAtTheEndOfTheTurn) {
  // A read alone builds the value but holds nothing, so it goes at the next drain just like one
  // whose listener left.
  EXPECT_EQ(c.read(tempProvider), 1);
  test::drainEvents();
  EXPECT_EQ(disposals["temp"], 1);
  EXPECT_EQ(c.read(keptProvider), 2);
  {
    Subscription s = c.listen(keptProvider, [](int) {});
  }
  test::drainEvents();
  // Without autoDispose the value stays when its listener leaves, and the earlier read and the
  // listener shared one build.
  EXPECT_EQ(disposals["kept"], 0);
  EXPECT_EQ(lifetimeBuilds["kept"], 1);
}

TEST_F(Lifetimes, ARebuildKeepsItsAutoDisposeDependencyAndTheLastListenerReleasesBoth) {
  Subscription s = c.listen(userProvider, [](int) {});
  c.invalidate(userProvider);
  test::drainEvents();
  // During the rebuild the old build lets go of tempProvider and the new one takes it up again
  // within the same turn, so the dependency is neither disposed nor built twice.
  EXPECT_EQ(lifetimeBuilds["user"], 2);
  EXPECT_EQ(disposals["user"], 1);  // the replaced build
  EXPECT_EQ(lifetimeBuilds["temp"], 1);
  EXPECT_EQ(disposals["temp"], 0);

  s.close();
  // One drain is enough for both: disposing userProvider releases tempProvider, which then has no
  // user left.
  test::drainEvents();
  EXPECT_EQ(disposals["user"], 2);
  EXPECT_EQ(disposals["temp"], 1);
}

TEST_F(Lifetimes, FamilyMembersHaveTheirOwnLifetimes) {
  Subscription one = c.listen(memberProvider(1), [](int) {});
  Subscription two = c.listen(memberProvider(2), [](int) {});
  one.close();
  test::drainEvents();
  EXPECT_EQ(disposals["member1"], 1);
  EXPECT_EQ(disposals["member2"], 0);
}

TEST_F(Lifetimes, AKeepAliveLinkHoldsTheValueAndCancelAndResumeFollowTheListeners) {
  Subscription s = c.listen(listProvider, [](int) {});
  s.close();
  test::drainEvents();
  // The listener is gone but the link holds the value, so there is a cancel and no dispose.
  EXPECT_EQ(events, std::vector<std::string>({"build", "cancel"}));

  s = c.listen(listProvider, [](int) {});
  s.close();
  test::drainEvents();
  // "resume" in place of a second "build" shows that the new listener got the value that was kept.
  EXPECT_EQ(events, std::vector<std::string>({"build", "cancel", "resume", "cancel"}));

  // No listener is left at this point, so closing the link takes away the last thing that held the
  // value.
  link->close();
  test::drainEvents();
  EXPECT_EQ(events, std::vector<std::string>({"build", "cancel", "resume", "cancel", "dispose"}));
}

TEST_F(Lifetimes, DestroyingTheContainerDisposesEverythingAndUnmountsRunningBuilds) {
  // A container of its own, since the test has to destroy it halfway while the fixture's lives on.
  auto root = std::make_unique<ProviderContainer>();
  Subscription s = root->listen(tempProvider, [](int) {});
  root->read(keptProvider);
  root->read(pendingProvider);
  root.reset();
  // Checked without draining: the container disposes its values as it is destroyed and not at the
  // end of the turn.
  EXPECT_EQ(disposals["temp"], 1);
  EXPECT_EQ(disposals["kept"], 1);
  EXPECT_FALSE(s.active());
  // Closing a subscription must still be allowed after its container has gone.
  s.close();

  // The gate still holds the suspended build, which resumes after the container's end. Its ref
  // must still answer then, and says that it is not mounted.
  lifetimeNumbers.resolve(0, 1);
  EXPECT_EQ(lifetimeMountedAfterWait, std::vector<bool>({false}));
}

}  // namespace
}  // namespace ivrelt
