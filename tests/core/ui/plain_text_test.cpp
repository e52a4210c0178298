// Outside text in every widget class that takes it: rendered the way Qt renders that class's
// text, a name made of markup shows as the characters typed and never loads an image.
#include "core/ui/plain_text.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>

#include <functional>

#include "support/drawn_text.h"

namespace ivrelt {
namespace {

using test::drawnAs;
using test::DrawnText;

TEST(PlainText, EveryWidgetClassShowsOutsideTextAsTyped) {
  struct Case {
    const char* name;
    // Puts the text where the class shows it; returns what it holds and in which format.
    std::function<std::pair<QString, Qt::TextFormat>(const QString&)> show;
  };
  const Case cases[] = {
      {"a label",
       [](const QString& text) {
         QLabel label;
         setPlainText(&label, text);
         return std::pair(label.text(), label.textFormat());
       }},
      {"a button's tooltip",
       [](const QString& text) {
         QPushButton button;
         setPlainTip(&button, text);
         return std::pair(button.toolTip(), Qt::AutoText);
       }},
      {"an item view's tooltip role",
       [](const QString& text) {
         QStandardItemModel model(1, 1);
         model.setData(model.index(0, 0), plainTip(text), Qt::ToolTipRole);
         return std::pair(model.data(model.index(0, 0), Qt::ToolTipRole).toString(), Qt::AutoText);
       }},
      {"a message box's text",
       [](const QString& text) {
         QMessageBox box;
         setPlainMessage(&box, text, QStringLiteral("more"));
         return std::pair(box.text(), box.textFormat());
       }},
      {"a message box's informative text",
       [](const QString& text) {
         QMessageBox box;
         setPlainMessage(&box, QStringLiteral("title"), text);
         auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
         return std::pair(informative ? informative->text() : QString(),
                          informative ? informative->textFormat() : Qt::AutoText);
       }},
  };
  const QString names[] = {QStringLiteral("<img src=\"/dev/zero\">"), QStringLiteral("<b>Rina</b> & Sons"),
                           QStringLiteral("Karim <karim@example.com>"), QStringLiteral("Plain Rina"),
                           QStringLiteral("Two\nlines")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const QString& name : names) {
      SCOPED_TRACE(name.toStdString());
      const auto [held, format] = c.show(name);
      const DrawnText drawn = drawnAs(held, format);
      EXPECT_EQ(drawn.images, 0);
      EXPECT_EQ(drawn.text, name);
    }
  }
  // The check would catch the fault: the raw name as a tooltip draws an image and no text.
  const DrawnText raw = drawnAs(QStringLiteral("<img src=\"/dev/zero\">"), Qt::AutoText);
  EXPECT_EQ(raw.images, 1);
}

}  // namespace
}  // namespace ivrelt
