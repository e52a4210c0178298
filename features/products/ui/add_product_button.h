#pragma once
// "Add product" and its menu: by hand, from a link, from photos.
#include <QPushButton>

#include <functional>

#include "core/ui/live.h"

namespace ivrelt {

struct AddProductActions {
  std::function<void()> manually;
  std::function<void()> fromLink;
  std::function<void()> fromPhoto;
};

class AddProductButton : public Live<QPushButton> {
  Q_OBJECT

 public:
  explicit AddProductButton(AddProductActions actions, QWidget* parent = nullptr);
  // The menu's three entries, for tests.
  QList<QAction*> entries() const;

 protected:
  void render() override;
  // Made before the page that holds it: its texts follow the page's language once placed.
  bool event(QEvent* event) override;

 private:
  void toggleMenu();

  AddProductActions actions_;
  class QMenu* menu_;
};

}  // namespace ivrelt
