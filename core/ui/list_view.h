#pragma once
// What a list frame shows, as plain values a view model computes: no widgets.
#include <QString>
#include <QStringList>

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
  friend bool operator==(const Choice&, const Choice&) = default;
};

}  // namespace ivrelt
