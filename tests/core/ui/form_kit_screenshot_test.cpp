// A page of the form and settings kit, in both themes and both languages, kept as PNGs under the
// build tree for a look: rows as typed, in error and view only, a save running, the elements.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <memory>

#include "core/form/form_draft.h"
#include "core/ui/form_dialog.h"
#include "core/ui/form_rows.h"
#include "core/ui/settings_elements.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "l10n/strings.h"

namespace ivrelt {
namespace {

using namespace std::chrono_literals;

// Sleeps far longer than a picture takes, so a save started with it is still running when the
// widget is grabbed.
QCoro::Task<> longSave() { co_await QCoro::sleepFor(60s); }

// Both drafts are children of the page, so the raw pointers are good only as long as page lives.
struct KitPage {
  std::unique_ptr<QWidget> page;
  FormDraft* typed;
  FormDraft* viewOnly;
};

KitPage kitPage(const PosStrings& s) {
  auto page = std::make_unique<QWidget>();
  page->resize(900, 1120);
  page->setAutoFillBackground(true);
  auto* column = new QVBoxLayout(page.get());
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(14);

  auto* typed = new FormDraft(page.get());
  typed->addField(QStringLiteral("name"), "Corner Store");
  typed->addField(QStringLiteral("tagline"), "");
  typed->addField(QStringLiteral("amount"), "");
  // The view-only row has a draft of its own because setEditable() acts on a whole draft; sharing
  // one would lock the three rows above as well.
  auto* viewOnly = new FormDraft(page.get());
  viewOnly->addField(QStringLiteral("phone"), "01711-223344");

  auto* group = new GroupTitle(page.get());
  group->setTitle(s("desk.settings.general.identity"));
  group->setHint(s("desk.settings.store.subtitle"));
  column->addWidget(group);

  auto* name = new FormRow(typed, QStringLiteral("name"), {.maxLength = 150, .counter = true}, page.get());
  name->setLabel(s("desk.settings.general.name"));
  column->addWidget(name);
  auto* tagline = new FormRow(typed, QStringLiteral("tagline"), {.maxLength = 120, .counter = true}, page.get());
  tagline->setLabel(s("desk.settings.general.tagline"));
  tagline->setHint(s("desk.settings.general.taglineHint"));
  column->addWidget(tagline);
  auto* amount = new FormRow(typed, QStringLiteral("amount"), {}, page.get());
  amount->setLabel(s("desk.settings.rates.insideHint"));
  // The error is a function, not a text, and captures the strings by value, so it can still be
  // called after kitPage has returned. It ignores the field's content and so always reports the
  // error.
  amount->setError([s] { return s("desk.settings.amount.negative"); });
  column->addWidget(amount);
  // Typed through the draft after the row was made, so the row has to pick up the change for it to
  // be in the picture.
  typed->setText(QStringLiteral("amount"), QStringLiteral("-60"));

  column->addWidget(new ViewOnlyNotice(page.get()));
  auto* phone = new FormRow(viewOnly, QStringLiteral("phone"), {}, page.get());
  phone->setLabel(s("sf.sup.phone"));
  viewOnly->setEditable(false);
  column->addWidget(phone);

  auto* on = new SettingSwitch(page.get());
  on->setTitle(s("desk.settings.general.name"));
  on->setHint(s("desk.settings.general.whatsappHint"));
  on->setValue(true);
  on->setOnChanged([](bool) {});
  column->addWidget(on);
  // Left without value, hint and handler, to show the switch in its barest form beside the full
  // one.
  auto* off = new SettingSwitch(page.get());
  off->setTitle(s("desk.settings.general.tagline"));
  column->addWidget(off);

  for (Tone tone : {Tone::good, Tone::warn, Tone::bad}) {
    auto* callout = new Callout(tone, page.get());
    // The bad callout goes without a title, so both shapes appear on the page.
    if (tone != Tone::bad) callout->setTitle(s("desk.settings.viewOnly"));
    callout->setText(s("desk.categories.discardBody"));
    column->addWidget(callout);
  }
  auto* copy = new CopyField({}, page.get());
  copy->setLabel(s("desk.settings.copy"));
  copy->setValue(QStringLiteral("https://corner-store.example/hooks/pay?k=7f3a9c"));
  column->addWidget(copy);

  auto* bar = new SaveBar(page.get());
  // A fixed number for the picture, not tied to what the drafts hold.
  bar->setCount(3);
  bar->setOnDiscard([] {});
  bar->setOnSave([] { return longSave(); });
  column->addWidget(bar);
  column->addStretch(1);
  // The save runs: its button shows the spinner.
  bar->saveButton()->click();
  // Moving the unique_ptr hands over ownership but leaves the widget where it is, so the two draft
  // pointers remain valid.
  return {std::move(page), typed, viewOnly};
}

// A dialog with its header, one row in error, and its tail with a problem while the save runs.
std::unique_ptr<FormDialog> busyDialog(const PosStrings& s) {
  auto dialog = std::make_unique<FormDialog>();
  dialog->resize(480, 320);
  // Owned by the dialog, so it lives as long as the row that uses it and needs no place in the
  // return value.
  auto* draft = new FormDraft(dialog.get());
  draft->addField(QStringLiteral("name"), "");
  auto* column = new QVBoxLayout(dialog.get());
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(12);
  auto* header = new DialogHeader(dialog.get());
  header->setTitle(s("quick.title"));
  header->setBody(s("quick.body", {{QStringLiteral("code"), QStringLiteral("8901234567890")}}));
  column->addWidget(header);
  auto* row = new FormRow(draft, QStringLiteral("name"), {.maxLength = 250, .counter = true}, dialog.get());
  row->setLabel(s("quick.name"));
  row->setError([s] { return s("desk.required"); });
  column->addWidget(row);
  column->addStretch(1);
  auto* tail = new DialogTail(dialog.get(), QStringLiteral("cancel"), QStringLiteral("save"));
  tail->setLabels(s("quick.cancel"), s("quick.save"));
  tail->setProblem(ApiProblem(ApiProblemKind::network));
  tail->setAction([] { return longSave(); });
  column->addWidget(tail);
  // Clicked last, when the action and the problem are both set, so the tail shows the error line
  // and the spinner together.
  tail->actionButton()->click();
  return dialog;
}

TEST(FormKitScreenshot, RowsInErrorBusyAndViewOnlyInBothThemesAndLanguages) {
  // The fonts come first, as the themes and every text measured below depend on them.
  ASSERT_TRUE(registerFonts());
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  // mkpath also succeeds when the folder is already there, so repeated runs write over the same
  // files.
  ASSERT_TRUE(QDir().mkpath(dir));
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    // Lives for one pass of the loop, so each language is taken back before the next is installed.
    PosStringsScope appScope(qApp, strings);
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      // Applied before the page and the dialog are built, so they are made under the theme they
      // are pictured in.
      applyTheme(buildTheme(brightness, strings.isBangla()));
      // Gives names such as "en_light" or "bn_dark"; two languages by two themes, with a page and
      // a dialog each, make eight pictures.
      const QString suffix = QStringLiteral("%1_%2").arg(QString::fromLatin1(locale),
                                                         brightness == Brightness::light ? u"light" : u"dark");
      KitPage kit = kitPage(strings);
      QPalette palette = kit.page->palette();
      // The page fills its own background from the Window colour, so without this it would be
      // drawn on the default palette instead of the theme's canvas.
      palette.setColor(QPalette::Window, appColors().canvas);
      kit.page->setPalette(palette);
      kit.page->show();
      // Lets the pending show and layout events run before the grab.
      QApplication::processEvents();
      // Only the saving is checked; how the picture looks is left to the eye.
      EXPECT_TRUE(kit.page->grab().toImage().save(dir + QStringLiteral("/form_kit_%1.png").arg(suffix)));

      const auto dialog = busyDialog(strings);
      dialog->show();
      QApplication::processEvents();
      EXPECT_TRUE(dialog->grab().toImage().save(dir + QStringLiteral("/form_dialog_%1.png").arg(suffix)));
    }
  }
  // Puts the light English theme back, since the last pass leaves the dark Bengali one in force.
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
}  // namespace ivrelt
