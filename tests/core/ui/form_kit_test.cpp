// The form kit's widgets where their wiring can fail: rows bound both ways to a draft, the
// dialog's close guard, a save refused while one runs, the settings elements, attempt and the
// secret copy.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "core/api/api_problem.h"
#include "core/form/form_draft.h"
#include "core/ui/attempt.h"
#include "core/ui/dialog_frames.h"
#include "core/ui/feedback.h"
#include "core/ui/form_dialog.h"
#include "core/ui/form_rows.h"
#include "core/ui/input_prefix.h"
#include "core/ui/settings_elements.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

using namespace std::chrono_literals;

// Drives the form widgets against a draft of one field, whose only rule is that the name is not
// blank. A FormRow ties its input to that field, NameDialog sets such a row above a DialogTail
// with a slow save, and the tests type, click and press keys before reading widget and draft
// together. What ends later, such as the close question, a running save or the clipboard's timer,
// is awaited by turning the event loop. Tests that compare words from the string table put the
// English strings on the application first.
enum class NameProblem { blank };

struct NameDraft : Draft<NameProblem> {
  NameDraft() {
    addField(QStringLiteral("name"), "Tea", FormDraft::trimmed);
    addCheck(QStringLiteral("name"), [](const FormDraft& d) -> std::optional<NameProblem> {
      // Trimmed before the test, so a name of spaces alone is as blank as an empty one.
      if (d.text(QStringLiteral("name")).trimmed().isEmpty()) return NameProblem::blank;
      return std::nullopt;
    });
  }
};

// The confirmation dialog on screen, once it shows.
ConfirmDialog* openConfirm() {
  ConfirmDialog* found = nullptr;
  // The question comes up through the event loop, so the loop turns until a visible one is found.
  // The result is not used: when the wait gives up, found is still null and the caller asserts on
  // that.
  test::spinUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<ConfirmDialog*>(w); d && d->isVisible()) found = d;
    return found != nullptr;
  });
  return found;
}

// Tells the buttons apart by label: with discard true it returns the one that reads "Discard",
// with false the first that reads anything else. That needs the English strings in force; null
// when none fits.
QPushButton* confirmButton(ConfirmDialog* dialog, bool discard) {
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if ((b->text() == QStringLiteral("Discard")) == discard) return b;
  return nullptr;
}

TEST(FormRow, TypingWritesTheFieldAndAChangeOfTheFieldShowsInTheInput) {
  NameDraft draft;
  FormRow row(&draft, QStringLiteral("name"), {.maxLength = 20, .counter = true});
  // The row asks this callback for its message, so the wording stays with the form while the draft
  // decides whether the problem is shown yet. An empty string means no message.
  row.setError(
      [&] { return draft.shownProblem(QStringLiteral("name")) ? QStringLiteral("Give it a name") : QString(); });
  EXPECT_EQ(row.input()->text(), QStringLiteral("Tea"));
  EXPECT_EQ(row.counterLine()->text(), QStringLiteral("3/20"));
  EXPECT_TRUE(row.errorText().isEmpty());

  // Typing goes on after the loaded text: the 3 characters of "Tea" and 5 keys make the 8 that the
  // cursor and the counter are checked for.
  QTest::keyClicks(row.input(), QStringLiteral(" leaf"));
  EXPECT_EQ(draft.text(QStringLiteral("name")), QStringLiteral("Tea leaf"));
  EXPECT_TRUE(draft.dirty());
  EXPECT_EQ(row.input()->cursorPosition(), 8) << "the echo of a typed key does not move the cursor";
  EXPECT_EQ(row.counterLine()->text(), QStringLiteral("8/20"));

  // Emptying the input breaks the blank rule, and the message comes up without a save being tried.
  row.input()->clear();
  EXPECT_EQ(row.errorText(), QStringLiteral("Give it a name"));

  // The way back, from draft to input: the loaded name returns and the message leaves with the
  // blank value.
  draft.discard();
  EXPECT_EQ(row.input()->text(), QStringLiteral("Tea"));
  EXPECT_TRUE(row.errorText().isEmpty());
  EXPECT_FALSE(draft.dirty()) << "the input's echo of a discard is no edit";

  draft.load(Json{{"name", "Green tea"}});
  EXPECT_EQ(row.input()->text(), QStringLiteral("Green tea"));
  draft.setEditable(false);
  EXPECT_TRUE(row.input()->isReadOnly()) << "view only";
}

TEST(InputPrefix, TheSymbolStandsBeforeWhatIsTypedAlwaysAndIsNoPartOfIt) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* field = new QLineEdit(&window);
  column->addWidget(field);
  window.resize(320, 90);
  window.show();
  setInputPrefix(field, QString::fromUtf8("\u09f3 "));
  QLabel* prefix = inputPrefix(field);
  ASSERT_NE(prefix, nullptr);
  EXPECT_TRUE(prefix->isVisible()) << "also over an empty field, where a placeholder would stand";
  EXPECT_EQ(prefix->textFormat(), Qt::PlainText);
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_GT(field->textMargins().left(), 0) << "the text starts after the symbol";
  EXPECT_LE(prefix->geometry().right(), field->width() / 2);
  // Without the focus no text cursor blinks in the field; one caught in a single image would pass
  // for a difference.
  field->clearFocus();
  const QImage empty = field->grab().toImage();

  field->setText(QStringLiteral("88"));
  const QImage typed = field->grab().toImage();
  // The two flags start at opposite ends: one differing pixel inside the label clears symbolKept,
  // one to the right of it sets textDrawn. Pixels left of, above or below the label count for
  // neither.
  bool symbolKept = true;
  bool textDrawn = false;
  for (int y = 0; y < typed.height(); ++y) {
    for (int x = 0; x < typed.width(); ++x) {
      const bool same = typed.pixel(x, y) == empty.pixel(x, y);
      if (prefix->geometry().contains(x, y)) {
        symbolKept = symbolKept && same;
      } else if (x > prefix->geometry().right()) {
        textDrawn = textDrawn || !same;
      }
    }
  }
  EXPECT_TRUE(symbolKept) << "the typed text is not drawn over the symbol";
  EXPECT_TRUE(textDrawn);
  field->selectAll();
  EXPECT_EQ(field->selectedText(), QStringLiteral("88")) << "nothing of the symbol is selected, copied or read";

  // A taller field keeps the symbol beside its text, in the middle.
  field->setFixedHeight(60);
  test::drainEvents();
  // Two pixels of slack leave room for the rounding of both centres.
  EXPECT_LE(std::abs(prefix->geometry().center().y() - field->rect().center().y()), 2);
  setInputPrefix(field, QStringLiteral("Tk "));
  EXPECT_EQ(inputPrefix(field), prefix) << "the one label, with the new text";
  EXPECT_EQ(prefix->text(), QStringLiteral("Tk "));
  // An empty prefix takes the label away, and the margin has to go with it, or the text would stay
  // indented for nothing.
  setInputPrefix(field, QString());
  EXPECT_EQ(inputPrefix(field), nullptr);
  EXPECT_EQ(field->textMargins().left(), 0);
}

// A dialog of one bound row, a tail whose save waits until released.
class NameDialog : public FormDialog {
 public:
  NameDialog() {
    row = new FormRow(&draft, QStringLiteral("name"), {}, this);
    tail = new DialogTail(this, QStringLiteral("cancel"), QStringLiteral("save"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(row);
    column->addWidget(tail);
    tail->setLabels(QStringLiteral("Cancel"), QStringLiteral("Save"));
    // The count goes up before the wait, so a trigger let through by mistake shows at once, while
    // the first save still sleeps.
    tail->setAction([this]() -> QCoro::Task<> {
      ++saves;
      co_await QCoro::sleepFor(150ms);
    });
    tail->triggerOnEnter(row->input());
    guardClose(&draft);
  }
  NameDraft draft;
  FormRow* row;
  DialogTail* tail;
  int saves = 0;
};

TEST(FormDialog, ClosingWithUnsavedEditsAsksOnceAndDiscardCloses) {
  // confirmButton looks for the English word on the button.
  const PosStringsScope english(qApp, PosStrings(QStringLiteral("en")));
  struct Case {
    const char* name;
    bool edited;
    bool discard;
    bool closed;
  };
  const Case cases[] = {
      {"nothing typed closes at once", false, false, true},
      {"typed, then kept", true, false, false},
      {"typed, then discarded", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new dialog for each case, so the draft left dirty by "typed, then kept" cannot make the
    // next one ask.
    auto dialog = std::make_unique<NameDialog>();
    dialog->show();
    if (c.edited) QTest::keyClicks(dialog->row->input(), QStringLiteral("s"));
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    if (c.edited) {
      ConfirmDialog* question = openConfirm();
      ASSERT_NE(question, nullptr);
      EXPECT_TRUE(dialog->asking());
      // A second Escape while the question is open asks nothing more.
      dialog->reject();
      ASSERT_NE(confirmButton(question, c.discard), nullptr);
      confirmButton(question, c.discard)->click();
      // Visibility and draft are read only once the answer has been acted on, which asking() tells
      // by going back to false.
      test::spinUntil([&] { return !dialog->asking(); });
    }
    EXPECT_EQ(dialog->isVisible(), !c.closed);
    // Discard must also reset the draft: edited and discarded gives false, edited and kept gives
    // true.
    EXPECT_EQ(dialog->draft.dirty(), c.edited && !c.discard);
  }
}

TEST(FormDialog, ASecondSaveByButtonEnterOrCtrlSWhileOneRunsSendsNothing) {
  NameDialog dialog;
  dialog.show();
  dialog.tail->actionButton()->click();
  // The action runs inside the click up to its first wait, so the tail is busy already.
  ASSERT_TRUE(dialog.tail->busy());
  dialog.tail->actionButton()->click();
  QTest::keyClick(dialog.row->input(), Qt::Key_Return);
  QTest::keyClick(dialog.row->input(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(dialog.saves, 1);
  ASSERT_TRUE(test::spinUntil([&] { return !dialog.tail->busy(); }));
  QTest::keyClick(dialog.row->input(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(dialog.saves, 2) << "Ctrl+S saves once the save ended";
  // The second save still sleeps; it gets to end before the dialog on the stack is destroyed.
  test::spinUntil([&] { return !dialog.tail->busy(); });
}

TEST(DialogTail, ShowsAProblemOrItsOwnTextAsPlainText) {
  QDialog dialog;
  DialogTail tail(&dialog, QStringLiteral("c"), QStringLiteral("a"));
  EXPECT_TRUE(tail.problemText().isEmpty());
  tail.setProblemText(QStringLiteral("<b>no</b>"));
  EXPECT_EQ(tail.problemText(), QStringLiteral("<b>no</b>"));
  EXPECT_EQ(tail.problemLine()->textFormat(), Qt::PlainText);
  tail.setProblem(ApiProblem(ApiProblemKind::network));
  EXPECT_FALSE(tail.problemText().isEmpty());
  tail.setProblem(std::nullopt);
  EXPECT_TRUE(tail.problemText().isEmpty());
}

TEST(SaveBar, HiddenAtZeroCountedAndSaveOffWithoutAnAction) {
  const PosStringsScope english(qApp, PosStrings(QStringLiteral("en")));
  QWidget window;
  auto* bar = new SaveBar(&window);
  // A child of a hidden window is never visible, so the window is shown first and the checks speak
  // for the bar itself.
  window.show();
  EXPECT_FALSE(bar->isVisible());
  bar->setCount(1);
  EXPECT_TRUE(bar->isVisible());
  // The table's singular row serves a count of one.
  EXPECT_EQ(bar->countLine()->text(), QStringLiteral("1 unsaved change"));
  bar->setCount(3);
  EXPECT_EQ(bar->countLine()->text(), QStringLiteral("3 unsaved changes"));
  int discards = 0;
  bar->setOnDiscard([&] { ++discards; });
  // Three changes are counted, but no save action is set: the count alone does not enable Save.
  EXPECT_FALSE(bar->saveButton()->isEnabled());
  bar->discardButton()->click();
  EXPECT_EQ(discards, 1) << "Discard works without a save";

  int saves = 0;
  bar->setOnSave([&saves]() -> QCoro::Task<> {
    ++saves;
    co_await QCoro::sleepFor(100ms);
  });
  // The keys go to the window, not to the bar, so the shortcut has to reach across it. The first
  // press starts the save; the second and the click fall within its 100 ms.
  QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
  QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
  bar->saveButton()->click();
  EXPECT_EQ(saves, 1);
  ASSERT_TRUE(test::spinUntil([&] { return !bar->saveButton()->busy(); }));
  bar->setCount(0);
  QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(saves, 1) << "a hidden bar takes no Ctrl+S";
}

TEST(SettingSwitch, OnlyTheUsersToggleCallsBackAndNoHandlerDisablesIt) {
  SettingSwitch row;
  std::vector<bool> calls;
  EXPECT_FALSE(row.isEnabled());
  row.setOnChanged([&](bool on) { calls.push_back(on); });
  EXPECT_TRUE(row.isEnabled());
  row.setValue(true);
  EXPECT_TRUE(calls.empty()) << "a value set by the page";
  // The row was set to true above, so the user's click turns it off and the one call carries
  // false.
  row.toggle()->click();
  EXPECT_EQ(calls, std::vector<bool>{false});
}

TEST(Attempt, ShowsSuccessOrTheProblemAndNothingOnceTheScreenWent) {
  const PosStringsScope english(qApp, PosStrings(QStringLiteral("en")));
  struct Case {
    const char* name;
    int fails;  // 0 no, 1 an ApiProblem, 2 another error
    std::optional<QString> success;
    bool keepScreen;
    // Tells whether the action succeeded, whatever became of the screen: the last case returns
    // true and shows nothing.
    bool result;
    const char* shown;  // "" nothing
  };
  const Case cases[] = {
      {"done without a text shows nothing", 0, std::nullopt, true, true, ""},
      {"done with a text", 0, QStringLiteral("Saved"), true, true, "Saved"},
      {"another error shows the generic problem", 2, std::nullopt, true, false, "generic"},
      {"a refusal after the screen went", 1, std::nullopt, false, false, ""},
      {"done after the screen went", 0, QStringLiteral("Saved"), false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    // The screen is a child, so it can be deleted while the window, where the message is looked
    // for, lives on.
    auto* screen = new QWidget(&window);
    window.resize(600, 400);
    window.show();
    const int fails = c.fails;
    const bool keep = c.keepScreen;
    QPointer<QWidget> doomed(screen);
    // The coroutine reads its captures after the wait, so they are values and the function object
    // is a variable that outlives the run. The QPointer turns null when the screen is deleted.
    std::function<QCoro::Task<>()> action = [fails, keep, doomed]() -> QCoro::Task<> {
      co_await QCoro::sleepFor(5ms);
      // Deleted after the wait and before the throw, so attempt is already under way and meets the
      // outcome with its screen gone.
      if (!keep) delete doomed.data();
      if (fails == 1) throw ApiProblem(ApiProblemKind::validation, {.messages = {QStringLiteral("Refused")}});
      if (fails == 2) throw std::runtime_error("bug");
    };
    EXPECT_EQ(test::run(attempt(screen, action, c.success)), c.result);
    SnackBar* bar = SnackBar::current(&window);
    const QString shown = c.shown;
    if (shown.isEmpty()) {
      EXPECT_EQ(bar, nullptr);
    } else {
      ASSERT_NE(bar, nullptr);
      // "generic" is a marker, not a text: the runtime_error must come out as the unknown
      // problem's words, not as its own "bug".
      if (shown != u"generic") {
        EXPECT_EQ(bar->content().message, shown);
      } else {
        EXPECT_EQ(bar->content().message,
                  describeProblem(PosStrings(QStringLiteral("en")), ApiProblem::unknownProblem()));
      }
    }
  }
}

TEST(CopyText, ASecretIsMarkedAndClearedOnlyWhileTheClipboardStillHoldsIt) {
  const PosStringsScope english(qApp, PosStrings(QStringLiteral("en")));
  QClipboard* clipboard = QGuiApplication::clipboard();
  struct Case {
    const char* name;
    bool secret;
    bool copiedOver;
    const char* after;
  };
  const Case cases[] = {
      {"a secret is cleared", true, false, ""},
      {"a plain text stays", false, false, "ABCD-1234"},
      {"a text copied since stays", true, true, "later"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.show();
    copyText(&window, QStringLiteral("ABCD-1234"), {.secret = c.secret, .clearAfter = 30ms});
    EXPECT_EQ(clipboard->text(), QStringLiteral("ABCD-1234"));
    EXPECT_EQ(clipboard->mimeData()->hasFormat(QString::fromLatin1(kSecretClipboardMark)), c.secret);
    ASSERT_NE(SnackBar::current(&window), nullptr);
    EXPECT_EQ(SnackBar::current(&window)->content().message, QStringLiteral("Copied"));
    // Replaced before the 30 ms are over, so the clearing has to look at what the clipboard holds
    // by then.
    if (c.copiedOver) clipboard->setText(QStringLiteral("later"));
    // A fixed wait, well past the 30 ms: in two of the cases nothing changes, so there is no
    // condition to wait for.
    QTest::qWait(80);
    EXPECT_EQ(clipboard->text(), QString::fromLatin1(c.after));
  }
}

TEST(TabBody, EditsTypedInOneTabSurviveShowingAnother) {
  QTabWidget tabs;
  NameDraft draft;
  auto* general = new TabBody;
  general->addSection(new FormRow(&draft, QStringLiteral("name")));
  tabs.addTab(general, QStringLiteral("General"));
  tabs.addTab(new TabBody, QStringLiteral("Branding"));
  tabs.show();
  QLineEdit* input = general->findChild<QLineEdit*>(QStringLiteral("formInput"));
  ASSERT_NE(input, nullptr);
  QTest::keyClicks(input, QStringLiteral(" time"));
  tabs.setCurrentIndex(1);
  tabs.setCurrentIndex(0);
  EXPECT_EQ(input->text(), QStringLiteral("Tea time"));
  // The same object, not an equal one: an input built anew from the draft would show "Tea time" as
  // well.
  EXPECT_EQ(general->findChild<QLineEdit*>(QStringLiteral("formInput")), input);
}

}  // namespace
}  // namespace ivrelt
