// The suppliers list and the supplier form over the fake service: who may add, what adding
// refreshes, rows opening their page, and one key per opening of the form over failed saves.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

#include "app/router/routes.h"
#include "core/ui/busy_button.h"
#include "core/ui/data_table.h"
#include "core/ui/list_frame.h"
#include "core/ui/table_model.h"
#include "features/suppliers/model/supplier_form.h"
#include "features/suppliers/public/supplier_dialog.h"
#include "features/suppliers/ui/suppliers_screen.h"
#include "suppliers_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

constexpr char kSuppliersPath[] = "/api/v1/app/pos/suppliers";

// Looks only at visible dialogs, because a closed one can remain a child of the window until it is
// deleted. The result is null when no dialog shows up before the wait gives up, so callers check
// it first.
SupplierDialog* openedSupplierDialog(QWidget& window) {
  SupplierDialog* found = nullptr;
  spinUntil([&] {
    for (SupplierDialog* d : window.findChildren<SupplierDialog*>())
      if (d->isVisible()) found = d;
    return found != nullptr;
  });
  return found;
}

TEST(SuppliersScreenTest, AnAddedSupplierRefreshesThePageAndOpensNothing) {
  test::SuppliersRig rig;
  rig.rig.service.on("GET", kSuppliersPath,
                     FakeAnswer::json(test::supplierPageJson(
                         Json::array({test::supplierJson("s1", "Rahim Traders", Json{{"balance", "500.00"}})}), 1)));
  rig.rig.service.on("POST", kSuppliersPath, FakeAnswer::json(test::supplierJson("s2", "Karim Store"), 201));
  ProviderContainer& c = rig.start();
  std::vector<QString> opened;
  auto* screen = new SuppliersScreen(
      c, [&](const QString& to) { opened.push_back(to); }, &rig.window);
  screen->resize(rig.window.size());
  rig.window.show();
  ASSERT_TRUE(spinUntil([&] { return screen->rows()->rowCount() == 1; }));
  EXPECT_EQ(QUrlQuery(QString::fromStdString(rig.requests("GET", kSuppliersPath)[0].query)).toString(),
            QStringLiteral("page=1&limit=20&sortOrder=desc"));

  ASSERT_FALSE(screen->addButton()->isHidden());
  screen->addButton()->click();
  SupplierDialog* dialog = openedSupplierDialog(rig.window);
  ASSERT_NE(dialog, nullptr);
  // The spaces around the name are typed on purpose: the body sent below holds the trimmed name,
  // and the fields left empty are not in it at all.
  QTest::keyClicks(dialog->field(supplier_field::name), QStringLiteral(" Karim Store "));
  dialog->tail()->actionButton()->click();
  // The second GET is the refresh. The fake answers it with the same single row, so the number of
  // requests is the evidence, not the rows on screen.
  ASSERT_TRUE(spinUntil([&] { return rig.requests("GET", kSuppliersPath).size() == 2; }));
  const std::vector<test::FakeRequest> posts = rig.requests("POST", kSuppliersPath);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].body, R"({"name":"Karim Store"})");
  EXPECT_TRUE(opened.empty());

  // The "All" segment asks for switched-off suppliers too, from page 1.
  screen->segments()->buttons()[1]->click();
  ASSERT_TRUE(spinUntil([&] { return rig.requests("GET", kSuppliersPath).size() == 3; }));
  EXPECT_EQ(QUrlQuery(QString::fromStdString(rig.requests("GET", kSuppliersPath)[2].query)).toString(),
            QStringLiteral("includeInactive=true&page=1&limit=20&sortOrder=desc"));
}

TEST(SuppliersScreenTest, WithoutTheRightThereIsNoAddButtonAndRowsStillOpen) {
  test::SuppliersRig rig({"shop.read"});
  // The id contains a slash, so the row's id and the route made from it are tested with a
  // character that also separates path parts.
  rig.rig.service.on("GET", kSuppliersPath,
                     FakeAnswer::json(test::supplierPageJson(Json::array({test::supplierJson("s/1", "Rahim")}), 1)));
  ProviderContainer& c = rig.start();
  std::vector<QString> opened;
  auto* screen = new SuppliersScreen(
      c, [&](const QString& to) { opened.push_back(to); }, &rig.window);
  screen->resize(rig.window.size());
  rig.window.show();
  ASSERT_TRUE(spinUntil([&] { return screen->rows()->rowCount() == 1; }));
  EXPECT_TRUE(screen->addButton()->isHidden());
  // Opens the row from the keyboard: the row is made current first, since Return acts on the
  // current row.
  screen->frame()->table()->setCurrentId(QStringLiteral("s/1"));
  QTest::keyClick(screen->frame()->table(), Qt::Key_Return);
  EXPECT_EQ(opened, (std::vector<QString>{Routes::supplier(QStringLiteral("s/1"))}));
}

TEST(SuppliersScreenTest, TheFormKeepsOneKeyOverFailedSavesAndANewOpeningMakesANewOne) {
  test::SuppliersRig rig;
  // The answers are used up in order, one for each press of Save: 503 leaves the outcome unknown,
  // 409 is a clear refusal and 201 succeeds.
  rig.rig.service.onSequence("POST", kSuppliersPath,
                             {FakeAnswer::json(Json{{"message", "Busy"}}, 503),
                              FakeAnswer::json(Json{{"message", "A supplier with this phone exists"}}, 409),
                              FakeAnswer::json(test::supplierJson("s2", "Karim"), 201)});
  ProviderContainer& c = rig.start();
  rig.window.show();
  // The outer optional tells whether the dialog has finished, the inner one whether it returned a
  // supplier. A cancelled dialog therefore sets the outer and leaves the inner empty.
  std::optional<std::optional<api::SupplierDto>> answer;
  auto show = [&]() -> QCoro::Task<> { answer = co_await showSupplierDialog(&rig.window, c); };
  runDetached(show());
  SupplierDialog* dialog = openedSupplierDialog(rig.window);
  ASSERT_NE(dialog, nullptr);
  QPointer<SupplierDialog> first(dialog);
  QTest::keyClicks(dialog->field(supplier_field::name), QStringLiteral("Karim"));
  BusyButton* save = dialog->tail()->actionButton();
  save->click();
  // A request is recorded before its answer has been handled, so the wait also needs the button to
  // be idle; otherwise the next click could fall into the save still running.
  ASSERT_TRUE(spinUntil([&] { return rig.requests("POST", kSuppliersPath).size() == 1 && !save->busy(); }));
  // Unknown: the same bytes again under the same key; the refusal then frees a new key.
  save->click();
  ASSERT_TRUE(spinUntil([&] { return rig.requests("POST", kSuppliersPath).size() == 2 && !save->busy(); }));
  EXPECT_EQ(dialog->tail()->problemText(), QStringLiteral("A supplier with this phone exists"));
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(save->isEnabled());
  save->click();
  ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
  ASSERT_TRUE(answer->has_value());
  EXPECT_EQ((*answer)->id, QStringLiteral("s2"));
  const std::vector<test::FakeRequest> posts = rig.requests("POST", kSuppliersPath);
  ASSERT_EQ(posts.size(), 3u);
  // After the 503 the supplier may or may not have been saved, so the retry repeats key and body
  // and the service can recognise it. The 409 settled that attempt, so the third save goes out
  // under a key of its own even though nothing was retyped.
  EXPECT_EQ(posts[0].header("idempotency-key"), posts[1].header("idempotency-key"));
  EXPECT_EQ(posts[0].body, posts[1].body);
  EXPECT_NE(posts[1].header("idempotency-key"), posts[2].header("idempotency-key"));

  // Another opening, another key.
  ASSERT_TRUE(spinUntil([&] { return first.isNull() || !first->isVisible(); }));
  // Cleared so that the wait after reject() cannot be met by the first dialog's answer.
  answer.reset();
  runDetached(show());
  SupplierDialog* again = openedSupplierDialog(rig.window);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->openingKey().value().toStdString(), *posts[2].header("idempotency-key"));
  again->reject();
  ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
  EXPECT_FALSE(answer->has_value());
}

}  // namespace
}  // namespace ivrelt
