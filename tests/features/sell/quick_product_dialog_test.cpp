// The quick product dialog and its gadget finder on screen, over real HTTP on 127.0.0.1: one
// key per opening sent again on a retried press, frozen while an outcome is unknown, Enter in the quantity field, the
// finder's choice in the request, a dialog closed mid-request, the source link and the not-found dialog.
#include "features/sell/ui/quick_product_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/screen_timer.h"
#include "core/ui/theme.h"
#include "features/sell/ui/gadget_finder.h"
#include "sell_quick_fixtures.h"
#include "session_rig.h"
#include "support/form_dialog_close.h"
#include "today/today_fixtures.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeIdempotentWrites;
using test::spinUntil;

// The routes are registered on the fake service and also given to sent(), which compares the whole
// path, so both uses must share the same spelling.
constexpr char kQuickPath[] = "/api/v1/app/pos/quick-product";
constexpr char kLookupPath[] = "/api/v1/app/pos/gadget-lookup";

// Sends one key press per character straight to the field, so its own filtering of input runs as
// it would for a real keyboard, and no focus is needed. The characters go in at the cursor: text
// already in the field stays, and an empty string sends nothing.
void typeInto(QLineEdit* field, const QString& keys) {
  for (const QChar c : keys) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(field, &press);
  }
}

// Delivered synchronously, so whatever the field does on Enter has been started by the time this
// returns. Requests and their answers still need the event loop.
void pressEnter(QLineEdit* field) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(field, &press);
}

// An English window over a signed-in session; the finder's timers on a hand clock.
struct QuickRig {
  // The session is given the products.create permission. The scheduler override puts the screen's
  // timers on the clock below, and the strings are fixed to English so that tests can compare
  // labels literally. The window is really shown, as several tests ask whether the dialog is
  // visible.
  QuickRig() {
    rig.startSignedIn({"s-1"}, {test::fixedPosContext(test::managerContext({QStringLiteral("products.create")})),
                                override(screenSchedulerProvider, std::shared_ptr<Scheduler>(clock))});
    new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
    window.resize(900, 800);
    window.show();
  }
  // The coroutine starts running at the call, so the dialog comes up before anyone awaits the
  // task. Callers keep the task and run it at the end to get the item, or nothing when the dialog
  // was cancelled. The code 8806095467528 is the one the request bodies are compared with.
  QCoro::Task<std::optional<api::CounterItemDto>> open() {
    return showQuickProduct(&window, *rig.container, QStringLiteral("reg-1"), QStringLiteral("8806095467528"));
  }
  // Spins the event loop until the dialog exists, whether visible or not. When none appears the
  // expectation fails and null is returned, so tests that go on to use it check the pointer first
  // or rely on it being there.
  QuickProductDialog* dialog() {
    QuickProductDialog* found = nullptr;
    EXPECT_TRUE(spinUntil([&] { return (found = window.findChild<QuickProductDialog*>()) != nullptr; }));
    return found;
  }
  // Copies the requests for one path in the order the service lists them, so sent[0] is the first
  // press and sent[1] the retry.
  std::vector<test::FakeRequest> sent(const std::string& path) const {
    std::vector<test::FakeRequest> out;
    for (const test::FakeRequest& r : rig.service.requests())
      if (r.path == path) out.push_back(r);
    return out;
  }

  // Members are destroyed in reverse order: first the window with the dialogs it owns, then the
  // session whose container they were opened with, then the clock. Moving the window above the rig
  // would leave dialogs alive past their container.
  std::shared_ptr<test::GadgetClock> clock = std::make_shared<test::GadgetClock>();
  test::SessionRig rig;
  QWidget window;
};

// Name and price are typed onto what the fields already hold, so this suits a fresh form. The
// quantity is cleared first because it starts at 1, and typing 3 would otherwise not leave a plain
// 3. Without a quantity that default of 1 stays and is sent.
void fillIn(QuickProductDialog* dialog, const char* name, const char* price, const char* quantity = nullptr) {
  typeInto(dialog->nameField(), QString::fromUtf8(name));
  typeInto(dialog->priceField(), QString::fromUtf8(price));
  if (quantity != nullptr) {
    dialog->quantityField()->clear();
    typeInto(dialog->quantityField(), QString::fromUtf8(quantity));
  }
}

// The first request is committed but its answer is lost on the way back; later ones are answered.
test::FakeHandler quickLoseTheFirstAnswer(const FakeIdempotentWrites& writes) {
  // The flag is shared, so copies of the handler still lose one answer between them. It is atomic
  // because the handler need not run on the test's thread.
  auto first = std::make_shared<std::atomic<bool>>(true);
  return [inner = writes.handler(), first](const test::FakeRequest& request) {
    // The write is done before the flag is looked at. That order makes the 502 a lost answer to a
    // committed write and not a request that failed.
    FakeAnswer answer = inner(request);
    if (first->exchange(false)) return FakeAnswer::text("Bad gateway", 502);
    return answer;
  };
}

TEST(QuickProductDialog, ARetriedPressSendsTheSameKeyAndMakesTheProductOnce) {
  QuickRig q;
  FakeIdempotentWrites writes([](const FakeIdempotentWrites::Commit&, size_t) { return test::quickItemJson(); });
  q.rig.service.on("POST", kQuickPath, quickLoseTheFirstAnswer(writes));
  QCoro::Task<std::optional<api::CounterItemDto>> task = q.open();
  QuickProductDialog* dialog = q.dialog();
  ASSERT_NE(dialog, nullptr);
  // Lets the wait below end if the dialog goes away instead of showing a problem; the assertion
  // after it then fails cleanly and no dead pointer is read.
  QPointer<QuickProductDialog> alive(dialog);
  fillIn(dialog, "Galaxy A55 5G", "42999");
  ASSERT_TRUE(dialog->saveButton()->isEnabled());
  dialog->saveButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !alive || !dialog->problemText().isEmpty(); }));
  ASSERT_TRUE(alive) << "a lost answer leaves the dialog open";
  EXPECT_EQ(writes.commits().size(), 1u);
  EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("Galaxy A55 5G")) << "everything stays as typed";
  // The problem text can show before the button is ready again, and clicking a disabled button
  // does nothing, so the retry waits for it.
  ASSERT_TRUE(spinUntil([&] { return dialog->saveButton()->isEnabled(); }));
  dialog->saveButton()->click();
  const std::optional<api::CounterItemDto> item = test::run(std::move(task));
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(item->variantId, QStringLiteral("v-new"));
  // Two requests arrived but the count has not moved since the first: the second came under a
  // known key and was answered with the product already made.
  EXPECT_EQ(writes.commits().size(), 1u);
  const std::vector<test::FakeRequest> sent = q.sent(kQuickPath);
  ASSERT_EQ(sent.size(), 2u);
  const std::string first = sent[0].header("idempotency-key").value_or("");
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(sent[1].header("idempotency-key").value_or(""), first);
  // The whole body is compared, so an extra field would fail too. The price goes as a number
  // although it was typed as text, and the untouched quantity goes as 1.
  EXPECT_EQ(Json::parse(sent[1].body), (Json{{"registerId", "reg-1"},
                                             {"barcode", "8806095467528"},
                                             {"name", "Galaxy A55 5G"},
                                             {"price", 42999},
                                             {"quantity", 1}}));
}

// The make's outcomes one by one: a 502 and then an answer that is not an item keep the dialog
// frozen with what was typed and send it again under the same key; a refusal with a reason frees
// it and an edit goes under a new key; a reused key's product is looked up by its code.
TEST(QuickProductDialog, ALostMakeFreezesARefusalFreesAndAReusedKeyLooksTheProductUp) {
  // Clicks Save and waits until the dialog is gone, hidden or no longer busy. This relies on the
  // button turning busy during the click; otherwise the wait would end before the answer. The
  // result of the wait is left to the caller's checks.
  const auto press = [](QuickProductDialog* dialog) {
    QPointer<QuickProductDialog> shown(dialog);
    dialog->saveButton()->click();
    spinUntil([&] { return !shown || !shown->isVisible() || !shown->saveButton()->busy(); });
  };
  {
    SCOPED_TRACE("lost twice, then answered");
    QuickRig q;
    FakeIdempotentWrites writes([](const FakeIdempotentWrites::Commit&, size_t) { return test::quickItemJson(); });
    auto seen = std::make_shared<std::atomic<int>>(0);
    q.rig.service.on("POST", kQuickPath, [inner = writes.handler(), seen](const test::FakeRequest& request) {
      // Request 1 gets a 502 without reaching the writes, so nothing is made. Request 2 is
      // committed, but its answer is replaced by JSON that is no item. Request 3 gets the stored
      // answer. The dialog can't tell the first two apart, so it must treat both as unknown
      // outcomes.
      const int n = ++*seen;
      if (n == 1) return FakeAnswer::text("Bad gateway", 502);
      FakeAnswer answer = inner(request);
      return n == 2 ? FakeAnswer::json(Json{{"status", "ok"}}) : answer;
    });
    QCoro::Task<std::optional<api::CounterItemDto>> task = q.open();
    QuickProductDialog* dialog = q.dialog();
    ASSERT_NE(dialog, nullptr);
    fillIn(dialog, "Galaxy A55 5G", "42999");
    // Both rounds must leave the same state: still open, frozen, and offering the same values
    // again. The inputs are read-only because an edited body under the old key would be a
    // different request.
    for (const char* lost : {"502", "not an item"}) {
      SCOPED_TRACE(lost);
      press(dialog);
      ASSERT_TRUE(dialog->isVisible());
      EXPECT_TRUE(dialog->frozen());
      EXPECT_FALSE(dialog->problemText().isEmpty());
      EXPECT_EQ(dialog->saveButton()->label(), QStringLiteral("Try again"));
      EXPECT_EQ(dialog->priceField()->text(), QStringLiteral("42999"));
      EXPECT_TRUE(dialog->priceField()->isReadOnly());
    }
    press(dialog);
    const std::optional<api::CounterItemDto> item = test::run(std::move(task));
    ASSERT_TRUE(item.has_value());
    // One commit for three requests: the first never reached the writes and the third only
    // repeated the second.
    EXPECT_EQ(writes.commits().size(), 1u);
    const std::vector<test::FakeRequest> sent = q.sent(kQuickPath);
    ASSERT_EQ(sent.size(), 3u);
    // Body and key are compared with the first request, so a retry that rebuilt either of them
    // would fail here.
    for (const test::FakeRequest& r : sent) {
      EXPECT_EQ(r.body, sent[0].body);
      EXPECT_EQ(r.header("idempotency-key"), sent[0].header("idempotency-key"));
    }
  }
  {
    SCOPED_TRACE("a refusal, then a changed price");
    QuickRig q;
    // The answers are used in order: the first press is refused, the second one accepted.
    q.rig.service.onSequence("POST", kQuickPath,
                             {FakeAnswer::json(Json{{"message", "The price is below the cost"}}, 422),
                              FakeAnswer::json(test::quickItemJson())});
    QCoro::Task<std::optional<api::CounterItemDto>> task = q.open();
    QuickProductDialog* dialog = q.dialog();
    ASSERT_NE(dialog, nullptr);
    fillIn(dialog, "Galaxy A55 5G", "42999");
    press(dialog);
    ASSERT_TRUE(dialog->isVisible());
    // A refusal is a known outcome: no product was made, so nothing has to be held fixed and the
    // fields can be edited again.
    EXPECT_FALSE(dialog->frozen());
    EXPECT_EQ(dialog->problemText(), QStringLiteral("The price is below the cost"));
    EXPECT_FALSE(dialog->priceField()->isReadOnly());
    // Typing adds to the text, so without the clear the new digits would join the old 42999.
    dialog->priceField()->clear();
    typeInto(dialog->priceField(), QStringLiteral("45999"));
    press(dialog);
    EXPECT_TRUE(test::run(std::move(task)).has_value());
    const std::vector<test::FakeRequest> sent = q.sent(kQuickPath);
    ASSERT_EQ(sent.size(), 2u);
    // The changed price makes it a new request, and the old key stays tied to the refused body.
    EXPECT_NE(sent[1].header("idempotency-key"), sent[0].header("idempotency-key"));
    EXPECT_EQ(Json::parse(sent[1].body).at("price"), 45999);
  }
  {
    SCOPED_TRACE("a reused key");
    QuickRig q;
    // The status is 422 as for the plain refusal above. The code in the body is what sends the
    // dialog to the lookup, where a bare message would free the form.
    q.rig.service.on("POST", kQuickPath,
                     FakeAnswer::json(Json{{"code", "IDEMPOTENCY_KEY_REUSED"},
                                           {"message", "This idempotency key was used with another request."}},
                                      422));
    q.rig.service.on("GET", "/api/v1/app/pos/lookup", FakeAnswer::json(test::quickItemJson()));
    QCoro::Task<std::optional<api::CounterItemDto>> task = q.open();
    QuickProductDialog* dialog = q.dialog();
    ASSERT_NE(dialog, nullptr);
    fillIn(dialog, "Galaxy A55 5G", "42999");
    press(dialog);
    const std::optional<api::CounterItemDto> item = test::run(std::move(task));
    ASSERT_TRUE(item.has_value()) << "the product made under the key goes on the bill";
    EXPECT_EQ(item->variantId, QStringLiteral("v-new"));
    // The make is not tried again under another key, which could create the product twice; the
    // single lookup below replaces the retry.
    EXPECT_EQ(q.sent(kQuickPath).size(), 1u);
    const std::vector<test::FakeRequest> looked = q.sent("/api/v1/app/pos/lookup");
    ASSERT_EQ(looked.size(), 1u);
    EXPECT_NE(looked[0].query.find("8806095467528"), std::string::npos);
  }
}

// The dialog is kept between openings: however the last one ended, the next starts as if built
// anew (fields, finder, problem line, frozen inputs) and writes under a key of its own, and what
// reaches the last opening late changes nothing. One built ahead of any opening, whole or still
// being built when the code comes, opens the same way.
TEST(QuickProductDialog, EveryOpeningStartsAfreshUnderItsOwnKey) {
  // The first five values say how a previous opening ended. The last two have no previous opening:
  // the dialog is prepared in advance, completely or in part.
  enum class End {
    saved,
    typedThenCancelled,
    refusedThenCancelled,
    lostThenClosedAnyway,
    searchAnsweredLate,
    builtAhead,
    halfBuiltAhead
  };
  struct Case {
    const char* name;
    End end;
  };
  const Case cases[] = {
      {"saved", End::saved},
      {"typed, then cancelled", End::typedThenCancelled},
      {"refused, then cancelled", End::refusedThenCancelled},
      {"an unknown outcome, then closed anyway", End::lostThenClosedAnyway},
      {"a finder search answered after the close", End::searchAnsweredLate},
      {"no opening yet: built ahead", End::builtAhead},
      {"no opening yet: opened while built ahead", End::halfBuiltAhead},
  };
  // Finds the visible confirmation among the application's top-level windows, since it is not
  // looked up through the rig's window, and accepts it. The assertion returns from the lambda
  // before a null question could be used.
  const auto acceptQuestion = [] {
    ConfirmDialog* question = nullptr;
    ASSERT_TRUE(spinUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<ConfirmDialog*>(w); d && d->isVisible()) question = d;
      return question != nullptr;
    }));
    question->accept();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuickRig q;
    // The make answers as the test says; the lookup's answer comes late.
    auto answer = std::make_shared<std::atomic<int>>(200);
    // The test changes the shared status between presses: 422 or 502 while the first opening is
    // being ended, and 200 again before the second one saves.
    q.rig.service.on("POST", kQuickPath, [answer](const test::FakeRequest&) {
      if (*answer == 422) return FakeAnswer::json(Json{{"message", "The price is below the cost"}}, 422);
      if (*answer == 502) return FakeAnswer::text("Bad gateway", 502);
      return FakeAnswer::json(test::quickItemJson());
    });
    // Counts a search when its request arrives, while the answer is held for another 300 ms. That
    // gap is where the test closes the dialog.
    auto lookups = std::make_shared<std::atomic<int>>(0);
    q.rig.service.on("POST", kLookupPath, [lookups](const test::FakeRequest&) {
      FakeAnswer found = FakeAnswer::json(test::foundPhoneJson());
      found.delay = std::chrono::milliseconds(300);
      ++*lookups;
      return found;
    });
    QuickProductDialog* dialog = nullptr;
    std::vector<test::FakeRequest> before;
    // Uses the plain pointer because the dialog is hidden, not deleted, when it closes. A
    // successful save ends the wait through the visibility, a refusal or a lost answer through the
    // button.
    const auto press = [&] {
      dialog->saveButton()->click();
      spinUntil([&] { return !dialog->isVisible() || !dialog->saveButton()->busy(); });
    };
    if (c.end == End::builtAhead || c.end == End::halfBuiltAhead) {
      prepareQuickProduct(&q.window, *q.rig.container);
      // The whole case waits for readied(). The half case stops as soon as the finder exists,
      // while the name field is still missing, so the opening below has to cope with an unfinished
      // dialog.
      const bool whole = c.end == End::builtAhead;
      ASSERT_TRUE(spinUntil([&] {
        dialog = q.window.findChild<QuickProductDialog*>();
        return dialog != nullptr && (whole ? dialog->readied() : dialog->finder() != nullptr);
      }));
      EXPECT_FALSE(dialog->isVisible());
      if (!whole)
        ASSERT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("quickName")), nullptr) << "its rows come later";
    } else {
      QCoro::Task<std::optional<api::CounterItemDto>> first = q.open();
      dialog = q.dialog();
      ASSERT_NE(dialog, nullptr);
      // Turns null if the dialog is deleted, which is how the check further down proves that
      // closing keeps the same object.
      const QPointer<QuickProductDialog> kept(dialog);
      if (c.end == End::searchAnsweredLate) {
        typeInto(dialog->finder()->brandField(), QStringLiteral("Samsung"));
        typeInto(dialog->finder()->modelField(), QStringLiteral("A55"));
        dialog->finder()->findButton()->click();
        // Closing before the request has reached the service would test a cancelled search, not a
        // late answer.
        ASSERT_TRUE(spinUntil([&] { return *lookups == 1; }));
        dialog->reject();
      } else {
        // The quantity of 3 differs from the default, so a value left over from this opening would
        // show up as something other than 1 in the next.
        fillIn(dialog, "Galaxy A55 5G", "42999", "3");
        if (c.end == End::refusedThenCancelled) *answer = 422;
        if (c.end == End::lostThenClosedAnyway) *answer = 502;
        // The cancelled case sends nothing. The saved, refused and lost cases each send one
        // request, whose key the second opening must not use again.
        if (c.end != End::typedThenCancelled) press();
        if (c.end == End::refusedThenCancelled) EXPECT_FALSE(dialog->problemText().isEmpty());
        if (c.end == End::lostThenClosedAnyway) {
          ASSERT_TRUE(dialog->frozen());
          // With the outcome unknown, closing first asks a question, and the dialog goes only once
          // that is accepted.
          dialog->reject();
          acceptQuestion();
        } else if (c.end != End::saved) {
          test::closeDropping(dialog);
        }
      }
      const std::optional<api::CounterItemDto> made = test::run(std::move(first));
      EXPECT_EQ(made.has_value(), c.end == End::saved) << "the first opening's caller has its own answer";
      ASSERT_TRUE(kept) << "kept, hidden, between uses";
      EXPECT_FALSE(dialog->isVisible());
      // Holds one request for the saved, refused and lost cases and none for the others; the
      // prepared cases skip this branch and keep it empty. The final count is checked against its
      // size plus one.
      before = q.sent(kQuickPath);
    }
    *answer = 200;
    // A different code from the first opening, so the text on screen and the request body show
    // which opening they belong to.
    QCoro::Task<std::optional<api::CounterItemDto>> second =
        showQuickProduct(&q.window, *q.rig.container, QStringLiteral("reg-1"), QStringLiteral("4006381333931"));
    ASSERT_TRUE(spinUntil([&] { return dialog->isVisible(); }));
    // Opening again must reuse the kept or prepared dialog and not put a second one beside it.
    EXPECT_EQ(q.window.findChildren<QuickProductDialog*>().size(), 1u);
    if (c.end == End::searchAnsweredLate) {
      // The answer to the search of the last opening arrives now.
      spinUntil([] { return false; }, std::chrono::milliseconds(500));
    }
    EXPECT_TRUE(dialog->nameField()->text().isEmpty());
    EXPECT_TRUE(dialog->priceField()->text().isEmpty());
    EXPECT_EQ(dialog->quantityField()->text(), QStringLiteral("1"));
    EXPECT_FALSE(dialog->nameField()->isReadOnly());
    EXPECT_FALSE(dialog->frozen());
    EXPECT_TRUE(dialog->problemText().isEmpty());
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    EXPECT_EQ(dialog->saveButton()->label(), QStringLiteral("Add and sell"));
    EXPECT_FALSE(dialog->draft().dirty());
    // In the late search case the wait of 500 ms has outlasted the 300 ms delay, so the old result
    // has had time to arrive and must have been ignored.
    EXPECT_EQ(dialog->finder()->model()->phase(), GadgetPhase::idle);
    EXPECT_TRUE(dialog->finder()->brandField()->text().isEmpty());
    EXPECT_FALSE(dialog->form().gadget.has_value());
    EXPECT_TRUE(
        dialog->findChild<QLabel*>(QStringLiteral("quickBody"))->text().contains(QStringLiteral("4006381333931")));
    // Focus can arrive some events after the dialog becomes visible, so it is waited for and not
    // checked once.
    EXPECT_TRUE(spinUntil([&] { return QApplication::focusWidget() == dialog->nameField(); }));

    // No quantity is given, so the 1 in the body comes from the reset field and not from the 3
    // typed earlier.
    fillIn(dialog, "Phone case", "350");
    press();
    const std::optional<api::CounterItemDto> item = test::run(std::move(second));
    ASSERT_TRUE(item.has_value());
    const std::vector<test::FakeRequest> sent = q.sent(kQuickPath);
    ASSERT_EQ(sent.size(), before.size() + 1);
    for (const test::FakeRequest& earlier : before)
      EXPECT_NE(sent.back().header("idempotency-key"), earlier.header("idempotency-key"));
    const Json body = Json::parse(sent.back().body);
    // An exact comparison also rules out finder fields such as lookupId carried over from the last
    // opening.
    EXPECT_EQ(body, (Json{{"registerId", "reg-1"},
                          {"barcode", "4006381333931"},
                          {"name", "Phone case"},
                          {"price", 350},
                          {"quantity", 1}}));
  }
}

TEST(QuickProductDialog, EnterInTheQuantitySavesOnlyWhenReady) {
  QuickRig q;
  q.rig.service.on("POST", kQuickPath, FakeAnswer::json(test::quickItemJson("Phone case")));
  QCoro::Task<std::optional<api::CounterItemDto>> task = q.open();
  QuickProductDialog* dialog = q.dialog();
  // A null focus widget is accepted too, as the application has none while its window is not
  // active.
  EXPECT_TRUE(dialog->nameField()->hasFocus() || QApplication::focusWidget() == nullptr);
  struct Step {
    const char* name;
    const char* productName;
    const char* price;
    const char* quantity;
    bool enabled;
  };
  // Each row breaks one rule and keeps the other fields valid: a name of one character, a missing
  // price, a quantity one above 1,000,000, and no quantity. Enter must then send nothing, just as
  // the disabled button would.
  const Step steps[] = {
      {"one character", "P", "350", "2", false},
      {"no price", "Phone case", "", "2", false},
      {"over a million", "Phone case", "350", "1000001", false},
      {"empty quantity", "Phone case", "350", "", false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    // setText() replaces the whole text, so no row depends on the one before it.
    dialog->nameField()->setText(QString::fromUtf8(s.productName));
    dialog->priceField()->setText(QString::fromUtf8(s.price));
    dialog->quantityField()->setText(QString::fromUtf8(s.quantity));
    EXPECT_EQ(dialog->saveButton()->isEnabled(), s.enabled);
    pressEnter(dialog->quantityField());
    test::drainEvents();
    EXPECT_EQ(q.sent(kQuickPath).size(), 0u);
  }
  // Letters and Bengali digits in the quantity field: only digits, as Latin ones.
  dialog->quantityField()->clear();
  typeInto(dialog->quantityField(), QStringLiteral("x৩"));
  EXPECT_EQ(dialog->quantityField()->text(), QStringLiteral("3"));
  // The cost field takes money only and does not decide the button.
  typeInto(dialog->costField(), QStringLiteral("2৫0.555"));
  EXPECT_EQ(dialog->costField()->text(), QStringLiteral("20.55"));
  // The last row left a valid name and price in place, so the typed quantity of 3 was all that was
  // missing.
  EXPECT_TRUE(dialog->saveButton()->isEnabled());
  pressEnter(dialog->quantityField());
  const std::optional<api::CounterItemDto> item = test::run(std::move(task));
  ASSERT_TRUE(item.has_value());
  const std::vector<test::FakeRequest> sent = q.sent(kQuickPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Json::parse(sent[0].body)["quantity"], 3);
  EXPECT_EQ(Json::parse(sent[0].body)["costPrice"], 20.55);
}

TEST(QuickProductDialog, TheFinderChoiceNamesTheProductAndGoesInTheRequest) {
  struct Case {
    const char* name;
    bool pickThird;
    bool drop;
    // Holds the parts of the body that differ between cases; the common ones are added below.
    // Without a lookupId here, the request must not carry one either.
    Json want;
  };
  const Case cases[] = {
      {"the first version as found", false, false,
       Json{{"name", "Samsung Galaxy A55 5G (8/128 GB)"}, {"lookupId", "lk-1"}, {"configuration", 0}}},
      {"the third version chosen", true, false,
       Json{{"name", "Samsung Galaxy A55 5G (12/256 GB)"}, {"lookupId", "lk-1"}, {"configuration", 2}}},
      {"the details dropped", true, true, Json{{"name", "Samsung Galaxy A55 5G (12/256 GB)"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuickRig q;
    q.rig.service.on("POST", kLookupPath, FakeAnswer::json(test::foundPhoneJson()));
    q.rig.service.on("POST", kQuickPath, FakeAnswer::json(test::quickItemJson()));
    QCoro::Task<std::optional<api::CounterItemDto>> task = q.open();
    QuickProductDialog* dialog = q.dialog();
    GadgetFinder* finder = dialog->finder();
    // Yields no image, so the test neither fetches photos nor depends on them.
    finder->setPhotoLoader([](QString) -> QCoro::Task<std::optional<QImage>> { co_return std::nullopt; });
    // The name typed here must give way to the found one, which is checked after the search.
    typeInto(dialog->nameField(), QStringLiteral("typed"));
    typeInto(finder->brandField(), QStringLiteral("Samsung"));
    EXPECT_FALSE(finder->findButton()->isEnabled()) << "no model yet";
    typeInto(finder->modelField(), QStringLiteral("A55"));
    ASSERT_TRUE(finder->findButton()->isEnabled());
    // Enter in the model field starts the search as the find button would; other tests click the
    // button.
    pressEnter(finder->modelField());
    ASSERT_TRUE(spinUntil([&] { return finder->model()->phase() == GadgetPhase::found; }));
    EXPECT_TRUE(finder->removeButton()->isVisibleTo(finder));
    EXPECT_FALSE(finder->brandField()->isVisibleTo(finder)) << "the found view replaces the form";
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("Samsung Galaxy A55 5G (8/128 GB)"));
    ASSERT_EQ(finder->versionBox()->count(), 3);
    EXPECT_EQ(finder->versionBox()->currentIndex(), 0);
    if (c.pickThird) {
      finder->versionBox()->setCurrentIndex(2);
      // QComboBox emits activated() for a choice made by the user but not for setCurrentIndex(),
      // so the test emits it to stand in for the click.
      emit finder->versionBox()->activated(2);
      EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("Samsung Galaxy A55 5G (12/256 GB)"));
    }
    if (c.drop) {
      // Dropping the details brings the form back with its brand and unlinks the lookup. The
      // product name taken from the third version stays, as the expected body shows.
      finder->removeButton()->click();
      EXPECT_TRUE(finder->brandField()->isVisibleTo(finder));
      EXPECT_EQ(finder->brandField()->text(), QStringLiteral("Samsung"));
    }
    typeInto(dialog->priceField(), QStringLiteral("42999"));
    dialog->saveButton()->click();
    ASSERT_TRUE(test::run(std::move(task)).has_value());
    const std::vector<test::FakeRequest> sent = q.sent(kQuickPath);
    ASSERT_EQ(sent.size(), 1u);
    Json want{{"registerId", "reg-1"},
              {"barcode", "8806095467528"},
              {"name", c.want["name"]},
              {"price", 42999},
              {"quantity", 1}};
    if (c.want.contains("lookupId")) {
      want["lookupId"] = c.want["lookupId"];
      // The configuration is the index of the chosen version: 0 for the first as found, 2 for the
      // third.
      want["configuration"] = c.want["configuration"];
    }
    EXPECT_EQ(Json::parse(sent[0].body), want);
  }
}

TEST(QuickProductDialog, ACloseWhileSavingWaitsForTheAnswer) {
  QuickRig q;
  FakeIdempotentWrites writes([](const FakeIdempotentWrites::Commit&, size_t) { return test::quickItemJson(); },
                              std::chrono::milliseconds(600), std::chrono::milliseconds(300));
  writes.setFaults([](const test::FakeRequest&) { return test::FakeFault::slow; });
  q.rig.service.on("POST", kQuickPath, writes.handler());
  QCoro::Task<std::optional<api::CounterItemDto>> task = q.open();
  QuickProductDialog* dialog = q.dialog();
  fillIn(dialog, "Phone case", "350");
  dialog->saveButton()->click();
  // Waits until the request has reached the service, so that the close falls between sending and
  // answer.
  ASSERT_TRUE(spinUntil([&] { return writes.requests() == 1; }));
  dialog->reject();
  EXPECT_TRUE(dialog->isVisible()) << "a writing dialog waits for its answer";
  EXPECT_TRUE(test::run(std::move(task)).has_value());
  // Lets the slow write finish before the commits are counted, so a second one would be seen.
  // writes is declared after the rig and is destroyed before it, so nothing should still be
  // running in it at the end.
  EXPECT_TRUE(writes.waitIdle(std::chrono::seconds(3)));
  test::drainEvents();
  EXPECT_EQ(writes.commits().size(), 1u);
}

TEST(GadgetFinderPanel, TheSourceLinkOpensOnlyWebAddresses) {
  struct Case {
    const char* name;
    Json sourceUrl;
    // Unset means that the button is hidden and nothing may be opened.
    std::optional<QString> opened;
  };
  const Case cases[] = {
      {"https", "https://www.samsung.com/bd/smartphones/galaxy-a55/",
       QStringLiteral("https://www.samsung.com/bd/smartphones/galaxy-a55/")},
      {"a local program", "file:///C:/Windows/System32/calc.exe", std::nullopt},
      {"a script", "javascript:alert(1)", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuickRig q;
    q.rig.service.on("POST", kLookupPath, FakeAnswer::json(test::foundPhoneJson({{"sourceUrl", c.sourceUrl}})));
    QCoro::Task<std::optional<api::CounterItemDto>> task = q.open();
    QuickProductDialog* dialog = q.dialog();
    GadgetFinder* finder = dialog->finder();
    std::vector<QUrl> opened;
    // Records the addresses in place of starting a browser.
    finder->setUrlOpener([&](const QUrl& url) { opened.push_back(url); });
    finder->setPhotoLoader([](QString) -> QCoro::Task<std::optional<QImage>> { co_return std::nullopt; });
    typeInto(finder->brandField(), QStringLiteral("Samsung"));
    typeInto(finder->modelField(), QStringLiteral("A55"));
    finder->findButton()->click();
    ASSERT_TRUE(spinUntil([&] { return finder->model()->phase() == GadgetPhase::found; }));
    EXPECT_EQ(finder->sourceButton()->isVisibleTo(finder), c.opened.has_value());
    // click() works on a hidden button too, so for the refused addresses this checks that the
    // opener is not reached, beyond the button being out of sight.
    finder->sourceButton()->click();
    if (c.opened) {
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(opened[0].toString(), *c.opened);
      EXPECT_EQ(finder->sourceButton()->text(), QStringLiteral("Found on samsung.com"));
    } else {
      EXPECT_TRUE(opened.empty());
    }
    test::closeDropping(dialog);
    // The dialog has been closed, so the task can finish; running it to the end keeps it from
    // outliving the rig.
    test::run(std::move(task));
  }
}

TEST(GadgetFinderPanel, ThePhotosOfTheResultOnShowAreLoaded) {
  QuickRig q;
  q.rig.service.on("POST", kLookupPath, FakeAnswer::json(test::foundPhoneJson()));
  QCoro::Task<std::optional<api::CounterItemDto>> task = q.open();
  GadgetFinder* finder = q.dialog()->finder();
  std::vector<QString> asked;
  // Answers at once with a plain image and notes the address, so the test sees what was asked for
  // without any download.
  finder->setPhotoLoader([&asked](QString url) -> QCoro::Task<std::optional<QImage>> {
    asked.push_back(url);
    QImage image(128, 128, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    co_return image;
  });
  typeInto(finder->brandField(), QStringLiteral("Samsung"));
  typeInto(finder->modelField(), QStringLiteral("A55"));
  finder->findButton()->click();
  ASSERT_TRUE(spinUntil([&] { return finder->photosLoaded() == 1; }));
  // The photo without an address is never asked for: it stays a plain square.
  EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("http://127.0.0.1:1/a.png")});
  int squares = 0;
  for (QLabel* label : finder->findChildren<QLabel*>(QStringLiteral("gadgetPhoto")))
    squares += label->isVisibleTo(finder);
  // Two squares for one loaded photo: the entry without an address still takes its place in the
  // row.
  EXPECT_EQ(squares, 2);
  test::closeDropping(q.dialog());
  test::run(std::move(task));
}

TEST(GadgetFinderPanel, TheNotFoundDialogGivesTheReasonItKnows) {
  struct Case {
    const char* name;
    const char* reason;
    // Whether the dialog should have a line with the reason. A reason the client has no text for
    // gives no label at all, not an empty one or the raw code.
    bool line;
  };
  const Case cases[] = {{"not official", "NOT_OFFICIAL", true}, {"unknown to the client", "RATE_LIMITED", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuickRig q;
    q.rig.service.on("POST", kLookupPath, FakeAnswer::json(test::gadgetJson("NOT_FOUND", {{"reason", c.reason}})));
    QCoro::Task<std::optional<api::CounterItemDto>> task = q.open();
    QuickProductDialog* dialog = q.dialog();
    GadgetFinder* finder = dialog->finder();
    typeInto(finder->brandField(), QStringLiteral("Walton"));
    typeInto(finder->modelField(), QStringLiteral("Primo X"));
    finder->findButton()->click();
    QDialog* notFound = nullptr;
    // The assignment inside the condition keeps the found dialog for the lines below; the wait
    // ends once it is not null.
    ASSERT_TRUE(spinUntil([&] { return (notFound = q.window.findChild<QDialog*>(QStringLiteral("gadgetNotFound"))); }));
    QLabel* reason = notFound->findChild<QLabel*>(QStringLiteral("gadgetNotFoundReason"));
    EXPECT_EQ(reason != nullptr, c.line);
    if (reason) {
      EXPECT_EQ(reason->text(), PosStrings(QStringLiteral("en"))("gadget.reason.NOT_OFFICIAL"));
    }
    EXPECT_TRUE(finder->brandField()->isEnabled()) << "the form is back behind the dialog";
    notFound->findChild<QPushButton*>(QStringLiteral("gadgetNotFoundOk"))->click();
    test::drainEvents();
    // The search that failed must not cost the cashier what was typed, so the brand is still there
    // to correct.
    EXPECT_EQ(finder->brandField()->text(), QStringLiteral("Walton"));
    test::closeDropping(dialog);
    test::run(std::move(task));
  }
}

TEST(GadgetFinderPanel, TheSearchingBoxFollowsTheJob) {
  QuickRig q;
  // The lookup starts job j1, and asking after it below keeps answering RUNNING. The search
  // therefore never ends by itself, and the test controls when it stops.
  q.rig.service.on("POST", kLookupPath, FakeAnswer::json(test::gadgetJson("RUNNING", {{"jobId", "j1"}})));
  q.rig.service.on("GET", "/api/v1/app/pos/gadget-lookup/j1", FakeAnswer::json(test::gadgetJson("RUNNING")));
  QCoro::Task<std::optional<api::CounterItemDto>> task = q.open();
  GadgetFinder* finder = q.dialog()->finder();
  QLabel* slow = finder->findChild<QLabel*>(QStringLiteral("gadgetSearchingLong"));
  typeInto(finder->brandField(), QStringLiteral("Samsung"));
  typeInto(finder->modelField(), QStringLiteral("A55"));
  finder->findButton()->click();
  ASSERT_TRUE(spinUntil([&] { return finder->model()->phase() == GadgetPhase::polling; }));
  EXPECT_TRUE(finder->stopButton()->isVisibleTo(finder));
  // While the job runs the form is locked, so the brand can't change under a search and no second
  // one can be started.
  EXPECT_FALSE(finder->brandField()->isEnabled());
  EXPECT_FALSE(finder->findButton()->isEnabled());
  EXPECT_FALSE(slow->isVisibleTo(finder));
  // Moves the hand clock by just the threshold, so the notice for a slow search appears without
  // real waiting.
  q.clock->advance(kGadgetSlowAfter);
  EXPECT_TRUE(slow->isVisibleTo(finder));
  finder->stopButton()->click();
  EXPECT_FALSE(finder->stopButton()->isVisibleTo(finder));
  EXPECT_TRUE(finder->brandField()->isEnabled());
  EXPECT_TRUE(finder->findButton()->isEnabled());
  // Stopping must cancel the next poll as well as the slow notice; a timer left armed would act on
  // a search the user has given up.
  EXPECT_EQ(q.clock->armed(), 0);
  test::closeDropping(q.dialog());
  test::run(std::move(task));
}

}  // namespace
}  // namespace ivrelt
