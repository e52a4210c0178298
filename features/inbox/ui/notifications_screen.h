#pragma once
// The notifications page: the list with its all / unread chips and "Show more", and beside it
// (or below it on a narrow window) the muted topics.
#include <QElapsedTimer>
#include <QFrame>
#include <QHash>
#include <QListView>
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
class QTimer;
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
class PosStrings;
class Panel;
class ProviderContainer;
class SettingSwitch;
class TableModel;
class Watch;
class WidgetFeedback;

// The list's rows, painted from the kit's table model by one delegate rather than a widget per
// row, so that a longer answer adds its new rows without laying out hundreds of widgets. The view
// is as tall as its rows (the page scrolls, not the list). A tap on a row, or Enter on the
// current one, opens it; the row's action button is drawn in it and opens it too.
class NotificationRows : public QListView {
  Q_OBJECT

 public:
  explicit NotificationRows(std::function<void(const api::InboxItemDto&)> onOpen, QWidget* parent = nullptr);
  ~NotificationRows() override;

  // Rows kept by id: the ones already shown are updated in place, new ones inserted.
  void setItems(const PosStrings& strings, const std::vector<api::InboxItemDto>& items);
  TableModel* rows() const { return model_; }
  const api::InboxItemDto* itemAt(int row) const;
  // The background a row is painted with now (its fade included).
  QColor backgroundOf(int row) const;
  // How long a row takes to change its background when read (tests set 0).
  static void setFadeMilliseconds(int ms);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Fade {
    QColor from;
    QColor to;
    qint64 startedMs = 0;
  };
  void fitHeight();

  std::function<void(const api::InboxItemDto&)> onOpen_;
  TableModel* model_;
  std::vector<api::InboxItemDto> items_;
  QHash<QString, bool> shownUnread_;
  QHash<QString, Fade> fades_;
  QElapsedTimer clock_;
  QTimer* fadeTick_;
};

class NotificationsScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  // `go` replaces the current location.
  NotificationsScreen(ProviderContainer& container, std::function<void(const QString&)> go, QWidget* parent = nullptr);
  ~NotificationsScreen() override;

  const NotificationsQuery& query() const { return query_; }
  bool showsForbidden() const;
  NotificationRows* rows() const { return rows_; }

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
  QWidget* rowsBox_;
  NotificationRows* rows_;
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
