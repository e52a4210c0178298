#pragma once
// The inbox's list pane: the search, the five view chips with their counts, the waiting badge,
// and the threads of the chosen view and search with the entry at their end while a next page
// loads or after it failed.
#include <QHash>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/ui/live.h"
#include "core/ui/table_model.h"
#include "features/inbox/model/threads_state.h"

class QLabel;
class QPushButton;

namespace ivrelt {

class ChoiceRow;
class DataTable;
class EmptyState;
class ImageLoader;
class PageStates;
class ProviderContainer;
class SfSearch;
class Spinner;
class StatusBadge;
class TableModel;
class ThreadTileDelegate;
class Watch;
struct ThreadListView;

struct ThreadListSetup {
  std::function<void(api::ThreadView)> onView;
  // The field's text as typed, once the pause after the last key is over.
  std::function<void(const QString&)> onSearch;
  std::function<void(const QString& id)> onOpen;
};

class ThreadList : public Live<QWidget> {
  Q_OBJECT

 public:
  ThreadList(ProviderContainer& container, ThreadListSetup setup, QWidget* parent = nullptr);
  ~ThreadList() override;

  // Watches the list of this key; the open thread is marked.
  void setKey(const ThreadsKey& key, const std::optional<QString>& openId);
  const ThreadsKey& key() const { return key_; }

  SfSearch* search() const { return search_; }
  ChoiceRow* chips() const { return chips_; }
  StatusBadge* waiting() const { return waiting_; }
  PageStates* states() const { return states_; }
  EmptyState* empty() const { return empty_; }
  DataTable* table() const { return table_; }
  TableModel* model() const { return model_; }
  ThreadTileDelegate* tiles() const { return painter_; }
  QWidget* endEntry() const { return end_; }
  QPushButton* retryButton() const { return retry_; }

 protected:
  void render() override;

 private:
  void renderList();
  void loadMoreNearEnd();

  ProviderContainer& container_;
  ThreadListSetup setup_;
  ThreadsKey key_;
  std::optional<QString> openId_;
  bool mayLoadMore_ = false;
  bool watching_ = false;
  SfSearch* search_;
  ChoiceRow* chips_;
  StatusBadge* waiting_;
  EmptyState* empty_;
  PageStates* states_;
  ImageLoader* pictures_;
  TableModel* model_;
  DataTable* table_;
  ThreadTileDelegate* painter_;
  struct KeptTile {
    api::ThreadDto thread;
    std::optional<QString> assignee;
    qint64 minute = 0;
    QString locale;
    TableRow row;
  };
  QHash<QString, KeptTile> tiles_;
  QWidget* end_;
  Spinner* endSpinner_;
  QWidget* endFailed_;
  QLabel* endIcon_;
  QLabel* endText_;
  QPushButton* retry_;
  Watch* watch_;
  Watch* listWatch_;
};

}  // namespace ivrelt
