#pragma once
// The checklist card of a shop that has never sold at the counter; the screen places it for
// managers only. It shows nothing until its facts are worked out, and nothing once hidden.
#include <QFrame>
#include <QList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/sell/model/first_run.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace ivrelt {

class Watch;
class WrapGrid;

class FirstRunCard : public Live<QFrame> {
  Q_OBJECT

 public:
  FirstRunCard(ProviderContainer& container, QWidget* parent = nullptr);

  // Whether the card has something to show (it hides itself otherwise).
  bool showing() const { return showing_; }
  QList<FirstRunItem> items() const { return items_; }
  QPushButton* actionButton(FirstRunStep step) const;
  QPushButton* hideButton() const { return hide_; }
  QString bodyText() const;

  // The link "Add a product" opens, none without a usable dashboard address.
  std::optional<QUrl> productsLink() const;

 protected:
  void render() override;

 private:
  struct ItemParts {
    QWidget* box;
    QLabel* mark;
    QLabel* label;
    QPushButton* action;
  };
  void refresh();
  QCoro::Task<> dismiss();
  QCoro::Task<> printTest();
  void openProducts();

  ProviderContainer& container_;
  Watch* watch_;
  bool showing_ = false;
  QList<FirstRunItem> items_;
  QLabel* title_;
  QPushButton* hide_;
  QLabel* body_;
  QProgressBar* progress_;
  WrapGrid* grid_;
  QList<ItemParts> parts_;
};

}  // namespace ivrelt
