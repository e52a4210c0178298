/*
 * Declares a widget that creates its parts in the constructor and refills them from provider
 * values for as long as it lives. render() decides from the customer's state whether the contact
 * card, orders, messages and access link are drawn, and each has a method of its own so that a
 * watch can redraw it alone. The id is fixed at construction, and the orders page is the one thing
 * a caller can change.
 */
#pragma once
// One customer beside the customers list, made anew for each id: the contact card with its
// figures, contact rows and quick actions, the customer's online orders ten at a time, and the
// messages the shop and the customer sent each other. It reads only.
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "core/state/provider_container.h"
#include "core/ui/charts/chart_inputs.h"
#include "core/ui/live.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace ivrelt {

class BusyButton;
class DetailFrame;
class ElidedLabel;
class InfoRow;
class PageStates;
class Pager;
class Panel;
class RowList;
class StatCard;
class EmptyState;
class Watch;

namespace platform {
class UrlLauncher;
}

class CustomerPane : public Live<QWidget> {
  Q_OBJECT

 public:
  CustomerPane(ProviderContainer& container, QString customerId, OpenRoute open, QWidget* parent = nullptr);

  const QString& customerId() const { return id_; }
  int ordersPage() const { return ordersPage_; }
  // Does nothing for the current page or one below 1; otherwise moves the watch to the new page
  // and redraws the orders.
  void showOrdersPage(int page);

  // The parts tests drive.
  PageStates* states() const { return states_; }
  DetailFrame* frame() const { return frame_; }
  QString avatarInitial() const;
  const std::vector<StatCard*>& figures() const { return figures_; }
  const std::vector<InfoRow*>& infoRows() const { return info_; }
  QPushButton* copyButton() const { return copy_; }
  QPushButton* whatsappButton() const { return whatsapp_; }
  QPushButton* emailButton() const { return email_; }
  QPushButton* allOrdersButton() const { return allOrders_; }
  PageStates* ordersStates() const { return ordersStates_; }
  RowList* orderLines() const { return orderLines_; }
  Pager* pager() const { return pager_; }
  PageStates* messagesStates() const { return messagesStates_; }
  RowList* messageRows() const { return messageRows_; }
  BusyButton* moreMessages() const { return moreMessages_; }

 protected:
  void render() override;

 private:
  void renderContact();
  void renderOrders();
  void renderMessages();
  void renderAccess();
  void watchOrders();
  void openUrl(const QUrl& url);

  // Held by reference, so the container must outlive the pane.
  ProviderContainer& container_;
  QString id_;
  OpenRoute open_;
  // Counted from 1 and part of the key under which the orders are read and watched.
  int ordersPage_ = 1;
  // Turns true with the first customer value and stays so; guards against watching orders and
  // messages twice.
  bool childrenWatched_ = false;

  PageStates* states_;
  QScrollArea* scroll_;
  DetailFrame* frame_;
  // An AvatarMark, whose class only the source file knows.
  QWidget* avatar_;
  QLabel* since_;
  std::vector<StatCard*> figures_;
  std::vector<InfoRow*> info_;
  QWidget* actions_;
  QPushButton* copy_;
  QPushButton* whatsapp_;
  QPushButton* email_;
  Panel* ordersPanel_;
  QPushButton* allOrders_;
  PageStates* ordersStates_;
  EmptyState* ordersEmpty_;
  RowList* orderLines_;
  Pager* pager_;
  Panel* messagesPanel_;
  PageStates* messagesStates_;
  EmptyState* messagesEmpty_;
  RowList* messageRows_;
  BusyButton* moreMessages_;
  Watch* customerWatch_;
  Watch* ordersWatch_;
  Watch* messagesWatch_;
  Watch* accessWatch_;
};

}  // namespace ivrelt
