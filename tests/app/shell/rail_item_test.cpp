// The rail's entries and their icons, drawn offscreen.
#include <gtest/gtest.h>
#include <QImage>

#include <set>

#include "app/nav/nav_icons.h"
#include "app/shell/rail_item.h"
#include "core/ui/glyphs.h"
#include "core/ui/screen_elements.h"

namespace ivrelt {
namespace {

// The one entry used throughout; its own label is a string key, so tests pass the shown text to
// RailItem separately.
NavItem notifications() {
  return NavItem{
      QStringLiteral("/notifications"), QStringLiteral("desk.nav.notifications"), NavIcon::notifications, {}, {}};
}

// Counts exact matches only. Pixels that antialiasing has blended with their surroundings are left
// out, so a result above 0 means that some part was painted in the full colour.
int pixelsOf(const QImage& image, const QColor& color) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == color ? 1 : 0;
  }
  return n;
}

// Draws at 48 by 40 when compact and 216 by 40 otherwise. The image starts transparent and the
// flags leave out the window background, so what the item does not paint stays transparent and can
// be tested as such.
QImage render(RailItem& item) {
  item.resize(item.compact() ? 48 : 216, 40);
  QImage image(item.size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  item.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);  // as on the rail: no window behind
  return image;
}

TEST(RailItem, TheCountShowsAsABadgeInFullModeAndAsADotWhenCompact) {
  // The badge text stops at 99: a count of 99 is shown as it is, while 100 and 150 both become
  // "99+". A compact item has no badge at any count, and with 0 it has no dot either.
  const struct {
    bool compact;
    int count;
    QString badge;  // none: no badge
  } cases[] = {
      {false, 0, {}},
      {false, 7, QStringLiteral("7")},
      {false, 99, QStringLiteral("99")},
      {false, 100, QStringLiteral("99+")},
      {false, 150, QStringLiteral("99+")},
      {true, 7, {}},
      {true, 0, {}},
  };
  const QColor brand = themeColorsOrLight().brand;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.compact << " " << c.count);
    RailItem item(notifications(), QStringLiteral("Notifications"), c.compact);
    item.setSelected(false);
    // Starting from 3 makes the real count a change to an item that already shows something. With
    // 0 the old badge has to go, and with 7 it must not be joined by a second one.
    item.setCount(3);
    item.setCount(c.count);
    EXPECT_EQ(item.property("count").toInt(), c.count);
    // Looked up straight after setCount, with no events processed in between, so an outdated badge
    // may not linger as a child.
    auto* badge = item.findChild<StatusBadge*>();
    EXPECT_EQ(badge ? badge->label() : QString(), c.badge);
    if (badge) {
      EXPECT_EQ(badge->tone(), Tone::brand);
    }
    EXPECT_EQ(item.findChildren<StatusBadge*>().size(), c.badge.isEmpty() ? 0 : 1) << "one badge after a change";
    // The dot is the only brand-coloured paint of an unselected entry.
    EXPECT_EQ(pixelsOf(render(item), brand) > 0, c.compact && c.count > 0);
  }
}

TEST(RailItem, CompactCarriesTheLabelAsTooltipFullShowsItBesideTheIcon) {
  RailItem compact(notifications(), QStringLiteral("Notifications"), true);
  EXPECT_EQ(compact.toolTip(), QStringLiteral("Notifications"));
  EXPECT_EQ(compact.findChild<ElidedLabel*>(), nullptr);
  RailItem full(notifications(), QStringLiteral("Notifications"), false);
  EXPECT_TRUE(full.toolTip().isEmpty());
  ASSERT_NE(full.findChild<ElidedLabel*>(), nullptr);
  EXPECT_EQ(full.findChild<ElidedLabel*>()->fullText(), QStringLiteral("Notifications"));
  EXPECT_EQ(full.cursor().shape(), Qt::PointingHandCursor);
  // Tests the single bit, since wider policies such as Qt::StrongFocus contain it too.
  EXPECT_NE(full.focusPolicy() & Qt::TabFocus, 0);
}

TEST(RailItem, TheIconIsInBrandInkWhenSelectedAndInSoftInkOtherwise) {
  const AppColors& colors = themeColorsOrLight();
  for (bool selected : {true, false}) {
    SCOPED_TRACE(selected);
    // Compact, so that no label text is drawn and the ink found belongs to the icon.
    RailItem item(notifications(), QStringLiteral("Notifications"), true);
    item.setSelected(selected);
    const QImage image = render(item);
    EXPECT_GT(pixelsOf(image, selected ? colors.brandInk : colors.inkSoft), 0);
    EXPECT_EQ(pixelsOf(image, selected ? colors.inkSoft : colors.brandInk), 0);
    // The point lies in the middle column near the top edge, clear of the icon. It shows the
    // item's background: the soft brand colour when selected, and nothing painted otherwise.
    EXPECT_EQ(image.pixelColor(24, 2), selected ? colors.brandSoft : QColor(Qt::transparent));
  }
}

TEST(NavIcons, EveryPageAndHeaderIconIsDrawnAndNoTwoLookAlike) {
  // Ties the test to the size of the table, so adding or removing an icon means changing this
  // number as well.
  ASSERT_EQ(allNavIcons().size(), 38u);
  std::vector<std::pair<QString, QImage>> drawn;
  for (std::size_t i = 0; i < allNavIcons().size(); ++i) {
    // The table is looked up by position.
    ASSERT_EQ(static_cast<std::size_t>(allNavIcons()[i]), i);
    drawn.emplace_back(QStringLiteral("nav %1").arg(i), navIconPixmap(allNavIcons()[i], 20, Qt::black).toImage());
  }
  // Walks the enum by value, so the glyphs from menu to signOut are covered, including one
  // inserted between them. They join the same list as the page icons, and so are compared with
  // those too.
  for (int g = static_cast<int>(Glyph::menu); g <= static_cast<int>(Glyph::signOut); ++g) {
    if (static_cast<Glyph>(g) == Glyph::bell) continue;  // the notifications page's own
    drawn.emplace_back(QStringLiteral("glyph %1").arg(g), glyphPixmap(static_cast<Glyph>(g), 20, Qt::black).toImage());
  }
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const QImage& image = drawn[i].second;
    // Pixels more than half opaque count as ink. In an image of 20 by 20 the icon needs more than
    // 60 of them and fewer than 200.
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) inked += image.pixelColor(x, y).alpha() > 128 ? 1 : 0;
    }
    // A line icon: some strokes, not a blot.
    EXPECT_GT(inked, 60) << drawn[i].first.toStdString();
    EXPECT_LT(inked, image.width() * image.height() / 2) << drawn[i].first.toStdString();
    // Comparing only with earlier images covers each pair once and keeps an image from being
    // compared with itself.
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_NE(image, drawn[j].second) << drawn[i].first.toStdString() << " = " << drawn[j].first.toStdString();
    }
  }
}

}  // namespace
}  // namespace ivrelt
