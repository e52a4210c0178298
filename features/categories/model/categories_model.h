#pragma once
// The categories screen without widgets: the rows the tree shows (depth, collapsed branches,
// hidden by a parent, the arrows only while not filtering), the texts around them, and the
// screen's writes (show or hide, move, remove), one busy row at a time.
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/catalogue.h"

namespace ivrelt {

namespace api {
class AppClient;
}  // namespace api

class Feedback;
class Invalidator;
class PosStrings;

struct CategoriesFilter {
  QString query = {};  // as typed
  std::optional<api::CategoryTreeDtoSource> source = std::nullopt;
};
bool isFiltering(const CategoriesFilter& filter);

struct CategoryRowView {
  const api::CategoryTreeDto* category = nullptr;
  int depth = 0;
  bool hasChildren = false;
  bool expanded = true;
  bool hiddenByParent = false;
  bool busy = false;
  bool canUp = false;
  bool canDown = false;
};

// The rows of `shown`, depth first; a collapsed branch shows its row only, except while filtering.
std::vector<CategoryRowView> categoryRows(const std::vector<api::CategoryTreeDto>& shown, bool filtering,
                                          const QSet<QString>& collapsed, const std::optional<QString>& busyId);

// The line under the title ("{count} categories · {central} from the shared catalogue"), empty
// while there is nothing to count.
QString categoriesSummary(const PosStrings& s, const std::vector<api::CategoryTreeDto>& tree);

// The question's body before a removal: what happens to its products, and to the shared copy.
QString removeBody(const PosStrings& s, const api::CategoryTreeDto& category);

// The new order of the category's sibling group in the whole tree; none when it cannot move.
std::optional<QStringList> reorderFor(const std::vector<api::CategoryTreeDto>& tree,
                                      const api::CategoryTreeDto& category, int step);

class CategoriesCommands : public QObject {
  Q_OBJECT

 public:
  struct Deps {
    std::function<std::shared_ptr<api::AppClient>()> client;
    Invalidator& invalidator;
    Feedback& feedback;
  };

  CategoriesCommands(Deps deps, QObject* parent);

  const std::optional<QString>& busyId() const { return busyId_; }

  // By value: the row that asked may be replaced by the reload before these end.
  QCoro::Task<bool> setActive(api::CategoryTreeDto category, bool shown);
  QCoro::Task<bool> move(std::vector<api::CategoryTreeDto> tree, api::CategoryTreeDto category, int step);
  QCoro::Task<bool> remove(api::CategoryTreeDto category);

 signals:
  void busyChanged();

 private:
  QCoro::Task<bool> act(QString id, std::function<QCoro::Task<>(std::shared_ptr<api::AppClient>)> call);

  Deps deps_;
  std::optional<QString> busyId_;
};

}  // namespace ivrelt
