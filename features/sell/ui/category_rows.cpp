/*
 * Shows the category choice as rows of chips. setChoice stores the choice, and render turns it
 * into rows_ and writes those onto pooled widgets that grow on demand and are hidden when spare. A
 * click emits a signal with the chip's choice but selects nothing itself: the selection changes
 * when the owner answers with setChoice.
 */
#include "features/sell/ui/category_rows.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ui/glyphs.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr int kChipRowHeight = 40;
constexpr int kChipRowGap = 4;
constexpr int kChipGap = 6;

QIcon chipRowsIcon(Chip::Icon icon, const QColor& color) {
  switch (icon) {
    case Chip::Icon::all:
      return glyphIcon(Glyph::menu, color, 16);
    case Chip::Icon::favourites:
      return glyphIcon(Glyph::storefront, color, 16);
    case Chip::Icon::none:
      break;
  }
  return {};
}

}  // namespace

CategoryRows::CategoryRows(QWidget* parent) : Live<QWidget>(parent) {
  setObjectName(QStringLiteral("categoryRows"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(kChipRowGap);
  render();
}

void CategoryRows::setChoice(const CategoryChoice& choice) {
  // An equal choice is skipped only once there are rows, so an empty display is still filled by a
  // repeated call.
  if (choice == choice_ && !rows_.isEmpty()) return;
  choice_ = choice;
  render();
}

// Makes rows up to `index` and returns that one. The reference points into a vector that may move
// when it grows, so it must not be held across another rowAt call; render finishes one row before
// it asks for the next.
CategoryRows::RowWidgets& CategoryRows::rowAt(int index) {
  while (int(rowWidgets_.size()) <= index) {
    RowWidgets row;
    row.scroll = new QScrollArea(this);
    row.scroll->setObjectName(QStringLiteral("chipRow"));
    row.scroll->setFixedHeight(kChipRowHeight);
    row.scroll->setFrameShape(QFrame::NoFrame);
    row.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    row.scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    row.scroll->setWidgetResizable(true);
    auto* inner = new QWidget(row.scroll);
    row.line = new QHBoxLayout(inner);
    row.line->setContentsMargins(0, 2, 0, 2);
    row.line->setSpacing(kChipGap);
    // The trailing stretch keeps the chips to the left. chipAt inserts before it, at count() - 1:
    // with two chips the line has three items, so the third chip goes in at index 2.
    row.line->addStretch(1);
    row.scroll->setWidget(inner);
    column_->addWidget(row.scroll);
    rowWidgets_.push_back(row);
  }
  return rowWidgets_[std::size_t(index)];
}

QToolButton* CategoryRows::chipAt(RowWidgets& row, int index, int rowIndex) {
  while (int(row.chips.size()) <= index) {
    auto* chip = new QToolButton(row.line->parentWidget());
    chip->setObjectName(QStringLiteral("chip"));
    chip->setCheckable(true);
    chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    chip->setIconSize(QSize(16, 16));
    chip->setCursor(Qt::PointingHandCursor);
    const int chipIndex = int(row.chips.size());
    // The handler captures the chip's place, not its content, because the same button shows
    // different chips over time. The content is looked up in rows_ at the moment of the click.
    connect(chip, &QToolButton::clicked, this, [this, rowIndex, chipIndex] {
      // The chip stays as the state says, not as the click toggled it.
      render();
      // render() has just rebuilt rows_, so the place is checked against the new sizes before it
      // is read.
      if (rowIndex >= rows_.size() || chipIndex >= rows_[rowIndex].size()) return;
      // A copy, because a receiver of the signal may call setChoice, which replaces rows_ while
      // the chip is still in use.
      const Chip chosen = rows_[rowIndex][chipIndex];
      if (chosen.brand) {
        emit brandChosen(chosen.choice);
      } else {
        emit categoryChosen(chosen.choice);
      }
    });
    row.line->insertWidget(row.line->count() - 1, chip);
    row.chips.push_back(chip);
  }
  return row.chips[std::size_t(index)];
}

void CategoryRows::render() {
  const PosStrings s = t(this);
  const AppColors& colors = themeColorsOrLight();
  rows_ = categoryChipRows(choice_, s);
  // A chosen chip stands out in the brand's tint, as the tree's chosen row does.
  setStyleSheet(QStringLiteral("QToolButton#chip { padding: 4px 10px; border-radius: 8px; }"
                               "QToolButton#chip:checked { background: %1; color: %2; border: 1px solid %3; }")
                    .arg(colors.brandTint.name(), colors.brandInk.name(), colors.brandLine.name()));
  for (int r = 0; r < rows_.size(); ++r) {
    RowWidgets& row = rowAt(r);
    row.scroll->show();
    const ChipRow& chips = rows_[r];
    for (int i = 0; i < chips.size(); ++i) {
      QToolButton* button = chipAt(row, i, r);
      const Chip& chip = chips[i];
      button->setText(buttonLabel(chip.expands ? chip.label + QStringLiteral("  ▾") : chip.label));
      button->setIcon(chipRowsIcon(chip.icon, chip.selected ? colors.brandInk : colors.inkSoft));
      button->setChecked(chip.selected);
      button->setProperty("selected", chip.selected);
      button->show();
    }
    // Spare chips are hidden and kept. When a row goes from five chips to three, those at 3 and 4
    // are hidden and come back with show() once the row is long enough again.
    for (std::size_t i = std::size_t(chips.size()); i < row.chips.size(); ++i) row.chips[i]->hide();
  }
  for (std::size_t r = std::size_t(rows_.size()); r < rowWidgets_.size(); ++r) rowWidgets_[r].scroll->hide();
}

}  // namespace ivrelt

#include "moc_category_rows.cpp"
