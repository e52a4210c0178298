// The shift dialogs and the register dialog over real HTTP on 127.0.0.1: one key per opening,
// sent again on a retried press; a dialog closed while its request runs; what the amount field
// lets in; the no-sale's order of drawer and record.
#include "features/shifts/public/shift_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/providers.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "features/printing/public/cash_drawer.h"
#include "features/printing/public/print_settings.h"
#include "features/shifts/model/shift_forms.h"
#include "printing/fake_printing.h"
#include "session_rig.h"
#include "shift_fixtures.h"
#include "support/form_dialog_close.h"
#include "today/today_fixtures.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeIdempotentWrites;
using test::spinUntil;

// Plays the cashier with key presses and button clicks against a fake service, then checks both
// what the dialog shows and which requests arrived. DialogRig holds the signed-in session, the
// parent window and a listening socket that plays the drawer. Case tables give each dialog an
// opener, which returns a coroutine still waiting, and a finder, which returns the dialog on
// screen; the opener has to run first, and its task is kept until the dialog ends, because the
// result comes out of it. The last test needs no window: it runs the no-sale logic with two
// lambdas in place of drawer and service.
void typeKeys(QLineEdit* field, const QString& keys) {
  for (const QChar c : keys) {
    // Each UTF-16 unit goes as its own press, so the field judges the text after every character.
    // Bengali digits are one unit each and survive this; a character made of a surrogate pair
    // would be split.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    // sendEvent delivers before it returns, so the event can live on the stack and the field's
    // text is settled for the next character.
    QCoreApplication::sendEvent(field, &press);
  }
}

PosContext counterContext() { return test::shiftContext({QStringLiteral("pos.sell"), QStringLiteral("pos.drawer")}); }

// A window in English over a signed-in session whose counter context is fixed.
struct DialogRig {
  DialogRig() {
    rig.startSignedIn({"s-1"}, {test::fixedPosContext(counterContext())});
    // The language is fixed because the tests compare whole sentences, such as "Try again" on the
    // button.
    new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
    window.resize(900, 700);
    window.show();
  }
  // A network printer on 127.0.0.1 that the drawer hangs on; each pulse is one connection.
  void setUpDrawer() {
    // Called only by cases that need a drawer; a rig without this call gives the "No cash drawer
    // is connected" path that NoSaleWithoutADrawerSendsNothing checks.
    rig.services().add(std::make_unique<test::FakePrinting>());
    // Listening comes before saving the settings: no port is asked for, so the system picks a free
    // one, and serverPort() knows it only from here on.
    ASSERT_TRUE(drawer.listen(QHostAddress::LocalHost));
    test::run(rig.container->notifier(drawerSettingsProvider)
                  .save({.via = DrawerVia::network, .host = QStringLiteral("127.0.0.1"), .port = drawer.serverPort()}));
  }
  // Takes the waiting connections off the server and adds them to a running total, so a caller may
  // poll it without counting a pulse twice. The total covers the rig's whole life, not the time
  // since the last call.
  int pulses() {
    while (drawer.hasPendingConnections()) {
      // Accepted sockets are children of the server and would stay until it is destroyed;
      // deleteLater frees each one from the event loop.
      drawer.nextPendingConnection()->deleteLater();
      ++pulsed;
    }
    return pulsed;
  }
  template <class D>
  D* dialog() {
    // Waits for a dialog of type D below the window and returns null, with a failure recorded, if
    // none appears. findChild takes any match, so an earlier dialog of the same type has to be
    // destroyed first; tests that open several in one rig drain events in between for this reason.
    D* found = nullptr;
    EXPECT_TRUE(spinUntil([&] { return (found = window.findChild<D*>()) != nullptr; }));
    return found;
  }
  // Members are destroyed from the bottom up, so the window and the dialogs still in it go before
  // the session whose container those dialogs were given. Keep the rig above the window.
  test::SessionRig rig;
  QWidget window;
  QTcpServer drawer;
  int pulsed = 0;
};

// The first request is committed, but its answer is lost on the way back (a gateway gives up
// on it); every later one is answered. A dropped connection would not do: the transport sends
// the request again by itself.
test::FakeHandler loseTheFirstAnswer(const FakeIdempotentWrites& writes) {
  // Shared, so that copies of the handler agree on which request was the first; the atomic
  // exchange lets exactly one call see true.
  auto first = std::make_shared<std::atomic<bool>>(true);
  return [inner = writes.handler(), first](const test::FakeRequest& request) {
    // The inner handler runs before the answer is chosen, which is what commits the write although
    // a 502 goes back. With the two steps swapped the first request would store nothing, and one
    // commit at the end would no longer prove that the key was recognised.
    FakeAnswer answer = inner(request);
    if (first->exchange(false)) return FakeAnswer::text("Bad gateway", 502);
    return answer;
  };
}

// Gives one entry per request to the path, in the order of the service's log. A request without
// the header still counts, as an empty string, so a missing key shows up as such and not as a
// missing request.
std::vector<std::string> keysOf(const test::FakeService& service, const std::string& path) {
  std::vector<std::string> keys;
  for (const test::FakeRequest& r : service.requests()) {
    if (r.path == path) keys.push_back(r.header("idempotency-key").value_or(""));
  }
  return keys;
}

// Presses the dialog's button twice: the first answer is lost, the second press must send the
// same key, and the service commits once.
struct RetryCase {
  const char* name;
  // Used twice: the fake answers POSTs on this path, and keysOf picks the logged requests by it.
  std::string path;
  Json answer;
  // Opens the dialog and fills it; returns the task that awaits it.
  std::function<QCoro::Task<bool>(DialogRig&)> open;
  // Runs after open: waits for the dialog, types valid input and returns it with its button ready
  // to press.
  std::function<ShiftDialog*(DialogRig&)> find;
};

// Reduces a shift result to a bool so that dialogs with different results fit one table: a shift
// means the write went through, nullopt that the dialog ended without one. The task is taken by
// value and so lives in this coroutine's frame while it is awaited.
QCoro::Task<bool> opened(QCoro::Task<std::optional<api::SessionDetailDto>> task) {
  const std::optional<api::SessionDetailDto> shift = co_await std::move(task);
  co_return shift.has_value();
}

TEST(ShiftDialogs, ARetriedPressSendsTheSameKeyAndRecordsOnce) {
  const RetryCase cases[] = {
      {"open shift", "/api/v1/app/pos/registers/r1/open", test::detailJson({{"status", "OPEN"}}),
       [](DialogRig& d) {
         return opened(showOpenShift(&d.window, *d.rig.container, test::registerDto("r1", true, false), "BDT"));
       },
       [](DialogRig& d) -> ShiftDialog* {
         auto* dialog = d.dialog<OpenShiftDialog>();
         // The digits fold to 2000 as they are typed, so this row also shows that folded input
         // enables the button.
         typeKeys(dialog->amountField(), QStringLiteral("২০০০"));
         return dialog;
       }},
      {"pay-out", "/api/v1/app/pos/sessions/s-1/cash", test::detailJson({{"status", "OPEN"}}),
       [](DialogRig& d) { return showCashMovement(&d.window, *d.rig.container, "s-1", "BDT"); },
       [](DialogRig& d) -> ShiftDialog* {
         auto* dialog = d.dialog<CashMovementDialog>();
         typeKeys(dialog->amountField(), QStringLiteral("350"));
         typeKeys(dialog->reasonField(), QStringLiteral("Tea"));
         return dialog;
       }},
      {"close shift", "/api/v1/app/pos/sessions/s-1/close", test::detailJson(),
       [](DialogRig& d) { return opened(showCloseShift(&d.window, *d.rig.container, "s-1", "BDT")); },
       [](DialogRig& d) -> ShiftDialog* {
         auto* dialog = d.dialog<CloseShiftDialog>();
         // The close dialog first reads the shift over HTTP; the count is typed only once that
         // answer is in.
         EXPECT_TRUE(spinUntil([&] { return dialog->loaded(); }));
         typeKeys(dialog->countedField(), QStringLiteral("11180.5"));
         return dialog;
       }},
      {"new register", "/api/v1/app/pos/registers", test::registerJson("r9", true, false),
       [](DialogRig& d) { return showRegisterDialog(&d.window, *d.rig.container); },
       [](DialogRig& d) -> ShiftDialog* {
         auto* dialog = d.dialog<RegisterDialog>();
         // The location list arrives by request as well, and a register cannot be saved without a
         // location, so the case waits for the single entry.
         EXPECT_TRUE(spinUntil([&] { return dialog->locationBox()->count() == 1; }));
         typeKeys(dialog->nameField(), QStringLiteral("Back till"));
         return dialog;
       }},
  };
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig per case starts with an empty request log and no open dialog; the count of two
    // keys below relies on that.
    DialogRig d;
    FakeIdempotentWrites writes([answer = c.answer](const FakeIdempotentWrites::Commit&, size_t) { return answer; });
    // The routes are in place before the dialog opens, since the close and register dialogs send
    // reads of their own before they can be filled in.
    d.rig.service.on("POST", c.path, loseTheFirstAnswer(writes));
    d.rig.service.on("GET", "/api/v1/app/pos/sessions/s-1", FakeAnswer::json(test::detailJson({{"status", "OPEN"}})));
    d.rig.service.on("GET", "/api/v1/app/inventory/locations", FakeAnswer::json(test::locationsJson()));
    QCoro::Task<bool> task = c.open(d);
    ShiftDialog* dialog = c.find(d);
    ASSERT_NE(dialog, nullptr);
    // Its own window title, never the program's name.
    auto* heading = dialog->findChild<QLabel*>(QStringLiteral("shiftDialogTitle"));
    ASSERT_NE(heading, nullptr);
    EXPECT_FALSE(dialog->windowTitle().isEmpty());
    EXPECT_EQ(dialog->windowTitle(), heading->text());
    // Becomes null when the dialog is destroyed, so a dialog that closed on the lost answer fails
    // an assertion instead of being used after its end.
    QPointer<ShiftDialog> alive(dialog);
    ASSERT_TRUE(dialog->actionButton()->isEnabled());
    dialog->actionButton()->click();
    if (c.path == "/api/v1/app/pos/registers") {
      // The register dialog shows its failures in the message bar and stays open.
      ASSERT_TRUE(spinUntil([&] { return writes.requests() == 1 && dialog->actionButton()->isEnabled(); }));
    } else {
      // Either outcome ends the wait: an error text, or the dialog gone. The second is the
      // failure, and the next assertion reports it with the counts instead of letting the wait run
      // out.
      ASSERT_TRUE(spinUntil([&] { return !alive || !dialog->errorText().isEmpty(); }));
      ASSERT_TRUE(alive) << "requests: " << writes.requests() << " commits: " << writes.commits().size();
      EXPECT_EQ(writes.commits().size(), 1u);
    }
    ASSERT_TRUE(alive);
    dialog->actionButton()->click();
    // The task yields true only if the second press got a usable answer. The commit count stays at
    // 1 because that answer was the stored one, found by its key.
    EXPECT_TRUE(test::run(std::move(task)));
    EXPECT_EQ(writes.commits().size(), 1u);
    const std::vector<std::string> keys = keysOf(d.rig.service, c.path);
    // Two requests for two presses: the transport has not repeated the 502 by itself. The size is
    // asserted first because the lines below index into the list.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_FALSE(keys[0].empty());
    EXPECT_EQ(keys[0], keys[1]);
  }
}

// The shift writes as the counter meets them, each over one opening: a lost or unreadable
// answer freezes the dialog and the retry sends the same bytes under the same key; a refusal
// with a reason frees it, and an edit goes out under a new key; a reused key reads as done.
struct ShiftWriteCase {
  const char* name;
  std::string path;
  Json answer;
  std::function<QCoro::Task<bool>(DialogRig&)> open;
  std::function<ShiftDialog*(DialogRig&)> find;
  // Object name of a line edit and the text put into it. The text must also occur in the request
  // body, so write amounts as they are sent: "11180.5" is found there, "11180.50" would not be.
  std::vector<std::pair<const char*, const char*>> typed;
  // The edit made after a refusal. Its text must differ from the one in `typed`, because the test
  // expects the second body to differ from the first and to contain it.
  const char* changedField;
  const char* changedText;
  // What a reused key's record is read from; empty: the write's answer is not read, and neither
  // is a 2xx of any body a lost answer.
  std::string fetched = "/api/v1/app/pos/sessions/s-1";
};

// The no-sale task has no result, so true says only that the dialog ended; whether the write went
// out is read from the request log.
QCoro::Task<bool> noSaleClosed(QCoro::Task<> task) {
  co_await std::move(task);
  co_return true;
}

std::vector<ShiftWriteCase> shiftWrites() {
  return {
      {"open shift",
       "/api/v1/app/pos/registers/r1/open",
       test::detailJson({{"status", "OPEN"}}),
       [](DialogRig& d) {
         return opened(showOpenShift(&d.window, *d.rig.container, test::registerDto("r1", true, false), "BDT"));
       },
       [](DialogRig& d) -> ShiftDialog* { return d.dialog<OpenShiftDialog>(); },
       {{"openShiftAmount", "2000"}, {"openShiftNote", "Float from the safe"}},
       "openShiftAmount",
       "1500"},
      {"cash movement",
       "/api/v1/app/pos/sessions/s-1/cash",
       test::detailJson({{"status", "OPEN"}}),
       [](DialogRig& d) { return showCashMovement(&d.window, *d.rig.container, "s-1", "BDT"); },
       [](DialogRig& d) -> ShiftDialog* { return d.dialog<CashMovementDialog>(); },
       {{"cashAmount", "350"}, {"cashReason", "Tea"}},
       "cashAmount",
       "300"},
      {"close shift",
       "/api/v1/app/pos/sessions/s-1/close",
       test::detailJson(),
       [](DialogRig& d) { return opened(showCloseShift(&d.window, *d.rig.container, "s-1", "BDT")); },
       [](DialogRig& d) -> ShiftDialog* {
         auto* dialog = d.dialog<CloseShiftDialog>();
         EXPECT_TRUE(spinUntil([&] { return dialog->loaded(); }));
         return dialog;
       },
       {{"closeCounted", "11180.5"}, {"closeNote", "Short by a coin"}},
       "closeCounted",
       "11000"},
      {"new register",
       "/api/v1/app/pos/registers",
       test::registerJson("r9", true, false),
       [](DialogRig& d) { return showRegisterDialog(&d.window, *d.rig.container); },
       [](DialogRig& d) -> ShiftDialog* {
         auto* dialog = d.dialog<RegisterDialog>();
         EXPECT_TRUE(spinUntil([&] { return dialog->locationBox()->count() == 1; }));
         return dialog;
       },
       {{"registerName", "Back till"}},
       "registerName",
       "Front till",
       "/api/v1/app/pos/registers"},
      {"no-sale",
       "/api/v1/app/pos/registers/r1/no-sale",
       Json::object(),
       [](DialogRig& d) {
         // Set up before the opening, as the drawer is pulsed before anything is sent: without it
         // this case would stop at the drawer and no POST would arrive.
         d.setUpDrawer();
         return noSaleClosed(showNoSale(&d.window, *d.rig.container, false, "r1"));
       },
       [](DialogRig& d) -> ShiftDialog* { return d.dialog<NoSaleDialog>(); },
       {{"noSaleReason", "Change for a 1000 note"}},
       "noSaleReason",
       "Change for the bKash agent",
       ""},
  };
}

struct ShiftWriteRun {
  // Answers the reads the dialogs make while loading or after a reused key. The POST is left to
  // each test, which must set it before pressing.
  explicit ShiftWriteRun(const ShiftWriteCase& c) : c(c) {
    d.rig.service.on("GET", "/api/v1/app/pos/sessions/s-1", FakeAnswer::json(test::detailJson({{"status", "OPEN"}})));
    d.rig.service.on("GET", "/api/v1/app/inventory/locations", FakeAnswer::json(test::locationsJson()));
    d.rig.service.on("GET", "/api/v1/app/pos/registers",
                     FakeAnswer::json(Json::array({test::registerJson("r1", true, false)})));
  }
  // Opens the dialog and fills the fields with setText, which replaces the whole content at once
  // instead of key by key. Returns null if no dialog came up, so callers assert on the result
  // before using it.
  ShiftDialog* open() {
    task.emplace(c.open(d));
    ShiftDialog* dialog = c.find(d);
    if (dialog == nullptr) return nullptr;
    for (const auto& [name, text] : c.typed)
      dialog->findChild<QLineEdit*>(QString::fromLatin1(name))->setText(QString::fromUtf8(text));
    return dialog;
  }
  // Clicks and waits until that one attempt is over: the dialog is destroyed, hidden, or its
  // button is no longer busy. The order of the checks matters, since the button can be asked only
  // while the dialog exists.
  static void press(ShiftDialog* dialog) {
    QPointer<ShiftDialog> shown(dialog);
    ASSERT_TRUE(dialog->actionButton()->isEnabled());
    dialog->actionButton()->click();
    spinUntil([&] { return !shown || !shown->isVisible() || !shown->actionButton()->busy(); });
  }
  // Filters by method as well as path, because registers are listed with a GET on the very path a
  // new one is posted to.
  std::vector<test::FakeRequest> writes() const {
    std::vector<test::FakeRequest> out;
    for (const test::FakeRequest& r : d.rig.service.requests())
      if (r.method == "POST" && r.path == c.path) out.push_back(r);
    return out;
  }
  // Refers to the row in the caller's table, which the range-based for keeps alive for the whole
  // loop; a run must not outlive its iteration.
  const ShiftWriteCase& c;
  DialogRig d;
  // Empty until open() has run; the tests move the task out to await it, so it can be awaited
  // once.
  std::optional<QCoro::Task<bool>> task;
};

TEST(ShiftDialogs, ALostAnswerFreezesTheDialogAndTheRetrySendsTheSameBytesUnderTheSameKey) {
  for (const ShiftWriteCase& c : shiftWrites()) {
    SCOPED_TRACE(c.name);
    ShiftWriteRun r(c);
    FakeIdempotentWrites writes([answer = c.answer](const FakeIdempotentWrites::Commit&, size_t) { return answer; });
    auto seen = std::make_shared<std::atomic<int>>(0);
    // A gateway's 502, then a 2xx whose body is not what the write answers (for a write whose
    // answer is not read, a 503 after the write was stored), then the stored answer.
    const bool reads = !c.fetched.empty();
    r.d.rig.service.on("POST", c.path, [inner = writes.handler(), seen, reads](const test::FakeRequest& request) {
      // Counts the requests across copies of the handler. Request 1 returns before the store is
      // reached, request 2 is stored but answered with something useless, request 3 repeats the
      // key and gets the stored answer: three requests, one commit.
      const int n = ++*seen;
      if (n == 1) return FakeAnswer::text("Bad gateway", 502);
      FakeAnswer answer = inner(request);
      if (n == 2)
        return reads ? FakeAnswer::text("<html>proxy</html>", 200, "text/html") : FakeAnswer::text("Busy", 503);
      return answer;
    });
    ShiftDialog* dialog = r.open();
    ASSERT_NE(dialog, nullptr);
    for (const char* lost : {"502", reads ? "unreadable 200" : "503"}) {
      SCOPED_TRACE(lost);
      // On the second round the dialog is already frozen, and press() asserts that its button is
      // enabled: freezing locks the fields but must leave the retry open.
      ShiftWriteRun::press(dialog);
      ASSERT_TRUE(dialog->isVisible());
      EXPECT_TRUE(dialog->frozen());
      EXPECT_FALSE(dialog->errorText().isEmpty());
      EXPECT_EQ(dialog->actionButton()->label(), QStringLiteral("Try again"));
      for (const auto& [name, text] : c.typed) {
        auto* field = dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
        EXPECT_EQ(field->text(), QString::fromUtf8(text)) << name;
        EXPECT_TRUE(field->isReadOnly()) << name;
      }
    }
    ShiftWriteRun::press(dialog);
    EXPECT_TRUE(test::run(std::move(*r.task)));
    const std::vector<test::FakeRequest> sent = r.writes();
    ASSERT_EQ(sent.size(), 3u);
    // Bytes and key are compared with the first request. A retry with the same key and another
    // body would be a different request under a used key, which a service may refuse.
    for (const test::FakeRequest& q : sent) {
      EXPECT_EQ(q.body, sent[0].body);
      EXPECT_EQ(q.header("idempotency-key"), sent[0].header("idempotency-key"));
    }
    for (const auto& [name, text] : c.typed) EXPECT_NE(sent[0].body.find(text), std::string::npos) << name;
    EXPECT_EQ(writes.commits().size(), 1u);
    // A no-sale pulses the drawer on every press, the retries too.
    if (!reads) EXPECT_TRUE(spinUntil([&] { return r.d.pulses() == 3; }));
  }
}

TEST(ShiftDialogs, ARefusalFreesTheDialogForAnEditUnderANewKeyAndAReusedKeyReadsAsDone) {
  for (const ShiftWriteCase& c : shiftWrites()) {
    SCOPED_TRACE(c.name);
    {
      SCOPED_TRACE("a refusal, then an edit");
      ShiftWriteRun r(c);
      // The 422 brings a message and no code, so it is a plain refusal: the service has decided,
      // nothing is in doubt, and the dialog shows its words and unlocks the fields.
      r.d.rig.service.onSequence(
          "POST", c.path,
          {FakeAnswer::json(Json{{"message", "The drawer is being counted"}}, 422), FakeAnswer::json(c.answer)});
      ShiftDialog* dialog = r.open();
      ASSERT_NE(dialog, nullptr);
      ShiftWriteRun::press(dialog);
      ASSERT_TRUE(dialog->isVisible());
      EXPECT_FALSE(dialog->frozen());
      EXPECT_EQ(dialog->errorText(), QStringLiteral("The drawer is being counted"));
      auto* changed = dialog->findChild<QLineEdit*>(QString::fromLatin1(c.changedField));
      EXPECT_FALSE(changed->isReadOnly());
      changed->setText(QString::fromUtf8(c.changedText));
      ShiftWriteRun::press(dialog);
      EXPECT_TRUE(test::run(std::move(*r.task)));
      const std::vector<test::FakeRequest> sent = r.writes();
      ASSERT_EQ(sent.size(), 2u);
      // The key has to change along with the body; the old key stands for the request that was
      // refused.
      EXPECT_NE(sent[1].header("idempotency-key"), sent[0].header("idempotency-key"));
      EXPECT_NE(sent[1].body, sent[0].body);
      EXPECT_NE(sent[1].body.find(c.changedText), std::string::npos);
    }
    {
      SCOPED_TRACE("a reused key");
      ShiftWriteRun r(c);
      // The answer says that the key is already taken. The dialog must treat the write as done:
      // one POST, no retry, and the record read from `fetched` where the case has one.
      r.d.rig.service.on("POST", c.path,
                         FakeAnswer::json(Json{{"code", "IDEMPOTENCY_KEY_REUSED"},
                                               {"message", "This idempotency key was used with another request."},
                                               {"details", {{"id", "s-1"}}}},
                                          422));
      ShiftDialog* dialog = r.open();
      ASSERT_NE(dialog, nullptr);
      // Taken after the opening, because the close dialog has already read the session by then;
      // only a rise above this number shows the read that follows the reused key.
      const size_t reads = c.fetched.empty() ? 0 : r.d.rig.requestsTo(c.fetched);
      ShiftWriteRun::press(dialog);
      EXPECT_TRUE(test::run(std::move(*r.task)));
      EXPECT_EQ(r.writes().size(), 1u);
      if (!c.fetched.empty()) EXPECT_GT(r.d.rig.requestsTo(c.fetched), reads);
    }
  }
}

TEST(ShiftDialogs, EveryOpeningOfADialogHasItsOwnKey) {
  DialogRig d;
  FakeIdempotentWrites writes([](const FakeIdempotentWrites::Commit&, size_t) { return test::detailJson(); });
  d.rig.service.on("POST", "/api/v1/app/pos/sessions/s-1/cash", writes.handler());
  for (int i = 0; i < 2; ++i) {
    QCoro::Task<bool> task = showCashMovement(&d.window, *d.rig.container, "s-1", "BDT");
    auto* dialog = d.dialog<CashMovementDialog>();
    typeKeys(dialog->amountField(), QStringLiteral("100"));
    typeKeys(dialog->reasonField(), QStringLiteral("Change"));
    dialog->actionButton()->click();
    EXPECT_TRUE(test::run(std::move(task)));
    // Lets the closed dialog be deleted before the next round, where findChild could otherwise
    // return the old one.
    test::drainEvents();
  }
  // Both rounds send the same bytes, so the key alone tells them apart: a key shared by the
  // openings would have returned the stored answer and left one commit.
  EXPECT_EQ(writes.commits().size(), 2u);
}

TEST(ShiftDialogs, AWritingDialogWaitsForItsAnswerAndOneClosedWhileLoadingAppliesNothing) {
  DialogRig d;
  // The answer comes well after the dialog is gone.
  d.rig.service.on("POST", "/api/v1/app/pos/registers/r1/open",
                   FakeAnswer::json(test::detailJson({{"status", "OPEN"}})).withDelay(std::chrono::milliseconds(300)));
  d.rig.service.on("POST", "/api/v1/app/pos/sessions/s-1/close",
                   FakeAnswer::json(test::detailJson()).withDelay(std::chrono::milliseconds(300)));
  d.rig.service.on("GET", "/api/v1/app/pos/sessions/s-1",
                   FakeAnswer::json(test::detailJson({{"status", "OPEN"}})).withDelay(std::chrono::milliseconds(300)));

  {
    SCOPED_TRACE("open shift, a close refused mid-request");
    QCoro::Task<std::optional<api::SessionDetailDto>> task =
        showOpenShift(&d.window, *d.rig.container, test::registerDto("r1", true, false), "BDT");
    auto* dialog = d.dialog<OpenShiftDialog>();
    typeKeys(dialog->amountField(), QStringLiteral("500"));
    dialog->actionButton()->click();
    // Waits until the request has reached the service, so that the reject below really falls
    // between sending and the delayed answer.
    ASSERT_TRUE(spinUntil([&] { return d.rig.requestsTo("/api/v1/app/pos/registers/r1/open") == 1; }));
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible()) << "a writing dialog waits for its answer";
    // The refused close has not cancelled anything: the answer comes after its 300 ms and the task
    // returns the shift.
    EXPECT_TRUE(test::run(std::move(task)).has_value());
    test::drainEvents();
    EXPECT_EQ(d.window.findChild<OpenShiftDialog*>(), nullptr);
  }
  {
    SCOPED_TRACE("close shift, closed while it loads");
    QCoro::Task<std::optional<api::SessionDetailDto>> task = showCloseShift(&d.window, *d.rig.container, "s-1", "BDT");
    auto* dialog = d.dialog<CloseShiftDialog>();
    // No write is running yet, only the delayed read, so this close is accepted and the task ends
    // without a shift.
    dialog->reject();
    EXPECT_EQ(test::run(std::move(task)), std::nullopt);
    // The condition is never true; the call just keeps events running for 600 ms, twice the delay,
    // so the late answer arrives while no dialog is there to take it.
    test::spinUntil([] { return false; }, std::chrono::milliseconds(600));
  }
  {
    SCOPED_TRACE("close shift, closed mid-request");
    QCoro::Task<std::optional<api::SessionDetailDto>> task = showCloseShift(&d.window, *d.rig.container, "s-1", "BDT");
    auto* dialog = d.dialog<CloseShiftDialog>();
    ASSERT_TRUE(spinUntil([&] { return dialog->loaded(); }));
    typeKeys(dialog->countedField(), QStringLiteral("100"));
    dialog->actionButton()->click();
    ASSERT_TRUE(spinUntil([&] { return d.rig.requestsTo("/api/v1/app/pos/sessions/s-1/close") == 1; }));
    // Deleting goes round reject(), which a writing dialog turns down, and so covers a dialog
    // destroyed from outside. The waiting task must still finish, with nullopt, and not hang.
    delete dialog;
    EXPECT_EQ(test::run(std::move(task)), std::nullopt);
    test::spinUntil([] { return false; }, std::chrono::milliseconds(600));
  }
}

// Each dialog's fields are a draft: a close after typing asks once; keeping the edits leaves the
// dialog with the text typed; blanks alone are no edit.
TEST(ShiftDialogs, ClosingAfterTypingAsksOnceBeforeDroppingTheText) {
  DialogRig d;
  struct Case {
    const char* name;
    std::function<QLineEdit*()> open;  // opens the dialog, gives the field typed into
    const char* typed;
    bool asks;
  };
  // Declared before the cases because their openers store the coroutine here; it must stay until
  // the dialog has ended and is awaited at the end of each round.
  std::optional<QCoro::Task<>> task;
  // Finds a field by object name and waits until it is visible, so a dialog that is still being
  // built or already hidden does not count.
  const auto field = [&d](const char* objectName) {
    QLineEdit* found = nullptr;
    EXPECT_TRUE(spinUntil([&] {
      return (found = d.window.findChild<QLineEdit*>(QString::fromLatin1(objectName))) && found->isVisible();
    }));
    return found;
  };
  const Case cases[] = {
      {"open shift, a float typed",
       [&] {
         // The lambda captures nothing and gets window and container as parameters: a coroutine
         // keeps its parameters in its own frame, while captures would vanish with this temporary
         // lambda at the end of the statement. It also drops the result, so the three openers
         // share one task type.
         task = [](QWidget* w, ProviderContainer& c) -> QCoro::Task<> {
           co_await showOpenShift(w, c, test::registerDto("r1", true, false), "BDT");
         }(&d.window, *d.rig.container);
         return field("openShiftAmount");
       },
       "500", true},
      {"cash movement, a reason typed",
       [&] {
         task = [](QWidget* w, ProviderContainer& c) -> QCoro::Task<> {
           co_await showCashMovement(w, c, "s-1", "BDT");
         }(&d.window, *d.rig.container);
         return field("cashReason");
       },
       "Tea", true},
      {"no-sale, only blanks",
       [&] {
         task = showNoSale(&d.window, *d.rig.container, false, "r1");
         return field("noSaleReason");
       },
       "   ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QLineEdit* typedInto = c.open();
    ASSERT_NE(typedInto, nullptr);
    auto* dialog = qobject_cast<ShiftDialog*>(typedInto->window());
    ASSERT_NE(dialog, nullptr);
    typeKeys(typedInto, QString::fromUtf8(c.typed));
    dialog->reject();
    // After typed text the first close leaves a question open; after blanks there is none, and
    // that same reject() has already closed the dialog.
    EXPECT_EQ(dialog->asking(), c.asks);
    if (c.asks) {
      // A second close while the question is open asks nothing more; "Cancel" keeps the text.
      dialog->reject();
      ConfirmDialog* question = nullptr;
      // The question is looked up among the application's top-level windows, and only a visible
      // one counts. Waiting is needed since it need not be on screen when reject() returns.
      ASSERT_TRUE(spinUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* q = qobject_cast<ConfirmDialog*>(w); q && q->isVisible()) question = q;
        return question != nullptr;
      }));
      question->reject();
      ASSERT_TRUE(spinUntil([&] { return !dialog->asking(); }));
      EXPECT_TRUE(dialog->isVisible());
      EXPECT_EQ(typedInto->text(), QString::fromUtf8(c.typed));
      // Ends the dialog for good this time; the task awaited below would otherwise never finish.
      test::closeDropping(dialog);
    }
    test::run(std::move(*task));
    test::drainEvents();
    EXPECT_EQ(d.window.findChild<ShiftDialog*>(), nullptr);
  }
}

TEST(ShiftDialogs, AmountFieldsFoldBengaliDigitsAndKeepTwoDecimals) {
  DialogRig d;
  struct Case {
    const char* name;
    const char* typed;
    // True hands the text over in one piece, false key by key, and the two differ: "1,000" typed
    // loses only the comma and ends as "1000", pasted it is cut at the comma and ends as "1".
    bool paste;
    const char* field;
    // Whether what is left in the field can open a shift: "0" can, an empty field cannot.
    bool enabled;
  };
  const Case cases[] = {
      {"zero", "0", false, "0", true},
      {"empty", "", false, "", false},
      {"a comma typed is refused", "1,000", false, "1000", true},
      {"a comma pasted cuts the rest", "1,000", true, "1", true},
      {"a third decimal", "12.345", false, "12.34", true},
      {"Bengali digits typed", "১২৫০.৫", false, "1250.5", true},
      {"Bengali digits pasted", "৩০০", true, "300", true},
      {"letters", "abc", false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QCoro::Task<std::optional<api::SessionDetailDto>> task =
        showOpenShift(&d.window, *d.rig.container, test::registerDto("r1", true, false), "BDT");
    auto* dialog = d.dialog<OpenShiftDialog>();
    if (c.paste)
      dialog->amountField()->insert(QString::fromUtf8(c.typed));
    else
      typeKeys(dialog->amountField(), QString::fromUtf8(c.typed));
    EXPECT_EQ(dialog->amountField()->text(), QString::fromUtf8(c.field));
    EXPECT_EQ(dialog->actionButton()->isEnabled(), c.enabled);
    // Closing after an edit asks a question first, so a bare reject() would leave the rows with
    // text waiting.
    test::closeDropping(dialog);
    EXPECT_EQ(test::run(std::move(task)), std::nullopt);
    test::drainEvents();
  }
}

TEST(ShiftDialogs, NoSaleWithoutADrawerSendsNothing) {
  DialogRig d;
  // The route would accept the request, so a count of 0 below means that nothing was sent.
  d.rig.service.on("POST", "/api/v1/app/pos/registers/r1/no-sale", FakeAnswer::empty());
  QCoro::Task<> task = showNoSale(&d.window, *d.rig.container, false, "r1");
  auto* dialog = d.dialog<NoSaleDialog>();
  EXPECT_FALSE(dialog->actionButton()->isEnabled());
  typeKeys(dialog->reasonField(), QStringLiteral("Change for a 1000 note"));
  dialog->actionButton()->click();
  // The drawer is tried on the press and is not set up, so the message appears without any answer
  // from the service.
  ASSERT_TRUE(spinUntil([&] { return !dialog->errorText().isEmpty(); }));
  EXPECT_EQ(dialog->errorText(), QStringLiteral("No cash drawer is connected on this device."));
  EXPECT_EQ(d.rig.requestsTo("/api/v1/app/pos/registers/r1/no-sale"), 0u);
  test::closeDropping(dialog);
  test::run(std::move(task));
}

// The drawer first, then the record; `kick` stands for the drawer pulse and `record` for the
// dialog's attempt of its write (the dialog's own rows above send it for real).
TEST(NoSale, TheDrawerOpensBeforeTheRecord) {
  const PosStrings en(QStringLiteral("en"));
  enum class Drawer { opens, notSetUp, fails };
  struct Case {
    const char* name;
    Drawer drawer;
    bool offline;
    // Read only in rows that reach the record; where `records` is 0 its value has no effect.
    bool stored;  // what the record's attempt comes to
    bool done;
    const char* error;
    int records;
  };
  const Case cases[] = {
      {"online: pulse, then the record", Drawer::opens, false, true, true, "", 1},
      {"offline: pulse, nothing sent", Drawer::opens, true, true, true, "", 0},
      {"no drawer: nothing sent even online", Drawer::notSetUp, false, true, false,
       "No cash drawer is connected on this device.", 0},
      {"drawer fails: nothing sent", Drawer::fails, false, true, false, "The drawer did not open: paper out", 0},
      {"the record fails after the drawer opened", Drawer::opens, false, false, false, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> order;
    const Drawer drawer = c.drawer;
    // Both lambdas are named locals because a coroutine lambda reaches its captures through the
    // lambda object, which has to live until test::run returns.
    const DrawerKick kick = [&order, drawer]() -> QCoro::Task<> {
      // Noted before any throw, so a failing drawer leaves its mark too and order.front() exists
      // in every row.
      order.push_back("pulse");
      // The two failures give different texts: a missing drawer has its own sentence, any other
      // exception puts its what() after "The drawer did not open: ".
      if (drawer == Drawer::notSetUp) throw DrawerNotConfigured();
      if (drawer == Drawer::fails) throw std::runtime_error("paper out");
      co_return;
    };
    std::vector<KeyedRequest> sent;
    const bool stored = c.stored;
    const NoSaleRecord record = [&order, &sent, stored](KeyedRequest made) -> QCoro::Task<bool> {
      order.push_back("record");
      sent.push_back(std::move(made));
      co_return stored;
    };
    // The reason goes in with blanks around it; the body checked below holds "change", so trimming
    // is part of what is tested.
    const NoSaleOutcome outcome = test::run(runNoSale(kick, record, c.offline, "r1", "  change  ", en));
    EXPECT_EQ(order.front(), "pulse");
    EXPECT_EQ(outcome.done, c.done);
    // No error reads as an empty string. In the last row the outcome is not done and still has no
    // text: only drawer failures are worded here.
    EXPECT_EQ(outcome.error.value_or(QString()), QString::fromUtf8(c.error));
    ASSERT_EQ(sent.size(), size_t(c.records));
    for (const KeyedRequest& made : sent) {
      EXPECT_EQ(made.path, QStringLiteral("/api/v1/app/pos/registers/r1/no-sale"));
      EXPECT_EQ(made.body, QByteArray(R"({"reason":"change"})"));
    }
  }
}

}  // namespace
}  // namespace ivrelt
