// The quick product dialog in each of its states (the form with a refused save, a slow search,
// the found view, the not-found dialog), in both languages and both themes, kept under the
// build tree for a person to look at. Asserted: every label is plain text and none runs past
// the right edge.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include <string>
#include <vector>

#include "core/ui/busy_button.h"
#include "core/ui/screen_timer.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "features/sell/ui/gadget_finder.h"
#include "features/sell/ui/quick_product_dialog.h"
#include "sell_quick_fixtures.h"
#include "session_rig.h"
#include "support/form_dialog_close.h"
#include "today/today_fixtures.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// Returns the text of each label that crosses the page's right edge, and, with "cut: " in front,
// of each single-line label too narrow for its text. One label can be listed for both reasons. An
// empty result means that everything fits.
std::vector<std::string> quickShotCutLabels(const QWidget& page) {
  std::vector<std::string> out;
  for (const QLabel* label : page.findChildren<QLabel*>()) {
    // Visibility is asked relative to the page, so a label counts even if the page itself or
    // something above it is not on screen.
    if (!label->isVisibleTo(&page) || label->text().isEmpty()) continue;
    // The label's right edge in the page's coordinates, however deeply it is nested. mapTo needs
    // the page to be an ancestor, which findChildren guarantees.
    const QPoint right = label->mapTo(&page, QPoint(label->width(), 0));
    // One pixel of slack: on a page 400 wide an edge at 401 passes and one at 402 is reported.
    if (right.x() > page.width() + 1) out.push_back(label->text().toStdString());
    // A wrapping label may be narrower than its text laid out on one line, so the width check
    // below would report it wrongly.
    if (label->wordWrap()) continue;
    if (label->fontMetrics().horizontalAdvance(label->text()) > label->width() + 2)
      out.push_back("cut: " + label->text().toStdString());
  }
  return out;
}

// setText emits textChanged but not textEdited, so this reaches code that listens for the former.
void quickShotType(QLineEdit* field, const QString& text) {
  field->setFocus();
  field->setText(text);
}

// A photo of a phone-like shape, so that the thumbnails show something.
QImage quickShotPhoto(int seed) {
  // The seed picks the hue, 47 degrees per step: seed 1 gives 47, and seed 8 gives 376, which
  // wraps to 16. A darker block 48 by 88 pixels stands in the middle.
  QImage image(128, 128, QImage::Format_ARGB32);
  image.fill(QColor::fromHsv((seed * 47) % 360, 90, 230));
  for (int y = 20; y < 108; ++y)
    for (int x = 40; x < 88; ++x) image.setPixelColor(x, y, QColor::fromHsv((seed * 47) % 360, 160, 90));
  return image;
}

// One dialog is led through all its states for each pairing of language and theme. The steps
// depend on their order, since each search takes the next answer from a fixed sequence.
TEST(QuickProductScreenshot, EachStateInBothLanguagesAndThemes) {
  // The width checks measure text in the current font, so the fonts must be in place before
  // anything is laid out.
  ASSERT_TRUE(registerFonts());
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  ASSERT_TRUE(QDir().mkpath(dir));
  Json found = test::foundPhoneJson();
  found["photos"] = Json::array();
  for (int i = 0; i < 5; ++i)
    found["photos"].push_back(
        Json{{"mediaId", "m" + std::to_string(i)}, {"url", "https://images.example/p" + std::to_string(i) + ".png"}});
  // A sixth photo with no url, which is why the found view below waits for five loaded photos and
  // not six.
  found["photos"].push_back(Json{{"mediaId", "m-none"}});

  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      applyTheme(buildTheme(brightness, strings.isBangla()));
      // Replaces the screen's scheduler, so the test can move time forward itself instead of
      // waiting.
      auto clock = std::make_shared<test::GadgetClock>();
      test::SessionRig rig;
      rig.startSignedIn({"s-1"}, {test::fixedPosContext(test::managerContext({QStringLiteral("products.create")})),
                                  override(screenSchedulerProvider, std::shared_ptr<Scheduler>(clock))});
      rig.service.on(
          "POST", "/api/v1/app/pos/quick-product",
          FakeAnswer::json(Json{{"statusCode", 409}, {"message", "A product already has this barcode."}}, 409));
      // Used up by the three presses of the find button, in this order: a job that keeps running,
      // a found phone, a phone not found. The rig is new for each pairing, so the sequence starts
      // afresh.
      rig.service.onSequence("POST", "/api/v1/app/pos/gadget-lookup",
                             {FakeAnswer::json(test::gadgetJson("RUNNING", {{"jobId", "j1"}})), FakeAnswer::json(found),
                              FakeAnswer::json(test::gadgetJson("NOT_FOUND", {{"reason", "NOT_OFFICIAL"}}))});
      // The job answers RUNNING to each poll, so the first search lasts until it is stopped.
      rig.service.on("GET", "/api/v1/app/pos/gadget-lookup/j1", FakeAnswer::json(test::gadgetJson("RUNNING")));
      QWidget window;
      new PosStringsScope(&window, strings);
      window.resize(1000, 900);
      window.show();

      // The task stays pending while the dialog is open and is held here until it is run to its
      // end at the bottom of the loop.
      QCoro::Task<std::optional<api::CounterItemDto>> task =
          showQuickProduct(&window, *rig.container, QStringLiteral("reg-1"), QStringLiteral("8806095467528"));
      QuickProductDialog* dialog = nullptr;
      ASSERT_TRUE(spinUntil([&] { return (dialog = window.findChild<QuickProductDialog*>()) != nullptr; }));
      GadgetFinder* finder = dialog->finder();
      int seed = 0;
      // Photos are drawn here and not fetched from their urls; the rising seed gives each one a
      // different hue.
      finder->setPhotoLoader(
          [&seed](QString) -> QCoro::Task<std::optional<QImage>> { co_return quickShotPhoto(++seed); });
      // Labels are checked against the scrolled content and not the viewport, so those scrolled
      // out of sight are covered too.
      QWidget* content = dialog->findChild<QScrollArea*>()->widget();
      const QString theme = brightness == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
      // Draws one widget to a file and checks the labels of another, because the dialog is
      // pictured while its scrolled content is what gets measured.
      auto shoot = [&](const char* state, QWidget* what, QWidget* checked) {
        // Several rounds, because handling one event can post another, as a layout change does.
        for (int turn = 0; turn < 5; ++turn) test::drainEvents();
        // Drawn over the dialog's background: the scrolled content has none of its own.
        QImage image(what->size(), QImage::Format_ARGB32);
        image.fill(dialog->palette().color(QPalette::Window));
        what->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Gives names such as quick_form_en_light.png, so no state, language or theme overwrites
        // another's picture.
        const QString name = QStringLiteral("%1/quick_%2_%3_%4.png")
                                 .arg(dir, QString::fromLatin1(state), QString::fromLatin1(locale), theme);
        EXPECT_TRUE(image.save(name)) << name.toStdString();
        EXPECT_EQ(quickShotCutLabels(*checked), std::vector<std::string>{}) << name.toStdString();
        for (const QLabel* label : checked->findChildren<QLabel*>())
          EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
      };

      // The form, after a save the service refused.
      quickShotType(dialog->nameField(), QStringLiteral("Phone case, clear silicone"));
      quickShotType(dialog->priceField(), QStringLiteral("350"));
      quickShotType(dialog->costField(), QStringLiteral("180"));
      dialog->saveButton()->click();
      // Waits for both the message and the enabled button, so the picture shows the form after the
      // refusal and not in the middle of the save.
      ASSERT_TRUE(spinUntil([&] { return !dialog->problemText().isEmpty() && dialog->saveButton()->isEnabled(); }));
      shoot("form", dialog, content);

      // A search running past 15 s.
      quickShotType(finder->brandField(), QStringLiteral("Samsung"));
      quickShotType(finder->modelField(), QStringLiteral("Galaxy A55 5G"));
      finder->findButton()->click();
      // The clock may move only once the search is polling, so that the time passes within that
      // phase.
      ASSERT_TRUE(spinUntil([&] { return finder->model()->phase() == GadgetPhase::polling; }));
      clock->advance(kGadgetSlowAfter);
      shoot("searching", dialog, content);
      // Ends the running search so that the next press of the find button starts a new one.
      finder->stopButton()->click();

      // The found view, the whole content drawn.
      finder->findButton()->click();
      ASSERT_TRUE(spinUntil([&] { return finder->photosLoaded() == 5; }));
      shoot("found", dialog, content);
      shoot("found_full", content, content);

      // Not found.
      finder->removeButton()->click();
      finder->findButton()->click();
      QDialog* notFound = nullptr;
      ASSERT_TRUE(spinUntil([&] { return (notFound = window.findChild<QDialog*>(QStringLiteral("gadgetNotFound"))); }));
      shoot("notfound", notFound, notFound);
      // The inner dialog is closed before the one it was opened from.
      notFound->accept();
      test::closeDropping(dialog);
      // Lets the coroutine finish while the window and the rig it was given still exist.
      test::run(std::move(task));
    }
  }
  // The theme belongs to the whole application, so the last dark Bengali one would otherwise carry
  // over into later tests.
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
}  // namespace ivrelt
