#pragma once
// The notifications page: the list with its all / unread chips and "Show more", and beside it
// (or below it on a narrow window) the muted topics.
#include <QFrame>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/ui/live.h"
#include "features/inbox/model/notifications.h"

class QBoxLayout;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;

namespace ivrelt {

class ContainerInvalidator;
class EmptyState;
class ErrorState;
class MutedTopics;
class NotificationCommands;
class PageFrame;
class Panel;
class ProviderContainer;
class SettingSwitch;
class Watch;
class WidgetFeedback;

// One row: a tap or its action button opens it.
class NotificationTile : public Live<QFrame> {
  Q_OBJECT

 public:
  NotificationTile(std::function<void(const api::InboxItemDto&)> onOpen, QWidget* parent = nullptr);
  void setItem(api::InboxItemDto item);
  const api::InboxItemDto& item() const { return item_; }
  // How long a row takes to change its background when read (tests set 0).
  static void setFadeMilliseconds(int ms);

 protected:
  void render() override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::function<void(const api::InboxItemDto&)> onOpen_;
  api::InboxItemDto item_;
  QLabel* badge_;
  QLabel* title_;
  QLabel* body_;
  QLabel* time_;
  QPushButton* action_;
  QLabel* dot_;
  QVariantAnimation* fade_;
  std::optional<bool> shownUnread_;
};

class NotificationsScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  // `go` replaces the current location.
  NotificationsScreen(ProviderContainer& container, std::function<void(const QString&)> go, QWidget* parent = nullptr);
  ~NotificationsScreen() override;

  const NotificationsQuery& query() const { return query_; }
  bool showsForbidden() const;

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Nothing is fetched until the member's rights allow the page.
  void followAccess();
  void setQuery(NotificationsQuery query);
  void refresh();
  void renderList();
  void renderPreferences();

  ProviderContainer& container_;
  std::unique_ptr<WidgetFeedback> feedback_;
  std::unique_ptr<ContainerInvalidator> invalidator_;
  NotificationCommands* commands_;
  MutedTopics* muted_;
  NotificationsQuery query_;
  Watch* watch_;
  Watch* listWatch_;
  Watch* pageWatch_;
  bool allowed_ = false;
  QStackedWidget* outerStack_;
  EmptyState* forbidden_;

  PageFrame* page_;
  QPushButton* markAll_;
  QToolButton* refresh_;
  QBoxLayout* columns_;
  QPushButton* allChip_;
  QPushButton* unreadChip_;
  QStackedWidget* listStack_;
  QWidget* loading_;
  ErrorState* listError_;
  EmptyState* empty_;
  QWidget* rows_;
  QVBoxLayout* rowsLayout_;
  std::vector<NotificationTile*> tiles_;
  std::vector<QFrame*> dividers_;
  QPushButton* showMore_;
  Panel* preferences_;
  QLabel* mutedBody_;
  QStackedWidget* prefsStack_;
  QWidget* prefsLoading_;
  ErrorState* prefsError_;
  QWidget* switches_;
  QVBoxLayout* switchesLayout_;
  std::vector<SettingSwitch*> switchRows_;
};

}  // namespace ivrelt
