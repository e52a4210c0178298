// The dialog frames on an offscreen window: the search list's keys and lines, the list dialog's
// empty line, dividers and language, and the busy row's one request at a time.
#include <gtest/gtest.h>

#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <qcoro/qcorosignal.h>

#include <chrono>
#include <memory>
#include <vector>

#include "core/ui/dialog_frames.h"
#include "core/ui/feedback.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "l10n/strings.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

using test::drainEvents;
using test::spinUntil;

// A dialog with a search list of the given rows, a button after them, and a default button
// that an Enter reaching the dialog would press.
class FramesSearchTest : public ::testing::Test {
 protected:
  // Widgets are built and filled first, then the dialog is shown, and last the field is given the
  // focus. Both waits matter: focus settles only on a shown window, and press() sends its keys to
  // whatever widget has the focus, so a test starting early would type into the wrong one.
  void SetUp() override {
    dialog_ = std::make_unique<QDialog>();
    auto* column = new QVBoxLayout(dialog_.get());
    frame_ = new SearchListFrame({.listMaxHeight = 120}, dialog_.get());
    column->addWidget(frame_);
    after_ = new QPushButton(QStringLiteral("after"));
    after_->setObjectName(QStringLiteral("after"));
    // A push button in a dialog is auto-default unless told otherwise, and then presses itself on
    // Enter. With that off, a click on Enter can come only from the frame's own key handling, and
    // an Enter the frame lets through ends up as a click on fallback_.
    after_->setAutoDefault(false);
    frame_->addAfterRows(after_);
    fallback_ = new QPushButton(QStringLiteral("default"), dialog_.get());
    fallback_->setDefault(true);
    column->addWidget(fallback_);
    QObject::connect(fallback_, &QPushButton::clicked, [this] { ++fallbackClicks_; });
    QObject::connect(after_, &QPushButton::clicked, [this] { clicked_.push_back(QStringLiteral("after")); });
    setRows({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    dialog_->show();
    EXPECT_TRUE(spinUntil([&] { return dialog_->isVisible(); }));
    frame_->field()->setFocus();
    EXPECT_TRUE(spinUntil([&] { return frame_->field()->hasFocus(); }));
  }
  void TearDown() override {
    // The dialog goes first and the events it leaves behind are run while the fixture still
    // exists, so nothing queued is carried into the next test.
    dialog_.reset();
    drainEvents();
  }
  // The rows are made through the list as a dialog makes them, after the frame exists.
  void setRows(const QStringList& keys) {
    // One string serves as key, button text and object name, so focused() and clicked_ can both be
    // compared with the key a test passed in. The second callback stays empty because a row has
    // nothing to refresh beyond that fixed text.
    frame_->rows()->sync<QPushButton>(
        keys,
        [this](const QString& key) {
          auto* row = new QPushButton(key, frame_->rows());
          row->setObjectName(key);
          row->setAutoDefault(false);
          QObject::connect(row, &QPushButton::clicked, [this, key] { clicked_.push_back(key); });
          return row;
        },
        [](QPushButton*, qsizetype) {});
  }
  // Gives null when the key has no push button behind it. The callers use the result unchecked, so
  // pass only a key from the latest setRows().
  QPushButton* row(const QString& key) const { return qobject_cast<QPushButton*>(frame_->rows()->row(key)); }
  // The field is answered by a fixed word since it is given no object name here; other widgets
  // answer with their own. An empty string means no widget has the focus, or one without a name.
  QString focused() const {
    QWidget* widget = QApplication::focusWidget();
    if (widget == frame_->field()) return QStringLiteral("field");
    return widget != nullptr ? widget->objectName() : QString();
  }
  // The key goes to the widget that really has the focus, as from a keyboard, so a chain of calls
  // walks on by itself. A failed assertion here leaves only this helper: the test is marked failed
  // but carries on with its next line.
  void press(Qt::Key key) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, key);
  }

  std::unique_ptr<QDialog> dialog_;
  SearchListFrame* frame_ = nullptr;
  QPushButton* after_ = nullptr;
  QPushButton* fallback_ = nullptr;
  int fallbackClicks_ = 0;
  // Rows and the button after them append to the same list in the order they are pressed, so one
  // comparison checks both which were picked and in what sequence.
  std::vector<QString> clicked_;
};

TEST_F(FramesSearchTest, ArrowsWalkFromTheFieldThroughTheRowsAndBack) {
  // With b off, the walk down is field, a, c, after, and the walk up is the same in reverse.
  row(QStringLiteral("b"))->setEnabled(false);
  struct Step {
    const char* name;
    Qt::Key key;
    const char* want;
  };
  const Step steps[] = {
      {"down from the field reaches the first row", Qt::Key_Down, "a"},
      {"a row that is off is passed over", Qt::Key_Down, "c"},
      {"after the rows, the button after them", Qt::Key_Down, "after"},
      {"down at the end stays", Qt::Key_Down, "after"},
      {"up walks back", Qt::Key_Up, "c"},
      {"up again past the row that is off", Qt::Key_Up, "a"},
      {"up from the first row is the field", Qt::Key_Up, "field"},
      {"up in the field stays there", Qt::Key_Up, "field"},
  };
  // Each step starts where the one before left the focus, so the table is one continuous walk: its
  // entries can't be reordered or dropped without changing what the later ones should reach.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    press(s.key);
    EXPECT_EQ(focused(), QString::fromLatin1(s.want));
  }
  EXPECT_TRUE(clicked_.empty()) << "moving picks nothing";
}

TEST_F(FramesSearchTest, EnterPicksTheRowWithTheFocusAndNeverTheDialogsDefault) {
  // Two steps down go from the field to a and then b. Return picks b, one more step reaches c, and
  // the keypad's Enter picks that, so both Enter keys are covered and clicked_ ends as b, c.
  press(Qt::Key_Down);
  press(Qt::Key_Down);
  ASSERT_EQ(focused(), QStringLiteral("b"));
  press(Qt::Key_Return);
  press(Qt::Key_Down);
  press(Qt::Key_Enter);
  EXPECT_EQ(clicked_, (std::vector<QString>{QStringLiteral("b"), QStringLiteral("c")}));
  EXPECT_EQ(fallbackClicks_, 0);

  // Rows of a new answer answer the keys too, and a row gone is no longer reached.
  setRows({QStringLiteral("d")});
  drainEvents();
  // The row that had the focus, c, has just been taken away, so the walk needs a known starting
  // point again.
  frame_->field()->setFocus();
  ASSERT_TRUE(spinUntil([&] { return frame_->field()->hasFocus(); }));
  press(Qt::Key_Down);
  EXPECT_EQ(focused(), QStringLiteral("d"));
  press(Qt::Key_Return);
  EXPECT_EQ(clicked_.back(), QStringLiteral("d"));
  // The field isn't counted among the reachable widgets, although the arrows can return to it.
  EXPECT_EQ(frame_->reachable().size(), 2) << "d and the button after the rows";

  // Enter in the field is the dialog's to give a meaning to.
  frame_->field()->setFocus();
  ASSERT_TRUE(spinUntil([&] { return frame_->field()->hasFocus(); }));
  int returned = 0;
  QObject::connect(frame_->field(), &QLineEdit::returnPressed, [&] { ++returned; });
  press(Qt::Key_Return);
  EXPECT_EQ(returned, 1);
  // The three picks are b, c and d from before; the Enter in the field added none.
  EXPECT_EQ(clicked_.size(), 3u);
}

TEST_F(FramesSearchTest, WithoutRowsDownInTheFieldReachesOnlyWhatIsShown) {
  setRows({});
  // The button after the rows is a stop for the arrows too, so it has to be hidden as well before
  // there is nowhere to go.
  after_->hide();
  drainEvents();
  press(Qt::Key_Down);
  EXPECT_EQ(focused(), QStringLiteral("field"));
  EXPECT_TRUE(frame_->reachable().isEmpty());
}

TEST_F(FramesSearchTest, EachLineShowsOnlyWithItsTextAsPlainText) {
  // Pairs each setter with the label it fills, as member pointers, so one loop puts all five lines
  // through the same steps: hidden, shown with a text, hidden again once the text is empty.
  struct Line {
    const char* name;
    void (SearchListFrame::*set)(const QString&);
    QLabel* (SearchListFrame::*line)() const;
  };
  const Line lines[] = {
      {"caption", &SearchListFrame::setCaption, &SearchListFrame::captionLine},
      {"hint", &SearchListFrame::setHint, &SearchListFrame::hintLine},
      {"heading", &SearchListFrame::setHeading, &SearchListFrame::headingLine},
      {"message", &SearchListFrame::setMessage, &SearchListFrame::messageLine},
      {"problem", &SearchListFrame::setProblem, &SearchListFrame::problemLine},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(l.name);
    QLabel* label = (frame_->*l.line)();
    // isVisibleTo asks whether the label would show if the frame did, so the answer depends on the
    // label's own hiding and not on the state of the dialog.
    EXPECT_FALSE(label->isVisibleTo(frame_)) << "hidden until it has a text";
    (frame_->*l.set)(QStringLiteral("<b>Rina</b>"));
    EXPECT_TRUE(label->isVisibleTo(frame_));
    EXPECT_EQ(label->text(), QStringLiteral("<b>Rina</b>"));
    // The sample text carries tags on purpose: with Qt's automatic format the label would draw a
    // bold name instead of the characters that were set.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    (frame_->*l.set)(QString());
    EXPECT_FALSE(label->isVisibleTo(frame_));
  }
}

TEST_F(FramesSearchTest, TheListGrowsWithItsRowsUpToItsLimitThenScrolls) {
  QWidget* list = frame_->rows()->parentWidget();
  // Events are run before fitList() so that it measures rows already laid out, and again after it
  // so that the new height has taken effect when it is read. From the list, the first parent is
  // the scroll area's viewport and the second the scroll area itself.
  const auto listHeight = [&] {
    drainEvents();
    frame_->fitList();
    drainEvents();
    return list->parentWidget()->parentWidget()->height();  // the scroll area round the list
  };
  setRows({QStringLiteral("a")});
  const int one = listHeight();
  EXPECT_LT(one, 120);
  QStringList many;
  for (int i = 0; i < 12; ++i) many << QString::number(i);
  setRows(many);
  // 120 is the listMaxHeight given in SetUp. One row stays below it, while twelve need more and
  // are held at exactly that height.
  EXPECT_EQ(listHeight(), 120);
  // The arrows keep the row they reach in sight.
  frame_->field()->setFocus();
  ASSERT_TRUE(spinUntil([&] { return frame_->field()->hasFocus(); }));
  // The first press moves from the field to row 0, so twelve presses end on row 11, the last one.
  for (int i = 0; i < 12; ++i) press(Qt::Key_Down);
  ASSERT_EQ(focused(), QStringLiteral("11"));
  QWidget* last = row(QStringLiteral("11"));
  QWidget* viewport = list->parentWidget();
  // The row's lower edge is measured in the viewport's coordinates. If the list hadn't scrolled
  // along with the focus, this point would lie below the viewport's height.
  const QPoint bottom = last->mapTo(viewport, QPoint(0, last->height()));
  EXPECT_LE(bottom.y(), viewport->height());
}

// The row the arrows reached, in both themes, kept under the build tree for a person to look at.
TEST_F(FramesSearchTest, TheFocusedRowShowsInBothThemes) {
  ASSERT_TRUE(registerFonts());
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  ASSERT_TRUE(QDir().mkpath(dir));
  frame_->setCaption(QStringLiteral("Customer name, phone or email"));
  frame_->setHeading(QStringLiteral("Recent customers"));
  setRows({QStringLiteral("Rahima Khatun"), QStringLiteral("আরিফ হোসেন"), QStringLiteral("Mita Das")});
  for (Brightness brightness : {Brightness::light, Brightness::dark}) {
    SCOPED_TRACE(brightness == Brightness::light ? "light" : "dark");
    applyTheme(buildTheme(brightness, false));
    // The first pass leaves the focus on the second row, so each theme starts again from the field
    // for the two steps down to land on the same row.
    frame_->field()->setFocus();
    ASSERT_TRUE(spinUntil([&] { return frame_->field()->hasFocus(); }));
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    ASSERT_EQ(focused(), QStringLiteral("আরিফ হোসেন"));
    drainEvents();
    frame_->fitList();
    dialog_->resize(420, dialog_->sizeHint().height());
    drainEvents();
    const QString name =
        QStringLiteral("%1/dialog_frames_search_%2.png").arg(dir, brightness == Brightness::light ? u"light" : u"dark");
    EXPECT_TRUE(dialog_->grab().toImage().save(name)) << name.toStdString();
  }
  // The theme belongs to the whole application, so it is put back to light and English for the
  // tests that run after this one in the same process.
  applyTheme(buildTheme(Brightness::light, false));
}

// A result row lays out its own texts: its height follows its lines in the theme's fonts (taller
// in Bengali), it is read out as it shows, and a narrow list cuts its title, never its figure.
TEST(SearchResultRowTest, ItsLinesSizeItAndANarrowListCutsItsTitleNotItsFigure) {
  ASSERT_TRUE(registerFonts());
  struct Case {
    const char* name;
    bool bangla;
    QString title, subtitle, figure;
    // Height in pixels: 40 for a title alone and 52 with a subtitle. The case without a title
    // still expects 52, so an empty title doesn't shrink the row to one line. Bengali needs 62 for
    // its two lines.
    int height;
    // The spoken name joins the texts that are there with a comma and a space, in the order title,
    // subtitle, figure. Empty ones leave no stray comma, as the case without a title shows.
    QString said;
  };
  const Case cases[] = {
      {"one line", false, QStringLiteral("Rahima"), {}, {}, 40, QStringLiteral("Rahima")},
      {"two lines and a figure", false, QStringLiteral("Rahima"), QStringLiteral("01712 345678"),
       QStringLiteral("Owes ৳450.00"), 52, QStringLiteral("Rahima, 01712 345678, Owes ৳450.00")},
      {"no title", false, {}, QStringLiteral("01712 345678"), {}, 52, QStringLiteral("01712 345678")},
      {"two lines in Bengali",
       true,
       QStringLiteral("রহিম উদ্দিন"),
       QStringLiteral("01711000001"),
       {},
       62,
       QStringLiteral("রহিম উদ্দিন, 01711000001")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The theme is applied before the row is made, since the height expected depends on the fonts
    // of the language chosen for the case.
    applyTheme(buildTheme(Brightness::light, c.bangla));
    SearchResultRow row(QStringLiteral("row"));
    row.setTexts(c.title, c.subtitle, c.figure);
    EXPECT_EQ(row.sizeHint().height(), c.height);
    EXPECT_EQ(row.accessibleName(), c.said);
  }
  applyTheme(buildTheme(Brightness::light, false));

  QWidget list;
  auto* column = new QVBoxLayout(&list);
  // Without margins the row gets the full width of the list, which is what lets the test below
  // expect exactly 240.
  column->setContentsMargins(0, 0, 0, 0);
  auto* row = new SearchResultRow(QStringLiteral("row"), &list);
  column->addWidget(row);
  const QString figure = QStringLiteral("Owes ৳12,500.00");
  row->setTexts(QStringLiteral("Mohammad Abdur Rahim Chowdhury of the Karwan Bazar wholesale market"),
                QStringLiteral("01711000001 · rahim@example.com"), figure);
  list.setFixedWidth(240);
  list.show();
  ASSERT_TRUE(spinUntil([&] { return row->isVisible(); }));
  drainEvents();
  EXPECT_EQ(row->width(), 240) << "the list's width, not its title's";
  // The figure is measured in the same theme font the row is expected to draw it in, so the bound
  // follows the font instead of a fixed pixel count.
  const int figureWidth = QFontMetrics(currentTheme().text.labelMedium.font()).horizontalAdvance(figure);
  EXPECT_GE(row->minimumSizeHint().width(), figureWidth + 20) << "the figure keeps its room";
}

class FramesListTest : public ::testing::Test {
 protected:
  void TearDown() override { drainEvents(); }
  // Puts the English strings in place before a test body builds its frame, as the expected texts
  // are English. Being a member, it outlasts TearDown and so the events drained there.
  PosStringsScope scope_{qApp, PosStrings(QStringLiteral("en"))};
};

TEST_F(FramesListTest, TheEmptyLineTheDividersAndCloseFollowTheRows) {
  QDialog dialog;
  auto* frame =
      new ListDialogFrame(&dialog, {.emptyName = QStringLiteral("none"), .closeName = QStringLiteral("shut")});
  frame->setTitle(QStringLiteral("Held"));
  frame->setEmptyText(QStringLiteral("Nothing held"));
  const auto fill = [&](const QStringList& keys) {
    frame->rows()->sync<QFrame>(
        keys,
        [&](const QString&) {
          auto* row = new QFrame(frame->rows());
          row->setObjectName(QStringLiteral("heldRow"));
          return row;
        },
        [](QFrame*, qsizetype) {});
    // The frame is told after each sync, the empty one included, so that the empty line and the
    // dividers match the rows now in the list.
    frame->rowsChanged();
  };
  fill({});
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Held"));
  EXPECT_TRUE(frame->showsEmpty());
  EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("none"))->text(), QStringLiteral("Nothing held"));
  EXPECT_FALSE(frame->bodyLine()->isVisibleTo(&dialog)) << "no body given";

  fill({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
  EXPECT_FALSE(frame->showsEmpty());
  EXPECT_TRUE(frame->rows()->rowAt(0)->styleSheet().isEmpty()) << "no line over the first row";
  const QString divider = themeColorsOrLight().divider.name();
  for (int i = 1; i < 3; ++i) {
    SCOPED_TRACE(i);
    // The rule has to name the row by its object name, because a style sheet without a selector
    // would pass down to the widgets inside the row as well.
    EXPECT_TRUE(frame->rows()->rowAt(i)->styleSheet().contains(QStringLiteral("#heldRow")));
    EXPECT_TRUE(frame->rows()->rowAt(i)->styleSheet().contains(divider));
  }
  // A row that moves to the top loses its line.
  fill({QStringLiteral("2"), QStringLiteral("3")});
  // Key 2 moves from index 1 to index 0 when key 1 goes. Its divider was set while it stood
  // second, so the frame must clear old lines and not only add new ones.
  EXPECT_TRUE(frame->rows()->rowAt(0)->styleSheet().isEmpty());

  auto* close = dialog.findChild<QPushButton*>(QStringLiteral("shut"));
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->text(), QStringLiteral("Close"));
  // The new strings go in before the change is announced, as widgets that read their texts again
  // on the announcement would otherwise find the English ones.
  scope_.setStrings(PosStrings(QStringLiteral("bn")));
  announceLanguageChange();
  EXPECT_EQ(close->text(), buttonLabel(PosStrings(QStringLiteral("bn"))("desk.close")));
  EXPECT_NE(close->text(), QStringLiteral("Close"));
  // Starts at a value that is neither Rejected (0) nor Accepted (1), so a finished signal that
  // never comes fails the check below.
  int finished = -1;
  QObject::connect(&dialog, &QDialog::finished, [&](int result) { finished = result; });
  close->click();
  EXPECT_EQ(finished, QDialog::Rejected);
}

TEST_F(FramesListTest, EnterClosesOnlyWhereTheDialogSaysSo) {
  for (const bool enterCloses : {false, true}) {
    SCOPED_TRACE(enterCloses);
    QDialog dialog;
    new ListDialogFrame(&dialog, {.closeName = QStringLiteral("shut"), .enterCloses = enterCloses});
    dialog.show();
    ASSERT_TRUE(spinUntil([&] { return dialog.isVisible(); }));
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.isVisible(), !enterCloses);
  }
}

// A busy row in a dialog whose action waits for the test to let it go.
class FramesBusyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_ = new QDialog;
    // Closing deletes the dialog and with it the field and the row, so after a close dialog_,
    // field_ and row_ point at nothing usable. alive_ turns null by itself at that moment and is
    // the one to ask.
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    alive_ = dialog_;
    auto* column = new QVBoxLayout(dialog_);
    field_ = new QLineEdit(dialog_);
    column->addWidget(field_);
    row_ = new BusyActionRow(dialog_, QStringLiteral("cancel"), QStringLiteral("act"));
    column->addWidget(row_);
    row_->setLabels(QStringLiteral("Cancel"), QStringLiteral("Save"));
    row_->triggerOnEnter(field_);
    dialog_->show();
    field_->setFocus();
    ASSERT_TRUE(spinUntil([&] { return field_->hasFocus(); }));
  }
  void TearDown() override {
    // Null when the test already closed the dialog, and deleting null does nothing, so the dialog
    // is freed exactly once either way.
    delete alive_.data();
    drainEvents();
  }
  // The action counts its start, waits on gate_, and counts its end only once the test emits
  // answered. Between the two counts the row stays busy for as long as the test wants.
  void armAction() {
    row_->setAction([this]() -> QCoro::Task<> {
      ++runs_;
      DialogAnswer* gate = &gate_;
      co_await qCoro(gate, &DialogAnswer::answered);
      ++ends_;
    });
  }

  QDialog* dialog_ = nullptr;
  QPointer<QDialog> alive_;
  QLineEdit* field_ = nullptr;
  BusyActionRow* row_ = nullptr;
  // Belongs to the fixture and not to the dialog, so a request can still be answered after its
  // dialog is gone.
  DialogAnswer gate_;
  int runs_ = 0;
  int ends_ = 0;
};

TEST_F(FramesBusyTest, OneRequestAtATimeWithTheButtonOffWhileItRuns) {
  BusyButton* action = row_->actionButton();
  EXPECT_FALSE(action->isEnabled()) << "no action yet";
  QTest::keyClick(field_, Qt::Key_Return);
  row_->trigger();
  EXPECT_EQ(runs_, 0) << "Enter without an action sends nothing";

  armAction();
  ASSERT_TRUE(action->isEnabled());
  QTest::keyClick(field_, Qt::Key_Return);
  // Checked with no wait in between: the action has to start within the key press itself, which
  // leaves no gap for a second Enter to slip through.
  EXPECT_EQ(runs_, 1);
  EXPECT_TRUE(row_->busy());
  EXPECT_FALSE(action->isEnabled()) << "off while the request runs";
  QTest::keyClick(field_, Qt::Key_Return);
  row_->trigger();
  action->click();
  EXPECT_EQ(runs_, 1) << "neither Enter nor a press starts a second one";

  emit gate_.answered(true);
  // Waits for both, because the action's own end and the row's return to idle are separate steps
  // and the button is usable again only after the second.
  ASSERT_TRUE(spinUntil([&] { return ends_ == 1 && !row_->busy(); }));
  EXPECT_TRUE(action->isEnabled());
  EXPECT_EQ(action->text(), QStringLiteral("Save"));
  row_->trigger();
  EXPECT_EQ(runs_, 2) << "once it ended, the next one goes";
  // Lets the second request finish too, so that none is still waiting when the dialog is taken
  // down.
  emit gate_.answered(true);
  ASSERT_TRUE(spinUntil([&] { return ends_ == 2; }));
}

TEST_F(FramesBusyTest, EscapeOrCancelWhileBusyClosesAndTheLateEndTouchesNothing) {
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "Cancel");
    // The first pass ends with its dialog deleted, so the second builds a new one. The counters
    // aren't part of SetUp and are cleared separately.
    if (!alive_) SetUp();
    runs_ = 0;
    ends_ = 0;
    armAction();
    int finished = -1;
    QObject::connect(dialog_, &QDialog::finished, [&](int result) { finished = result; });
    row_->trigger();
    ASSERT_TRUE(row_->busy());
    EXPECT_TRUE(row_->cancelButton()->isEnabled()) << "cancel stays on while busy";
    if (escape) {
      QTest::keyClick(field_, Qt::Key_Escape);
    } else {
      row_->cancelButton()->click();
    }
    EXPECT_EQ(finished, QDialog::Rejected);
    // The answer is held back until the dialog is really deleted, not merely hidden; only then
    // does the request end with no row left to report to.
    ASSERT_TRUE(spinUntil([&] { return alive_.isNull(); })) << "the dialog goes while its request runs";
    emit gate_.answered(true);
    EXPECT_TRUE(spinUntil([&] { return ends_ == 1; })) << "the request ends without its dialog";
    EXPECT_EQ(runs_, 1);
  }
}

// A dialog stays inside the window it stands over: one taller is cut to it with its top in view,
// one laid out narrower than its own buttons ask is widened, and a scroll frame's body taller than
// the room scrolls inside; a combo box in the body takes the wheel only with the focus.
TEST(DialogFit, DialogsStayInsideTheirWindowAndScrollInside) {
  applyTheme(buildTheme(Brightness::light, false));
  QWidget window;
  window.resize(1024, 640);
  window.show();
  const QRect area(window.mapToGlobal(QPoint(0, 0)), window.size());

  QDialog tall(&window);
  // 900 pixels are asked for over a window 640 high, so the dialog must come out shorter than its
  // own request.
  tall.resize(600, 900);
  tall.show();
  test::drainEvents();
  EXPECT_LE(tall.frameGeometry().height(), area.height());
  EXPECT_GE(tall.frameGeometry().top(), area.top());

  QDialog narrow(&window);
  auto* row = new QHBoxLayout(&narrow);
  for (const char* text : {"Print to a file instead", "Properties of the printer", "Cancel the print"})
    row->addWidget(new QPushButton(QString::fromLatin1(text), &narrow));
  // A fixed width sets minimum and maximum alike to 120, too little for three buttons side by
  // side, so the dialog can become wide enough only if that limit is lifted.
  narrow.setFixedWidth(120);
  narrow.show();
  test::drainEvents();
  EXPECT_GE(narrow.width(), narrow.minimumSizeHint().width());

  QDialog scrolling(&window);
  // The body limit of 5000 is far above the window's 640, so what holds the dialog back here is
  // the window and not this option.
  ScrollDialogFrame frame(&scrolling, {.width = 420, .spacing = 8, .maxBodyHeight = 5000});
  auto* combo = new QComboBox(frame.body());
  combo->addItems({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
  frame.bodyColumn()->addWidget(combo);
  for (int i = 0; i < 60; ++i) {
    auto* line = new QLabel(QStringLiteral("A line of the body that wraps at the dialog's width, number %1").arg(i));
    line->setWordWrap(true);
    frame.bodyColumn()->addWidget(line);
  }
  scrolling.show();
  ASSERT_TRUE(test::spinUntil([&] { return frame.body()->parentWidget()->height() > 100; }));
  // The condition is never true, so this simply runs events for 100 ms and lets later layout
  // passes settle before the sizes are read.
  test::spinUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_LE(scrolling.frameGeometry().height(), area.height());
  auto* scroll = scrolling.findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the body scrolls";
  const QPoint at(combo->width() / 2, combo->height() / 2);
  QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(combo, &wheel);
  // One notch down would have moved the choice from One to Two, index 1, had the combo box taken
  // it.
  EXPECT_EQ(combo->currentIndex(), 0);
  EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
}

// A wheel turned over a combo box the way the device sends it (spontaneous, so the application's
// own focus rules run first): without the focus the choice stays and the form scrolls; once the
// combo has the focus the wheel changes it.
TEST(WheelGuard, AWheelOverAnUnfocusedComboScrollsTheFormAndLeavesTheChoice) {
  applyTheme(buildTheme(Brightness::light, false));
  QWidget window;
  auto* outer = new QVBoxLayout(&window);
  auto* scroll = new QScrollArea(&window);
  scroll->setWidgetResizable(true);
  outer->addWidget(scroll);
  auto* form = new QWidget;
  auto* column = new QVBoxLayout(form);
  auto* first = new QLineEdit(form);
  column->addWidget(first);
  auto* paper = new QComboBox(form);
  paper->addItems({QStringLiteral("80 mm"), QStringLiteral("58 mm"), QStringLiteral("A4"), QStringLiteral("A5")});
  column->addWidget(paper);
  for (int i = 0; i < 40; ++i) column->addWidget(new QLabel(QStringLiteral("Line %1").arg(i), form));
  scroll->setWidget(form);
  window.resize(400, 300);
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  first->setFocus();
  drainEvents();
  // StrongFocus accepts Tab and a click but not the wheel, whereas a combo box normally starts
  // with a policy that accepts the wheel too.
  EXPECT_EQ(paper->focusPolicy(), Qt::StrongFocus);

  const auto turn = [&] {
    const QPoint at(paper->width() / 2, paper->height() / 2);
    QWheelEvent wheel(at, paper->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::sendEvent(paper, &wheel);
  };
  // With four papers, six notches taken by the combo box would have run it to the last one, index
  // 3, so an untouched 0 can't be mistaken for a small move.
  for (int notch = 0; notch < 6; ++notch) turn();
  EXPECT_EQ(paper->currentIndex(), 0) << "six notches over it left the paper as it was";
  EXPECT_FALSE(paper->hasFocus()) << "the wheel gave it no focus";
  EXPECT_GT(scroll->verticalScrollBar()->value(), 0) << "the form scrolled instead";

  paper->setFocus();
  drainEvents();
  ASSERT_TRUE(paper->hasFocus());
  turn();
  EXPECT_EQ(paper->currentIndex(), 1) << "with the focus the wheel is the combo's";
}

// Dialogs on a laptop's 1366x768 screen: each opens centred over its window once its size is
// known, one that grows afterwards stays on the screen with its buttons in reach and scrolls
// inside, and one over a window dragged partly off the screen opens on the screen.
TEST(DialogPlacement, DialogsOpenCentredOverTheirWindowAndStayOnTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // The rectangles below are made for this screen size; on another one, the case that should hang
  // off the edge might not.
  if (screen.size() != QSize(1366, 768)) GTEST_SKIP() << "runs on the 1366x768 screen of its own test entry";
  applyTheme(buildTheme(Brightness::light, false));
  const auto inside = [&](const QRect& r) { return screen.contains(r); };

  struct Case {
    const char* name;
    QRect window;
  };
  const Case cases[] = {
      {"a window filling the screen", QRect(0, 0, 1366, 768)},
      {"a smaller window off the middle", QRect(420, 150, 900, 560)},
      {"a window dragged partly off the screen", QRect(800, 380, 1000, 640)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.setGeometry(c.window);
    window.show();
    drainEvents();
    const QRect host(window.mapToGlobal(QPoint(0, 0)), window.size());
    // Centring is judged by the visible part of the window. For the third case that is 566 by 388
    // pixels, from 800,380 to the screen's corner, with its centre near 1082,573; the centre of
    // the whole window would lie much further right and down.
    const QRect shown = host.intersected(screen);

    // Its content comes after it opened (the couriers of a booking), and there is a lot of it.
    QDialog dialog(&window);
    ScrollDialogFrame frame(&dialog, {.width = 488, .spacing = 8, .maxBodyHeight = 5000});
    frame.setTitle(QStringLiteral("Book courier"));
    auto* book = new QPushButton(QStringLiteral("Book"), &dialog);
    frame.addButton(book);
    dialog.show();
    ASSERT_TRUE(spinUntil([&] { return dialog.isVisible() && frame.body()->parentWidget()->height() > 0; }));
    drainEvents();
    const QRect opened = dialog.frameGeometry();
    EXPECT_TRUE(inside(opened)) << "opened on the screen";
    // Two pixels of slack absorb the rounding when odd and even sizes are halved.
    EXPECT_LE(std::abs(opened.center().x() - shown.center().x()), 2) << "centred over what shows of its window";
    EXPECT_LE(std::abs(opened.center().y() - shown.center().y()), 2);

    for (int i = 0; i < 50; ++i) frame.bodyColumn()->addWidget(new QLabel(QStringLiteral("Connection %1").arg(i)));
    // Growth of over 100 pixels proves that the added labels reached the dialog's size; without it
    // the checks that follow could pass on the dialog as it first opened.
    ASSERT_TRUE(spinUntil([&] { return dialog.frameGeometry().height() > opened.height() + 100; }));
    spinUntil([] { return false; }, std::chrono::milliseconds(100));
    const QRect grown = dialog.frameGeometry();
    EXPECT_TRUE(inside(grown)) << "grew and stayed on the screen";
    EXPECT_LE(grown.height(), shown.height());
    // Only the horizontal centre is compared: the dialog gets taller and may have to move up or
    // down to stay on the screen.
    EXPECT_LE(std::abs(grown.center().x() - opened.center().x()), 2) << "grew around where it stood";
    EXPECT_TRUE(inside(QRect(book->mapToGlobal(QPoint(0, 0)), book->size()))) << "its button in reach";
    auto* scroll = dialog.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the long body scrolls inside";
  }

  // Without a window to stand over: the middle of the screen.
  QDialog alone;
  alone.resize(500, 400);
  alone.show();
  drainEvents();
  EXPECT_TRUE(inside(alone.frameGeometry()));
  EXPECT_LE(std::abs(alone.frameGeometry().center().x() - screen.center().x()), 2);
}

}  // namespace
}  // namespace ivrelt
