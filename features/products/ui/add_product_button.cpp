/*
 * Builds a button whose popup menu holds three entries, each a small widget with an icon, a title
 * and a body line. The constructor makes the rows once, without texts, and pairs them by position
 * with the three callbacks. render() then walks the same entry table to fill in texts, icons and
 * colours. It runs again whenever the button is shown or given a parent, so it has to stay
 * repeatable.
 */
#include "features/products/ui/add_product_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "core/ui/glyphs.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

struct Entry {
  const char* icon;
  const char* title;
  const char* body;
};

// The order is the menu's order and must match the runs array in the constructor: index 1 is the
// link entry in both. Title and body are strings keys, looked up in render().
constexpr Entry kEntries[] = {
    {"M 4 20 L 8 19 L 19 8 L 16 5 L 5 16 Z M 14 7 L 17 10", "m.manually", "m.manuallyBody"},
    {"M 10 14 L 14 10 M 9 17 L 7 19 A 7 17 3 135 180 M 15 7 L 17 5 A 17 7 3 -45 180", "m.fromLink", "m.fromLinkBody"},
    {"M 12 3 L 13.5 10.5 L 21 12 L 13.5 13.5 L 12 21 L 10.5 13.5 L 3 12 L 10.5 10.5 Z", "m.fromPhoto",
     "desk.products.fromPhotoBody"},
};

QIcon lineIcon(const char* path, const QColor& color) {
  return QIcon(paintedPixmap(20, 2.0, [&](QPainter& p, const QRectF& box) { paintGlyphPath(p, path, box, color); }));
}

}  // namespace

AddProductButton::AddProductButton(AddProductActions actions, QWidget* parent)
    : Live<QPushButton>(parent), actions_(std::move(actions)), menu_(new QMenu(this)) {
  setObjectName(QStringLiteral("addProduct"));
  setUiRole(this, UiRole::filledButton);
  // Each action keeps its own copy of its callback. An empty callback leaves the entry in the
  // menu, but choosing it does nothing.
  const std::function<void()> runs[] = {actions_.manually, actions_.fromLink, actions_.fromPhoto};
  for (std::size_t i = 0; i < std::size(kEntries); ++i) {
    auto* action = new QWidgetAction(menu_);
    auto* row = new QWidget(menu_);
    row->setObjectName(QStringLiteral("addProductEntry"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 6, 16, 6);
    line->setSpacing(12);
    auto* icon = new QLabel(row);
    icon->setObjectName(QStringLiteral("addProductIcon"));
    line->addWidget(icon, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    auto* title = plainTextLabel(row);
    title->setObjectName(QStringLiteral("addProductTitle"));
    auto* body = plainTextLabel(row);
    body->setObjectName(QStringLiteral("addProductBody"));
    column->addWidget(title);
    column->addWidget(body);
    line->addLayout(column, 1);
    // The action takes ownership of the row here; render() gets it back through defaultWidget().
    action->setDefaultWidget(row);
    connect(action, &QAction::triggered, this, [run = runs[i]] {
      if (run) run();
    });
    menu_->addAction(action);
  }
  connect(this, &QPushButton::clicked, this, [this] { toggleMenu(); });
  render();
}

QList<QAction*> AddProductButton::entries() const { return menu_->actions(); }

void AddProductButton::toggleMenu() {
  if (menu_->isVisible()) {
    menu_->hide();
    return;
  }
  // The menu opens 4 pixels below the button's lower left corner: a button 40 pixels high puts it
  // at y 44 of the button. popup() returns at once and does not wait for a choice.
  menu_->popup(mapToGlobal(QPoint(0, height() + 4)));
}

bool AddProductButton::event(QEvent* event) {
  const bool handled = Live<QPushButton>::event(event);
  // ParentChange reaches only the widget that is moved itself. When an outer widget is placed into
  // the page instead, Show is what brings the texts up to date.
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) render();
  return handled;
}

void AddProductButton::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  setText(buttonLabel(strings("m.addProduct")));
  setIcon(lineIcon("M 12 5 L 12 19 M 5 12 L 19 12", colors.onBrand));
  const QList<QAction*> actions = menu_->actions();
  // The bound is the shorter of the two lists, so a further action in the menu would never read
  // past the table. The cast below relies on these first actions being the widget actions made in
  // the constructor.
  for (qsizetype i = 0; i < actions.size() && i < qsizetype(std::size(kEntries)); ++i) {
    auto* row = static_cast<QWidgetAction*>(actions[i])->defaultWidget();
    auto* title = row->findChild<QLabel*>(QStringLiteral("addProductTitle"));
    auto* body = row->findChild<QLabel*>(QStringLiteral("addProductBody"));
    title->setText(strings(kEntries[i].title));
    body->setText(strings(kEntries[i].body));
    setTextStyle(title, &TextTheme::bodyMedium);
    setTextStyle(body, &TextTheme::bodySmall);
    setInk(body, &AppColors::inkMuted);
    row->findChild<QLabel*>(QStringLiteral("addProductIcon"))
        ->setPixmap(paintedPixmap(
            20, 2.0, [&](QPainter& p, const QRectF& box) { paintGlyphPath(p, kEntries[i].icon, box, colors.ink); }));
    // The menu shows the row widget; the action's own text and icon are kept in step for code that
    // reads the actions through entries().
    actions[i]->setText(strings(kEntries[i].title));
    actions[i]->setIcon(lineIcon(kEntries[i].icon, colors.ink));
  }
}

}  // namespace ivrelt

#include "moc_add_product_button.cpp"
