/*
 * Three kinds of widget make up the page: the screen sorts the couriers and lays them out, a card
 * per courier runs the commands, and the charges panel reads the store by itself. Data goes down
 * through CourierCard::set(), and the call for fresh data comes up through onChanged; a card never
 * changes its own model.
 */
#pragma once
// The couriers page ("/settings/shipping"): the store's delivery charges repeated read-only, the
// couriers that book parcels now, and every other courier the service can connect.
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/api/api_problem.h"
#include "core/api/generated/models/shipping.h"
#include "core/ui/live.h"
#include "features/connections/model/courier_commands.h"
#include "features/connections/model/courier_shelves.h"
#include "features/connections/ui/shelf_card.h"

class QCheckBox;
class QGridLayout;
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
class Panel;
class ProviderContainer;
class Spinner;
class StatusBadge;
class Watch;

// The delivery charges of the store's checkout; nothing until the store is loaded.
class RatesSummary : public Live<QWidget> {
  Q_OBJECT

 public:
  RatesSummary(ProviderContainer& container, QWidget* parent = nullptr);
  // caption=value per figure, in order.
  QStringList figures() const;
  QToolButton* editButton() const { return edit_; }

 protected:
  void render() override;

 private:
  // Held by reference, so the container has to outlive this widget.
  ProviderContainer& container_;
  Panel* panel_;
  QToolButton* edit_;
  QWidget* body_;
  QGridLayout* grid_;
  QList<QLabel*> labels_;
  std::vector<RatesFigure> shown_;
  Watch* watch_;
};

// One courier's card, connected or not. It shows the model it is given and keeps what a reload
// must not wipe: the busy state, the last test answer and the last failure that had a detail.
class CourierCard : public Live<ShelfCard> {
  Q_OBJECT

 public:
  // onChanged: the connections are stale (after an action that succeeded, or a dialog closed).
  CourierCard(CourierCommands commands, std::function<void()> onChanged, QWidget* parent = nullptr);
  void set(CourierCardModel card, bool canEdit);
  const CourierCardModel& card() const { return card_; }
  bool busy() const { return busy_; }
  const std::optional<api::CourierConnectionTestResultDto>& lastResult() const { return lastResult_; }
  const std::optional<ApiProblem>& problem() const { return problem_; }

  // The card's actions; each is ignored while another runs.
  QCoro::Task<> configure();
  QCoro::Task<> testConnection();
  QCoro::Task<> disconnect();
  QCoro::Task<> setBooking(bool on);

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
  static QCoro::Task<> run(QPointer<CourierCard> self, std::function<QCoro::Task<>()> action,
                           std::optional<QString> success);
  static QCoro::Task<> testOnce(QPointer<CourierCard> self, CourierCommands commands, QString id, QString name);
  QString label() const { return card_.entry.label; }

  CourierCommands commands_;
  std::function<void()> onChanged_;
  CourierCardModel card_;
  // False until set() says otherwise, which keeps the action row hidden.
  bool canEdit_ = false;
  bool busy_ = false;
  // Set by an answered test, also when the courier refused; cleared by a save in the dialog.
  std::optional<api::CourierConnectionTestResultDto> lastResult_;
  // Set only by a test that failed with a detail; cleared when a new test starts or the dialog
  // saves.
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

class ShippingSettingsScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit ShippingSettingsScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~ShippingSettingsScreen() override;

  PageStates* states() const { return states_; }
  RatesSummary* rates() const { return rates_; }
  QLabel* liveHeading() const { return liveHeading_; }
  QLabel* liveBody() const { return liveBody_; }
  QLabel* otherHeading() const { return otherHeading_; }
  Callout* none() const { return none_; }
  // The card of a courier code; none when it has none.
  CourierCard* card(const QString& code) const { return cards_.value(code); }
  // The cards as last laid out, in order; a page state other than content leaves these lists as
  // they were.
  QList<QWidget*> group(bool live) const { return live ? liveOrder_ : otherOrder_; }

 protected:
  void render() override;

 private:
  void follow();
  void show();
  void refresh();

  ProviderContainer& container_;
  CourierCommands commands_;
  CourierAccess access_;
  // True while connectionsWatch_ holds its subscription, so follow() neither subscribes twice nor
  // clears for nothing.
  bool watchingConnections_ = false;
  PageFrame* frame_;
  QToolButton* refresh_;
  RatesSummary* rates_;
  PageStates* states_;
  EmptyState* forbidden_;
  QWidget* content_;
  QLabel* liveHeading_;
  QLabel* liveBody_;
  Callout* none_;
  QWidget* liveGroup_;
  FlowRow* liveRow_;
  QLabel* otherHeading_;
  QLabel* otherBody_;
  QWidget* otherGroup_;
  FlowRow* otherRow_;
  // Keyed by courier code; entries are added and not removed, so a courier that comes back finds
  // its old card.
  QMap<QString, CourierCard*> cards_;
  // What the two rows hold now, compared by pointer in show() to tell whether the cards have to be
  // laid out again.
  QList<QWidget*> liveOrder_;
  QList<QWidget*> otherOrder_;
  Watch* watch_;
  // Apart from watch_, so that clearing it leaves the access and catalogue subscriptions in place.
  Watch* connectionsWatch_;
};

}  // namespace ivrelt
