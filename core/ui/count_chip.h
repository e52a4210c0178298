#pragma once
// A chip with a figure of its own after its label, in the accent colour with even digits: the
// label stays the button's text, the figure is not part of it.
#include <QPushButton>

#include <optional>

namespace ivrelt {

class CountChip : public QPushButton {
  Q_OBJECT

 public:
  explicit CountChip(QWidget* parent = nullptr);
  // None or 0 shows no figure.
  void setCount(std::optional<qint64> count);
  std::optional<qint64> count() const { return count_; }
  // The figure as shown, empty without one.
  QString countText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  int countWidth() const;

  std::optional<qint64> count_;
};

}  // namespace ivrelt
