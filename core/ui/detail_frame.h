#pragma once
// The frame of every back-office detail: back, title with its badge, a muted meta line, the
// actions, a mark while a saved copy is shown, and two columns that stack on a narrow window.
// Alt+Up and Alt+Down step to the previous and next row of the list it was opened from.
//
//   frame_ = new DetailFrame({.onBack = [open] { open(Routes::sales()); }, .onStep = [this](int by) { step(by); }});
//   frame_->mainColumn()->addWidget(items);
//   frame_->sideColumn()->addWidget(payments);
//   frame_->setView({.title = number, .badge = status, .meta = placedAt});
#include <QWidget>

#include <functional>
#include <optional>

#include "core/ui/live.h"
#include "core/ui/shop_floor.h"

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace ivrelt {

class StatusBadge;

struct DetailFrameSetup {
  std::function<void()> onBack = {};
  // -1 the previous row, +1 the next; without it the keys do nothing.
  std::function<void(int by)> onStep = {};
  // From this width on the two columns stand side by side.
  int twoColumnsFrom = 960;
  // The side column's share against the main one's 3.
  int sideStretch = 2;
  // Between the two columns when side by side.
  int columnGap = 16;
};

struct DetailFrameView {
  QString title;
  std::optional<BadgeText> badge;
  QString meta;
  bool stale = false;
  bool canStepBack = false;
  bool canStepForward = false;
};

class DetailFrame : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit DetailFrame(DetailFrameSetup setup, QWidget* parent = nullptr);

  // Buttons placed at the heading's right, in the order added.
  void addAction(QWidget* action);
  QVBoxLayout* mainColumn() const { return main_; }
  QVBoxLayout* sideColumn() const { return side_; }
  void setView(const DetailFrameView& view);
  const DetailFrameView& view() const { return view_; }
  bool sideBySide() const;
  StatusBadge* badge() const { return badge_; }
  QLabel* titleLabel() const { return title_; }
  QLabel* metaLabel() const { return meta_; }
  QLabel* staleMark() const { return stale_; }

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void step(int by);

  DetailFrameSetup setup_;
  DetailFrameView view_;
  QToolButton* back_ = nullptr;
  QLabel* title_;
  StatusBadge* badge_;
  QLabel* meta_;
  QLabel* stale_;
  QToolButton* previous_;
  QToolButton* next_;
  QHBoxLayout* actions_;
  QBoxLayout* columns_;
  QVBoxLayout* main_;
  QVBoxLayout* side_;
};

}  // namespace ivrelt
