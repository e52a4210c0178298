#pragma once
// "Add product" and its menu: by hand, from a link, from photos.
#include <QPushButton>

#include <functional>

namespace ivrelt {

struct AddProductActions {
  std::function<void()> manually;
  std::function<void()> fromLink;
  std::function<void()> fromPhoto;
};

class AddProductButton : public QPushButton {
  Q_OBJECT

 public:
  explicit AddProductButton(AddProductActions actions, QWidget* parent = nullptr);
  // The menu's three entries, for tests.
  QList<QAction*> entries() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void render();
  void toggleMenu();

  AddProductActions actions_;
  class QMenu* menu_;
};

}  // namespace ivrelt
