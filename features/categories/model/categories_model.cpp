/*
 * Turns the category tree into flat rows and carries out the changes asked for on them. The three
 * public writes share act(), which marks the row busy, sends the call, reports a problem, clears
 * the mark and reloads the categories after a success. The callers add only what differs: a
 * question before a removal, a check that a move is possible, and a toast for the writes that have
 * one. Since the commands object can be destroyed during any wait, each coroutine checks a
 * QPointer before touching members again.
 */
#include "features/categories/model/categories_model.h"

#include <QPointer>

#include <utility>

#include "core/api/api_problem.h"
#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/screen/feedback.h"
#include "core/screen/invalidator.h"
#include "features/categories/model/category_tree.h"
#include "features/categories/model/category_writes.h"
#include "features/products/public/products_providers.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

Json shownBody(bool shown) { return Json{{"isActive", shown}}; }

// The id is taken by value because a coroutine may run on after its caller's variables are gone.
QCoro::Task<> setShown(std::shared_ptr<api::AppClient> client, QString id, bool shown) {
  co_await postCategoryChanges(client, std::move(id), shownBody(shown));
}

QCoro::Task<> reorder(std::shared_ptr<api::AppClient> client, QStringList ids) {
  api::ReorderCategoriesDto body;
  body.ids = std::vector<QString>(ids.begin(), ids.end());
  co_await client->appCatalogAdminReorderCategories(body);
}

QCoro::Task<> removeOne(std::shared_ptr<api::AppClient> client, QString id) {
  co_await client->appCatalogAdminRemoveCategory(id);
}

ConfirmRequest removeQuestion(const PosStrings& s, const api::CategoryTreeDto& category) {
  return {.confirmLabel = s("desk.categories.removeConfirm"),
          .title = s("desk.categories.removeTitle", {{"name", category.name}}),
          .body = removeBody(s, category),
          .danger = true};
}

}  // namespace

// A query of blanks alone does not count as filtering, but a chosen source does, even with an
// empty query.
bool isFiltering(const CategoriesFilter& filter) { return !filter.query.trimmed().isEmpty() || filter.source; }

// Walks the tree with an explicit stack, one level per open sibling list. The rows point into
// `shown`, so that vector must outlive them and stay unchanged while they are used.
std::vector<CategoryRowView> categoryRows(const std::vector<api::CategoryTreeDto>& shown, bool filtering,
                                          const QSet<QString>& collapsed, const std::optional<QString>& busyId) {
  // Iterative, capped and loop-proof like every walk of a tree from the service.
  struct Level {
    const std::vector<api::CategoryTreeDto>* list;
    size_t next;
    bool hiddenByParent;
    const QString* id;  // the parent's; none for the top level
  };
  std::vector<CategoryRowView> rows;
  std::vector<Level> stack{{&shown, 0, false, nullptr}};
  // Compares only with the ids on the path down to this row. An entry repeating one of its
  // ancestors is skipped with its branch, while the same id in two separate branches appears
  // twice.
  auto looping = [&](const QString& id) {
    for (const Level& level : stack) {
      if (level.id && *level.id == id) return true;
    }
    return false;
  };
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next >= level.list->size()) {
      stack.pop_back();
      continue;
    }
    // Advanced before any children are pushed, so the walk resumes with the next sibling once they
    // are done.
    const size_t i = level.next++;
    const api::CategoryTreeDto& category = (*level.list)[i];
    if (looping(category.id)) continue;
    CategoryRowView row;
    row.category = &category;
    // The stack holds one level for the top list, so a top category gets depth 0 and its child,
    // with two levels open, depth 1.
    row.depth = int(stack.size()) - 1;
    row.hasChildren = !category.children.empty();
    row.expanded = filtering || !collapsed.contains(category.id);
    row.hiddenByParent = level.hiddenByParent;
    row.busy = busyId && *busyId == category.id;
    // Of three siblings the first can only go down, the second both ways and the third only up; a
    // lone one gets no arrows. While filtering, a neighbour in the list may not be the real
    // neighbour, so both are off.
    row.canUp = !filtering && i > 0;
    row.canDown = !filtering && i + 1 < level.list->size();
    rows.push_back(row);
    // At the cap the row itself is still listed but its children are not, so the greatest depth is
    // kCategoryDepthCap - 1.
    if (row.expanded && row.hasChildren && int(stack.size()) < kCategoryDepthCap) {
      // Passed down the branch: under one inactive category every descendant is marked, even if
      // its direct parent is active. The inactive row itself is not marked by its own state.
      const bool hidden = level.hiddenByParent || !category.isActive;
      // The push may move the stack's storage, so `level` must not be used after this line.
      stack.push_back({&category.children, 0, hidden, &category.id});
    }
  }
  return rows;
}

QString categoriesSummary(const PosStrings& s, const std::vector<api::CategoryTreeDto>& tree) {
  const std::vector<TreeEntry> flat = flattenTree(tree);
  // An empty tree gives an empty string, not a line with zero counts.
  if (flat.empty()) return {};
  int central = 0;
  for (const TreeEntry& entry : flat) {
    if (entry.category->source == api::CategoryTreeDtoSource::central) ++central;
  }
  return s("desk.categories.summary", {{"count", int(flat.size())}, {"central", central}});
}

QString removeBody(const PosStrings& s, const api::CategoryTreeDto& category) {
  const int products = category.productCount.toInt();
  // A category with sub-categories is not empty, whatever its own product count says.
  QString body = !category.children.empty() ? s("desk.categories.removeHasChildren")
                 : products > 0             ? s("desk.categories.removeProducts", {{"count", products}})
                                            : s("desk.categories.removeEmpty");
  // Appended to whichever sentence was chosen: a central category with 4 products and no children
  // gets the products text with 4, a space, then the shared text.
  if (category.source == api::CategoryTreeDtoSource::central) body += u' ' + s("desk.categories.removeShared");
  return body;
}

std::optional<QStringList> reorderFor(const std::vector<api::CategoryTreeDto>& tree,
                                      const api::CategoryTreeDto& category, int step) {
  QStringList ids;
  // Taken from the tree passed in, and the complete group is sent, not just the moved id, so
  // callers must pass the unfiltered tree.
  for (const api::CategoryTreeDto& sibling : siblingsOf(tree, category.parentId)) ids.push_back(sibling.id);
  return moveAmongSiblings(ids, category.id, step);
}

CategoriesCommands::CategoriesCommands(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

// Returns true only if the call went through. An ApiProblem is reported here and becomes false, so
// callers must not report it again.
QCoro::Task<bool> CategoriesCommands::act(QString id,
                                          std::function<QCoro::Task<>(std::shared_ptr<api::AppClient>)> call) {
  QPointer<CategoriesCommands> self(this);
  busyId_ = id;
  emit busyChanged();
  bool ok = false;
  try {
    QCoro::Task<> started = call(deps_.client());
    co_await apiCall(std::move(started));
    ok = true;
  } catch (const ApiProblem&) {
    if (self) deps_.feedback.problem(std::current_exception());
  }
  // From here on members are used, so a destroyed object ends the coroutine now; the result is
  // still returned.
  if (!self) co_return ok;
  // One mark for the screen: the end of any write clears it, even with another still running.
  busyId_.reset();
  emit busyChanged();
  if (ok) deps_.invalidator.invalidate(categoriesProvider);
  co_return ok;
}

QCoro::Task<bool> CategoriesCommands::setActive(api::CategoryTreeDto category, bool shown) {
  QPointer<CategoriesCommands> self(this);
  std::function<QCoro::Task<>(std::shared_ptr<api::AppClient>)> call =
      [id = category.id, shown](std::shared_ptr<api::AppClient> c) { return setShown(std::move(c), id, shown); };
  const bool ok = co_await act(category.id, std::move(call));
  // Only success is told here, as act() has already reported a failure. The name comes from the
  // copied category, which the reload cannot change.
  if (ok && self) {
    deps_.feedback.toast(
        t(this)(shown ? "desk.categories.nowShown" : "desk.categories.nowHidden", {{"name", category.name}}),
        ToastTone::good);
  }
  co_return ok;
}

QCoro::Task<bool> CategoriesCommands::move(std::vector<api::CategoryTreeDto> tree, api::CategoryTreeDto category,
                                           int step) {
  const std::optional<QStringList> order = reorderFor(tree, category, step);
  // A move that is not possible ends before act(), so no row turns busy and nothing is sent.
  if (!order) co_return false;
  std::function<QCoro::Task<>(std::shared_ptr<api::AppClient>)> call =
      [ids = *order](std::shared_ptr<api::AppClient> c) { return reorder(std::move(c), ids); };
  const bool ok = co_await act(category.id, std::move(call));
  co_return ok;
}

QCoro::Task<bool> CategoriesCommands::remove(api::CategoryTreeDto category) {
  QPointer<CategoriesCommands> self(this);
  const bool sure = co_await deps_.feedback.confirm(removeQuestion(t(this), category));
  // The question can stay open for long, so both the answer and the object's survival are checked
  // before anything is sent.
  if (!sure || !self) co_return false;
  std::function<QCoro::Task<>(std::shared_ptr<api::AppClient>)> call =
      [id = category.id](std::shared_ptr<api::AppClient> c) { return removeOne(std::move(c), id); };
  const bool ok = co_await act(category.id, std::move(call));
  if (ok && self) {
    deps_.feedback.toast(t(this)("desk.categories.removed", {{"name", category.name}}), ToastTone::good);
  }
  co_return ok;
}

}  // namespace ivrelt

#include "moc_categories_model.cpp"
