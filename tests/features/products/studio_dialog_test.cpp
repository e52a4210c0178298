// The studio dialog and the photo grid on screen, where their wiring can fail: the link's
// button and Enter, the progress view, cancel closing at once with a late reply dropped, the
// draft reaching the slot; the grid's tiles, buttons and line over a model.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <vector>

#include "../../core/sse/fake_scheduler.h"
#include "core/ui/image_loader.h"
#include "core/ui/screen_timer.h"
#include "features/products/model/product_draft.h"
#include "features/products/ui/ai_studio_dialog.h"
#include "features/products/ui/photo_grid.h"
#include "features/products/ui/products_screen.h"
#include "session_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// Drives the dialogs and the grid with key presses, clicks and hover flags, and reads the outcome
// from widgets, the opened paths and the draft slot. The studio tests start showAiStudio as a
// task, wait until the dialog can be found under the window, act on it, and then run the task to
// its end. Replies are delayed in real time while the studio's steps move only with the fake
// clock, so the two can be checked apart. The prompt and grid tests need neither service nor
// session.
Json studioProduct() {
  return {{"name", "Linen panjabi"},
          {"slug", "p"},
          {"shortDescription", "s"},
          {"description", "<p>d</p>"},
          {"basePrice", 1850},
          {"categoryIds", Json::array()},
          {"tags", Json::array()},
          {"targetAudience", ""},
          {"requiresShipping", true},
          {"faq", Json::array()},
          {"seoTitle", "t"},
          {"seoDescription", "d"},
          {"seoKeywords", Json::array()},
          {"options", Json::array()},
          {"variants", Json::array()},
          {"suggestedStock", 1}};
}

// The one warning is there to be found again in the draft; the empty media list leaves the draft
// without photos from the page.
Json linkReply() {
  return {{"product", studioProduct()},
          {"media", Json::array()},
          {"source", {{"url", "u"}, {"host", "h"}, {"title", "t"}}},
          {"warnings", Json::array({"Check the price"})}};
}

// Members are destroyed in reverse order, so the window and any dialog still under it go before
// the clock and the container they use. Keep that order when adding members.
class StudioDialogTest : public ::testing::Test {
 protected:
  StudioDialogTest() {
    // The window owns the scope and deletes it. It has to be in place before the dialogs, whose
    // texts are compared in English.
    new PosStringsScope(&window_, PosStrings(QStringLiteral("en")));
    window_.resize(1200, 800);
    rig.startSignedIn({"s-1"}, {override(screenSchedulerProvider, std::shared_ptr<Scheduler>(clock_))});
    window_.show();
  }
  // Looks the dialog up afresh on each call and gives null before it opens and after it is
  // deleted, so tests can wait for either.
  AiStudioDialog* shown() const { return window_.findChild<AiStudioDialog*>(); }

  test::SessionRig rig;
  std::shared_ptr<test::FakeScheduler> clock_ = std::make_shared<test::FakeScheduler>();
  QWidget window_;
  std::vector<QString> opened_;
};

TEST_F(StudioDialogTest, ALinkIsReadAndItsDraftOpensTheNewProductPage) {
  // The 200 ms of real time keep the studio running long enough to look at its progress view.
  rig.service.on("POST", "/api/v1/app/ai/from-link",
                 FakeAnswer::json(linkReply()).withDelay(std::chrono::milliseconds(200)));
  QPointer<QWidget> screen(&window_);
  // The task is held here while the test plays the user; it finishes only once the dialog has been
  // answered.
  QCoro::Task<> studio =
      showAiStudio(screen, *rig.container, AiMode::link, [this](const QString& to) { opened_.push_back(to); });
  ASSERT_TRUE(spinUntil([&] { return shown() != nullptr; }));
  AiStudioDialog* dialog = shown();
  EXPECT_FALSE(dialog->actionButton()->isEnabled());
  // Text without a scheme is no link yet, so the Enter that follows must not send a request.
  QTest::keyClicks(dialog->linkField(), QStringLiteral("shop.example/tee"));
  QTest::keyClick(dialog->linkField(), Qt::Key_Return);
  EXPECT_FALSE(dialog->studio()->running()) << "Enter does nothing while the link is not ready";
  // The blanks are part of the check: the link counts as ready once they are trimmed.
  dialog->linkField()->setText(QStringLiteral(" https://shop.example/tee "));
  EXPECT_TRUE(dialog->actionButton()->isEnabled());
  QTest::keyClick(dialog->linkField(), Qt::Key_Return);
  ASSERT_TRUE(spinUntil([&] { return dialog->studio()->running(); }));
  EXPECT_FALSE(dialog->actionButton()->isVisibleTo(dialog));
  EXPECT_EQ(dialog->stepMarks().at(0)->property("step").toString(), QStringLiteral("current"));
  QStringList firstStep;
  // The row's other labels hold the step's text; the mark itself is left out by comparing
  // pointers.
  for (const QLabel* label : dialog->stepMarks().at(0)->parentWidget()->findChildren<QLabel*>()) {
    if (label != dialog->stepMarks().at(0)) firstStep.push_back(label->text());
  }
  EXPECT_EQ(firstStep, QStringList{QStringLiteral("Reading the page at your link…")}) << "a link is no photo";
  clock_->advance(std::chrono::seconds(4));
  EXPECT_EQ(dialog->stepMarks().at(0)->property("step").toString(), QStringLiteral("done"));
  EXPECT_EQ(dialog->stepMarks().at(1)->property("step").toString(), QStringLiteral("current"));
  // Spins until the reply has arrived and the dialog has closed. The path and the draft can be
  // checked only after this.
  test::run(std::move(studio));
  EXPECT_EQ(opened_, std::vector<QString>{QStringLiteral("/products/new")});
  const std::optional<ProductDraft> draft = rig.container->read(productDraftSlotProvider)->take();
  ASSERT_TRUE(draft);
  EXPECT_EQ(draft->name, QStringLiteral("Linen panjabi"));
  EXPECT_EQ(draft->warnings, std::vector<QString>{QStringLiteral("Check the price")});
  EXPECT_FALSE(rig.container->read(productDraftSlotProvider)->take()) << "taken once";
}

TEST_F(StudioDialogTest, CancelClosesAtOnceAndTheLateReplyOpensNothing) {
  // The reply takes 400 ms, far longer than the click on cancel that follows once the studio is
  // running.
  rig.service.on("POST", "/api/v1/app/ai/from-link",
                 FakeAnswer::json(linkReply()).withDelay(std::chrono::milliseconds(400)));
  QPointer<QWidget> screen(&window_);
  QCoro::Task<> studio =
      showAiStudio(screen, *rig.container, AiMode::link, [this](const QString& to) { opened_.push_back(to); });
  ASSERT_TRUE(spinUntil([&] { return shown() != nullptr; }));
  shown()->linkField()->setText(QStringLiteral("https://shop.example/tee"));
  shown()->actionButton()->click();
  ASSERT_TRUE(spinUntil([&] { return shown()->studio()->running(); }));
  shown()->cancelButton()->click();
  test::run(std::move(studio));
  EXPECT_TRUE(spinUntil([&] { return shown() == nullptr; }));
  // Proves that the request did reach the service; without it the checks below would also pass if
  // nothing had been sent.
  ASSERT_TRUE(spinUntil([&] { return rig.requestsTo("/api/v1/app/ai/from-link") == 1u; }));
  // 600 ms outlast the 400 ms delay, so a reply that still had an effect would have shown it by
  // now.
  QTest::qWait(600);
  EXPECT_TRUE(opened_.empty());
  // holds() looks without emptying the slot, unlike take().
  EXPECT_FALSE(rig.container->read(productDraftSlotProvider)->holds());
}

TEST(PromptText, TheTrimmedTextOnEnterOrSaveAndNoneOtherwise) {
  QWidget window;
  new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
  window.resize(800, 600);
  window.show();
  // Every prompt builds a new field under the same name, so it is looked up at each use and never
  // kept.
  const auto field = [&] { return window.findChild<QLineEdit*>(QStringLiteral("promptField")); };
  struct Case {
    const char* name;
    const char* typed;
    std::function<void()> close;
    std::optional<QString> want;
  };
  // Enter trims "  Navy blue " to "Navy blue". Saving a cleared field gives no value rather than
  // an empty string, so the caller sees the same as after a cancel.
  const Case cases[] = {
      {"Enter", "  Navy blue ", [&] { QTest::keyClick(field(), Qt::Key_Return); }, QStringLiteral("Navy blue")},
      {"Save with the field cleared", "",
       [&] { window.findChild<QPushButton*>(QStringLiteral("promptSave"))->click(); }, std::nullopt},
      {"Cancel", "Red", [&] { window.findChild<QPushButton*>(QStringLiteral("promptCancel"))->click(); }, std::nullopt},
      {"closed another way", "Red", [&] { window.findChild<QDialog*>(QStringLiteral("promptDialog"))->reject(); },
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QCoro::Task<std::optional<QString>> asking = promptText(&window, QStringLiteral("Rename"), QStringLiteral("Blue"));
    // Keys and clicks go to a shown dialog, so existing is not enough; the field must be visible
    // too.
    ASSERT_TRUE(spinUntil([&] { return field() != nullptr && field()->isVisible(); }));
    EXPECT_EQ(field()->text(), QStringLiteral("Blue")) << "it starts with the initial text";
    field()->setText(QString::fromUtf8(c.typed));
    c.close();
    EXPECT_EQ(test::run(std::move(asking)), c.want);
    // The answer can come before the dialog is deleted. Without this wait the next case could find
    // the old field by name.
    ASSERT_TRUE(spinUntil([&] { return window.findChild<QDialog*>(QStringLiteral("promptDialog")) == nullptr; }));
  }
}

TEST(PhotoGridWidget, TilesShowTheirButtonsAndTheLineFollowsTheUploads) {
  QWidget window;
  new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
  PhotoGridModel model({.max = 4});
  PhotoList owner{storedPhoto(QStringLiteral("m1"), std::nullopt), storedPhoto(QStringLiteral("m2"), std::nullopt),
                  pickedPhoto({QStringLiteral("/nowhere/c.jpg"), QStringLiteral("c.jpg")})};
  // The model only proposes a list. The owner stores it and hands it back through setPhotos, and
  // until then the grid goes on showing the old one.
  model.onChanged = [&](const PhotoList& next) {
    owner = next;
    model.setPhotos(next);
  };
  model.setPhotos(owner);
  ImageLoader pictures;
  auto* grid = new PhotoGrid(&model, &pictures, &window);
  window.resize(700, 300);
  window.show();
  test::drainEvents();
  // The reference is kept through moves and removals: a tile belongs to a place, not to a photo,
  // and shows whichever photo now stands there. With three photos the fourth tile exists but is
  // hidden.
  const std::vector<PhotoTile*>& tiles = grid->tiles();
  EXPECT_FALSE(tiles[3]->isVisibleTo(grid));
  tiles[0]->setHovered(true);
  EXPECT_FALSE(tiles[0]->leftButton()->isVisibleTo(tiles[0])) << "the cover has no move-left";
  EXPECT_TRUE(tiles[0]->rightButton()->isVisibleTo(tiles[0]));
  tiles[2]->setHovered(true);
  EXPECT_FALSE(tiles[2]->rightButton()->isVisibleTo(tiles[2])) << "the last has no move-right";
  EXPECT_EQ(grid->line()->text(), QStringLiteral("3 of 4 · drag to reorder, the first is the cover"));

  // Moves m1 from place 0 to 1, so m1, m2, c becomes m2, m1, c.
  tiles[0]->rightButton()->click();
  EXPECT_EQ(owner[0]->mediaId, std::optional<QString>(QStringLiteral("m2"))) << "the second is the cover now";

  // Setting the error tells nobody, so the same list is set again to make the grid read it.
  owner[2]->upload->error = ApiProblem(ApiProblemKind::network);
  model.setPhotos(owner);
  EXPECT_EQ(grid->line()->text(), QStringLiteral("Upload failed — tap to retry"));
  EXPECT_TRUE(tiles[2]->retryButton()->isVisibleTo(tiles[2]));
  // With the failed photo gone the line returns from the failure text to the count, now 2 of 4.
  tiles[2]->removeButton()->click();
  EXPECT_EQ(owner.size(), 2u);
  EXPECT_EQ(grid->line()->text(), QStringLiteral("2 of 4 · drag to reorder, the first is the cover"));

  model.setEnabled(false);
  // The hover is set again after disabling, to show that even a hovered tile then offers no
  // buttons.
  tiles[0]->setHovered(true);
  EXPECT_FALSE(tiles[0]->removeButton()->isVisibleTo(tiles[0]));
  EXPECT_FALSE(grid->addButton()->isVisibleTo(grid));
  EXPECT_EQ(tiles[0]->cursor().shape(), Qt::ArrowCursor);
}

// Before its first byte an upload's ring turns on its own; once bytes go it shows the fraction
// and stands still between reports; a failure shows the retry instead.
TEST(PhotoGridWidget, TheRingTurnsBeforeTheFirstByteAndThenFollowsTheProgress) {
  QWidget window;
  new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
  PhotoGridModel model({.max = 4});
  PhotoList owner{pickedPhoto({QStringLiteral("/nowhere/a.jpg"), QStringLiteral("a.jpg")})};
  model.onChanged = [&](const PhotoList& next) {
    owner = next;
    model.setPhotos(next);
  };
  model.setPhotos(owner);
  ImageLoader pictures;
  auto* grid = new PhotoGrid(&model, &pictures, &window);
  window.resize(700, 300);
  window.show();
  test::drainEvents();
  PhotoTile* tile = grid->tiles()[0];
  ASSERT_TRUE(tile->spinning());
  // Nothing is changed between the two grabs, so a different picture can come only from the ring's
  // own animation.
  const QImage before = tile->grab().toImage();
  ASSERT_TRUE(spinUntil([&] { return tile->grab().toImage() != before; })) << "the ring moves by itself";

  // Unlike the error, the progress reports its own change, so the tile follows without another
  // setPhotos.
  owner[0]->upload->progress.set(0.4);
  EXPECT_FALSE(tile->spinning());
  // Lets the repaint for 0.4 happen first, so that the later grab is compared with a settled
  // picture.
  test::drainEvents();
  const QImage sent = tile->grab().toImage();
  // The condition is never true, so this just runs the event loop for the full 120 ms, time in
  // which a turning ring would move.
  test::spinUntil([] { return false; }, std::chrono::milliseconds(120));
  EXPECT_EQ(tile->grab().toImage(), sent) << "between reports the fraction stands";

  // Back at zero no byte counts as sent, so the ring turns again, and the failure below has a
  // running animation to stop.
  owner[0]->upload->progress.set(0);
  EXPECT_TRUE(tile->spinning());
  owner[0]->upload->error = ApiProblem(ApiProblemKind::network);
  model.setPhotos(owner);
  EXPECT_FALSE(tile->spinning());
  EXPECT_TRUE(tile->retryButton()->isVisibleTo(tile));
}

}  // namespace
}  // namespace ivrelt
