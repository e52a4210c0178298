// Leaving a route whose screen holds unsaved edits, through the router's exit hook.
#include <gtest/gtest.h>

#include <QLabel>

#include "app/registry/unsaved_edits_guard.h"
#include "app/router/router.h"
#include "app/router/router_view.h"
#include "core/form/unsaved_edits.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

TEST(UnsavedEditsGuard, LeavingAsksOnceAndDiscardLeaves) {
  ProviderContainer container;
  auto registry = std::make_shared<FeatureRegistry>();
  registry->addPage("/orders", [](ProviderContainer&, const RouteMatch&) { return new QLabel("editor"); });
  registry->addPage("/inbox", [](ProviderContainer&, const RouteMatch&) { return new QLabel("inbox"); });
  registry->addExitGuard("/orders", unsavedEditsGuard());
  RouteScreens screens;
  registry->addScreens(screens, container);
  Router router({.routes = buildRouteTable(screens), .initialLocation = QStringLiteral("/orders")});
  RouterView view(&router);
  router.start();
  ASSERT_TRUE(test::spinUntil([&] { return router.location() == u"/orders"; }));

  FormDraft draft;
  draft.addField(QStringLiteral("note"), "");
  int asked = 0;
  bool discard = false;
  // The prompt counts its calls and answers with the present value of discard, captured by
  // reference, so one registration serves both the refusal and the consent.
  container.read(unsavedEditsProvider)->add(&draft, [&]() -> QCoro::Task<bool> {
    ++asked;
    co_return discard;
  });
  // The text now differs from the starting "", which gives the draft an edit to lose.
  draft.setText(QStringLiteral("note"), QStringLiteral("typed"));

  // The prompt answers false, so navigate() yields false and the location stays at "/orders".
  EXPECT_FALSE(test::run(router.navigate(QStringLiteral("/inbox"))));
  EXPECT_EQ(router.location(), QStringLiteral("/orders"));
  EXPECT_EQ(asked, 1);
  discard = true;
  EXPECT_TRUE(test::run(router.navigate(QStringLiteral("/inbox"))));
  EXPECT_EQ(router.location(), QStringLiteral("/inbox"));
  EXPECT_EQ(asked, 2);
  // The prompt only answers true and does not touch the draft, so it is the leaving itself that
  // makes the draft clean.
  EXPECT_FALSE(draft.dirty());
}

}  // namespace
}  // namespace ivrelt
