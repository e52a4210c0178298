#pragma once
// Cards in rows that wrap: the number per row follows the width available, every card of a row
// equally wide, and cards that are hidden take no place.
#include <QWidget>

#include <functional>
#include <vector>

class QGridLayout;

namespace ivrelt {

class WrapGrid : public QWidget {
  Q_OBJECT

 public:
  // columnsFor gives the cards per row for a width (at least 1).
  explicit WrapGrid(std::function<int(int width)> columnsFor, int spacing = 14, QWidget* parent = nullptr);

  void addWidget(QWidget* widget);
  // Call after showing or hiding cards.
  void relayout();
  int columns() const { return columns_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  std::vector<QWidget*> shown() const;
  void place(int width);

  std::function<int(int)> columnsFor_;
  int spacing_;
  int columns_ = 0;
  std::vector<QWidget*> widgets_;
  std::vector<QWidget*> placed_;
  bool placing_ = false;
};

}  // namespace ivrelt
