// The widget helper: subscriptions that end with their widget.
#include <gtest/gtest.h>

#include <QObject>

#include <memory>
#include <vector>

#include "core/state/watch.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};
class Cursor : public Notifier<Point> {
 public:
  Point build() override { return {}; }
  void moveTo(Point p) { setState(p); }
};
const NotifierProvider<Cursor> cursorProvider{"cursorProvider"};

// Not reset anywhere, so the test compares against a count taken just before the step it checks.
int disposed = 0;
const Provider<int> screenDataProvider{"screenDataProvider",
                                       [](Ref& ref) {
                                         ref.onDispose([] { ++disposed; });
                                         return ref.watch(cursorProvider).x * 100;
                                       },
                                       Lifetime::autoDispose};

// The member form: declared last, so its subscriptions end before the other members go.
class Screen : public QObject {
 public:
  explicit Screen(ProviderContainer& c) : watch_(this, c) {
    // Runs once at registration with the current point, so xs begins with the position at
    // construction time.
    watch_.on(cursorProvider, [this](const Point& p) { xs.push_back(p.x); });
  }
  std::vector<int> xs;

 private:
  Watch watch_;
};

TEST(Watch, ASubscriptionRendersAtOnceFollowsChangesAndEndsWithItsOwner) {
  ProviderContainer c;
  auto* owner = new QObject;
  auto* watch = new Watch(owner, c);
  std::vector<int> rendered;
  std::vector<int> rows;
  watch->on(screenDataProvider, [&](int v) { rendered.push_back(v); });
  watch->on(
      select(cursorProvider, &Point::y), [&](int y) { rows.push_back(y); }, false);

  c.notifier(cursorProvider).moveTo({1, 0});
  c.notifier(cursorProvider).moveTo({1, 5});
  // The first move renders 1 * 100. The second changes y alone, so the data is rebuilt to an equal
  // 100 and nothing is rendered, while rows gets its 5. The false above is why rows lacks the
  // starting 0.
  EXPECT_EQ(rendered, std::vector<int>({0, 100}));
  EXPECT_EQ(rows, std::vector<int>({5}));

  const int disposedBefore = disposed;
  delete owner;
  // Lets work left to the event loop finish before the disposal is counted.
  test::drainEvents();
  EXPECT_EQ(disposed, disposedBefore + 1);
  c.notifier(cursorProvider).moveTo({2, 6});
  EXPECT_EQ(rendered, std::vector<int>({0, 100}));
  EXPECT_EQ(rows, std::vector<int>({5}));

  auto screen = std::make_unique<Screen>(c);
  c.notifier(cursorProvider).moveTo({3, 6});
  EXPECT_EQ(screen->xs, std::vector<int>({2, 3}));
  screen.reset();
  // Has no expectation of its own: a subscription that outlived the screen would write into freed
  // memory here.
  c.notifier(cursorProvider).moveTo({4, 6});
}

}  // namespace
}  // namespace ivrelt
