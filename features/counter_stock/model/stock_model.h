#pragma once
// The counter's stock screen without widgets: its locations (from the registers), the list's
// query and page family, the rows' texts, the counts typed or scanned, and the count writes.
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/api_problem.h"
#include "core/api/generated/models/inventory.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/screen/toast_tone.h"
#include "core/state/provider_container.h"

namespace ivrelt {

namespace api {
class AppClient;
}  // namespace api

class Feedback;
class Invalidator;
class PosStrings;

inline constexpr int kStockPageSize = 50;
inline constexpr int kScanLookupSize = 5;
inline constexpr int kCountDigitsMax = 7;

enum class StockView { low, out, all };

struct StockQuery {
  QString locationId = {};
  int page = 1;
  QString q = {};  // trimmed
  StockView view = StockView::low;
  friend bool operator==(const StockQuery&, const StockQuery&) = default;
};
size_t qHash(const StockQuery& query, size_t seed = 0) noexcept;

api::AppInventoryListQuery stockListParams(const StockQuery& query);

// Every page fetched stays until a count invalidates the family (or the shop changes).
extern const Family<FutureProvider<api::GetApiV1AppInventoryResponse>, StockQuery> stockPageProvider;

struct StockLocation {
  QString id;
  QString name;
};
// Each register's location once, in the registers' order.
std::vector<StockLocation> stockLocations(const std::vector<api::PosRegisterDto>& registers);
// The chosen one while it is still there, else the first; none without locations.
std::optional<QString> shownLocation(const std::vector<StockLocation>& locations, const std::optional<QString>& chosen);

// The reply's page count, 1 without a meta, held within 1 and 1048576.
int stockPageCount(const api::GetApiV1AppInventoryResponse& page);

enum class StockAction { none, setCount, bySerial };
enum class StockTone { plain, warn, danger };
struct StockRowView {
  QString title;
  QString detail;
  int available = 0;
  StockTone tone = StockTone::plain;  // danger: none left; warn: running low
  StockAction action = StockAction::none;
};
// The product name and the variant name, those present and not empty, joined by " · ".
QString levelName(const api::StockLevelDto& level);
StockRowView stockRowView(const PosStrings& s, const api::StockLevelDto& level, bool canAdjust);

// Digits only (Bengali ones folded), at most seven; none for an empty or other text.
std::optional<int> parseCount(const QString& text);
// The text as the count field keeps it: folded, and the previous text when it is refused.
QString acceptCountEdit(const QString& previous, const QString& edited);

class StockCommands : public QObject {
  Q_OBJECT

 public:
  struct Deps {
    std::function<std::shared_ptr<api::AppClient>()> client;
    Invalidator& invalidator;
    Feedback& feedback;
  };

  StockCommands(Deps deps, QObject* parent);

  // Sends the count typed for one level; true when the dialog closes (saved, or skipped with the
  // bad notice). A refusal is kept in failure() and the dialog stays.
  QCoro::Task<bool> setCount(api::StockLevelDto level, int counted);
  const std::optional<ApiProblem>& failure() const { return failure_; }

 signals:
  void failureChanged();

 private:
  Deps deps_;
  std::optional<ApiProblem> failure_;
};

// A shelf counted by scanning: one line per item, newest first; each scan adds one. Look-ups
// may answer out of order: the line for a looked-up item is found only when its answer arrives.
class ScanCount : public QObject {
  Q_OBJECT

 public:
  struct Line {
    int before = 0;
    int counted = 1;
    QString name;
    QString sku;
    QString variantId;
  };

  ScanCount(StockCommands::Deps deps, QString locationId, QObject* parent);

  const std::vector<Line>& lines() const { return lines_; }
  const QString& note() const { return note_; }
  const std::optional<ApiProblem>& problem() const { return problem_; }
  int units() const;
  bool canSave() const { return !lines_.empty(); }

  QCoro::Task<> scan(QString code);
  void minus(const QString& variantId);
  void plus(const QString& variantId);
  // True when saved: one notice tells the counts and what was skipped.
  QCoro::Task<bool> save();

 signals:
  void changed();

 private:
  void apply(const api::StockLevelDto& level);

  StockCommands::Deps deps_;
  QString locationId_;
  std::vector<Line> lines_;
  QString note_;
  std::optional<ApiProblem> problem_;
};

// The one notice after a scan count: the counts, then what was skipped for serials and for
// other reasons; bad when anything was skipped.
struct CountNotice {
  QString text;
  ToastTone tone = ToastTone::good;
};
CountNotice scanCountNotice(const PosStrings& s, const api::CountManyResultDto& result);

}  // namespace ivrelt
