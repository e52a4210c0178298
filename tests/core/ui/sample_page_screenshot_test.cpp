// Renders one page holding every shared element in both themes and both languages and keeps the
// pictures under the build tree for a person to look at. Asserted: each picture has content and
// every Bengali letter on the page has a glyph in the font it is drawn with (no boxes).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <set>
#include <vector>

#include "app/nav/nav_icons.h"
#include "core/api/api_problem.h"
#include "core/ui/busy_button.h"
#include "core/ui/delta_text.h"
#include "core/ui/glyphs.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "l10n/strings.h"

namespace ivrelt {
namespace {

// Every glyph and every rail icon at the rail's 20 pixels, in soft ink and in brand ink.
QWidget* iconRows() {
  auto* rows = new QWidget;
  auto* column = new QVBoxLayout(rows);
  column->setContentsMargins(0, 0, 0, 0);
  const AppColors& colors = themeColorsOrLight();
  for (const QColor& color : {colors.inkSoft, colors.brandInk}) {
    std::vector<QPixmap> glyphs;
    std::vector<QPixmap> nav;
    for (int g = 0; g <= static_cast<int>(Glyph::cloudOff); ++g) {
      glyphs.push_back(glyphPixmap(static_cast<Glyph>(g), 20, color));
    }
    for (NavIcon icon : allNavIcons()) nav.push_back(navIconPixmap(icon, 20, color));
    for (const auto* pixmaps : {&glyphs, &nav}) {
      auto* row = new QHBoxLayout;
      row->setSpacing(6);
      for (const QPixmap& pixmap : *pixmaps) {
        auto* label = new QLabel;
        label->setPixmap(pixmap);
        row->addWidget(label);
      }
      row->addStretch();
      column->addLayout(row);
    }
  }
  return rows;
}

std::unique_ptr<QWidget> samplePage(const PosStrings& s) {
  auto page = std::make_unique<QWidget>();
  page->resize(1100, 880);
  new PosStringsScope(page.get(), s);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);

  auto* stats = new QHBoxLayout;
  stats->addWidget(new StatCard(s("m.vsPrevious"), QStringLiteral("৳ 12,500.00"), s("desk.gate.retry"), {}, 0.12));
  stats->addWidget(new StatCard(s("desk.gate.update"), QStringLiteral("42"), std::nullopt, {}, -0.07));
  column->addLayout(stats);

  auto* badges = new QHBoxLayout;
  for (Tone tone : {Tone::good, Tone::warn, Tone::bad, Tone::info, Tone::neutral, Tone::brand}) {
    badges->addWidget(new StatusBadge(s("desk.gate.retry"), tone));
  }
  badges->addStretch();
  column->addLayout(badges);
  column->addWidget(iconRows());

  auto* rows = new QWidget;
  auto* rowsLayout = new QVBoxLayout(rows);
  rowsLayout->addWidget(new InfoRow(s("m.vsPrevious"), QStringLiteral("1,250.00")));
  rowsLayout->addWidget(new InfoRow(s("desk.gate.update"), QStringLiteral("3"), true));
  rowsLayout->addWidget(new Pager(2, 5, [](int) {}));
  rowsLayout->addWidget(new BusyButton(s("desk.gate.retry")));
  column->addWidget(new Panel(rows, {.title = s("desk.gate.maintenance")}));

  const ApiProblem network(ApiProblemKind::network);
  auto* states = new QHBoxLayout;
  states->addWidget(new EmptyState(s("desk.gate.update"), QIcon(), {.body = s("desk.gate.retry")}));
  states->addWidget(new ErrorState(std::make_exception_ptr(network), [] {}));
  column->addLayout(states);

  auto* master = new QLabel(s("desk.gate.maintenance"));
  auto* detail = new QLabel(s("desk.gate.updateBody"));
  column->addWidget(new MasterDetail(master, 280, detail));

  auto* frame = new PageFrame(s("desk.gate.update"), body, {.subtitle = s("m.vsPrevious")});
  auto* outer = new QVBoxLayout(page.get());
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
  return page;
}

// Letters of the Bengali block that the widget's font cannot draw.
std::set<char32_t> missingBengaliGlyphs(const QWidget& root) {
  std::set<char32_t> missing;
  const auto check = [&](const QWidget* w, const QString& text) {
    const QFontMetrics metrics(w->font());
    for (char32_t c : text.toUcs4()) {
      if (c >= 0x0980 && c <= 0x09FF && !metrics.inFontUcs4(c)) missing.insert(c);
    }
  };
  for (const QLabel* label : root.findChildren<QLabel*>()) check(label, label->text());
  for (const QAbstractButton* button : root.findChildren<QAbstractButton*>()) check(button, button->text());
  return missing;
}

bool hasContent(const QImage& image) {
  if (image.isNull() || image.width() < 100 || image.height() < 100) return false;
  const QRgb first = image.pixel(0, 0);
  int differing = 0;
  for (int y = 0; y < image.height(); y += 7) {
    for (int x = 0; x < image.width(); x += 7) {
      if (image.pixel(x, y) != first) ++differing;
    }
  }
  return differing > 200;
}

TEST(SamplePageScreenshot, EveryElementInBothThemesAndLanguages) {
  ASSERT_TRUE(registerFonts());
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  ASSERT_TRUE(QDir().mkpath(dir));

  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    // Where the app object keeps its strings: on the application, so that an element that
    // renders before it is placed on the page (the stat card's change line, the error state)
    // finds them too, and not the default language.
    PosStringsScope appScope(qApp, strings);
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      applyTheme(buildTheme(brightness, strings.isBangla()));
      const auto page = samplePage(strings);
      page->show();
      QApplication::processEvents();

      const QImage image = page->grab().toImage();
      const QString name =
          QStringLiteral("%1/shared_elements_%2_%3.png")
              .arg(dir, QString::fromLatin1(locale), brightness == Brightness::light ? u"light" : u"dark");
      EXPECT_TRUE(image.save(name)) << name.toStdString();
      EXPECT_TRUE(hasContent(image)) << name.toStdString();
      EXPECT_TRUE(missingBengaliGlyphs(*page).empty()) << name.toStdString();
    }
  }
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
}  // namespace ivrelt
