#pragma once
// One entry of the side rail: the page's icon, in full mode its label and count badge, in compact
// mode a dot for the count and the label as tooltip. The selection fill fades in and out.
#include <QAbstractButton>
#include <QString>

#include "app/nav/nav_table.h"

class QVariantAnimation;

namespace ivrelt {

class ElidedLabel;
class StatusBadge;

class RailItem : public QAbstractButton {
  Q_OBJECT
  // 0 unselected, 1 selected; in between while the fill changes.
  Q_PROPERTY(qreal selection READ selection WRITE setSelection)

 public:
  static constexpr int kFadeMs = 200;
  static constexpr int kIconSize = 20;

  RailItem(const NavItem& item, const QString& label, bool compact, QWidget* parent = nullptr);

  const QString& path() const { return path_; }
  bool compact() const { return compact_; }
  // The label in the language shown now (the tooltip in compact mode).
  void setLabel(const QString& label);
  // Fades the fill towards the new state; the first call after construction sets it at once.
  void setSelected(bool selected);
  bool selected() const { return isChecked(); }
  void setCount(int count);
  int count() const { return count_; }

  qreal selection() const { return selection_; }
  void setSelection(qreal selection);
  // The area's fill as painted now, from the applied theme.
  QColor fill() const;
  // The icon's colour for the current selection.
  QColor iconColor() const;
  QVariantAnimation* fade() const { return fade_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  // The rail decides the selection; a click only navigates.
  void nextCheckState() override {}

 private:
  QString path_;
  NavIcon icon_;
  bool compact_;
  int count_ = 0;
  qreal selection_ = 0;
  bool placed_ = false;
  ElidedLabel* label_ = nullptr;
  StatusBadge* badge_ = nullptr;
  QVariantAnimation* fade_;
};

}  // namespace ivrelt
