#pragma once
// What a list frame shows, as plain values a view model computes: no widgets.
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "core/ui/page_state.h"

namespace ivrelt {

enum class ListPaging { none, pager, loadMore };

struct BulkAction {
  const char* labelKey;
  std::function<void(const QStringList& ids)> run;
  // Instead of `run`: a busy button that shows a spinner and stays disabled while its own
  // request runs (the others stay free).
  std::function<QCoro::Task<>(QStringList ids)> task = {};
  bool filled = false;
};

struct ListStat {
  QString label;
  QString value;
  std::optional<QString> hint;
  std::function<void()> onTap = {};
};

struct ListFrameView {
  QString title;
  std::optional<QString> subtitle;
  std::vector<ListStat> stats;
  PageState state = PageState::blank;
  std::exception_ptr error;
  QString emptyTitle;
  std::optional<QString> emptyBody;
  int page = 1;
  int pages = 1;
  // Beside the pager: which rows of how many ("51–57 of 57").
  std::optional<QString> footer;
  bool hasMore = false;
  bool loadingMore = false;
  bool loadMoreFailed = false;
  // A refresh failed; the rows shown are the ones loaded before.
  bool refreshFailed = false;
  // The rows are a saved copy the service has not confirmed yet.
  bool stale = false;
  bool exportShown = true;
  QString exportLabel;
};

// A drop-down's entries: its label and its value (none for "All").
struct Choice {
  QString label;
  std::optional<QString> value;
  // A chip's figure beside its label (a tab's count), shown when above 0.
  std::optional<qint64> count = std::nullopt;
  // A menu entry's depth in a tree (a category's), indented by it.
  int depth = 0;
  friend bool operator==(const Choice&, const Choice&) = default;
};

}  // namespace ivrelt
