// The shared elements on an offscreen window: found by object name, clicked, and read back.
#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "core/ui/busy_button.h"
#include "core/ui/delta_text.h"
#include "core/ui/feedback.h"
#include "core/ui/flow_row.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "l10n/string_tables.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

using namespace std::chrono_literals;
using test::drainEvents;
using test::run;
using test::spinUntil;

QString utf8(const char* text) { return QString::fromUtf8(text); }

// Packs the problem into an exception_ptr without a throw and catch, which is the form showProblem
// and ErrorState take. By default there are no messages and no request ID, so a test names only
// what its case depends on.
std::exception_ptr elementsWidgetThrown(ApiProblemKind kind, QStringList messages = {},
                                        std::optional<QString> requestId = {}) {
  return std::make_exception_ptr(
      ApiProblem(kind, {.messages = std::move(messages), .requestId = std::move(requestId)}));
}

// page_ is a raw pointer to a child of window_, so it dies with the window and must not be used
// after window_ is reset. Tests put their widgets on page_, while the bars and dialogs are looked
// up under the whole window.
class ElementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    window_->resize(1000, 700);
    page_ = new QWidget(window_.get());
    window_->show();
  }
  // Widgets a test keeps on its stack are already gone by now and have left their parent's child
  // list, so the window doesn't delete them a second time.
  void TearDown() override {
    window_.reset();
    drainEvents();
  }

  SnackBar* bar() { return SnackBar::current(page_); }
  // An absent bar and a bar without a message label both read as the empty string, so comparing
  // with a non-empty text also proves that a bar is there.
  QString barText() {
    auto* message = bar() != nullptr ? bar()->findChild<QLabel*>(QStringLiteral("snackBarMessage")) : nullptr;
    return message != nullptr ? message->text() : QString();
  }
  // Counts only visible bars, because a replaced one can remain a child of the window until its
  // deferred deletion is delivered.
  int visibleBars() {
    int n = 0;
    for (auto* b : window_->findChildren<SnackBar*>()) n += b->isVisible() ? 1 : 0;
    return n;
  }

  // Declared before window_, so the English texts are in place before SetUp builds anything, and
  // members destroyed in reverse order leave them until last.
  PosStringsScope scope_{qApp, PosStrings(QStringLiteral("en"))};
  std::unique_ptr<QWidget> window_;
  QWidget* page_ = nullptr;
};

TEST_F(ElementsTest, NetworkProblemHasNoIdActionAndGoesAfterEightSeconds) {
  // The problem does carry an ID here, so the missing copy button below comes from the network
  // kind and not from a missing ID.
  showProblem(page_, elementsWidgetThrown(ApiProblemKind::network, {}, utf8("r-1")));
  ASSERT_NE(bar(), nullptr);
  EXPECT_EQ(barText(), utf8("No connection to the server."));
  EXPECT_NE(bar()->findChild<QToolButton*>(QStringLiteral("snackBarClose")), nullptr);
  EXPECT_EQ(bar()->findChild<QPushButton*>(QStringLiteral("snackBarId")), nullptr);
  EXPECT_EQ(bar()->content().duration, std::optional<std::chrono::milliseconds>(8s));
  EXPECT_EQ(bar()->width(), 560);
  // Bottom centre of the window.
  EXPECT_EQ(bar()->x(), (window_->width() - 560) / 2);
  // QRect::bottom() is top + height - 1, hence the extra 1: in a window 700 high the last pixel
  // row of the bar is 683, which leaves a gap of 16.
  EXPECT_EQ(bar()->geometry().bottom(), window_->height() - 16 - 1);
}

TEST_F(ElementsTest, ServerProblemShowsEveryMessageAndCopiesItsRequestId) {
  showProblem(page_, elementsWidgetThrown(ApiProblemKind::validation,
                                          {utf8("Name is required"), utf8("Price is too low")}, utf8("req-42")));
  ASSERT_NE(bar(), nullptr);
  EXPECT_EQ(barText(), utf8("Name is required\nPrice is too low"));
  // No duration at all, unlike the eight seconds of a network problem.
  EXPECT_EQ(bar()->content().duration, std::nullopt);
  auto* id = bar()->findChild<QPushButton*>(QStringLiteral("snackBarId"));
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->text(), utf8("Copy error ID")) << "says what it copies";
  // Emptied first, so that text left on the clipboard earlier can't satisfy the check after the
  // click.
  QGuiApplication::clipboard()->clear();
  id->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), utf8("req-42"));

  // No events are processed between the click and the check: current() must stop reporting a
  // closed bar at once, even if the widget itself is deleted later.
  bar()->findChild<QToolButton*>(QStringLiteral("snackBarClose"))->click();
  EXPECT_EQ(bar(), nullptr);
}

TEST_F(ElementsTest, EachBarReplacesTheLastButACancelledProblemLeavesIt) {
  // An exception that is no ApiProblem gets the general text; its own "disk" must not reach the
  // user.
  showProblem(page_, std::make_exception_ptr(std::runtime_error("disk")));
  EXPECT_EQ(barText(), utf8("Something went wrong."));
  EXPECT_EQ(bar()->findChild<QPushButton*>(QStringLiteral("snackBarId")), nullptr);

  showToast(page_, utf8("Saved"), ToastTone::good);
  EXPECT_EQ(visibleBars(), 1);
  EXPECT_EQ(barText(), utf8("Saved"));
  EXPECT_NE(bar()->findChild<QLabel*>(QStringLiteral("snackBarIcon")), nullptr);
  EXPECT_EQ(bar()->width(), 520);

  // The pointer is kept to show that the very same bar stays, not a new one with the same text.
  SnackBar* before = bar();
  showProblem(page_, elementsWidgetThrown(ApiProblemKind::cancelled, {utf8("stop")}));
  EXPECT_EQ(bar(), before);
  EXPECT_EQ(barText(), utf8("Saved"));

  showToast(page_, utf8("Plain"));
  EXPECT_EQ(visibleBars(), 1);
  EXPECT_EQ(barText(), utf8("Plain"));
  EXPECT_EQ(bar()->findChild<QLabel*>(QStringLiteral("snackBarIcon")), nullptr);
  // Deferred deletions normally wait for the event loop, which isn't running here. Naming the
  // event type with a null receiver delivers those pending for every object, so the count after it
  // covers hidden bars too.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(window_->findChildren<SnackBar*>().size(), 1) << "replaced bars are deleted";
}

// sendEvent delivers straight to the target before it returns, so the key arrives without the
// window being active or the target having focus. It takes no ownership either, which is why the
// events can live on the stack.
void pressKey(QWidget* target, Qt::Key key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

// Clicks the centre, for example (130, 80) on a card of 260 by 160. The release names the left
// button as its cause but reports no button as still held, which is how Qt describes the last
// button going up.
void clickAt(QWidget* target) {
  const QPointF at(target->width() / 2.0, target->height() / 2.0);
  const QPointF global = target->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

// Waits for a dialog that is both present and visible, so one from an earlier block that is
// already hidden isn't mistaken for the new one. When the wait runs out it returns the last
// result, possibly null, so callers assert on it before going on.
ConfirmDialog* openDialog(QWidget* window) {
  ConfirmDialog* dialog = nullptr;
  spinUntil([&] { return (dialog = window->findChild<ConfirmDialog*>()) != nullptr && dialog->isVisible(); });
  return dialog;
}

TEST_F(ElementsTest, ConfirmAnswersTrueOnlyForItsConfirmButton) {
  {
    // A QCoro task starts running when it is called, so the dialog can open while the answer is
    // still held here. Each block then follows the same order: find the dialog, act on it, and
    // only then run the task, which would otherwise wait for an answer nobody gives.
    auto answer = confirm(page_, {.confirmLabel = utf8("Delete"),
                                  .title = utf8("Delete product?"),
                                  .body = utf8("This cannot be undone."),
                                  .danger = true});
    ConfirmDialog* dialog = openDialog(window_.get());
    ASSERT_NE(dialog, nullptr);
    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("confirmOk"));
    auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("confirmCancel"));
    ASSERT_TRUE(ok && cancel);
    EXPECT_EQ(ok->text(), utf8("Delete"));
    EXPECT_EQ(cancel->text(), utf8("Cancel"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("confirmBody"))->text(), utf8("This cannot be undone."));
    // Asks the dialog for its own focus child, which is set even when the offscreen window isn't
    // the active one.
    EXPECT_EQ(dialog->focusWidget(), ok);
    EXPECT_TRUE(ok->property("danger").toBool());
    ok->click();
    EXPECT_TRUE(run(std::move(answer)));
  }
  {
    auto answer = confirm(page_, {.confirmLabel = utf8("Leave"), .title = utf8("Leave?")});
    ConfirmDialog* dialog = openDialog(window_.get());
    ASSERT_NE(dialog, nullptr);
    // Without a body the label isn't created at all, rather than left empty or hidden.
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("confirmBody")), nullptr);
    EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("confirmOk"))->property("danger").toBool());
    dialog->findChild<QPushButton*>(QStringLiteral("confirmCancel"))->click();
    EXPECT_FALSE(run(std::move(answer)));
  }
  {
    auto answer = confirm(page_, {.confirmLabel = utf8("Leave"), .title = utf8("Leave?")});
    ConfirmDialog* dialog = openDialog(window_.get());
    ASSERT_NE(dialog, nullptr);
    // Neither button is touched: dismissing the dialog by keyboard must count as a refusal.
    pressKey(dialog, Qt::Key_Escape);
    EXPECT_FALSE(run(std::move(answer)));
  }
}

// Label and title are both texts: a call that passes them bare, in either order, must not compile.
template <class... Args>
constexpr bool confirmTakes = requires(Args... args) {
  // The requires expression only asks whether this call would compile; nothing is executed. Since
  // the arguments are types, a refused call turns into false instead of a build error.
  confirm(args...);
};
static_assert(!confirmTakes<QWidget*, QString, QString>);
static_assert(!confirmTakes<QWidget*, QString, QString, ConfirmRequest>);
// The accepted form is checked as well, because the two refusals above would also hold if confirm
// could not be called through this template at all.
static_assert(confirmTakes<QWidget*, ConfirmRequest>);

TEST_F(ElementsTest, ConfirmWhoseWindowGoesAnswersFalse) {
  auto answer = confirm(page_, {.confirmLabel = utf8("Leave"), .title = utf8("Leave?")});
  ASSERT_NE(openDialog(window_.get()), nullptr);
  // Destroys page_ and the open dialog while the answer is still pending. The task must end with
  // false rather than wait forever, and the reset in TearDown then finds a null pointer and does
  // nothing.
  window_.reset();
  EXPECT_FALSE(run(std::move(answer)));
}

TEST_F(ElementsTest, BusyButtonRunsItsActionOnceAndShowsProgressMeanwhile) {
  // Used only for its signal: the action stays suspended until the test emits answered, so the
  // busy state can be inspected for as long as needed. It is declared before the button and so
  // outlives it.
  DialogAnswer gate;
  int runs = 0;
  BusyButton button(
      utf8("Save"),
      [&]() -> QCoro::Task<> {
        ++runs;
        co_await qCoro(&gate, &DialogAnswer::answered);
      },
      {}, {}, page_);
  button.show();
  EXPECT_TRUE(button.isEnabled());
  EXPECT_EQ(button.text(), utf8("Save"));

  button.click();
  // The first click has already disabled the button, and QAbstractButton::click() does nothing on
  // a disabled one, so the action is counted once.
  button.click();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(button.busy());
  EXPECT_FALSE(button.isEnabled());
  // The label gives way to the spinner while the action runs; the caption must return unchanged
  // afterwards.
  EXPECT_TRUE(button.text().isEmpty());
  EXPECT_TRUE(button.findChild<QWidget*>(QStringLiteral("busySpinner"))->isVisible());

  emit gate.answered(true);
  // Resuming the action and leaving the busy state may take turns of the event loop, so the test
  // waits instead of checking right after the emit.
  ASSERT_TRUE(spinUntil([&] { return !button.busy(); }));
  EXPECT_TRUE(button.isEnabled());
  EXPECT_EQ(button.text(), utf8("Save"));
  EXPECT_FALSE(button.findChild<QWidget*>(QStringLiteral("busySpinner"))->isVisible());
  button.click();
  EXPECT_EQ(runs, 2);
  // Lets the second run finish before the test ends, as the action refers to gate and runs, both
  // locals of this function.
  emit gate.answered(true);
  ASSERT_TRUE(spinUntil([&] { return !button.busy(); }));
}

TEST_F(ElementsTest, BusyButtonPassesAFailureOnAndBecomesIdle) {
  std::vector<std::exception_ptr> passed;
  // Replaces the process-wide handler with one that collects, so the failure can be looked at
  // here.
  setUncaughtErrorHandler([&](std::exception_ptr e) { passed.push_back(std::move(e)); });
  DialogAnswer gate;
  BusyButton button(
      utf8("Pay"),
      [&]() -> QCoro::Task<> {
        co_await qCoro(&gate, &DialogAnswer::answered);
        throw ApiProblem(ApiProblemKind::conflict, {.code = utf8("STALE")});
      },
      {}, {.danger = true}, page_);
  EXPECT_TRUE(button.property("danger").toBool());
  button.click();
  emit gate.answered(true);
  ASSERT_TRUE(spinUntil([&] { return !passed.empty(); }));
  // The handler refers to the local vector, so it is taken out again once the failure has arrived.
  setUncaughtErrorHandler({});
  EXPECT_FALSE(button.busy());
  EXPECT_TRUE(button.isEnabled());
  try {
    // The exception is rethrown to read its code, which shows that the original problem came
    // through and not a general replacement.
    std::rethrow_exception(passed.front());
  } catch (const ApiProblem& problem) {
    EXPECT_EQ(problem.code(), utf8("STALE"));
  }
  EXPECT_EQ(SnackBar::current(page_), nullptr) << "the button shows no message of its own";
}

TEST_F(ElementsTest, BusyButtonWithoutActionIsDisabledAndOneGoneMidActionIsLeftAlone) {
  // An empty action leaves nothing to run, so the button is disabled from the start.
  BusyButton idle(utf8("Later"), {}, {}, {.outlined = true}, page_);
  EXPECT_FALSE(idle.isEnabled());

  DialogAnswer gate;
  bool finished = false;
  auto* button = new BusyButton(
      utf8("Send"),
      [&]() -> QCoro::Task<> {
        co_await qCoro(&gate, &DialogAnswer::answered);
        finished = true;
      },
      {}, {}, page_);
  button->click();
  // The click has run the action up to its co_await, so the button goes while the action is
  // suspended. It is on the heap for this reason, since a local could not be deleted midway.
  delete button;
  emit gate.answered(true);
  // Deleting the button doesn't cancel the work: the action still resumes and reaches its end.
  EXPECT_TRUE(spinUntil([&] { return finished; }));
}

TEST_F(ElementsTest, PagerButtonsAskForTheNeighbouringPage) {
  std::vector<int> asked;
  // On the last page there is no next one, so only the previous button is live, and it asks for 2
  // - 1 = 1. The callback receives the target page, not a step.
  Pager last(
      2, 2, [&](int p) { asked.push_back(p); }, page_);
  auto* previous = last.findChild<QToolButton*>(QStringLiteral("pagerPrevious"));
  auto* next = last.findChild<QToolButton*>(QStringLiteral("pagerNext"));
  EXPECT_TRUE(previous->isEnabled());
  EXPECT_FALSE(next->isEnabled());
  EXPECT_EQ(previous->toolTip(), utf8("‹"));
  EXPECT_EQ(next->toolTip(), utf8("›"));
  EXPECT_EQ(last.findChild<QLabel*>(QStringLiteral("pagerText"))->text(), utf8("2 / 2"));
  previous->click();
  EXPECT_EQ(asked, std::vector<int>{1});

  Pager middle(
      3, 12, [&](int p) { asked.push_back(p); }, page_);
  middle.findChild<QToolButton*>(QStringLiteral("pagerNext"))->click();
  // The list still holds the 1 from the first pager; from page 3 the next button adds 4.
  EXPECT_EQ(asked, (std::vector<int>{1, 4}));

  // A single page has no neighbour on either side, so both buttons are off and no callback is
  // needed.
  Pager only(1, 1, {}, page_);
  EXPECT_FALSE(only.findChild<QToolButton*>(QStringLiteral("pagerPrevious"))->isEnabled());
  EXPECT_FALSE(only.findChild<QToolButton*>(QStringLiteral("pagerNext"))->isEnabled());
}

TEST_F(ElementsTest, ErrorStateShowsTheReferenceAndRetriesOnlyWhenAsked) {
  // The empty retry callback is what leaves the button out; the server kind by itself doesn't
  // forbid one.
  ErrorState server(elementsWidgetThrown(ApiProblemKind::server, {}, utf8("req-7")), {}, page_);
  EXPECT_EQ(server.findChild<QLabel*>(QStringLiteral("emptyTitle"))->text(), utf8("Something went wrong."));
  EXPECT_EQ(server.findChild<QLabel*>(QStringLiteral("emptyBody"))->text(), utf8("Reference: req-7"));
  EXPECT_EQ(server.findChild<QPushButton*>(QStringLiteral("errorRetry")), nullptr);

  int retries = 0;
  ErrorState offline(
      elementsWidgetThrown(ApiProblemKind::network, {}, utf8("req-8")), [&] { ++retries; }, page_);
  EXPECT_EQ(offline.content().icon, Glyph::wifiOff);
  // The widget has never been shown, so isVisible() would be false whatever the code did.
  // isVisibleTo() asks whether the label would appear once its parent does, and for a network
  // problem it must not, although req-8 was given.
  EXPECT_FALSE(offline.findChild<QLabel*>(QStringLiteral("emptyBody"))->isVisibleTo(&offline));
  auto* retry = offline.findChild<QPushButton*>(QStringLiteral("errorRetry"));
  ASSERT_NE(retry, nullptr);
  EXPECT_EQ(retry->text(), utf8("Try again"));
  retry->click();
  EXPECT_EQ(retries, 1);
}

TEST_F(ElementsTest, PanelHeaderKeepsItsInsetWithoutSidePadding) {
  auto* action = new QPushButton(utf8("Add"));
  Panel panel(new QLabel(utf8("rows")),
              {.title = utf8("Stock"), .actions = {action}, .padding = QMargins(0, 12, 0, 12)}, page_);
  panel.resize(400, 200);
  // Showing the panel activates its layout; the positions measured below are meaningless before
  // that.
  panel.show();
  auto* title = panel.findChild<QLabel*>(QStringLiteral("panelTitle"));
  ASSERT_NE(title, nullptr);
  // The side padding is 0, yet the header keeps 19 pixels on the left, and on the right the
  // action's edge lands at 400 - 19 = 381. mapTo() needs the panel to be an ancestor, so the
  // action, created without a parent, must have been taken into it.
  EXPECT_EQ(title->mapTo(&panel, QPoint(0, 0)).x(), 19);
  EXPECT_EQ(action->mapTo(&panel, QPoint(action->width(), 0)).x(), panel.width() - 19);

  // Without a title or actions there is no header widget, so no empty strip above the content.
  Panel bare(new QLabel(utf8("rows")), {}, page_);
  EXPECT_EQ(bare.findChild<QWidget*>(QStringLiteral("panelHeader")), nullptr);
}

TEST_F(ElementsTest, StatCardShowsItsLinesAndReactsToATap) {
  int taps = 0;
  StatCard card(
      utf8("Revenue"), utf8("৳ 12,500.00"), utf8("Paid orders only"), [&] { ++taps; }, 0.25, page_);
  card.resize(260, 160);
  card.show();
  EXPECT_EQ(card.findChild<ElidedLabel*>(QStringLiteral("statLabel"))->fullText(), utf8("Revenue"));
  EXPECT_EQ(card.findChild<ElidedLabel*>(QStringLiteral("statValue"))->fullText(), utf8("৳ 12,500.00"));
  EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("statHint"))->text(), utf8("Paid orders only"));
  auto* delta = card.findChild<DeltaText*>(QStringLiteral("deltaText"));
  ASSERT_NE(delta, nullptr);
  // The change is given as a fraction: 0.25 reads as +25%.
  EXPECT_EQ(delta->findChild<ElidedLabel*>(QStringLiteral("deltaLabel"))->fullText(), utf8("+25% vs previous period"));
  EXPECT_EQ(card.cursor().shape(), Qt::PointingHandCursor);
  clickAt(&card);
  EXPECT_EQ(taps, 1);

  // The optional parts exist as children even when not given, which is why the lookups below can
  // be dereferenced; they are only hidden.
  StatCard plain(utf8("Orders"), utf8("12"), std::nullopt, {}, std::nullopt, page_);
  EXPECT_FALSE(plain.findChild<DeltaText*>()->isVisibleTo(&plain));
  EXPECT_FALSE(plain.findChild<QLabel*>(QStringLiteral("statHint"))->isVisibleTo(&plain));
  EXPECT_NE(plain.cursor().shape(), Qt::PointingHandCursor);
  clickAt(&plain);
  // Still 1 from the first card: a card without a callback takes the click quietly.
  EXPECT_EQ(taps, 1);
}

TEST_F(ElementsTest, DeltaTextWithoutAChangeTakesNoSpace) {
  DeltaText none(std::nullopt, page_);
  EXPECT_FALSE(none.isVisibleTo(page_));
  // Either way of taking no height is accepted: a size hint with none, or a maximum height of 0.
  EXPECT_EQ(none.sizeHint().height() <= 0 || none.maximumHeight() == 0, true);
}

TEST_F(ElementsTest, StatusBadgeIsFilledWithItsTonesBackground) {
  StatusBadge badge(utf8("Cancelled"), Tone::bad, page_);
  badge.resize(badge.sizeHint());
  const QImage image = badge.grab().toImage();
  const int middle = image.height() / 2;
  // Samples the fill near the left edge at half height, away from the text: column 5, or column 1
  // when the image is under 12 pixels wide. At a width of 60, for example, 30 < 6 is false, so
  // column 5 is read.
  EXPECT_EQ(image.pixelColor(image.width() / 2 < 6 ? 1 : 5, middle).rgb(),
            toneColors(Tone::bad, themeColorsOrLight()).background.rgb());
  EXPECT_GT(badge.sizeHint().width(), badge.sizeHint().height());
}

TEST_F(ElementsTest, StatusBadgesShowTheirWholeLabelInBothLanguages) {
  const QStringList keys = {u"desk.posMode.badge"_qs, u"desk.gate.retry"_qs, u"desk.nav.notifications"_qs,
                            u"desk.signIn.verify"_qs};
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings{QString::fromLatin1(locale)};
    // The theme is built for the language before any badge is made, because the text styles differ
    // for Bengali and the widths follow from them.
    applyTheme(buildTheme(Brightness::light, strings.isBangla()));
    QStringList labels = {u"9"_qs, u"99+"_qs, u"1"_qs};
    for (const QString& key : keys) labels << strings(key);
    for (const QString& label : labels) {
      SCOPED_TRACE(label.toStdString());
      // Squeezed in a row beside a text that takes every pixel it gets.
      QWidget row(page_);
      auto* layout = new QHBoxLayout(&row);
      // With 200 letters, an expanding policy and a stretch of 1 in a row 240 wide, the filler
      // claims all the room, so the badge keeps its width only if its own size limits defend it.
      auto* filler = new ElidedLabel(QString(200, u'x'), &row);
      filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
      layout->addWidget(filler, 1);
      auto* badge = new StatusBadge(label, Tone::brand, &row);
      layout->addWidget(badge);
      row.resize(240, 40);
      row.show();
      drainEvents();
      // shownText() is what the badge really displays, so equality means that nothing was cut off.
      EXPECT_EQ(badge->shownText(), label) << badge->width();
      EXPECT_GE(badge->width(), badge->sizeHint().width());
    }
  }
  // The theme holds for the whole application, so the light English one is put back for whatever
  // runs next.
  applyTheme(buildTheme(Brightness::light, false));
  // A changed label is measured anew.
  StatusBadge badge(utf8("7"), Tone::brand, page_);
  const int narrow = badge.sizeHint().width();
  badge.setLabel(utf8("99+"));
  EXPECT_GT(badge.sizeHint().width(), narrow);
}

TEST(ButtonLabel, AnAmpersandOfATableTextStaysACharacter) {
  const auto& table = text_tables::englishTable();
  int withAmpersand = 0;
  for (std::size_t i = 0; i < table.keys.size(); ++i) {
    // keys and texts run in parallel: entry i of one belongs to entry i of the other.
    const QString text = QString::fromStdU16String(std::u16string(table.texts[i]));
    if (!text.contains(u'&')) continue;
    ++withAmpersand;
    SCOPED_TRACE(std::string(table.keys[i]));
    QPushButton button(buttonLabel(text));
    // No letter is taken for a shortcut, and what is drawn is the text as written.
    EXPECT_TRUE(QKeySequence::mnemonic(button.text()).isEmpty());
    // Qt draws "&&" as one ampersand and takes a single one as a shortcut mark, so a text like "A
    // & B" has to be set as "A && B". Undoing the doubling must give back the table's text
    // exactly.
    EXPECT_EQ(button.text().replace(u"&&"_qs, u"&"_qs), text);
  }
  // Guards against an empty pass: if no text in the table had an ampersand, the loop would have
  // checked nothing.
  EXPECT_GT(withAmpersand, 0);
  EXPECT_EQ(buttonLabel(u"Save"_qs), u"Save");
}

TEST(TextStyles, ALabelStandsAtLeastItsStylesLineHeightTallerForBengali) {
  for (bool bangla : {false, true}) {
    SCOPED_TRACE(bangla ? "bn" : "en");
    const Theme theme = buildTheme(Brightness::light, bangla);
    applyTheme(theme);
    // Pressed from above and below, the label keeps the line height of its style.
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    layout->setSpacing(0);
    auto* label = new QLabel(bangla ? u"দোকান"_qs : u"Shop"_qs, &column);
    setTextStyle(label, &TextTheme::titleSmall);
    layout->addWidget(label);
    layout->addStretch(1);
    // Only 10 pixels are asked for and a stretch sits below the label, so without a minimum of its
    // own the label could be pressed under its line height.
    column.resize(200, 10);
    column.show();
    drainEvents();
    // Widget heights are whole pixels, so the line height is rounded up: 20.3 would ask for at
    // least 21.
    EXPECT_GE(label->height(), static_cast<int>(std::ceil(theme.text.titleSmall.lineHeight())));
  }
  applyTheme(buildTheme(Brightness::light, false));
  EXPECT_GT(buildTheme(Brightness::light, true).text.titleSmall.lineHeight(),
            buildTheme(Brightness::light, false).text.titleSmall.lineHeight());
}

// The label keeps its measures: each change that moves the lines of its text is answered anew,
// as a plain label answers it, widths asked before included.
TEST(WrappedLabelTest, AnswersEveryChangeAsAPlainLabelDoes) {
  WrappedLabel wrapped(utf8("একটি দীর্ঘ বাক্য যা কয়েকটি লাইনে ভাঙে, and some English after it"));
  // The reference answer: a stock QLabel with the same text, wrapping and plain format. Left on
  // automatic format, it might read some text as markup and measure it differently.
  QLabel plain(wrapped.text());
  plain.setWordWrap(true);
  plain.setTextFormat(Qt::PlainText);
  // The changes pile up on the same two labels, so a later entry is measured with the font,
  // margins and frame of the earlier ones still in force. The first entry changes nothing and
  // checks the labels as made.
  const std::vector<std::pair<const char*, std::function<void(QLabel&)>>> changes = {
      {"as made", [](QLabel&) {}},
      {"a longer text", [](QLabel& l) { l.setText(l.text() + utf8(" আরও কিছু শব্দ যোগ হলো")); }},
      {"a bigger font",
       [](QLabel& l) {
         QFont f = l.font();
         f.setPixelSize(22);
         l.setFont(f);
       }},
      {"wider letter spacing",
       [](QLabel& l) {
         QFont f = l.font();
         f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
         l.setFont(f);
       }},
      {"contents margins", [](QLabel& l) { l.setContentsMargins(12, 4, 30, 4); }},
      {"a margin", [](QLabel& l) { l.setMargin(6); }},
      {"an indent", [](QLabel& l) { l.setIndent(20); }},
      {"a frame", [](QLabel& l) { l.setFrameStyle(QFrame::Box | QFrame::Plain); }},
      {"a short text", [](QLabel& l) { l.setText(utf8("ছোট")); }},
      {"no text", [](QLabel& l) { l.setText(QString()); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    change(wrapped);
    change(plain);
    // 120 and 40 come round again after wider values, so a measure already kept is asked for a
    // second time. The same widths return after every change, which would expose an answer kept
    // from before it.
    for (int width : {40, 120, 260, 600, 120, 40}) {
      SCOPED_TRACE(width);
      EXPECT_EQ(wrapped.heightForWidth(width), plain.heightForWidth(width));
    }
  }
  // Without wrapping it answers as QLabel does.
  wrapped.setText(plain.text() + utf8(" x"));
  // The last change emptied both texts, so the comparison without wrapping runs on the short text
  // " x".
  wrapped.setWordWrap(false);
  plain.setText(wrapped.text());
  plain.setWordWrap(false);
  EXPECT_EQ(wrapped.heightForWidth(50), plain.heightForWidth(50));
}

TEST(DisposeAfterDialogTest, DeletesInOrderAfterTheDelaySkippingTheGone) {
  std::vector<int> order;
  auto* first = new QObject;
  auto* gone = new QObject;
  auto* second = new QObject;
  // destroyed fires while each object is being deleted, so the vector records the real order of
  // deletion.
  QObject::connect(first, &QObject::destroyed, [&] { order.push_back(1); });
  QObject::connect(second, &QObject::destroyed, [&] { order.push_back(2); });
  // A QPointer turns null when its object is deleted, which lets the test ask whether the objects
  // are alive without touching freed memory.
  QPointer<QObject> a(first), b(second);
  disposeAfterDialog({first, gone, second});
  // Deleted after it was handed over, so the list must notice at disposal time that the object has
  // gone, or it would be deleted twice.
  delete gone;
  drainEvents();
  EXPECT_TRUE(a && b) << "still usable while the dialog closes";
  ASSERT_TRUE(spinUntil([&] { return !a && !b; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace ivrelt

// A flow row lines its items up along their bottoms, but an item given Qt::AlignTop keeps its top
// at the line's top; the next line starts under the tallest item either way.
TEST(FlowRowLayout, AlignsBottomsUnlessAnItemAsksForItsTop) {
  QWidget row;
  auto* flow = new ivrelt::FlowRow(10, &row);
  auto fixed = [&row, flow](int width, int height) {
    auto* w = new QWidget(&row);
    w->setFixedSize(width, height);
    flow->addWidget(w);
    return w;
  };
  QWidget* tall = fixed(100, 80);
  QWidget* bottom = fixed(100, 20);
  QWidget* top = fixed(100, 30);
  // Set after addWidget, because a layout can only align a widget it already holds.
  flow->setAlignment(top, Qt::AlignTop);
  QWidget* wrapped = fixed(300, 10);
  row.resize(330, 200);
  // Places the items at once, without showing the row. The first three take 100 + 10 + 100 + 10 +
  // 100 = 320 of the 330 pixels; the item of 300 no longer fits and starts a new line.
  flow->setGeometry(QRect(0, 0, 330, 200));

  EXPECT_EQ(tall->geometry(), QRect(0, 0, 100, 80));
  // Resting on the bottom of the line, the item starts at 80 - 20 = 60, while the one aligned to
  // the top starts at 0.
  EXPECT_EQ(bottom->geometry(), QRect(110, 60, 100, 20));
  EXPECT_EQ(top->geometry(), QRect(220, 0, 100, 30));
  EXPECT_EQ(wrapped->geometry().left(), 0);
  // Only a lower bound, as the space between lines isn't what this test settles.
  EXPECT_GE(wrapped->geometry().top(), 80);
}
