#pragma once
// The catalogue dialog without widgets: the shared catalogue's provider, the ticks (adopted,
// picked, implied by a picked sub-category) and the adoption.
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/api/generated/models/catalogue.h"
#include "core/form/opening_key.h"
#include "core/state/provider_container.h"
#include "features/categories/model/category_tree.h"

namespace ivrelt {

namespace api {
class AppClient;
}  // namespace api

class Feedback;
class Invalidator;
class PosStrings;

// Dropped when no dialog shows it, so each opening fetches the catalogue afresh.
extern const FutureProvider<std::vector<api::CategoryCatalogNodeDto>> catalogueProvider;

struct CatalogueTick {
  bool ticked = false;
  bool locked = false;  // adopted: the shop has it already
};

// The ids ticked, in the order ticked.
class CataloguePicks {
 public:
  void toggle(const QString& id);
  const QStringList& ids() const { return ids_; }
  // Every ancestor of a picked row, over all rows (a search does not hide what a pick implies).
  QSet<QString> implied(const std::vector<CatalogueRow>& rows) const;
  CatalogueTick tickOf(const CatalogueRow& row, const QSet<QString>& implied) const;

 private:
  QStringList ids_;
};

// Its title, the shop's name when it gave one; and the line under it.
QString catalogueTitle(const api::CategoryCatalogNodeDto& node);
QString catalogueNote(const PosStrings& s, const api::CategoryCatalogNodeDto& node);

api::AdoptCategoriesDto adoptBody(const CataloguePicks& picks);
// The adoption as it goes over the wire, byte for byte on every retry of one opening.
KeyedRequest adoptRequest(const QStringList& ids);

class CatalogueCommands : public QObject {
  Q_OBJECT

 public:
  struct Deps {
    std::function<std::shared_ptr<api::AppClient>()> client;
    Invalidator& invalidator;
    Feedback& feedback;
  };

  CatalogueCommands(Deps deps, QObject* parent);

  // How the dialog's adoption goes out under its key: the answer must read as the counts.
  KeyedWrite adoptWrite() const;
  // An adoption known stored: the tree and the catalogue are reloaded and the counts told; a
  // reused key's, whose counts are not known, is told as added before.
  void adopted(const Json& record);

 private:
  Deps deps_;
};

}  // namespace ivrelt
