#pragma once
// The chat inbox on "/inbox" and "/inbox/:id": the thread list on the left and the open thread
// on the right, the saved replies and a refresh in the header. The page with a thread stands
// above the page without one, which keeps its own view and search underneath.
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/router/router_view.h"
#include "core/ui/live.h"
#include "features/inbox/model/threads_state.h"

class QPushButton;
class QStackedWidget;
class QToolButton;

namespace ivrelt {

class ContainerInvalidator;
class EmptyState;
class InboxCommands;
class PageFrame;
class ProviderContainer;
class ThreadList;
class Watch;

class InboxScreen : public Live<QWidget>, public RoutedWidget {
  Q_OBJECT

 public:
  // `go` replaces the current location.
  InboxScreen(ProviderContainer& container, std::optional<QString> threadId, std::function<void(const QString&)> go,
              QWidget* parent = nullptr);
  ~InboxScreen() override;

  void routeUpdated(const RouteMatch& match) override;
  // Another thread keeps the page, its view and its search.
  bool followsParams() const override { return threadId_.has_value(); }
  // Another open thread (or the first): the pane is made anew for it.
  void setThread(const std::optional<QString>& threadId);

  const ThreadsKey& key() const { return key_; }
  const std::optional<QString>& threadId() const { return threadId_; }
  ThreadList* list() const { return list_; }
  QWidget* pane() const { return pane_; }
  QPushButton* savedRepliesButton() const { return savedReplies_; }
  QToolButton* refreshButton() const { return refresh_; }
  bool showsForbidden() const;
  // The header's refresh.
  void refresh();

 protected:
  void render() override;

 private:
  void followAccess();
  void setKey(ThreadsKey key);
  bool mayReply() const;

  ProviderContainer& container_;
  std::function<void(const QString&)> go_;
  std::optional<QString> threadId_;
  // The thread the pane was made for.
  std::optional<QString> shown_;
  ThreadsKey key_;
  bool allowed_ = false;
  std::unique_ptr<ContainerInvalidator> invalidator_;
  std::unique_ptr<InboxCommands> commands_;
  QStackedWidget* outer_;
  EmptyState* forbidden_;
  PageFrame* page_;
  QPushButton* savedReplies_;
  QToolButton* refresh_;
  ThreadList* list_ = nullptr;
  QStackedWidget* detail_;
  EmptyState* pick_;
  QWidget* pane_ = nullptr;
  Watch* watch_;
};

}  // namespace ivrelt
