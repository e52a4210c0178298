// The devices dialog offscreen: its controls save through the notifiers, and pictures of it in
// both languages and themes, kept under the build tree for a person to look at.
#include "features/printing/ui/devices_dialog.h"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QWheelEvent>

#include "core/db/app_database.h"
#include "core/platform/platform_services.h"
#include "core/platform/qt_printing.h"
#include "core/providers.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "fake_printing.h"
#include "features/pos/public/pos_context_controller.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

using test::run;
using test::spinUntil;

// Stands in for the controller behind posContextProvider, so the dialog gets a known shop and
// known rights without a sign-in or a lookup.
class FixedContext : public PosContextController {
 public:
  explicit FixedContext(PosContext context) : context_(std::move(context)) {}
  // Returns a copy and leaves the member whole, so building the provider again gives the same
  // context. Nothing is awaited, so the context is there as soon as the task runs.
  QCoro::Task<PosContext> build() override { co_return PosContext(context_); }

 private:
  PosContext context_;
};

// GoogleTest builds a new fixture object for each test, so every test starts with its own empty
// folder, database and container, and settings saved by one are not seen by the next.
class DevicesDialogTest : public ::testing::Test {
 protected:
  // The database path comes from dir_, which works because dir_ is declared before db_ and is
  // therefore constructed first.
  DevicesDialogTest() : db_(std::make_shared<AppDatabase>(dir_.filePath(QStringLiteral("ivrelt_pos.sqlite")))) {
    auto printing = std::make_unique<test::FakePrinting>();
    // The dialog puts a "none" entry ahead of these two, which is why the tests wait for three
    // printer entries and why index 2 means q-back.
    printing->installed = {{QStringLiteral("q-front"), QStringLiteral("Front desk"), true},
                           {QStringLiteral("q-back"), QStringLiteral("Back office"), false}};
    services_.add(std::move(printing));
    PosContext context;
    context.tenantId = QStringLiteral("s-1");
    context.permissions = {QStringLiteral("pos.sell"), QStringLiteral("pos.drawer")};
    context.store.name = QStringLiteral("Nodi Mobile");
    // A snapshot saved just now, under the same tenant id as the context, is what lets the dialog
    // reach offlineReady. Without it the waits at the start of the tests would time out.
    run(db_->tillWrite(context.tenantId, QStringLiteral("snapshot"), QStringLiteral("{}")));
    // The container gets the address of services_ and no share in it, so services_ must live at
    // least as long as the container.
    container_ = std::make_unique<ProviderContainer>(std::vector<Override>{
        override(databaseProvider, db_), override(platformServicesProvider, &services_),
        overrideWith(posContextProvider, [context] { return std::make_shared<FixedContext>(context); })});
  }
  // Finds a control by its object name, so renaming one in the dialog makes this return null here.
  template <class W>
  W* child(QWidget& dialog, const char* name) {
    return dialog.findChild<W*>(QString::fromLatin1(name));
  }

  // The order of these members matters: they are destroyed from last to first, so the container
  // goes before the services and the database it uses, and the folder goes after the database file
  // in it has been let go.
  QTemporaryDir dir_;
  std::shared_ptr<AppDatabase> db_;
  platform::PlatformServices services_;
  std::unique_ptr<ProviderContainer> container_;
};

// Plays the user by emitting the signals the controls would send, then compares three places: the
// providers in memory, the stored preference and what the dialog says it shows.
TEST_F(DevicesDialogTest, ControlsSaveAndFollowTheRecords) {
  applyTheme(buildTheme(Brightness::light, false));
  QWidget window;
  new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
  DevicesDialog dialog(*container_, &window, [](QWidget*) { return false; });
  dialog.show();
  // The printer list and the snapshot arrive asynchronously. Choosing index 2 before the list is
  // there would not mean q-back.
  ASSERT_TRUE(spinUntil([&] { return dialog.shown().printerEntries.size() == 3 && dialog.shown().offlineReady; }));
  EXPECT_TRUE(dialog.shown().testEnabled);

  auto* printer = child<QComboBox>(dialog, "printer");
  ASSERT_NE(printer, nullptr);
  // Emitting activated by hand does not move the box itself, so the printerIndex of 2 expected
  // below has to come from the saved record and not from the widget.
  emit printer->activated(2);
  EXPECT_EQ(container_->read(printSettingsProvider).printerUrl, QStringLiteral("q-back")) << "in memory at once";
  // The write to the database finishes later than the change in memory, so it is polled. A
  // preference not written yet reads as an empty string and the wait goes on.
  ASSERT_TRUE(
      spinUntil([&] { return run(db_->pref(QStringLiteral("printer"))).value_or(QString()).contains("q-back"); }));
  EXPECT_EQ(dialog.shown().printerIndex, 2);
  EXPECT_TRUE(dialog.shown().autoPrintEnabled);

  auto* via = child<QComboBox>(dialog, "via");
  // Index 2 is the network drawer. The first choice of a way also fills the empty drawer printer
  // with the receipt printer's name, so the Back office chosen above turns up in the drawer
  // settings.
  emit via->activated(2);
  EXPECT_EQ(container_->read(drawerSettingsProvider).via, DrawerVia::network);
  EXPECT_EQ(container_->read(drawerSettingsProvider).printer, QStringLiteral("Back office"));
  auto* port = child<QLineEdit>(dialog, "port");
  auto* host = child<QLineEdit>(dialog, "host");
  EXPECT_EQ(port->text(), QStringLiteral("9100"));
  EXPECT_EQ(host->text(), QString());
  EXPECT_FALSE(dialog.shown().openNowEnabled) << "no host yet";
  // setText does not emit textEdited, which Qt keeps for typing, so the signal is sent by hand
  // after each change of text.
  host->setText(QStringLiteral("127.0.0.1"));
  emit host->textEdited(host->text());
  EXPECT_TRUE(dialog.shown().openNowEnabled);
  // A port above 65535 is stored as typed and not clamped. The settings keep 70000 while the
  // button goes off and the dialog names the problem.
  port->setText(QStringLiteral("70000"));
  emit port->textEdited(port->text());
  EXPECT_EQ(container_->read(drawerSettingsProvider).port, 70000);
  EXPECT_FALSE(dialog.shown().openNowEnabled);
  EXPECT_FALSE(dialog.shown().drawerProblem.isEmpty());

  // Away and back: the fields keep what was typed.
  emit via->activated(0);
  // Going to entry 0 and back to 2 must not reset the fields, not even one holding a port that
  // cannot be used.
  emit via->activated(2);
  EXPECT_EQ(port->text(), QStringLiteral("70000"));

  // The scanner check stays in the dialog.
  auto* scan = child<QLineEdit>(dialog, "scan");
  // The spaces around the code and the Return imitate a scanner that types. The field is emptied
  // for the next scan, and lastScanProvider stays empty, so a trial scan does not count as a scan
  // at the counter.
  scan->setText(QStringLiteral("  8901234567890 "));
  emit scan->returnPressed();
  EXPECT_EQ(scan->text(), QString());
  EXPECT_EQ(container_->read(lastScanProvider), std::nullopt);
  // Lets queued events run while the dialog and its window still exist.
  test::drainEvents();
}

TEST_F(DevicesDialogTest, PicturesInBothLanguagesAndThemes) {
  ASSERT_TRUE(registerFonts());
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  ASSERT_TRUE(QDir().mkpath(dir));
  // Saved before any dialog is built, so that each picture includes the network fields with a host
  // and a port in them.
  run(container_->notifier(drawerSettingsProvider)
          .save({.via = DrawerVia::network, .host = QStringLiteral("192.168.1.50"), .port = 9100}));
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    // Two languages by two themes give four pictures, each from a new window and dialog, so
    // nothing carries over from the theme before.
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      applyTheme(buildTheme(brightness, strings.isBangla()));
      QWidget window;
      new PosStringsScope(&window, strings);
      DevicesDialog dialog(*container_, &window, [](QWidget*) { return false; });
      dialog.resize(620, 1180);
      dialog.show();
      ASSERT_TRUE(spinUntil([&] { return dialog.shown().printerEntries.size() == 3 && dialog.shown().offlineReady; }));
      // One round of events can queue further layout and paint work; several rounds let the form
      // settle before it is grabbed.
      for (int turn = 0; turn < 5; ++turn) test::drainEvents();
      const QString name =
          QStringLiteral("%1/devices_%2_%3.png")
              .arg(dir, QString::fromLatin1(locale), brightness == Brightness::light ? u"light" : u"dark");
      EXPECT_TRUE(dialog.grab().toImage().save(name)) << name.toStdString();
    }
  }
  // The theme belongs to the whole application, so it is put back to light English for the tests
  // that run after this one in the same process.
  applyTheme(buildTheme(Brightness::light, false));
}

// The wheel turned over the dialog to scroll it passes over its choosers: the form scrolls and
// no setting changes; a chooser the user has put the focus on takes the wheel.
TEST_F(DevicesDialogTest, TheWheelOverItsChoosersScrollsTheDialogAndChangesNoSetting) {
  applyTheme(buildTheme(Brightness::light, false));
  QWidget window;
  new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
  window.resize(1024, 640);
  window.show();
  DevicesDialog dialog(*container_, &window, [](QWidget*) { return false; });
  // Lower than the form needs, so that the scroll area has somewhere to scroll. At full height the
  // bar would stay at 0 and the check on it below would fail.
  dialog.resize(620, 480);
  dialog.show();
  ASSERT_TRUE(spinUntil([&] { return dialog.shown().printerEntries.size() == 3 && dialog.shown().offlineReady; }));
  test::drainEvents();
  // Both records are copied before the wheel turns, to be compared as a whole afterwards; a change
  // to any compared field would show.
  const PrintSettings print = container_->read(printSettingsProvider);
  const DrawerSettings drawer = container_->read(drawerSettingsProvider);
  auto* scroll = dialog.findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  // Sends the wheel straight to the widget, at its centre. One notch is 120 units, and a negative
  // value turns down, so steps of 3 gives -360 and steps of -1 gives 120 upwards.
  const auto wheelOver = [](QWidget* widget, int steps) {
    const QPoint at(widget->width() / 2, widget->height() / 2);
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
  };
  const QList<QComboBox*> choosers = dialog.findChildren<QComboBox*>();
  // Guards the loops below, which would pass without checking anything if no chooser were found.
  ASSERT_GE(choosers.size(), 4);
  QHash<QComboBox*, int> indexes;
  for (QComboBox* box : choosers) indexes[box] = box->currentIndex();
  // One notch down, one back up, then three down: both directions are tried on each chooser, and
  // since the last pass turns down the form must end below its top.
  for (const int steps : {1, -1, 3}) {
    for (QComboBox* box : choosers) {
      // Some choosers are shown only for certain drawer settings, and a pointer cannot be over a
      // hidden one.
      if (!box->isVisible()) continue;
      SCOPED_TRACE(box->objectName().toStdString() + " " + box->currentText().toStdString());
      wheelOver(box, steps);
      EXPECT_EQ(box->currentIndex(), indexes[box]);
    }
  }
  test::drainEvents();
  EXPECT_GT(scroll->verticalScrollBar()->value(), 0) << "the form scrolled under the wheel";
  EXPECT_EQ(container_->read(printSettingsProvider), print);
  EXPECT_EQ(container_->read(drawerSettingsProvider), drawer);

  // Chosen with the focus on it, the wheel is the chooser's.
  auto* via = child<QComboBox>(dialog, "via");
  // A widget has the focus only while its window is the active one, so the dialog is activated
  // first and the focus is then waited for.
  QApplication::setActiveWindow(&dialog);
  via->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(spinUntil([&] { return via->hasFocus(); }));
  // The same notch that left this chooser alone above must now move it off its remembered entry.
  wheelOver(via, 1);
  EXPECT_NE(via->currentIndex(), indexes[via]);

  // Its pop-up: every row a whole line, the current one drawn with its text (a picture to look at).
  via->showPopup();
  ASSERT_TRUE(spinUntil([&] { return via->view()->isVisible(); }));
  test::drainEvents();
  // A QComboBox does not use a QStyledItemDelegate by default, so this holds only if one was set
  // on the box.
  EXPECT_NE(qobject_cast<QStyledItemDelegate*>(via->itemDelegate()), nullptr);
  for (int row = 0; row < via->count(); ++row) {
    // Each row needs the height of a text line plus 8 pixels: with a font 16 high, at least 24.
    EXPECT_GE(via->view()->visualRect(via->model()->index(row, 0)).height(), via->fontMetrics().height() + 8) << row;
  }
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  ASSERT_TRUE(QDir().mkpath(dir));
  // The list sits in a top-level window of its own, so a grab of the dialog would not contain it.
  EXPECT_TRUE(via->view()->window()->grab().save(dir + QStringLiteral("/devices_popup_en_light.png")));
  via->hidePopup();
}

}  // namespace
}  // namespace ivrelt

namespace ivrelt {
namespace {

// The system print dialog under the program's style sheet: every button, "Properties" among
// them, has the room its text takes, in each theme and language's font.
TEST(SystemPrintDialog, EveryButtonHasTheRoomOfItsText) {
  ASSERT_TRUE(registerFonts());
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  ASSERT_TRUE(QDir().mkpath(dir));
  for (const bool bangla : {false, true}) {
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      SCOPED_TRACE((bangla ? "bn " : "en ") + std::to_string(int(brightness)));
      applyTheme(buildTheme(brightness, bangla));
      QPrinter printer;
      QPrintDialog dialog(&printer);
      // Called once the theme is applied and before the dialog is shown, so the buttons are fitted
      // to the font they will be drawn in.
      platform::fitForeignButtons(&dialog);
      dialog.show();
      for (int turn = 0; turn < 5; ++turn) test::drainEvents();
      int checked = 0;
      for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        // Hidden buttons may not have been laid out, and one without text has no text to cut off.
        if (!button->isVisible() || button->text().isEmpty()) continue;
        SCOPED_TRACE(button->text().toStdString());
        // The size hint is worked out from the button's text, font and style, so a button smaller
        // than it would cut its text.
        EXPECT_GE(button->width(), button->sizeHint().width());
        EXPECT_GE(button->height(), button->sizeHint().height());
        ++checked;
      }
      // Keeps the loop from passing with nothing checked, should the dialog show no buttons with
      // text.
      EXPECT_GE(checked, 2);
      const QString name = QStringLiteral("%1/system_print_%2_%3.png")
                               .arg(dir, bangla ? u"bn" : u"en", brightness == Brightness::light ? u"light" : u"dark");
      EXPECT_TRUE(dialog.grab().toImage().save(name)) << name.toStdString();
    }
  }
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
}  // namespace ivrelt
