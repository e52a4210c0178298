// The account security page against the fake service answering as the demo account: turning
// two-factor on with a short and a refused code, the codes shown at once whether the reload of
// the user hangs or fails, closed only by their own button and saved to an owner-only file; and
// the deletion request with and without a password, ending in sign-out only when it succeeded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/auth/qr_code_view.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/row_list.h"
#include "core/ui/settings_elements.h"
#include "demo_account.h"
#include "features/security/model/security_rules.h"
#include "features/security/ui/security_dialogs.h"
#include "features/security/ui/security_screen.h"
#include "features/security/ui/two_factor_dialog.h"
#include "l10n/strings.h"
#include "session_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// Drives the real security page and its dialogs by clicking their buttons, and judges them by what
// they show and by the requests the fake service recorded. SecurityRig scripts the demo account,
// signs in and opens the page; modal() then waits for each dialog that a click brings up. This
// class stands in for the system's save dialog: a test sets the answer before the click and reads
// the options asked for afterwards. A test that needs a different answer from the service scripts
// that path again after open(), so the page has loaded normally first.
class SecurityFiles : public platform::FileDialogs {
 public:
  // The path handed back as the user's choice; it stays empty until a test sets it.
  std::optional<QString> answer;
  std::optional<platform::SaveFileOptions> asked;
  QCoro::Task<QStringList> openFiles(platform::OpenFileOptions) override { co_return QStringList(); }
  QCoro::Task<std::optional<QString>> saveFile(platform::SaveFileOptions options) override {
    asked = options;
    // Returns a copy, so the same answer is there for a later save.
    co_return std::optional<QString>(answer);
  }
};

Json securityUser() {
  return {{"id", "u-1"},           {"status", "ACTIVE"},      {"twoFactorEnabled", false},
          {"emailVerified", true}, {"email", "rina@shop.bd"}, {"firstName", "Rina"},
          {"lastName", "Akter"}};
}

// Holds what one test needs, from the session to the window. An empty password stands for an
// account that has none.
struct SecurityRig {
  explicit SecurityRig(std::string password = "demo-password", const char* lang = "en") {
    auto files = std::make_unique<SecurityFiles>();
    // Taken before the ownership moves into services; the plain pointer is good for as long as
    // services lives.
    dialogs = files.get();
    services.add(std::make_unique<platform::InMemorySecureStorage>());
    services.add(std::move(files));
    rig.service.on(
        "GET", "/api/v1/app/me/access",
        FakeAnswer::json({{"tenantId", "s-1"}, {"role", "CASHIER"}, {"posOnly", true}, {"permissions", {}}}));
    rig.service.on("GET", "/api/v1/app/me/shops", FakeAnswer::json(test::shopsJson({"s-1"})));
    demo::scriptAccount(rig.service, {.user = securityUser(), .password = std::move(password)});
    // Set before open() builds the page in this window, as the tests compare the texts shown.
    new PosStringsScope(&window, PosStrings(QString::fromLatin1(lang)));
    window.resize(1100, 1000);
  }
  // Deletes the page first and then drains, so events left over from it run while the window, the
  // services and the session still exist. The delete does nothing if open() was never called.
  ~SecurityRig() {
    delete screen;
    test::drainEvents();
  }

  SecurityScreen& open() {
    rig.startSignedIn({"s-1"}, {override(platformServicesProvider, &services)});
    screen = new SecurityScreen(*rig.container, &window);
    screen->resize(window.size());
    window.show();
    // Both parts are awaited because the devices and the two-factor line can arrive at different
    // times. A timeout is recorded as a failure, yet the page is still returned.
    EXPECT_TRUE(
        spinUntil([&] { return screen->devices()->count() == 4 && screen->twoFactorText()->isVisibleTo(screen); }));
    return *screen;
  }

  // Returns copies in the order recorded, so back() is the latest request to that path and size()
  // tells how many were sent.
  std::vector<test::FakeRequest> requests(const std::string& method, const std::string& path) const {
    std::vector<test::FakeRequest> out;
    for (const test::FakeRequest& r : rig.service.requests())
      if (r.method == method && r.path == path) out.push_back(r);
    return out;
  }

  // Waits until the active modal widget is of the type asked for, so a different dialog still open
  // is passed over. It returns null after a timeout, which is why callers check the pointer. The
  // click that opens a dialog has to return at once; one that blocked until the dialog closed
  // would never let the test get here.
  template <class Dialog>
  Dialog* modal() {
    Dialog* found = nullptr;
    EXPECT_TRUE(
        spinUntil([&] { return (found = qobject_cast<Dialog*>(QApplication::activeModalWidget())) != nullptr; }));
    return found;
  }

  // Empty when no bar is showing, so it can be polled in a wait.
  QString toast() const {
    const SnackBar* bar = SnackBar::current(&window);
    return bar ? bar->content().message : QString();
  }

  // Declared first so that it is destroyed last, after the window and whatever is still in it.
  test::SessionRig rig;
  platform::PlatformServices services;
  SecurityFiles* dialogs = nullptr;
  QWidget window;
  // Becomes null by itself if the window deletes the page, which keeps the destructor from
  // deleting it twice.
  QPointer<SecurityScreen> screen;
};

TEST(SecurityScreen, TurningTwoFactorOnShowsTheCodesAtOnceWhateverTheReloadOfTheUserDoes) {
  // One directory serves both passes, hence the two file names below; with a single name the
  // second wait would find the file of the first pass.
  QTemporaryDir dir;
  for (const bool hangs : {true, false}) {
    SCOPED_TRACE(hangs ? "the reload hangs" : "the reload fails");
    SecurityRig r;
    SecurityScreen& screen = r.open();
    EXPECT_EQ(screen.twoFactorText()->text(), "Off — turn it on to protect your shop");
    // From here on the reload of the user never answers, or fails.
    r.rig.service.on("GET", "/api/v1/app/me",
                     hangs ? FakeAnswer::hanging() : FakeAnswer::json({{"statusCode", 500}, {"message", "down"}}, 500));
    screen.turnOnButton()->click();
    auto* dialog = r.modal<security::TwoFactorDialog>();
    ASSERT_NE(dialog, nullptr);
    // The dialog opens before its setup has arrived; the QR code and the key are read only once it
    // reaches this step.
    ASSERT_TRUE(spinUntil([&] { return dialog->step() == security::TwoFactorDialog::Step::enrol; }));
    EXPECT_TRUE(dialog->qrCode()->text().startsWith("otpauth://totp/"));
    EXPECT_EQ(dialog->setupKey()->valueLine()->text(), "JBSWY3DPEHPK3PXP");

    // Five digits are refused here; a wrong code by the service, and the field empties.
    dialog->codeField()->setText(QStringLiteral("12345"));
    dialog->enableButton()->click();
    test::drainEvents();
    EXPECT_EQ(dialog->codeError()->text(), "Enter the 6 digits your authenticator shows.");
    EXPECT_TRUE(r.requests("POST", "/api/v1/app/me/2fa/enable").empty());
    dialog->codeField()->setText(QStringLiteral("000000"));
    dialog->enableButton()->click();
    // An empty field alone is not enough: the dialog must also have stopped checking before the
    // next code is entered.
    ASSERT_TRUE(spinUntil([&] { return dialog->codeField()->text().isEmpty() && !dialog->enabling(); }));
    EXPECT_EQ(dialog->codeError()->text(), "That code is not right. Try the newest one.");

    // Bengali digits with a space go as six ASCII digits; the codes show with the reload pending.
    dialog->codeField()->setText(QString::fromUtf8("১২৩ ৪৫৬"));
    dialog->enableButton()->click();
    ASSERT_TRUE(spinUntil([&] { return dialog->step() == security::TwoFactorDialog::Step::codes; }));
    // The refused 000000 went to the same path earlier, so back() picks the second request.
    EXPECT_EQ(r.requests("POST", "/api/v1/app/me/2fa/enable").back().body, R"({"code":"123456"})");
    EXPECT_TRUE(dialog->codesText()->text().startsWith("7KQ2-M9XD\nP4TA-8WRE\n"));
    // The page says "On" while the reload hangs or has failed, so the line cannot come from a
    // reloaded user. The eight are the codes written to the file below.
    ASSERT_TRUE(spinUntil([&] { return screen.twoFactorText()->text() == "On · 8 recovery codes left"; }));

    // Escape and the window's close leave the codes on screen.
    dialog->reject();
    dialog->close();
    test::drainEvents();
    ASSERT_TRUE(dialog->isVisible());

    const QString path = dir.filePath(hangs ? "codes-a.txt" : "codes-b.txt");
    r.dialogs->answer = path;
    dialog->saveCodesButton()->click();
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(path); }));
    EXPECT_EQ(r.dialogs->asked->suggestedName, "ivrelt-recovery-codes.txt");
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    // The signed-in user is the one the sign-in gave: the reload never replaced it.
    EXPECT_EQ(bytes, QByteArray("Ivrelt recovery codes — each works once.\nu-1@example.com\n\n7KQ2-M9XD\nP4TA-8WRE\n"
                                "ZC61-HN3B\nQ8YV-2LKS\nF3MJ-X7PE\nW9RC-5DGA\nB2NH-K6TU\nL5EX-1QZW\n"));
    EXPECT_TRUE(saved.permissions().testFlag(QFileDevice::ReadOwner));
    // Masks out the owner's bits and expects nothing to remain: nobody else may read or write the
    // codes.
    EXPECT_EQ(saved.permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    // The dialog may be hidden or deleted once it closes; the guarded pointer lets the wait accept
    // either without touching a dead object.
    QPointer<security::TwoFactorDialog> watched(dialog);
    dialog->savedButton()->click();
    ASSERT_TRUE(spinUntil([&] { return watched.isNull() || !watched->isVisible(); }));
  }
}

TEST(SecurityScreen, WhileTheCodeIsCheckedNothingClosesTheTwoFactorDialog) {
  SecurityRig r;
  SecurityScreen& screen = r.open();
  // Scripted after open(), and never answered, so the dialog stays in the middle of its check for
  // the rest of the test.
  r.rig.service.on("POST", "/api/v1/app/me/2fa/enable", FakeAnswer::hanging());
  screen.turnOnButton()->click();
  auto* dialog = r.modal<security::TwoFactorDialog>();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(spinUntil([&] { return dialog->step() == security::TwoFactorDialog::Step::enrol; }));
  dialog->codeField()->setText(QStringLiteral("123456"));
  // Sends the code with the Return key, where the test above uses the button.
  emit dialog->codeField()->returnPressed();
  // Once the request is out the check is under way, so the attempts to close below really fall
  // within it.
  ASSERT_TRUE(spinUntil([&] { return r.requests("POST", "/api/v1/app/me/2fa/enable").size() == 1; }));
  EXPECT_TRUE(dialog->enabling());
  EXPECT_FALSE(dialog->cancelButton()->isEnabled());
  dialog->reject();
  dialog->close();
  test::drainEvents();
  EXPECT_TRUE(dialog->isVisible());
}

TEST(SecurityScreen, DeletionAsksThePasswordOnlyWhenThereIsOneAndSignsOutOnlyAfterTheReceipt) {
  struct Case {
    const char* name;
    std::string password;
    const char* typed;  // none: no prompt is expected
    const char* body;
    bool signedOut;
  };
  // The rows differ in whether a prompt appears, what is sent and how it ends. Without a password
  // the body is an empty object, not one with an empty password.
  const Case cases[] = {
      {"with a password", "demo-password", "demo-password", R"({"password":"demo-password"})", true},
      {"without a password", "", nullptr, "{}", true},
      {"refused", "demo-password", "wrong-password", R"({"password":"wrong-password"})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SecurityRig r(c.password);
    SecurityScreen& screen = r.open();
    // Until the identities have loaded, the account counts as having a password, so the row
    // without one would be prompted if the click came too early. The drain then lets the page take
    // the answer in.
    ASSERT_TRUE(spinUntil([&] { return r.requests("GET", "/api/v1/app/me/identities").size() == 1; }));
    test::drainEvents();
    EXPECT_EQ(screen.changePasswordButton()->isVisibleTo(&screen), !c.password.empty());
    screen.deleteButton()->click();
    auto* question = r.modal<ConfirmDialog>();
    ASSERT_NE(question, nullptr);
    question->findChild<QPushButton*>(QStringLiteral("confirmOk"))->click();
    if (c.typed) {
      auto* prompt = r.modal<security::PasswordPromptDialog>();
      ASSERT_NE(prompt, nullptr);
      // Sending the password may destroy the prompt along with its field. The guarded pointer lets
      // the check below accept a field that is gone or one that is empty.
      QPointer<QLineEdit> field(prompt->field());
      field->setText(QString::fromLatin1(c.typed));
      emit field->returnPressed();
      test::drainEvents();
      EXPECT_TRUE(field.isNull() || field->text().isEmpty()) << "the password stays in its field";
    }
    ASSERT_TRUE(spinUntil([&] { return r.requests("POST", "/api/v1/app/me/deletion-request").size() == 1; }));
    EXPECT_EQ(r.requests("POST", "/api/v1/app/me/deletion-request")[0].body, c.body);
    // A deletion request carries a key by which the service can recognise a repeat of the same
    // request.
    EXPECT_TRUE(r.requests("POST", "/api/v1/app/me/deletion-request")[0].header("idempotency-key").has_value());
    // After a refusal there is no receipt: the toast tells the user and the session stays, so the
    // remaining steps are skipped.
    if (!c.signedOut) {
      ASSERT_TRUE(spinUntil([&] { return r.toast() == "That password is not right."; }));
      EXPECT_NE(r.rig.state().signedIn(), nullptr);
      continue;
    }
    auto* receipt = r.modal<security::DeletionReceiptDialog>();
    ASSERT_NE(receipt, nullptr);
    receipt->reject();
    test::drainEvents();
    EXPECT_TRUE(receipt->isVisible()) << "only Done closes the receipt";
    // The request has succeeded by now, but the user stays signed in while the receipt is open.
    EXPECT_NE(r.rig.state().signedIn(), nullptr);
    receipt->doneButton()->click();
    // Sign-out follows the Done button and takes a while, so it is awaited and not checked
    // straight away.
    ASSERT_TRUE(spinUntil([&] { return r.rig.state().is<SignedOut>(); }));
  }
}

}  // namespace
}  // namespace ivrelt
