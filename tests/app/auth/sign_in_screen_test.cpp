// The sign-in page offscreen over a real root container and the fake service.
#include "app/auth/sign_in_screen.h"

#include <gtest/gtest.h>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include "app/auth/auth_frame.h"
#include "app/auth/qr_code_view.h"
#include "app/auth/set_password_screen.h"
#include "app/settings/device_settings.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/platform/platform_services.h"
#include "core/providers.h"
#include "core/session_rig.h"
#include "core/ui/busy_button.h"
#include "core/ui/live.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// Drives the sign-in page with simulated keys, clicks and direct controller calls, then checks
// what its widgets show. The fixture scripts the QR answers, starts the container and only then
// builds and shows the screen, so its tests begin with a visible page. A test adds the answers its
// own path needs before it triggers the request, and lets the work finish by running the task,
// spinning on a condition or draining events. Widget pointers taken early are compared later to
// show that a change updated the page in place. The frame, the brand mark and the digit validator
// are tested without the fixture.
class SignInScreenTest : public ::testing::Test {
 protected:
  SignInScreenTest() {
    // Scripted before the screen exists, so a QR request finds its answer whenever it comes.
    // PENDING as the poll's answer keeps a code waiting, neither scanned nor approved.
    rig.service.on(
        "POST", "/api/v1/app/auth/qr",
        FakeAnswer::json({{"id", "q-1"}, {"qr", "ivrelt://qr/q-1"}, {"pollSecret", "ps"}, {"expiresIn", 120}}));
    rig.service.on("POST", "/api/v1/app/auth/qr/poll", FakeAnswer::json({{"status", "PENDING"}}));
    ProviderContainer& c = rig.startSettled();
    screen = std::make_unique<SignInScreen>(c);
    screen->resize(900, 900);
    // isVisible() is true only when the ancestors are shown too, so the visibility checks in the
    // tests depend on this call.
    screen->show();
  }
  template <class W>
  W* find(const char* name) const {
    // Searches the whole tree under the screen by type and object name and gives null when nothing
    // matches. Of two widgets with the same name it returns just one, which is why named() counts
    // them.
    return screen->findChild<W*>(QString::fromLatin1(name));
  }
  size_t polls() { return rig.requestsTo("/api/v1/app/auth/qr/poll"); }
  // Widgets of that name under `root`: one made once, or a replaced one still waiting to go.
  static qsizetype named(QWidget* root, const char* name) {
    return root->findChildren<QWidget*>(QString::fromLatin1(name)).size();
  }

  // Declared before the screen so that it outlives it: members are destroyed in reverse order, and
  // the screen is built on the rig's container.
  test::SessionRig rig;
  std::unique_ptr<SignInScreen> screen;
};

TEST_F(SignInScreenTest, EnterMovesOnInPasswordModeAndSubmitsInCodeMode) {
  rig.service.on("POST", "/api/v1/app/auth/otp/request", FakeAnswer::json({{"message", "sent"}}));
  auto* identifier = find<QLineEdit>("identifier");
  identifier->setFocus();
  QTest::keyClicks(identifier, QStringLiteral("a@b.c"));
  QTest::keyClick(identifier, Qt::Key_Return);
  // focusWidget() on the screen names the child that last took the focus inside it, so the check
  // holds even if the offscreen window is not active.
  EXPECT_EQ(screen->focusWidget(), find<QLineEdit>("password"));
  EXPECT_EQ(rig.service.requestCount(), 0u) << "nothing sent";

  screen->controller()->switchMode();
  // The same key in the same field now submits, because a code needs nothing but the identifier.
  // The address typed before the switch is still there and is not typed again.
  QTest::keyClick(identifier, Qt::Key_Return);
  // Return only starts the request, so the test spins until the answer is in; after that the
  // identifier is locked and the code field shows.
  ASSERT_TRUE(spinUntil([&] { return screen->controller()->codeSent(); }));
  EXPECT_FALSE(identifier->isEnabled());
  EXPECT_TRUE(find<QLineEdit>("oneTimeCode")->isVisible());
}

TEST_F(SignInScreenTest, FocusedAsAPageItTakesKeysInTheEmailFieldAndTabLeadsToThePassword) {
  // What the router does with the page it opens.
  screen->setFocus(Qt::OtherFocusReason);
  ASSERT_EQ(screen->focusWidget(), find<QLineEdit>("identifier"));
  QTest::keyClicks(screen->focusWidget(), QStringLiteral("a@b.c"));
  QTest::keyClick(screen->focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(screen->focusWidget(), find<QLineEdit>("password"));
  // The controller keeps its own copy of the text, so the keys have to reach it as well as the
  // widget.
  EXPECT_EQ(screen->controller()->identifier, QStringLiteral("a@b.c"));
}

TEST_F(SignInScreenTest, TheForcedPasswordChangeFocusedAsAPageTakesKeysInItsFirstField) {
  SetPasswordScreen page(*rig.container);
  page.show();
  page.setFocus(Qt::OtherFocusReason);
  ASSERT_EQ(page.focusWidget(), page.findChild<QLineEdit*>(QStringLiteral("given")));
  QTest::keyClick(page.focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(page.focusWidget(), page.findChild<QLineEdit*>(QStringLiteral("fresh")));
}

TEST_F(SignInScreenTest, SendingACodeRemovesTheQrPanelAndEndsItsPolling) {
  rig.service.on("POST", "/api/v1/app/auth/otp/request", FakeAnswer::json({{"message", "sent"}}));
  ASSERT_NE(screen->qrPanel(), nullptr);
  // Runs the QR request to its end on the controller, without a click, so that the panel has a
  // live code to lose when the form submits.
  test::run(screen->qrPanel()->controller()->fresh());
  EXPECT_EQ(screen->qrPanel()->controller()->view(), QrView::showing);
  EXPECT_NE(find<QWidget>("qrCode"), nullptr);
  // A QPointer turns null when its object is destroyed, so the controller can be checked after the
  // panel is gone without reading freed memory.
  QPointer<QrSignInController> qr = screen->qrPanel()->controller();

  screen->controller()->switchMode();
  test::run(screen->controller()->submit());
  test::drainEvents();
  EXPECT_EQ(screen->qrPanel(), nullptr);
  // Gone with its poll timer: no poll follows.
  EXPECT_TRUE(qr.isNull());
  EXPECT_EQ(polls(), 0u);
}

TEST_F(SignInScreenTest, AChallengeReplacesTheFormUntilBack) {
  // This 401 is a step and not a failure: its code and the challenge in its details make the page
  // put the second-factor panel where the form was.
  rig.service.on("POST", "/api/v1/app/auth/login",
                 FakeAnswer::json({{"code", "TWO_FACTOR_REQUIRED"}, {"details", {{"challenge", "ch-1"}}}}, 401));
  // Something must be typed for the later check that the challenge empties the password field. The
  // identifier stays blank, as the scripted answer does not depend on it.
  QTest::keyClicks(find<QLineEdit>("password"), QStringLiteral("pw"));
  test::run(screen->controller()->submit());
  test::drainEvents();
  auto* panel = find<SecondFactorPanel>("secondFactorPanel");
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  // The form is hidden, not destroyed: its fields are still found by name and show again after
  // Back.
  EXPECT_FALSE(find<QLineEdit>("identifier")->isVisible());
  EXPECT_TRUE(find<QLineEdit>("password")->text().isEmpty());
  auto* back = panel->findChild<QPushButton*>(QStringLiteral("back"));
  ASSERT_NE(back, nullptr);
  back->click();
  test::drainEvents();
  EXPECT_TRUE(find<QLineEdit>("identifier")->isVisible());
  EXPECT_FALSE(screen->controller()->challenge());
}

TEST_F(SignInScreenTest, TheSubmitButtonTakesItsNewLabelInPlaceAndKeepsTheFocus) {
  auto* submit = find<BusyButton>("submit");
  ASSERT_NE(submit, nullptr);
  submit->setFocus();
  ASSERT_EQ(screen->focusWidget(), submit);
  // Kept as the reference: the label must differ in code mode and be this same text after the
  // second switch, so the test fixes no wording.
  const QString passwordLabel = submit->text();
  screen->controller()->switchMode();
  test::drainEvents();
  // The same pointer and a count of one together rule out a rebuilt button, which would lose the
  // keyboard focus: the first shows it was not swapped, the second that no twin stands beside it.
  EXPECT_EQ(find<BusyButton>("submit"), submit);
  EXPECT_EQ(named(screen.get(), "submit"), 1);
  EXPECT_NE(submit->text(), passwordLabel);
  EXPECT_EQ(screen->focusWidget(), submit);
  screen->controller()->switchMode();
  // No events are drained after this second switch, so the label must be right by the time
  // switchMode() returns.
  EXPECT_EQ(submit->text(), passwordLabel);
  EXPECT_EQ(screen->focusWidget(), submit);
}

TEST_F(SignInScreenTest, TheSecondFactorPanelKeepsTheFieldAndButtonsAUserIsOnWhenItChanges) {
  rig.service.on("POST", "/api/v1/app/auth/login",
                 FakeAnswer::json({{"code", "TWO_FACTOR_REQUIRED"}, {"details", {{"challenge", "ch-1"}}}}, 401));
  rig.service.on("POST", "/api/v1/app/auth/two-factor/verify",
                 FakeAnswer::json({{"code", "TWO_FACTOR_INVALID"}, {"message", "bad"}}, 401));
  QTest::keyClicks(find<QLineEdit>("password"), QStringLiteral("pw"));
  test::run(screen->controller()->submit());
  test::drainEvents();
  auto* panel = find<SecondFactorPanel>("secondFactorPanel");
  ASSERT_NE(panel, nullptr);
  // These pointers are taken once and compared after each change; the same address again means the
  // panel rendered into the widgets it already had.
  auto* field = panel->findChild<QLineEdit*>(QStringLiteral("code"));
  auto* verify = panel->findChild<BusyButton*>(QStringLiteral("mainAction"));
  auto* recovery = panel->findChild<QPushButton*>(QStringLiteral("recovery"));
  auto* error = panel->findChild<QLabel*>(QStringLiteral("error"));
  ASSERT_TRUE(field && verify && recovery && error);
  EXPECT_EQ(screen->focusWidget(), field) << "the stage starts in its field";

  // A wrong code: the error shows, the field is emptied for the next one and keeps the keyboard.
  QTest::keyClicks(field, QStringLiteral("111111"));
  QTest::keyClick(field, Qt::Key_Return);
  // The answer is fully handled only when the error is up and the button is no longer busy; either
  // one alone could be seen partway.
  ASSERT_TRUE(spinUntil([&] { return error->isVisible() && !verify->busy(); }));
  test::drainEvents();
  EXPECT_EQ(panel->findChild<QLineEdit*>(QStringLiteral("code")), field);
  EXPECT_EQ(panel->findChild<BusyButton*>(QStringLiteral("mainAction")), verify);
  EXPECT_EQ(screen->focusWidget(), field);
  EXPECT_TRUE(field->text().isEmpty());

  // A render for the language leaves the focus on the button the user is on.
  recovery->setFocus();
  // The language itself stays the same. The announcement alone forces a render, which would pull
  // the focus off the button if each render put it in the field.
  announceLanguageChange();
  test::drainEvents();
  EXPECT_EQ(screen->focusWidget(), recovery);

  // The other kind of code: the same field takes it, and the keyboard goes there.
  recovery->click();
  test::drainEvents();
  EXPECT_EQ(panel->findChild<QPushButton*>(QStringLiteral("recovery")), recovery);
  // The recovery code may be longer and is not held to digits, so the limit grows to 12 and the
  // validator comes off; a digits-only validator left in place would refuse letters.
  EXPECT_EQ(field->maxLength(), 12);
  EXPECT_EQ(field->validator(), nullptr);
  EXPECT_EQ(screen->focusWidget(), field);
  for (const char* name : {"code", "mainAction", "recovery", "error", "back", "title"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(named(panel, name), 1);
  }
}

TEST_F(SignInScreenTest, TheQrPanelShowsEachViewInTheWidgetsItMadeOnce) {
  QrSignInPanel* panel = screen->qrPanel();
  ASSERT_NE(panel, nullptr);
  auto* open = panel->findChild<BusyButton*>(QStringLiteral("qrOpen"));
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(open->isVisible());

  test::run(panel->controller()->fresh());
  test::drainEvents();
  auto* code = panel->findChild<QrCodeView*>(QStringLiteral("qrCode"));
  auto* close = panel->findChild<QPushButton*>(QStringLiteral("qrClose"));
  ASSERT_TRUE(code && close);
  EXPECT_FALSE(open->isVisible());
  EXPECT_TRUE(code->isVisible());
  EXPECT_EQ(code->text(), QStringLiteral("ivrelt://qr/q-1"));
  close->setFocus();
  announceLanguageChange();
  test::drainEvents();
  EXPECT_EQ(screen->focusWidget(), close);

  close->click();
  test::drainEvents();
  EXPECT_TRUE(open->isVisible());
  EXPECT_FALSE(close->isVisible());
  test::run(panel->controller()->fresh());
  test::drainEvents();
  // Closing and asking for a fresh code takes the panel through both views again, and the widgets
  // of the first round must come back.
  EXPECT_EQ(panel->findChild<QrCodeView*>(QStringLiteral("qrCode")), code);
  EXPECT_EQ(panel->findChild<QPushButton*>(QStringLiteral("qrClose")), close);
  // qrScanned is counted although the poll never answers SCANNED here: widgets of a view that is
  // not showing exist too.
  for (const char* name : {"qrOpen", "qrBox", "qrClose", "qrCode", "qrScanned", "qrReload", "qrAgain"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(named(panel, name), 1);
  }
}

TEST(AuthFrameTest, WithoutAKeyringTheFrameSaysOnceThatTheSignInLastsForThisRun) {
  AppEnv env;
  env.version = QStringLiteral("1.1.5");
  PosStringsScope scope(qApp, PosStrings(QStringLiteral("en")));
  for (bool runOnly : {false, true}) {
    SCOPED_TRACE(runOnly ? "no keyring" : "keyring");
    platform::PlatformServices services;
    // This flag is the only difference between the two rounds, and the notice's visibility must
    // equal it.
    services.add(std::make_unique<platform::InMemorySecureStorage>(runOnly));
    // The override holds the address of the services, so they are declared first and outlive the
    // container.
    ProviderContainer c{override(appEnvProvider, env), override(platformServicesProvider, &services)};
    AuthFrame frame(new QLabel(QStringLiteral("form")), c);
    frame.resize(1024, 640);
    frame.show();
    const auto notices = frame.findChildren<QLabel*>(QStringLiteral("runOnlyNotice"));
    // One label in both rounds: with a keyring it is hidden, not absent.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0]->isVisibleTo(&frame), runOnly);
    EXPECT_EQ(notices[0]->text(), PosStrings(QStringLiteral("en"))("desk.signIn.runOnly"));
    // The key has its own Bengali text.
    EXPECT_NE(PosStrings(QStringLiteral("bn"))("desk.signIn.runOnly"), notices[0]->text());
  }
}

// The mark is read without Qt's image plugins, and its pixels at the sizes the pages draw (the
// frame's, the splash's) are those Qt's own reader gives the file.
TEST(AuthFrameTest, TheBrandMarkHasThePixelsOfItsFileAtEachSize) {
  for (int size : {48, 56}) {
    SCOPED_TRACE(size);
    const QPixmap mark = brandMark(size);
    EXPECT_EQ(mark.devicePixelRatio(), 2.0);
    QImageReader reader(QStringLiteral(":/assets/brand/mark.png"), "png");
    // The mark has two pixels per unit, so the reference is read at twice the size: for 48 it is
    // fitted into 96 by 96 with its proportions kept.
    reader.setScaledSize(reader.size().scaled(QSize(size, size) * 2, Qt::KeepAspectRatio));
    const QImage expected = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Two null images compare equal, so without this stop a failed read on both sides would pass.
    ASSERT_FALSE(expected.isNull());
    // QImage equality also compares the format, hence the same conversion on both sides.
    EXPECT_EQ(mark.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), expected);
  }
}

// The eye is drawn, never a pictograph the bundled fonts lack (shaping one sends Qt through
// every installed font), and it says which way it turns the password.
TEST_F(SignInScreenTest, ThePasswordEyeIsADrawnIconThatTogglesThePassword) {
  auto* eye = find<QToolButton>("eye");
  auto* password = find<QLineEdit>("password");
  ASSERT_NE(eye, nullptr);
  ASSERT_NE(password, nullptr);
  EXPECT_TRUE(eye->text().isEmpty());
  EXPECT_FALSE(eye->icon().isNull());
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  // QIcon has no usable equality, so the two states are compared as rendered pixels.
  const QImage hidden = eye->icon().pixmap(18).toImage();
  test::saveScreenshot(*screen, QStringLiteral("sign_in_password_hidden"));

  eye->click();
  EXPECT_TRUE(spinUntil([&] { return password->echoMode() == QLineEdit::Normal; }));
  EXPECT_TRUE(eye->text().isEmpty());
  EXPECT_NE(eye->icon().pixmap(18).toImage(), hidden) << "the same eye both ways";
  test::saveScreenshot(*screen, QStringLiteral("sign_in_password_shown"));
  eye->click();
  EXPECT_TRUE(spinUntil([&] { return password->echoMode() == QLineEdit::Password; }));
}

// A code field takes ASCII digits up to its length and nothing else.
TEST(DigitsValidator, TakesOnlyAsciiDigitsUpToItsLength) {
  // Short texts are Acceptable and not Intermediate, since QLineEdit holds back returnPressed
  // while its validator is not satisfied. The limit is six: "123456" passes and "1234567" is one
  // too long.
  const std::pair<const char*, QValidator::State> cases[] = {
      {"", QValidator::Acceptable},        {"0", QValidator::Acceptable},
      {"123456", QValidator::Acceptable},  {"1234567", QValidator::Invalid},
      {"12a4", QValidator::Invalid},       {" 123", QValidator::Invalid},
      {"\u09E7\u09E8", QValidator::Invalid},  // Bengali digits
      {"-1", QValidator::Invalid},
  };
  DigitsValidator validator(6);
  for (const auto& [text, state] : cases) {
    SCOPED_TRACE(text);
    // validate() takes the text and the cursor by reference, so each case needs variables of its
    // own. The Bengali pair counts as digits for QChar::isDigit(), so a check built on that alone
    // would let it in.
    QString input = QString::fromUtf8(text);
    int position = 0;
    EXPECT_EQ(validator.validate(input, position), state);
  }
}

}  // namespace
}  // namespace ivrelt
