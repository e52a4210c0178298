// The demo shop's invoice design in both languages and themes, kept under the build tree for a
// person to look at: each paper layout with the preview's front, the pad's back, the form
// narrower than the preview needs, and read-only. Asserted: no label runs past the page's edge.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>

#include "core/ui/list_frame.h"
#include "core/ui/settings_elements.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "invoice_design_rig.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using settings::InvoiceDesignScreen;
using test::spinUntil;

// Returns the text of each visible label whose right edge lies outside the page, measured in the
// page's coordinates. One pixel of tolerance is allowed: on a page 1000 wide an edge at 1001
// passes and one at 1002 is reported. Only the right side is checked.
std::vector<std::string> invoiceCutOff(const QWidget& page) {
  std::vector<std::string> out;
  for (const QLabel* label : page.findChildren<QLabel*>()) {
    if (!label->isVisibleTo(&page) || label->text().isEmpty()) continue;
    const QPoint right = label->mapTo(&page, QPoint(label->width(), 0));
    if (right.x() > page.width() + 1) out.push_back(label->text().toStdString());
  }
  return out;
}

// The picture is saved before the check, so a failing layout can still be looked at.
void shootInvoice(test::InvoiceRig& r, const QString& name) {
  test::saveScreenshot(r.window, name);
  EXPECT_EQ(invoiceCutOff(*r.screen), std::vector<std::string>{}) << name.toStdString();
}

// The preview has its page once the images of the design are in.
bool previewDrawn(InvoiceDesignScreen& screen) {
  // Both are needed: a page may already be there while the images are still loading, and the
  // picture would then lack them.
  return screen.preview()->page() != nullptr && !screen.images().isEmpty();
}

TEST(InvoiceDesignScreenshot, EachLayoutBothSidesNarrowAndReadOnly) {
  ASSERT_TRUE(registerFonts());
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      // The theme is set before the rig builds its widgets, so that they are created with the
      // right colours and fonts for the language.
      applyTheme(buildTheme(brightness, strings.isBangla()));
      const QString tag = QStringLiteral("%1_%2").arg(QString::fromLatin1(locale),
                                                      brightness == Brightness::light ? u"light" : u"dark");
      SCOPED_TRACE(tag.toStdString());
      {
        // Each block has a rig of its own, destroyed at the closing brace, so the second page
        // starts from the demo record and not from the edits made here.
        test::InvoiceRig r(test::settingsEditor(), locale);
        InvoiceDesignScreen& screen = r.open();
        ASSERT_TRUE(spinUntil([&] { return previewDrawn(screen); }));
        shootInvoice(r, QStringLiteral("invoice_pad_front_") + tag);
        screen.sides()->buttons()[1]->click();
        ASSERT_TRUE(screen.backShown());
        ASSERT_TRUE(spinUntil([&] { return screen.preview()->page() != nullptr; }));
        shootInvoice(r, QStringLiteral("invoice_pad_back_") + tag);
        // A scroll bar clamps its value to its maximum, so a number this large simply means the
        // bottom.
        screen.findChild<QScrollArea*>(QStringLiteral("invoicePanels"))->verticalScrollBar()->setValue(100000);
        shootInvoice(r, QStringLiteral("invoice_pad_policy_") + tag);
        // Back to the front side, as the pictures that follow are of fronts.
        screen.sides()->buttons()[0]->click();

        screen.layoutRow(0)->click();
        screen.findChild<QScrollArea*>(QStringLiteral("invoicePanels"))->verticalScrollBar()->setValue(0);
        shootInvoice(r, QStringLiteral("invoice_plain_front_") + tag);
        screen.layoutRow(2)->click();
        ASSERT_TRUE(screen.marginsPanel()->isVisibleTo(&screen));
        shootInvoice(r, QStringLiteral("invoice_preprinted_front_") + tag);

        r.window.resize(1000, 900);
        // The page is resized by hand, just as open() does it, and then hides its preview column
        // for lack of width.
        screen.resize(r.window.size());
        ASSERT_TRUE(spinUntil([&] { return !screen.previewColumn()->isVisibleTo(&screen); }));
        shootInvoice(r, QStringLiteral("invoice_narrow_") + tag);
      }
      {
        test::InvoiceRig r({"store.read"}, locale);
        InvoiceDesignScreen& screen = r.open();
        ASSERT_TRUE(spinUntil([&] { return previewDrawn(screen); }));
        ASSERT_TRUE(screen.readOnlyCallout()->isVisibleTo(&screen));
        shootInvoice(r, QStringLiteral("invoice_readonly_") + tag);
      }
    }
  }
  // The theme outlives this test, so the plain light one is put back for tests that run later in
  // the same process.
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
}  // namespace ivrelt
