// The products page over the demo shop's catalogue and the studio in both of its modes and while
// it works, in both languages and themes, kept under the build tree for a person to look at.
// Asserted: no label runs past the right edge of its screen.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <vector>

#include "../../core/sse/fake_scheduler.h"
#include "core/ui/list_frame.h"
#include "core/ui/screen_timer.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "demo_shop.h"
#include "features/products/ui/ai_studio_dialog.h"
#include "features/products/ui/photo_grid.h"
#include "features/products/ui/products_screen.h"
#include "session_rig.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// Draws the products page and the studio dialog in each look that inEachLook hands out and saves a
// picture at every stage. All looks share one signed-in container, one fake service and one fake
// clock. Within a look the order matters: the page is filled, then searched down to nothing, then
// deleted, and only then do the two studio dialogs open one after the other over the same window.
// pastTheEdge runs on the filled page alone; the other pictures are left to the eye.
std::vector<std::string> pastTheEdge(const QWidget& page) {
  std::vector<std::string> out;
  for (const QLabel* label : page.findChildren<QLabel*>()) {
    // A hidden label may never have been laid out, so its width would mean nothing, and an empty
    // one paints no text.
    if (!label->isVisibleTo(&page) || label->text().isEmpty()) continue;
    // The point at x = width is the first one past the label. On a page 1366 wide, a label from
    // 1300 with width 66 maps to 1366 and passes, 1367 still passes by the one pixel of slack, and
    // 1368 is reported.
    const QPoint right = label->mapTo(&page, QPoint(label->width(), 0));
    if (right.x() > page.width() + 1) out.push_back(label->text().toStdString());
  }
  return out;
}

TEST(ProductsScreenshot, ThePageOfTheDemoShopAndTheStudioInBothLanguagesAndThemes) {
  ASSERT_TRUE(registerFonts());
  test::SessionRig rig;
  demo::scriptProducts(rig.service, std::make_shared<demo::DemoShop>());
  rig.service.on("GET", "/api/v1/app/me/access",
                 FakeAnswer::json({{"tenantId", "s-1"},
                                   {"role", "OWNER"},
                                   {"posOnly", false},
                                   {"permissions", {"products.read", "products.create", "products.update"}}}));
  // The link request is never answered, so the working view stays up until cancel and can be
  // pictured without a race.
  rig.service.on("POST", "/api/v1/app/ai/from-link", FakeAnswer::hanging());
  auto clock = std::make_shared<test::FakeScheduler>();
  rig.startSignedIn({"s-1"}, {override(screenSchedulerProvider, std::shared_ptr<Scheduler>(clock))});

  test::inEachLook(QSize(1366, 860), [&](QWidget& window, const QString& tag) {
    auto* page = new ProductsScreen(*rig.container, {}, {}, &window);
    page->resize(window.size());
    page->show();
    // Rows, stats and category entries are all waited for, since an earlier picture could catch
    // the page half filled. A failed assertion here leaves only this lambda, not the test body.
    ASSERT_TRUE(spinUntil([&] {
      return page->rows()->rowCount() == 25 && page->frame()->view().stats.size() == 6 &&
             page->frame()->view().stats[5].value != u"\u2014" && !page->categoryChip()->entries().empty();
    }));
    page->table()->toggleTick(page->rows()->idAt(1));
    page->table()->toggleTick(page->rows()->idAt(2));
    test::saveScreenshot(window, QStringLiteral("products_page_") + tag);
    EXPECT_EQ(pastTheEdge(*page), std::vector<std::string>{});

    page->followRoute({{QStringLiteral("q"), QStringLiteral("no such product")}});
    ASSERT_TRUE(spinUntil([&] { return page->frame()->view().state == PageState::empty; }));
    test::saveScreenshot(window, QStringLiteral("products_empty_") + tag);
    // The window is the page's parent and would otherwise keep it alive behind the dialogs.
    delete page;

    for (AiMode mode : {AiMode::photo, AiMode::link}) {
      const QString name = mode == AiMode::photo ? QStringLiteral("studio_photo_") : QStringLiteral("studio_link_");
      auto answer = std::make_unique<DialogAnswer>();
      auto result = std::make_shared<std::optional<ProductDraft>>();
      // The dialog gets a bare pointer to the answer, which this turn of the loop owns, so the
      // dialog has to be closed before the turn ends.
      auto* dialog = new AiStudioDialog(&window, *rig.container, mode, answer.get(), result);
      dialog->show();
      test::saveScreenshot(*dialog, name + tag);
      if (mode == AiMode::photo) {
        // A cover, one photo on its way up at a third and one whose upload failed.
        PhotoRef rising = pickedPhoto({QStringLiteral("/nowhere/b.jpg"), QStringLiteral("b.jpg")});
        rising->upload->progress.set(0.33);
        PhotoRef broken = pickedPhoto({QStringLiteral("/nowhere/c.jpg"), QStringLiteral("c.jpg")});
        broken->upload->error = ApiProblem(ApiProblemKind::network);
        // Calling onChanged by hand puts the list in place without a picker, so the files need not
        // exist.
        dialog->photoModel()->onChanged({storedPhoto(QStringLiteral("m-1"), std::nullopt), rising, broken});
        dialog->photoGrid()->tiles()[1]->setHovered(true);
        test::saveScreenshot(*dialog, QStringLiteral("studio_photos_") + tag);
      }
      if (mode == AiMode::link) {
        dialog->linkField()->setText(QStringLiteral("https://shop.example/panjabi"));
        dialog->actionButton()->click();
        ASSERT_TRUE(spinUntil([&] { return dialog->studio()->running(); }));
        // Four seconds are one step of the studio's ticker, so the picture shows the first step
        // done and the second current.
        clock->advance(std::chrono::seconds(4));
        test::saveScreenshot(*dialog, QStringLiteral("studio_working_") + tag);
      }
      dialog->cancelButton()->click();
      test::drainEvents();
    }
  });
}

}  // namespace
}  // namespace ivrelt
