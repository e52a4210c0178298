/*
 * Checks how a path is matched against a nested route table and how a location text is split into
 * path and query. matchRoutes() gives a chain of levels, outermost first, with the parameters
 * gathered along it, or nothing. The builders return null because matching alone builds no widget.
 */
#include <gtest/gtest.h>

#include "app/router/location.h"
#include "app/router/route.h"
#include "print_qt.h"

namespace ivrelt {
namespace {

QWidget* emptyPage(const RouteMatch&) { return nullptr; }
QWidget* noFrame(const RouteMatch&, QWidget*) { return nullptr; }

// Order matters where patterns overlap: "/orders/new" stands before "/orders" with its ":id"
// child, which would otherwise take "new" as an id. Child pages give their pattern relative to the
// parent, and a shell adds a level without taking up any of the path.
std::vector<Route> table() {
  return {
      Route::page("/orders/new", emptyPage),
      Route::page("/orders", emptyPage, {Route::page(":id", emptyPage)}),
      Route::page("/shop/purchases/:id/edit", emptyPage),
      Route::page("/shop/purchases/:id", emptyPage),
      Route::shell(noFrame,
                   {Route::page("/home", emptyPage),
                    Route::shell(noFrame, {Route::page("/pos/sales", emptyPage, {Route::page(":id", emptyPage)})})}),
  };
}

// A shell appears as "/" in patterns, so "/pos/sales/9" lists two of them, for the two nested
// shells, before its page levels.
struct MatchCase {
  const char* path;
  std::vector<const char*> patterns;  // outermost first; empty for no match
  std::map<QString, QString> params;
};

TEST(RouteMatch, FirstMatchInTableOrderWithDecodedParameters) {
  const std::vector<MatchCase> cases = {
      {"/orders/new", {"/orders/new"}, {}},
      {"/orders", {"/orders"}, {}},
      {"/orders/42", {"/orders", "/orders/:id"}, {{"id", "42"}}},
      {"/orders/a%2Fb", {"/orders", "/orders/:id"}, {{"id", "a/b"}}},
      {"/orders/a%20b%3Fc%25", {"/orders", "/orders/:id"}, {{"id", "a b?c%"}}},
      {"/orders/%E0%A6%95", {"/orders", "/orders/:id"}, {{"id", QString::fromUtf8("\u0995")}}},
      {"/orders/1/2", {}, {}},
      {"/Orders", {}, {}},
      {"/shop/purchases/new%2Fx/edit", {"/shop/purchases/:id/edit"}, {{"id", "new/x"}}},
      {"/shop/purchases/7", {"/shop/purchases/:id"}, {{"id", "7"}}},
      {"/home", {"/", "/home"}, {}},
      {"/pos/sales/9", {"/", "/", "/pos/sales", "/pos/sales/:id"}, {{"id", "9"}}},
      {"/pos/sales", {"/", "/", "/pos/sales"}, {}},
      {"/pos", {}, {}},
      {"/", {}, {}},
      // A page would take a dot segment for an id and send it on, naming the parent resource.
      {"/pos/sales/%2e%2e", {}, {}},
      {"/pos/sales/%2E%2E", {}, {}},
      {"/pos/sales/..", {}, {}},
      {"/pos/sales/%2e", {}, {}},
      {"/pos/sales/.", {}, {}},
      {"/orders/.%2E", {}, {}},
      {"/shop/purchases/%2e%2e/edit", {}, {}},
      {"/pos/sales/...", {"/", "/", "/pos/sales", "/pos/sales/:id"}, {{"id", "..."}}},
      {"/pos/sales/%2e%2e%2e", {"/", "/", "/pos/sales", "/pos/sales/:id"}, {{"id", "..."}}},
      {"/pos/sales/.a", {"/", "/", "/pos/sales", "/pos/sales/:id"}, {{"id", ".a"}}},
      {"/pos/sales/%2e%2e%2Fx", {"/", "/", "/pos/sales", "/pos/sales/:id"}, {{"id", "../x"}}},
  };
  const auto routes = table();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto chain = matchRoutes(routes, QString::fromUtf8(c.path));
    // An empty pattern list means no match at all; the checks further down would read a chain that
    // is not there.
    if (c.patterns.empty()) {
      EXPECT_FALSE(chain.has_value());
      continue;
    }
    ASSERT_TRUE(chain.has_value());
    std::vector<QString> patterns;
    for (const auto& level : chain->levels) patterns.push_back(level.pattern);
    std::vector<QString> expected(c.patterns.begin(), c.patterns.end());
    EXPECT_EQ(patterns, expected);
    const std::map<QString, QString> params(chain->params.keyValueBegin(), chain->params.keyValueEnd());
    EXPECT_EQ(params, c.params);
  }
}

TEST(RouteMatch, ParentLevelCoversOnlyItsOwnPartOfThePath) {
  const auto routes = table();
  const auto a = matchRoutes(routes, "/orders/1");
  const auto b = matchRoutes(routes, "/orders/2");
  ASSERT_TRUE(a && b);
  // The parent level covers "/orders" in both paths, so it counts as the same level for ids 1 and
  // 2, while the ":id" levels differ.
  EXPECT_EQ(a->levels[0].matchedPath, "/orders");
  EXPECT_TRUE(a->levels[0].sameAs(b->levels[0]));
  EXPECT_FALSE(a->levels[1].sameAs(b->levels[1]));
}

TEST(Location, SplitsPathAndDecodesTheQueryInOrder) {
  // The path gains its leading slash and loses the doubled and the trailing one, while queryText
  // stays as it was written.
  const Location loc = Location::parse("orders//5/?status=PENDING&q=a+b%26c&&flag&status=PAID&k%3D=v%3D");
  EXPECT_EQ(loc.path, "/orders/5");
  EXPECT_EQ(loc.queryText, "status=PENDING&q=a+b%26c&&flag&status=PAID&k%3D=v%3D");
  // The repeated status keeps its first place and takes the last value, PAID. The empty piece
  // between the two "&" is dropped, "+" becomes a space, and "%26" and "%3D" are decoded after the
  // splitting, so they separate nothing.
  const std::vector<QueryParams::Item> expected = {{"status", "PAID"}, {"q", "a b&c"}, {"flag", ""}, {"k=", "v="}};
  EXPECT_EQ(loc.query.items(), expected);
  // A key without "=" is present with an empty value, unlike a missing key, which has none.
  EXPECT_EQ(loc.query.value("flag"), QString());
  EXPECT_FALSE(loc.query.value("missing").has_value());

  EXPECT_EQ(Location::parse("").text(), "/");
  // A bare "?" is dropped, but the path keeps its "%2F", since decoding it here would add a
  // segment.
  EXPECT_EQ(Location::parse("/orders/a%2Fb?").text(), "/orders/a%2Fb");
}

}  // namespace
}  // namespace ivrelt
