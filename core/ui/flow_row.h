#pragma once
// Widgets side by side that go on to a new line when the width runs out, each at its own size
// hint, bottoms aligned within a line (a field under its caption beside a plain button), or tops
// for an item given Qt::AlignTop (setAlignment). For a row of filters, actions or cards that must
// not make its page wider than the window.
#include <QLayout>
#include <QList>

namespace ivrelt {

class FlowRow : public QLayout {
 public:
  explicit FlowRow(int spacing = 10, QWidget* parent = nullptr);
  ~FlowRow() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override { return items_.value(index); }
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Lays the items out in rect (or only measures, when apply is false); the height used.
  int arrange(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> items_;
};

}  // namespace ivrelt
