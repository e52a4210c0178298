/*
 * Lays out a fixed-width card whose height follows its wrapped content, and a chip row that reuses
 * its badges from one call to the next.
 */
#include "features/connections/ui/shelf_card.h"

#include <QVBoxLayout>

#include "core/ui/flow_row.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"

namespace ivrelt {

ShelfCard::ShelfCard(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("shelfCard"));
  setUiRole(this, UiRole::card);
  setFixedWidth(kShelfCardWidth);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(16, 14, 16, 14);
  column_->setSpacing(8);
}

// The height is asked of the layout for this exact width, since wrapped text has no single natural
// height.
QSize ShelfCard::sizeHint() const { return {kShelfCardWidth, column_->totalHeightForWidth(kShelfCardWidth)}; }

ChipRow::ChipRow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("chipRow"));
  row_ = new FlowRow(6, this);
  row_->setContentsMargins(0, 0, 0, 0);
}

void ChipRow::setTexts(const QStringList& texts) {
  if (texts == texts_) return;
  texts_ = texts;
  // The pool only grows: going from three texts to one makes no badge, and the loop below hides
  // the second and third.
  while (badges_.size() < static_cast<size_t>(texts.size())) {
    auto* badge = new StatusBadge(QString(), Tone::brand, this);
    row_->addWidget(badge);
    badges_.push_back(badge);
  }
  for (size_t i = 0; i < badges_.size(); ++i) {
    const bool shown = i < static_cast<size_t>(texts.size());
    if (shown) badges_[i]->setLabel(texts[static_cast<qsizetype>(i)]);
    badges_[i]->setVisible(shown);
  }
  row_->invalidate();
}

}  // namespace ivrelt

#include "moc_shelf_card.cpp"
