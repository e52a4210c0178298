// The till's key filter on a real window offscreen: key events with their own time stamps go to
// the window's QWindow, as the keyboard delivers them, while a button has the focus.
#include "features/sell/ui/till_key_filter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWindow>

#include "core/db/app_database.h"
#include "core/providers.h"
#include "features/printing/public/print_settings.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

using test::drainEvents;
using test::spinUntil;

// The window holds a search field and a button that Enter can click. The hooks record what the
// filter asks for and clicks_ counts what reached the button, so each test can see which of the
// two got a key.
class TillKeyFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window_.get());
    screen_ = new QWidget(window_.get());
    auto* inner = new QVBoxLayout(screen_);
    search_ = new QLineEdit(screen_);
    button_ = new QPushButton(QStringLiteral("Tile"), screen_);
    // Enter clicks an auto-default button: what a scanner's Enter must not do.
    button_->setAutoDefault(true);
    inner->addWidget(search_);
    inner->addWidget(button_);
    column->addWidget(screen_);
    QObject::connect(button_, &QPushButton::clicked, [this] { ++clicks_; });
    window_->resize(400, 300);
  }

  void showWindow() {
    window_->show();
    window_->activateWindow();
    // A widget has no QWindow until it is shown, and keys reach the focus widget only in an active
    // window, so both are awaited.
    ASSERT_TRUE(spinUntil([&] { return window_->windowHandle() != nullptr && window_->isActiveWindow(); }));
    // The focus is put on the button on purpose: in the search field a scan would be typed as
    // text.
    button_->setFocus();
    drainEvents();
  }

  TillKeyHooks hooks() {
    TillKeyHooks h;
    h.isCurrent = [] { return true; };
    // Reads the member at each call, so a test can change the facts while a filter is in place.
    h.facts = [this] { return facts_; };
    h.scan = [this](const QString& code) { scans_.push_back(code); };
    h.focusSearch = [this] { search_->setFocus(); };
    h.showShortcuts = [this] { ++sheets_; };
    h.toggleRail = [this] { ++rails_; };
    return h;
  }

  // One key down and up, stamped `ms` milliseconds.
  void key(int k, const QString& text, quint64 ms) {
    // Sent to the QWindow and not to the button, so the key takes the whole way through the window
    // on which the filter sits.
    QWindow* target = window_->windowHandle();
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    // Speed is told by these stamps and not by real time, so keys "200 ms apart" can be sent
    // without waiting.
    press.setTimestamp(ms);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    release.setTimestamp(ms + 1);
    QCoreApplication::sendEvent(target, &release);
  }
  // Plays a scanner: one key each 10 ms, then Return. "12345" from 1000 has its digits at 1000 to
  // 1040 and Return at 1050.
  void burst(const QString& code, quint64 startMs) {
    quint64 ms = startMs;
    for (QChar c : code) {
      // Knows digits, "?" and capital letters, where B becomes Key_A + 1. Other characters would
      // get a wrong key code.
      const int k =
          c.isDigit() ? Qt::Key_0 + c.digitValue() : (c == u'?' ? Qt::Key_Question : Qt::Key_A + (c.unicode() - 'A'));
      key(k, QString(c), ms);
      ms += 10;
    }
    key(Qt::Key_Return, QStringLiteral("\r"), ms);
  }

  ProviderContainer container_;
  std::unique_ptr<QWidget> window_;
  QWidget* screen_ = nullptr;
  QLineEdit* search_ = nullptr;
  QPushButton* button_ = nullptr;
  TillFacts facts_{true, TillPanel::bill, true, true, false, false};
  std::vector<QString> scans_;
  int clicks_ = 0;
  int sheets_ = 0;
  int rails_ = 0;
};

TEST_F(TillKeyFilterTest, AScannerBurstOverAFocusedButtonIsScannedAndDoesNotClickIt) {
  showWindow();
  // Without the filter the burst's Enter clicks the focused button.
  burst(QStringLiteral("12345"), 1000);
  ASSERT_EQ(clicks_, 1);
  clicks_ = 0;

  TillKeyFilter filter(screen_, container_, hooks());
  ASSERT_EQ(filter.watchedWindow(), window_->windowHandle());
  burst(QStringLiteral("12345"), 5000);
  // The code arrives once and whole, without the Return that ended it.
  EXPECT_EQ(scans_, (std::vector<QString>{QStringLiteral("12345")}));
  EXPECT_EQ(clicks_, 0);
  EXPECT_TRUE(button_->hasFocus());
  const std::optional<ScanRecord>& last = container_.read(lastScanProvider);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->code, QStringLiteral("12345"));

  // A person typing (keys 200 ms apart) is not a scan: the Enter reaches the button.
  key(Qt::Key_1, QStringLiteral("1"), 9000);
  key(Qt::Key_2, QStringLiteral("2"), 9200);
  key(Qt::Key_3, QStringLiteral("3"), 9400);
  key(Qt::Key_4, QStringLiteral("4"), 9600);
  key(Qt::Key_Return, QStringLiteral("\r"), 9800);
  EXPECT_EQ(scans_.size(), 1u);
  EXPECT_EQ(clicks_, 1);
}

TEST_F(TillKeyFilterTest, AQuestionMarkInsideABurstIsPartOfTheCodeAndAloneOpensTheSheet) {
  showWindow();
  TillKeyFilter filter(screen_, container_, hooks());
  // The "?" comes in the middle, at 1020, with keys 10 ms away on both sides, so it belongs to the
  // code and must not open the sheet.
  burst(QStringLiteral("AB?12"), 1000);
  EXPECT_EQ(sheets_, 0);
  EXPECT_EQ(scans_, (std::vector<QString>{QStringLiteral("AB?12")}));
  // Nearly two seconds after the burst ended, it stands alone and opens the sheet.
  key(Qt::Key_Question, QStringLiteral("?"), 3000);
  EXPECT_EQ(sheets_, 1);

  // Typed into the search field, "?" is text and the scanner takes no part.
  search_->setFocus();
  key(Qt::Key_Question, QStringLiteral("?"), 4000);
  EXPECT_EQ(sheets_, 1);
  EXPECT_EQ(search_->text(), QStringLiteral("?"));
  burst(QStringLiteral("98765"), 5000);
  // The one scan is the "AB?12" from before; this burst only added its digits behind the "?" in
  // the field.
  EXPECT_EQ(scans_.size(), 1u) << "the search field takes a scan as typed text";
  EXPECT_EQ(search_->text(), QStringLiteral("?98765"));
}

TEST_F(TillKeyFilterTest, NothingActsWhileAModalDialogIsOpenOrTheTillIsCovered) {
  showWindow();
  // Declared before the filter, whose hook refers to it, so it is still there for as long as the
  // filter can ask.
  bool current = true;
  TillKeyHooks h = hooks();
  h.isCurrent = [&current] { return current; };
  TillKeyFilter filter(screen_, container_, h);

  auto* dialog = new QDialog(window_.get());
  dialog->setModal(true);
  dialog->open();
  ASSERT_TRUE(spinUntil([&] { return QApplication::activeModalWidget() == dialog; }));
  // Burst, function key and "?" are all tried, since each leads to a different hook and all of
  // them have to stay quiet.
  burst(QStringLiteral("12345"), 1000);
  key(Qt::Key_F9, {}, 2000);
  key(Qt::Key_Question, QStringLiteral("?"), 3000);
  EXPECT_TRUE(scans_.empty());
  EXPECT_EQ(rails_, 0);
  EXPECT_EQ(sheets_, 0);
  EXPECT_FALSE(container_.read(lastScanProvider).has_value());
  dialog->reject();
  delete dialog;
  ASSERT_TRUE(spinUntil([&] { return QApplication::activeModalWidget() == nullptr; }));
  // The dialog had the focus; the button gets it back so that the next burst starts from the same
  // place.
  button_->setFocus();

  // The same while a menu is open over the till.
  QMenu menu(window_.get());
  menu.addAction(QStringLiteral("Hold"));
  menu.popup(window_->mapToGlobal(QPoint(10, 10)));
  ASSERT_TRUE(spinUntil([&] { return QApplication::activePopupWidget() == &menu; }));
  burst(QStringLiteral("12345"), 4000);
  EXPECT_TRUE(scans_.empty()) << "a menu is open";
  menu.hide();
  ASSERT_TRUE(spinUntil([&] { return QApplication::activePopupWidget() == nullptr; }));
  button_->setFocus();

  current = false;
  // No dialog or menu is open now, so the isCurrent hook alone holds this burst back.
  burst(QStringLiteral("12345"), 5000);
  EXPECT_TRUE(scans_.empty()) << "another page covers the till";
  current = true;
  burst(QStringLiteral("12345"), 7000);
  // Exactly one: the earlier bursts were dropped and not kept for later.
  EXPECT_EQ(scans_.size(), 1u);
}

TEST_F(TillKeyFilterTest, F2FindsTheSearchFieldEvenFromAnotherTextField) {
  // Added before the window is shown, with the focus moved to it afterwards, so F2 is pressed from
  // a text field that is not the search field.
  auto* other = new QLineEdit(screen_);
  screen_->layout()->addWidget(other);
  showWindow();
  TillKeyFilter filter(screen_, container_, hooks());
  other->setFocus();
  key(Qt::Key_F2, {}, 1000);
  EXPECT_TRUE(search_->hasFocus());
}

TEST_F(TillKeyFilterTest, TheFilterFindsTheWindowOnceTheScreenIsShownAndLeavesItWhenGone) {
  auto filter = std::make_unique<TillKeyFilter>(screen_, container_, hooks());
  // The filter may be made before the window exists; it attaches by itself when the screen is
  // first shown.
  EXPECT_EQ(filter->watchedWindow(), nullptr) << "no QWindow before the first show";
  showWindow();
  EXPECT_EQ(filter->watchedWindow(), window_->windowHandle());
  filter.reset();
  burst(QStringLiteral("12345"), 1000);
  EXPECT_TRUE(scans_.empty());
  // With the filter gone the Enter clicks the button again, so nothing of it was left on the
  // window.
  EXPECT_EQ(clicks_, 1);
}

TEST(TillFullscreenTest, F11TwiceGivesTheWindowBackAsItWasAndRemovesThePreference) {
  QTemporaryDir dir;
  auto db = std::make_shared<AppDatabase>(dir.filePath(QStringLiteral("prefs.sqlite")));
  {
    // The inner block ends the container, which shares the database, before the check at the end
    // of the test.
    ProviderContainer container{override(databaseProvider, db)};
    QWidget window;
    // Starts maximised, because a window that merely returned to normal size would otherwise pass.
    window.showMaximized();
    ASSERT_TRUE(spinUntil([&] { return window.windowHandle() != nullptr; }));
    const Qt::WindowStates before = window.windowState();
    test::run(toggleFullscreen(&window, container));
    EXPECT_TRUE(window.isFullScreen());
    EXPECT_EQ(test::run(db->pref(QStringLiteral("fullscreen"))), QStringLiteral("1"));
    test::run(toggleFullscreen(&window, container));
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_EQ(window.windowState(), before) << "a maximised window comes back maximised";
    // Leaving full screen removes the entry instead of storing another value.
    EXPECT_EQ(test::run(db->pref(QStringLiteral("fullscreen"))), std::nullopt);
  }
  // Once the last owner has let go, the weak pointer expires. Waiting for it means the database is
  // released before the temporary folder, declared first and so destroyed last, is removed.
  std::weak_ptr<AppDatabase> open = db;
  db.reset();
  EXPECT_TRUE(spinUntil([&] { return open.expired(); }));
}

}  // namespace
}  // namespace ivrelt
