// Screenshots of the barcodes page with a selection, the label dialog, labels rendered from the
// PDF on a roll and on an A4 sheet, and two serial cards, in both languages and themes, from the
// demo's shop.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <memory>

#include "../../core/sse/fake_scheduler.h"
#include "core/providers.h"
#include "core/ui/data_table.h"
#include "core/ui/list_frame.h"
#include "core/ui/screen_timer.h"
#include "core/ui/table_model.h"
#include "core/ui/theme_fonts.h"
#include "demo_barcodes.h"
#include "demo_shop.h"
#include "features/inventory/model/label_sheet.h"
#include "features/inventory/ui/barcode_dialogs.h"
#include "features/inventory/ui/barcodes_screen.h"
#include "features/inventory/ui/serials_screen.h"
#include "pdf_read_back.h"
#include "session_rig.h"
#include "support/screenshots.h"

namespace ivrelt::inventory {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// The routes are scripted before the sign-in, so the first requests of a session already find
// their answers. The scheduler override puts the screens' timers on the fake clock, which these
// tests leave standing.
class BarcodesShots : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(registerFonts());
    demo::scriptBarcodes(rig.service, std::make_shared<demo::DemoShop>());
    // The permissions include shop.manage because the page shot waits for the generate button,
    // which the barcodes page shows only to someone who may manage the shop.
    rig.service.on("GET", "/api/v1/app/me/access",
                   FakeAnswer::json({{"tenantId", "s-1"},
                                     {"role", "OWNER"},
                                     {"posOnly", false},
                                     {"permissions", {"shop.read", "shop.manage", "inventory.read"}}}));
    rig.startSignedIn({"s-1"}, {override(screenSchedulerProvider, std::shared_ptr<Scheduler>(clock))});
  }
  test::SessionRig rig;
  std::shared_ptr<test::FakeScheduler> clock = std::make_shared<test::FakeScheduler>();
};

TEST_F(BarcodesShots, ThePageWithASelectionAndTheLabelDialog) {
  // The callback runs once for each language and theme. The tag goes into the file name, so that
  // one look does not overwrite another's picture.
  test::inEachLook(QSize(1366, 860), [&](QWidget& window, const QString& tag) {
    auto* page = new BarcodesScreen(*rig.container, &window);
    page->resize(window.size());
    page->show();
    // The rows and the permissions come from separate requests. Waiting for the list alone could
    // take the picture before the generate button has appeared.
    ASSERT_TRUE(spinUntil([&] {
      return page->frame()->view().state == PageState::content && page->generateButton()->isVisibleTo(page);
    }));
    DataTable* table = page->frame()->table();
    // Ticks go by row id, not by row number. Two ticked rows give the dialog below a selection of
    // two to label.
    table->toggleTick(table->tableModel()->idAt(0));
    table->toggleTick(table->tableModel()->idAt(3));
    test::saveScreenshot(window, QStringLiteral("barcodes_page_") + tag);

    auto* dialog = new LabelDialog(&window, {rig.container->read(posApiProvider), nullptr}, page->selection());
    dialog->show();
    dialog->moreButton()->click();
    test::saveScreenshot(*dialog, QStringLiteral("barcodes_labels_") + tag);
    delete dialog;
    delete page;
  });
}

TEST_F(BarcodesShots, LabelsRenderedFromThePdf) {
  // The Bengali-named item without a barcode, and two with codes of their own.
  QStringList ids{QStringLiteral("demo-var-bn-1")};
  // The client comes in as a parameter, not a capture, so the coroutine's frame holds its own
  // shared pointer while the request is in flight.
  const api::BarcodePageDto first =
      test::run([](std::shared_ptr<api::AppPosClient> client) -> QCoro::Task<api::BarcodePageDto> {
        co_return co_await client->appShopBarcodes(20, api::AppShopBarcodesQuery{});
      }(rig.container->read(posApiProvider)));
  // The list already holds the fixed id, so this adds at most two rows that have a code and stops
  // at three ids.
  for (const api::BarcodeRowDto& row : first.data) {
    if (ids.size() < 3 && row.barcode) ids.push_back(row.variantId);
  }
  const std::vector<api::LabelDto> labels = test::run(fetchLabels(rig.container->read(posApiProvider), ids));
  // The page counts below rest on exactly three labels, so the test stops here if one did not come
  // back.
  ASSERT_EQ(labels.size(), 3u);
  ASSERT_FALSE(firstUnencodable(labels));
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  ASSERT_TRUE(QDir().mkpath(dir));
  // On a roll each label has a page of its own: three labels at one copy make three pages, and the
  // two sizes together save six files, barcodes_roll38_0.png to barcodes_roll50_2.png.
  for (const LabelSize size : {LabelSize::roll38x25, LabelSize::roll50x25}) {
    test::ReadPdf read(buildLabelPdf(labels, 1, size, true));
    ASSERT_EQ(read.pages(), 3);
    for (int page = 0; page < 3; ++page) {
      EXPECT_TRUE(read.render(page, 8).save(
          dir + QStringLiteral("/barcodes_roll%1_%2.png").arg(size == LabelSize::roll38x25 ? 38 : 50).arg(page)));
    }
  }
  // Three labels at 22 copies are 66 in all. Two pages mean they overflow one sheet, so the second
  // picture shows a continued sheet.
  test::ReadPdf sheet(buildLabelPdf(labels, 22, LabelSize::a4, true));
  ASSERT_EQ(sheet.pages(), 2);
  EXPECT_TRUE(sheet.render(0, 2).save(dir + QStringLiteral("/barcodes_a4_0.png")));
  EXPECT_TRUE(sheet.render(1, 2).save(dir + QStringLiteral("/barcodes_a4_1.png")));
}

TEST_F(BarcodesShots, TwoSerialCards) {
  test::inEachLook(QSize(1100, 860), [&](QWidget& window, const QString& tag) {
    auto* page = new SerialsScreen(*rig.container, {}, &window);
    page->resize(window.size());
    page->show();
    page->field()->setText(QStringLiteral("SN-TWIN"));
    QTest::keyClick(page->field(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return page->shownCards().size() == 2; }));
    test::saveScreenshot(window, QStringLiteral("serials_twin_") + tag);
    page->field()->setText(QStringLiteral("SN-OLD-7"));
    QTest::keyClick(page->field(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return page->shownCards().size() == 1; }));
    test::saveScreenshot(window, QStringLiteral("serials_ran_out_") + tag);
    // The search before this one also ended with one card, so a count of one could not tell the
    // new answer from the old. The wait looks for the order link instead.
    page->field()->setText(QStringLiteral("SN-SOLD-1"));
    QTest::keyClick(page->field(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return page->shownCards().front()->orderLink()->isVisibleTo(page); }));
    test::saveScreenshot(window, QStringLiteral("serials_sold_") + tag);
    delete page;
  });
}

}  // namespace
}  // namespace ivrelt::inventory
