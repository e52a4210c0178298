#pragma once
// The buy price peek of one product: "••••" with a closed eye until tapped, then the buy price
// (or its range) with an open eye. Announced as a toggle button.
#include <QList>
#include <QString>
#include <QToolButton>

#include "core/api/generated/models/pos_counter.h"
#include "core/ui/live.h"

class QPainter;
class QRect;

namespace ivrelt {

class PosStrings;

// What the peek shows: its text and its tooltip (also its accessible name).
struct CostRevealText {
  QString text;
  QString tooltip;
  friend bool operator==(const CostRevealText&, const CostRevealText&) = default;
};
CostRevealText costRevealText(const QList<api::CounterItemDto>& variants, QStringView currency, bool revealed,
                              const PosStrings& strings);

// Draws the peek into `rect` (the product grid paints it inside its tiles and rows).
void paintCostReveal(QPainter& painter, const QRect& rect, const CostRevealText& text, bool revealed);

// The peek as a widget of its own, for places that show one product.
class CostReveal : public Live<QToolButton> {
  Q_OBJECT

 public:
  explicit CostReveal(QWidget* parent = nullptr);
  void setValues(QList<api::CounterItemDto> variants, QString currency, bool revealed);
  bool revealed() const { return revealed_; }

 protected:
  void render() override;

 private:
  QList<api::CounterItemDto> variants_;
  QString currency_;
  bool revealed_ = false;
};

}  // namespace ivrelt
