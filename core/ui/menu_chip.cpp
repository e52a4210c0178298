#include "core/ui/menu_chip.h"

#include <QActionGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QMenu>

#include <algorithm>
#include <cmath>

#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"

namespace ivrelt {

MenuChip::MenuChip(Glyph glyph, OnChosen onChosen, QWidget* parent)
    : QPushButton(parent), glyph_(glyph), onChosen_(std::move(onChosen)), menu_(new QMenu(this)) {
  setObjectName(QStringLiteral("menuChip"));
  setIconSize(QSize(18, 18));
  menu_->setObjectName(QStringLiteral("menuChipMenu"));
  // Each entry a finger's height: 48 px with the text's own line.
  const int pad = std::max(6, (kEntryHeight - QFontMetrics(menu_->font()).height() + 1) / 2);
  menu_->setStyleSheet(QStringLiteral("QMenu::item { padding: %1px 24px %1px 32px; }").arg(pad));
  setMenu(menu_);
  renderLook();
}

void MenuChip::setLabel(const QString& label, const QString& tip) {
  setText(buttonLabel(label));
  setPlainTip(this, tip);
}

QString MenuChip::entryText(std::size_t index) const {
  if (index >= entries_.size()) return {};
  const Choice& entry = entries_[index];
  if (entry.depth <= 0) return entry.label;
  // Menus indent by their text alone: en spaces up to the depth's pixels.
  const int space = std::max(1, QFontMetrics(menu_->font()).horizontalAdvance(QChar(0x2002)));
  const int spaces = static_cast<int>(std::lround(double(entry.depth * kIndentPerLevel) / space));
  return QString(std::max(1, spaces), QChar(0x2002)) + entry.label;
}

void MenuChip::setEntries(const std::vector<Choice>& entries, const std::optional<QString>& checked) {
  const bool changed = entries != entries_;
  entries_ = entries;
  checked_ = checked;
  if (changed) {
    rebuild();
    return;
  }
  const QList<QAction*> actions = menu_->actions();
  for (qsizetype i = 0; i < actions.size() && i < static_cast<qsizetype>(entries_.size()); ++i) {
    actions[i]->setChecked(entries_[static_cast<std::size_t>(i)].value == checked_);
  }
}

void MenuChip::rebuild() {
  menu_->clear();
  auto* group = new QActionGroup(menu_);
  group->setExclusive(true);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    QAction* action = menu_->addAction(buttonLabel(entryText(i)));
    action->setCheckable(true);
    action->setChecked(entries_[i].value == checked_);
    group->addAction(action);
    const std::optional<QString> value = entries_[i].value;
    connect(action, &QAction::triggered, this, [this, value] {
      if (onChosen_) onChosen_(value);
    });
  }
}

void MenuChip::setHighlighted(bool on) {
  if (on == highlighted_) return;
  highlighted_ = on;
  renderLook();
}

void MenuChip::renderLook() {
  const AppColors& colors = themeColorsOrLight();
  setUiRole(this, UiRole::outlinedButton);
  // A set filter shows on the brand's tint, as a chosen chip does.
  // The chip is the menu's handle; it draws no arrow of its own.
  QString sheet = QStringLiteral("QPushButton::menu-indicator { image: none; width: 0px; }");
  if (highlighted_) {
    sheet += QStringLiteral(" QPushButton { background: %1; color: %2; border-color: %2; }")
                 .arg(colors.brandTint.name(), colors.brandInk.name());
  }
  setStyleSheet(sheet);
  setIcon(glyphIcon(glyph_, highlighted_ ? colors.brandInk : colors.inkMuted, 18));
}

void MenuChip::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  // Another theme: the tint and the icon's colour follow it. Restyling changes the palette
  // again; that change is its own.
  if (event->type() == QEvent::PaletteChange && !restyling_) {
    restyling_ = true;
    renderLook();
    restyling_ = false;
  }
}

}  // namespace ivrelt

#include "moc_menu_chip.cpp"
