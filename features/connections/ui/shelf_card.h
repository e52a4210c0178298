#pragma once
// The elements of a connections page's shelves, shared by its gateway and courier cards: a card
// of one fixed width, and a row of capability chips that wraps.
#include <QFrame>
#include <QStringList>
#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace ivrelt {

class FlowRow;
class StatusBadge;

inline constexpr int kShelfCardWidth = 380;

class ShelfCard : public QFrame {
  Q_OBJECT

 public:
  explicit ShelfCard(QWidget* parent = nullptr);
  // The card's content, top to bottom.
  QVBoxLayout* column() const { return column_; }
  // As tall as the content needs at the card's width: wrapped lines and chips included.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 private:
  QVBoxLayout* column_;
};

// The texts as brand badges in a row that wraps. Badges are kept and relabelled, so a render
// makes none unless the row grows.
class ChipRow : public QWidget {
  Q_OBJECT

 public:
  explicit ChipRow(QWidget* parent = nullptr);
  void setTexts(const QStringList& texts);
  QStringList texts() const { return texts_; }

 private:
  QStringList texts_;
  FlowRow* row_;
  std::vector<StatusBadge*> badges_;
};

}  // namespace ivrelt
