/*
 * Declares a page widget that is built on a ProviderContainer and keeps pointers to its model,
 * panels, form rows and buttons. The public getters hand out those same pointers, so a caller
 * works on the live widgets and not on copies. Drawing goes through the render() override and size
 * changes arrive in resizeEvent(). Filling from a conversation is a coroutine, so its work can go
 * on after the call has returned.
 */
#pragma once
// The page where staff type in an order given on the phone or in a chat: the items card, the
// customer card, the card of what was read from a conversation, and the header's actions.
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/ui/live.h"

// The header holds these types by pointer, reference or shared_ptr, for which a declaration is
// enough; code that calls into them must include their full headers.
class QBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace ivrelt {

class BusyButton;
class Callout;
class EmptyState;
class Feedback;
class FormRow;
class ImageLoader;
class Invalidator;
class OrderItemsPanel;
class PageFrame;
class Panel;
class PhoneOrderModel;
class ProviderContainer;
class RowList;
class StatusBadge;
class Watch;

class PhoneOrderScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  PhoneOrderScreen(ProviderContainer& container, std::optional<QString> threadId, std::optional<QString> name,
                   QWidget* parent = nullptr);
  ~PhoneOrderScreen() override;

  PhoneOrderModel* model() const { return model_; }
  OrderItemsPanel* items() const { return items_; }
  FormRow* row(const char* field) const;
  QPlainTextEdit* noteField() const { return note_; }
  QPushButton* zoneButton(bool inside) const { return inside ? inside_ : outside_; }
  StatusBadge* phoneBadge() const { return badge_; }
  BusyButton* placeButton() const { return place_; }
  QPushButton* fillButton() const { return fill_; }
  Panel* aiPanel() const { return aiCard_; }
  RowList* unresolvedRows() const { return unresolved_; }
  EmptyState* forbidden() const { return forbidden_; }
  QWidget* shownPart() const;

  QCoro::Task<> fillWithAi();

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void renderAccess();
  void arrange();

  // Held by reference, so the container must outlive the screen.
  ProviderContainer& container_;
  // Members are destroyed before the QWidget base deletes its child widgets, so a child that needs
  // one of these two in its own destructor must hold its own shared_ptr.
  std::shared_ptr<Feedback> feedback_;
  std::shared_ptr<Invalidator> invalidator_;
  // The raw pointers from here on have no default value: the constructor must set each before a
  // getter or render() reads it.
  PhoneOrderModel* model_;
  ImageLoader* pictures_;
  PageFrame* frame_;
  QToolButton* back_;
  QPushButton* fill_;
  QPushButton* cancel_;
  BusyButton* place_;
  QStackedWidget* stack_;
  EmptyState* forbidden_;
  QWidget* form_;
  QBoxLayout* columns_;
  OrderItemsPanel* items_;
  Panel* aiCard_;
  Callout* aiCallout_;
  RowList* unresolved_;
  Panel* customerCard_;
  FormRow* phone_;
  StatusBadge* badge_;
  FormRow* name_;
  FormRow* address_;
  FormRow* area_;
  FormRow* city_;
  QLabel* zoneCaption_;
  QPushButton* inside_;
  QPushButton* outside_;
  FormRow* email_;
  FormRow* coupon_;
  QLabel* couponHint_;
  QLabel* noteLabel_;
  QPlainTextEdit* note_;
  Watch* accessWatch_;
  bool wide_ = true;
};

}  // namespace ivrelt
