/*
 * Measures and positions the cards by hand, without a QLayout. heightForWidth tells the
 * surrounding layout how tall the rows get at a width, and place sets the geometry with the same
 * arithmetic, so the two must change together. Adding a card, a resize, a layout request and
 * relayout all lead to place.
 */
#include "core/ui/wrap_grid.h"

#include <QEvent>
#include <QResizeEvent>

#include <algorithm>

namespace ivrelt {

WrapGrid::WrapGrid(std::function<int(int)> columnsFor, int spacing, QWidget* parent)
    : QWidget(parent), columnsFor_(std::move(columnsFor)), spacing_(spacing) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void WrapGrid::addWidget(QWidget* widget) {
  widget->setParent(this);
  widgets_.push_back(widget);
  relayout();
}

void WrapGrid::relayout() {
  // A changed set of cards can leave the grid's width as it was, so no resize event can be relied
  // on to move them; updateGeometry then has the parent ask for the new height.
  place(width());
  updateGeometry();
}

std::vector<QWidget*> WrapGrid::shown() const {
  std::vector<QWidget*> out;
  for (QWidget* w : widgets_) {
    if (!w->isHidden()) out.push_back(w);
  }
  return out;
}

int WrapGrid::heightForWidth(int width) const {
  const std::vector<QWidget*> cards = shown();
  if (cards.empty()) return 0;
  const int columns = std::max(1, columnsFor_(width));
  // The gaps come off before the division, which rounds down: 600 wide with 3 columns and spacing
  // 14 gives (600 - 28) / 3 = 190.
  const int cardWidth = std::max(1, (width - spacing_ * (columns - 1)) / columns);
  int total = 0;
  for (std::size_t start = 0; start < cards.size(); start += static_cast<std::size_t>(columns)) {
    int rowHeight = 0;
    for (std::size_t i = start; i < std::min(cards.size(), start + static_cast<std::size_t>(columns)); ++i) {
      QWidget* card = cards[i];
      // A card whose height depends on its width is asked at the width it will get; the tallest
      // card sets the height of the row.
      const int h = card->hasHeightForWidth() ? card->heightForWidth(cardWidth) : card->sizeHint().height();
      rowHeight = std::max({rowHeight, h, card->minimumSizeHint().height()});
    }
    // Spacing goes between rows only: three rows of 100 with spacing 14 make 328.
    total += rowHeight + (start == 0 ? 0 : spacing_);
  }
  return total;
}

QSize WrapGrid::sizeHint() const {
  // Before the grid has a width, 600 stands in, so that the hint is not worked out for a zero
  // width.
  const int w = width() > 0 ? width() : 600;
  return {w, heightForWidth(w)};
}

// Never squeezed below the rows it needs at its present width.
QSize WrapGrid::minimumSizeHint() const { return {0, heightForWidth(std::max(1, width()))}; }

void WrapGrid::place(int width) {
  // A nested call while cards are being moved returns at once, so a pass finishes with the columns
  // and widths it began with.
  if (placing_) return;
  placing_ = true;
  const std::vector<QWidget*> cards = shown();
  columns_ = std::max(1, columnsFor_(width));
  const int cardWidth = std::max(1, (width - spacing_ * (columns_ - 1)) / columns_);
  int y = 0;
  for (std::size_t start = 0; start < cards.size(); start += static_cast<std::size_t>(columns_)) {
    const std::size_t end = std::min(cards.size(), start + static_cast<std::size_t>(columns_));
    int rowHeight = 0;
    for (std::size_t i = start; i < end; ++i) {
      QWidget* card = cards[i];
      const int h = card->hasHeightForWidth() ? card->heightForWidth(cardWidth) : card->sizeHint().height();
      rowHeight = std::max({rowHeight, h, card->minimumSizeHint().height()});
    }
    for (std::size_t i = start; i < end; ++i) {
      const int column = static_cast<int>(i - start);
      // With cards 190 wide and spacing 14 the columns start at 0, 204 and 408. Each card gets the
      // full row height, so the cards of a row end level.
      cards[i]->setGeometry(column * (cardWidth + spacing_), y, cardWidth, rowHeight);
    }
    y += rowHeight + spacing_;
  }
  placed_ = cards;
  placing_ = false;
}

void WrapGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place(event->size().width());
}

bool WrapGrid::event(QEvent* event) {
  // A card that changes its size or shows or hides asks its parent for a new layout.
  if (event->type() == QEvent::LayoutRequest) {
    place(width());
    updateGeometry();
  }
  return QWidget::event(event);
}

}  // namespace ivrelt

#include "moc_wrap_grid.cpp"
