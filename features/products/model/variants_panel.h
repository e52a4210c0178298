#pragma once
// The variants of a stored product without a screen: options and values changed on the service
// one request at a time (the product is then read again), and the variant rows edited in place
// like a small spreadsheet, each keeping its typed values until it is saved or discarded. Rows
// are saved one after the other, each sending only what changed, and the save stops at a row
// the service refuses. Owned by the editor page, whose language its texts follow.
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/catalogue.h"
#include "core/api/json.h"
#include "core/form/opening_key.h"

namespace ivrelt {

namespace api {
class AppClient;
}

class Feedback;
class Invalidator;

// The editable columns of a variant row.
enum class VariantColumn { sku, price, compareAt, cost };
inline constexpr int kVariantSkuMax = 64;

// One row's editing state: the variant it was built from (what the typed values are compared
// with), the typed texts and switch, the problem under the row, and whether it was stored.
struct VariantRowEdit {
  api::VariantDto variant;
  QString sku;
  QString price;
  QString compareAt;
  QString cost;
  bool active = true;
  std::optional<QString> error;  // a strings key
  bool saved = false;

  static VariantRowEdit of(const api::VariantDto& variant);
  const QString& text(VariantColumn column) const;
  // The changed fields, in the order sku, price, compareAtPrice, costPrice, isActive.
  Json patch() const;
  bool dirty() const { return !saved && !patch().empty(); }
};

// The option values typed as "S, M, , S, L": trimmed, blanks and repeats dropped, first kept.
QStringList optionValuesOf(const QString& typed);
// A row's label: its option values joined by " / ", else its name, else its SKU.
QString variantLabel(const api::VariantDto& variant);

// What the bulk dialog gives: only the values given are sent.
struct BulkVariantValues {
  std::optional<QString> price;
  std::optional<QString> compareAt;
  std::optional<QString> cost;
  std::optional<bool> active;
  bool any() const { return price || compareAt || cost || active; }
};

enum class SelectionState { none, some, all };

class VariantsPanelModel : public QObject {
  Q_OBJECT

 public:
  struct Deps {
    std::shared_ptr<api::AppClient> client;
    Invalidator& invalidator;
    Feedback& feedback;
  };

  VariantsPanelModel(Deps deps, api::ProductDto product, QObject* parent);

  // A re-read product: rows of variants that went are dropped (and unselected), unsaved rows keep
  // their typed values, every other row is rebuilt from the new variant.
  void setProduct(api::ProductDto product);
  const api::ProductDto& product() const { return product_; }
  void setCanEdit(bool canEdit);
  bool canEdit() const { return canEdit_; }

  // The variants card is left out for a product with no options and exactly one variant.
  bool variantsShown() const;
  // Variant ids in row order.
  const std::vector<QString>& rowIds() const { return order_; }
  const VariantRowEdit* row(const QString& id) const;
  int dirtyCount() const;
  bool anyDirty() const { return dirtyCount() > 0; }

  void setText(const QString& id, VariantColumn column, const QString& text);
  void setActive(const QString& id, bool active);

  const std::vector<QString>& selected() const { return selected_; }
  bool isSelected(const QString& id) const;
  void setSelected(const QString& id, bool on);
  SelectionState selection() const;
  // The header's box: selects every row unless all are, which clears the selection.
  void toggleAll();

  bool savingRows() const { return savingRows_; }
  // Checks every unsaved row, then stores them one at a time; stops at the first refusal.
  QCoro::Task<> saveRows();
  // Unsaved rows back to their variant's values; the others and the selection stay.
  void discardRows();
  // The same values for the selected rows in one request; nothing is sent when none is given.
  QCoro::Task<> bulkSet(BulkVariantValues values);

  // The creates of an option and of a value, as their dialogs send them under the opening's key
  // (one per opening, the bytes held while an outcome is unknown); none when the answer is
  // blank, or names no option of the product.
  std::optional<KeyedRequest> optionRequest(const QString& name, const QString& valuesText) const;
  std::optional<KeyedRequest> valueRequest(const QString& optionId, const QString& value) const;
  // How those creates go out: the answer is the product; a reused key reads the product again.
  KeyedWrite productWrite() const;
  // A dialog's create is stored: the product is read again.
  void created() { refresh(); }

  // The other option and value requests; each reads the product again after a success.
  // Answers of the dialogs are passed in as typed; a blank or unchanged answer sends nothing.
  QCoro::Task<> renameOption(QString optionId, std::optional<QString> answer);
  QCoro::Task<> removeOption(QString optionId);
  QCoro::Task<> renameValue(QString optionId, QString valueId, std::optional<QString> answer);
  QCoro::Task<> removeValue(QString optionId, QString valueId);

  // Told true when a first row becomes unsaved and false when none is left, after the event
  // loop's turn (never while the panel draws).
  std::function<void(bool)> onDirty;

 signals:
  // A row's values, error or unsaved mark changed.
  void rowChanged(const QString& id);
  // Rows came or went, or the selection, counts or busy state changed.
  void changed();

 private:
  void reportDirty();
  void refresh();
  QCoro::Task<> run(QCoro::Task<> call);
  VariantRowEdit* rowRef(const QString& id);
  const api::ProductOptionDto* option(const QString& optionId) const;

  Deps deps_;
  api::ProductDto product_;
  bool canEdit_ = false;
  std::vector<QString> order_;
  std::vector<VariantRowEdit> rows_;  // beside order_
  std::vector<QString> selected_;
  bool lastDirty_ = false;
  bool savingRows_ = false;
};

}  // namespace ivrelt
