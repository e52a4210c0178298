/*
 * Pins down the order of the rules that decide where a visitor is sent, given the state of the
 * gate, the settings, the session and the shop. Table rows start from a fully ready state, mostly
 * with a few fields changed, and resolveRedirect() answers with another path, or with nothing when
 * the path is allowed. Rows with several blocking fields at once show which rule comes first. The
 * last test covers redirectRules(), which wraps the decision as the function a router calls.
 */
#include <gtest/gtest.h>

#include "app/router/redirect_rules.h"
#include "print_qt.h"

namespace ivrelt {
namespace {

using G = GateState;
using S = SessionKind;

// Signed in with a shop, everything loaded: the state every rule below departs from.
RedirectInput ready() {
  // Fields not set here, such as passwordChangeRequired and counterOnly, keep their defaults; the
  // row that allows "/home" for a ready state needs both to be off.
  RedirectInput in;
  in.gate = G::open;
  in.settingsLoaded = true;
  in.session = S::signedIn;
  in.hasActiveShop = true;
  return in;
}

// Applies change to a fresh ready() and returns the result, so a case names only what differs from
// the ready state and no case can affect another.
template <typename F>
RedirectInput with(F change) {
  RedirectInput in = ready();
  change(in);
  return in;
}

// name labels a failure through SCOPED_TRACE. The char pointers refer to string literals, which
// live as long as the program, so nothing here owns them.
struct RuleCase {
  const char* name;
  RedirectInput input;
  const char* location;
  const char* expected;  // nullptr: allowed
};

TEST(RedirectRules, FirstRuleThatAppliesDecides) {
  const auto maintenance = with([](auto& i) { i.gate = G::maintenance; });
  const auto update = with([](auto& i) { i.gate = G::updateRequired; });
  const auto noSettings = with([](auto& i) { i.settingsLoaded = false; });
  const auto restoring = with([](auto& i) { i.session = S::restoring; });
  const auto unavailable = with([](auto& i) { i.session = S::unavailable; });
  const auto signedOut = with([](auto& i) { i.session = S::signedOut; });
  const auto mustChange = with([](auto& i) { i.passwordChangeRequired = true; });
  const auto noShop = with([](auto& i) { i.hasActiveShop = false; });
  const auto counter = with([](auto& i) { i.counterOnly = true; });

  const std::vector<RuleCase> cases = {
      // 1. A closed gate allows only "/gate", whatever else holds.
      {"maintenance at gate", maintenance, "/gate", nullptr},
      {"maintenance on the till", maintenance, "/pos/sell", "/gate"},
      {"update required", update, "/home", "/gate"},
      {"gate before settings", with([](auto& i) {
         // Three rules could apply here and the gate wins: "/splash" would be the right place for
         // unread settings, and still it leads to "/gate".
         i.gate = G::maintenance;
         i.settingsLoaded = false;
         i.session = S::signedOut;
       }),
       "/splash", "/gate"},
      // 2. An open gate leaves "/gate".
      {"open gate leaves gate", ready(), "/gate", "/splash"},
      {"open gate leaves gate before settings", noSettings, "/gate", "/splash"},
      // 3. Settings not read yet: only "/splash".
      {"no settings at splash", noSettings, "/splash", nullptr},
      {"no settings elsewhere", noSettings, "/sign-in", "/splash"},
      {"no settings before session", with([](auto& i) {
         // Being signed out would by itself allow "/sign-in"; with the settings unread the answer
         // is "/splash".
         i.settingsLoaded = false;
         i.session = S::signedOut;
       }),
       "/sign-in", "/splash"},
      // 4. Restoring or unavailable session: only "/splash".
      {"restoring at splash", restoring, "/splash", nullptr},
      {"restoring elsewhere", restoring, "/home", "/splash"},
      {"unavailable elsewhere", unavailable, "/sign-in", "/splash"},
      // 5. Signed out: only "/sign-in".
      {"signed out at sign-in", signedOut, "/sign-in", nullptr},
      {"signed out at splash", signedOut, "/splash", "/sign-in"},
      {"signed out on a page", signedOut, "/orders/5", "/sign-in"},
      {"signed out at start", signedOut, "/start", "/sign-in"},
      // 6. Password change required: only "/set-password", before the shop check.
      {"must change at set-password", mustChange, "/set-password", nullptr},
      {"must change elsewhere", mustChange, "/home", "/set-password"},
      {"must change without shop", with([](auto& i) {
         // A missing shop alone would allow "/shops", yet the password rule comes first and sends
         // it to "/set-password".
         i.passwordChangeRequired = true;
         i.hasActiveShop = false;
       }),
       "/shops", "/set-password"},
      // 7. No active shop: only "/shops".
      {"no shop at shops", noShop, "/shops", nullptr},
      {"no shop elsewhere", noShop, "/start", "/shops"},
      {"no shop in counter mode", with([](auto& i) {
         // Counter mode alone would allow "/pos/sell", but the missing shop is looked at first.
         i.hasActiveShop = false;
         i.counterOnly = true;
       }),
       "/pos/sell", "/shops"},
      // 8. With a shop, the pages before it lead to "/start".
      {"ready at splash", ready(), "/splash", "/start"},
      {"ready at sign-in", ready(), "/sign-in", "/start"},
      {"ready at shops", ready(), "/shops", "/start"},
      {"ready at set-password", ready(), "/set-password", "/start"},
      {"counter mode at sign-in", counter, "/sign-in", "/start"},
      // 9. Counter-only mode: counter pages, "/settings/security" and "/start" only.
      {"counter mode on the till", counter, "/pos/sell", nullptr},
      {"counter mode on a sale", counter, "/pos/sales/7", nullptr},
      {"counter mode security", counter, "/settings/security", nullptr},
      {"counter mode start", counter, "/start", nullptr},
      {"counter mode home", counter, "/home", "/start"},
      {"counter mode orders", counter, "/orders", "/start"},
      {"counter mode team", counter, "/settings/team", "/start"},
      {"counter mode bare pos", counter, "/pos", "/start"},
      // 10. Allow.
      {"ready at home", ready(), "/home", nullptr},
      {"ready at start", ready(), "/start", nullptr},
      {"ready on a back-office page", ready(), "/shop/purchases/new", nullptr},
      {"ready at unknown path", ready(), "/nowhere", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = resolveRedirect(c.input, QString::fromLatin1(c.location));
    // A null expected stands for no redirect, which is checked as an empty optional and not as an
    // empty string.
    if (c.expected) {
      EXPECT_EQ(got, QString::fromLatin1(c.expected));
    } else {
      EXPECT_FALSE(got.has_value()) << got.value_or(QString()).toStdString();
    }
  }
}

// Paths that begin with "/pos/" count as counter pages, so "/pos" and "/posx/sell" fail while
// "/pos/" passes. "/settings/security" and "/start" have to match exactly, which shuts out
// "/start/x".
TEST(RedirectRules, CounterRoutes) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"/pos/sell", true},
      {"/pos/dues/12", true},
      {"/pos/", true},
      {"/pos", false},
      {"/posx/sell", false},
      {"/settings/security", true},
      {"/settings/security/x", false},
      {"/start", true},
      {"/start/x", false},
      {"/home", false},
      {"/shop/registers", false},
  };
  for (const auto& [path, allowed] : cases) {
    EXPECT_EQ(counterRoute(QString::fromLatin1(path)), allowed) << path;
  }
}

TEST(RedirectRules, RouterFunctionReadsTheInputsAtEachCallAndIgnoresTheQuery) {
  RedirectInput current = ready();
  // The input function reads current by reference, so the change to signedOut below must show in
  // the next call without redirect being built again.
  const RedirectFunction redirect = redirectRules([&current] { return current; });
  // Just the path "/sign-in" is judged. Taken together with "?next=x" it would be an unknown path,
  // which a ready state is allowed to open.
  EXPECT_EQ(redirect(Location::parse("/sign-in?next=x")), QStringLiteral("/start"));
  current.session = S::signedOut;
  EXPECT_EQ(redirect(Location::parse("/home?x=1")), QStringLiteral("/sign-in"));
  // A signed-out visitor is already where the rules want them; if the query made this another
  // page, "/sign-in" would redirect to itself.
  EXPECT_FALSE(redirect(Location::parse("/sign-in?x=1")).has_value());
}

}  // namespace
}  // namespace ivrelt
