#pragma once
// The purchase order editor: a new order or a draft's changes, the supplier and the location it
// goes into, an optional expected day, a note and its lines found by a live product search. The
// rules are plain functions; the model holds the form, searches and saves.
#include <QDate>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/barcodes.h"
#include "core/api/generated/models/inventory.h"
#include "core/api/generated/models/purchases.h"
#include "core/api/generated/models/suppliers.h"
#include "core/form/form_draft.h"
#include "core/list/latest_only.h"
#include "core/money/decimal.h"
#include "core/state/provider_container.h"

namespace ivrelt {

namespace api {
class AppPosClient;
}

class Feedback;
class Invalidator;

inline constexpr int kEditorSearchPageSize = 10;
inline constexpr int kEditorSuppliersOffered = 100;
inline constexpr int kEditorNoteMax = 2000;

// The first 100 suppliers of the shop, active or not, for the editor's picker.
extern const FutureProvider<std::vector<api::SupplierDto>> activeSuppliersProvider;

struct EditorLine {
  QString key;  // a loaded line's item id; a searched one's variant id
  QString variantId;
  QString name;
  QString subtitle;
  QString quantity;  // as typed
  QString cost;      // as typed
  friend bool operator==(const EditorLine&, const EditorLine&) = default;
};

struct EditorForm {
  std::optional<QString> supplierId;
  std::optional<QString> locationId;
  std::optional<QDate> expected;
  // The loaded draft had a day: clearing it must clear it on the service too.
  bool hadExpected = false;
  QString note;
  std::vector<EditorLine> lines;
  friend bool operator==(const EditorForm&, const EditorForm&) = default;
};

// A draft's items as lines: one variant at one cost is one line with the quantities summed; at
// different costs each cost stays a line of its own. Nothing is dropped.
std::vector<EditorLine> draftLines(const std::vector<api::PurchaseItemDto>& items);
// The line of a search result: quantity 1, no cost.
EditorLine searchedLine(const api::BarcodeRowDto& row);
// "label · sku · barcode", those present.
QString resultSubtitle(const api::BarcodeRowDto& row);

// A typed quantity as a whole number; anything else (2.5, "", letters) is 0.
qint64 lineQuantity(const QString& typed);
// Quantity times the typed cost, an unreadable cost counting as 0.
Decimal lineTotal(const EditorLine& line);
Decimal orderTotal(const std::vector<EditorLine>& lines);
// A supplier, a location, a line at least, and every line above 0 at a cost of 0 or more.
bool editorValid(const EditorForm& form);

// The counter's default location among the active ones, else the first active default, else
// the first active; none without an active location.
std::optional<QString> defaultLocationId(const std::vector<api::LocationDto>& locations,
                                         const std::optional<QString>& counterDefault);
// The first active supplier; none without one.
std::optional<QString> defaultSupplierId(const std::vector<api::SupplierDto>& suppliers);

// The instant the shop day begins, as ISO-8601 UTC with milliseconds; and back.
QString expectedAtText(const QDate& day);
std::optional<QDate> expectedDayOf(const std::optional<QString>& text);

api::CreatePurchaseOrderDto createPurchaseBody(const EditorForm& form, bool place);
api::UpdatePurchaseOrderDto updatePurchaseBody(const EditorForm& form);

enum class EditorSaving { none, draft, place };

class PurchaseEditorModel : public QObject {
  Q_OBJECT

 public:
  struct Deps {
    std::shared_ptr<api::AppPosClient> client;
    Invalidator& invalidator;
    Feedback& feedback;
    std::function<void(const QString& route)> open;
  };

  PurchaseEditorModel(Deps deps, std::optional<QString> draftId, std::optional<QString> preselected,
                      QObject* parent = nullptr);
  ~PurchaseEditorModel() override;

  const std::optional<QString>& draftId() const { return draftId_; }
  bool loaded() const { return loaded_; }
  const EditorForm& form() const { return form_; }
  // The supplier the loaded draft names, for a picker that does not offer it.
  const std::optional<api::PersonRefDto>& draftSupplier() const { return draftSupplier_; }
  // What the exit guard asks about: the form as it was loaded against what is typed.
  FormDraft* leaveDraft() { return &leave_; }

  // Copies the draft into the form once; later answers change nothing.
  void loadDraft(const api::PurchaseOrderDetailDto& order);
  // The defaults of what is still unset; lists not there yet count as empty.
  void applyDefaults(const std::vector<api::SupplierDto>& suppliers, const std::vector<api::LocationDto>& locations,
                     const std::optional<QString>& counterDefault);

  void chooseSupplier(const QString& id);
  void chooseLocation(const QString& id);
  void setExpected(std::optional<QDate> day);
  void setNote(const QString& note);
  void setQuantity(const QString& key, const QString& typed);
  void setCost(const QString& key, const QString& typed);
  void removeLine(const QString& key);
  // A line for the result unless its variant is already one; the search is emptied either way.
  // Taken by value: the row may be one of the results this clears.
  void choose(api::BarcodeRowDto row);

  // Every change of the search text: two characters or more ask the service, fewer clear.
  QCoro::Task<> find(QString text);
  const std::vector<api::BarcodeRowDto>& results() const { return results_; }
  // Searches the service has answered, shown or dropped as outdated.
  int searchesAnswered() const { return searchesAnswered_; }

  EditorSaving saving() const { return saving_; }
  bool savable() const { return saving_ == EditorSaving::none && (held_.has_value() || editorValid(form_)); }
  // A creation whose outcome is unknown: the form may not change what the retry sends.
  bool frozen() const { return held_.has_value(); }
  // The key of this opening's creation, sent on every attempt.
  const QString& createKey() const { return createKey_; }
  QCoro::Task<> save(bool place);

 signals:
  void changed();
  // The search field is to be emptied (a result was chosen).
  void searchCleared();

 private:
  void edited();
  void settleDefaults();
  EditorLine* line(const QString& key);

  Deps deps_;
  std::optional<QString> draftId_;
  bool loaded_;
  EditorForm form_;
  std::optional<api::PersonRefDto> draftSupplier_;
  FormDraft leave_;
  std::vector<api::BarcodeRowDto> results_;
  LatestOnly searches_;
  int searchesAnswered_ = 0;
  EditorSaving saving_ = EditorSaving::none;
  QString createKey_;
  std::optional<api::CreatePurchaseOrderDto> held_;
};

}  // namespace ivrelt
