/*
 * Declares the payment page and the two kinds of card it lays out. The screen alone reads the
 * providers and pushes state down through each card's set(); a card sends its own commands and
 * reports back only through the callback given to its constructor. That keeps one direction for
 * data and one for changes, so a card can be used without knowing the providers. The widget
 * getters expose the parts for reading and hand over no ownership.
 */
#pragma once
// The payment methods page ("/settings/payments"): what a shopper can pay with at checkout, in
// order, and every other gateway the service can connect. Cash on delivery is a store setting
// with its own card; every other method is a connection kept on the service.
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/api/api_problem.h"
#include "core/api/generated/models/payments.h"
#include "core/ui/live.h"
#include "features/connections/model/payment_commands.h"
#include "features/connections/model/payment_shelves.h"
#include "features/connections/ui/shelf_card.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace ivrelt {

class ActionMenu;
class Callout;
class ElidedLabel;
class EmptyState;
class FlowRow;
class MenuButton;
class PageFrame;
class PageStates;
class ProviderContainer;
class Spinner;
class StatusBadge;
class Watch;

// The card of the store's cash on delivery setting. What it shows is the stored value, not the
// last click.
class CodCard : public Live<ShelfCard> {
  Q_OBJECT

 public:
  CodCard(GatewayCommands commands, std::function<void()> onStored, QWidget* parent = nullptr);
  void set(bool codEnabled, bool canEdit);
  QCheckBox* toggle() const { return switch_; }
  QLabel* body() const { return body_; }
  StatusBadge* badge() const { return badge_; }

 protected:
  void render() override;

 private:
  // Sends the switch's new value and waits; static, so that self and not this is relied on after
  // the wait.
  static QCoro::Task<> turn(QPointer<CodCard> self, bool on);

  GatewayCommands commands_;
  std::function<void()> onStored_;
  // The value last given to set(); a click does not change it.
  bool codEnabled_ = false;
  bool canEdit_ = false;
  QLabel* title_;
  StatusBadge* badge_;
  QCheckBox* switch_;
  QLabel* body_;
  ChipRow* chips_;
};

// One gateway, connected or not. It keeps its own action state across set(), so the screen must
// reuse the same card for a gateway and not build a new one on each reload.
class GatewayCard : public Live<ShelfCard> {
  Q_OBJECT

 public:
  // onChanged: the connections are stale (after an action that succeeded, or a saved dialog).
  GatewayCard(GatewayCommands commands, std::function<void()> onChanged, QWidget* parent = nullptr);
  // A connectionCount is passed in because the menu depends on it and a card sees only its own
  // connection.
  void set(GatewayCardModel card, bool canEdit, int connectionCount);
  const GatewayCardModel& card() const { return card_; }
  bool busy() const { return busy_; }
  const std::optional<api::ConnectionTestResultDto>& lastResult() const { return lastResult_; }
  const std::optional<ApiProblem>& problem() const { return problem_; }

  // The card's actions; each is ignored while another runs.
  QCoro::Task<> configure();
  QCoro::Task<> testConnection();
  QCoro::Task<> disconnect();
  QCoro::Task<> setShown(bool shown);
  QCoro::Task<> move(bool earlier);

  ElidedLabel* nameLine() const { return name_; }
  QLabel* statusLine() const { return status_; }
  ChipRow* chips() const { return chips_; }
  Callout* keptCallout() const { return kept_; }
  Callout* callout() const { return callout_; }
  QPushButton* connectButton() const { return connect_; }
  QCheckBox* toggle() const { return switch_; }
  MenuButton* menuButton() const { return menuButton_; }
  ActionMenu* menu() const { return menu_; }
  QList<StatusBadge*> badges() const;

 protected:
  void render() override;

 private:
  // Marks the card busy around an action and calls onChanged_ if it succeeded; success is the
  // message to show, or empty for none.
  static QCoro::Task<> run(QPointer<GatewayCard> self, std::function<QCoro::Task<>()> action,
                           std::optional<QString> success);
  static QCoro::Task<> testOnce(QPointer<GatewayCard> self, GatewayCommands commands, QString id, QString name);
  QString label() const { return card_.entry.label; }

  GatewayCommands commands_;
  std::function<void()> onChanged_;
  // Its connection is empty for a gateway that is not connected; the actions that need one check
  // this first.
  GatewayCardModel card_;
  bool canEdit_ = false;
  int connectionCount_ = 0;
  // True only while run() is waiting for a command, and not while a dialog or question is open.
  bool busy_ = false;
  // The last answer to a test, good or refused; dropped when a saved dialog changes the
  // connection.
  std::optional<api::ConnectionTestResultDto> lastResult_;
  // A test that failed with a detail text; cleared as the next test starts and after a saved
  // dialog.
  std::optional<ApiProblem> problem_;

  ElidedLabel* name_;
  QList<StatusBadge*> badges_;
  QLabel* status_;
  ChipRow* chips_;
  Callout* kept_;
  Callout* callout_;
  QWidget* actions_;
  QPushButton* connect_;
  QCheckBox* switch_;
  Spinner* spinner_;
  MenuButton* menuButton_;
  ActionMenu* menu_;
};

// Owns the page's state and decides between loading, failed, forbidden and content. The container
// is held by reference and has to outlive the screen.
class PaymentSettingsScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit PaymentSettingsScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~PaymentSettingsScreen() override;

  PageStates* states() const { return states_; }
  QLabel* liveHeading() const { return liveHeading_; }
  QLabel* liveBody() const { return liveBody_; }
  Callout* nobody() const { return nobody_; }
  CodCard* codCard() const { return cod_; }
  // The gateway card of a provider code; none when it has none.
  GatewayCard* card(const QString& providerCode) const { return cards_.value(providerCode); }
  // The cards of a shelf, in order (the cash-on-delivery card among them).
  QList<QWidget*> shelf(bool live) const;

 protected:
  void render() override;

 private:
  // Takes up the current access, starts or stops the connections watch to match, then calls
  // show().
  void follow();
  void show();
  void refresh();

  ProviderContainer& container_;
  GatewayCommands commands_;
  PaymentAccess access_;
  // Whether connectionsWatch_ is set up, so that follow() neither adds it twice nor clears it
  // needlessly.
  bool watchingConnections_ = false;
  PageFrame* frame_;
  PageStates* states_;
  EmptyState* forbidden_;
  QToolButton* refresh_;
  QWidget* content_;
  QLabel* liveHeading_;
  QLabel* liveBody_;
  Callout* nobody_;
  QWidget* liveShelf_;
  FlowRow* liveRow_;
  QLabel* otherHeading_;
  QLabel* otherBody_;
  QWidget* otherShelf_;
  FlowRow* otherRow_;
  CodCard* cod_;
  // Cards by provider code. Entries are added and never removed, so a gateway that leaves the
  // catalogue and returns gets its old card back.
  QMap<QString, GatewayCard*> cards_;
  // What each row holds now, in order; show() compares against these to tell whether widgets have
  // to move.
  QList<QWidget*> liveOrder_;
  QList<QWidget*> otherOrder_;
  Watch* watch_;
  Watch* connectionsWatch_;
};

}  // namespace ivrelt
