#pragma once
// Counting one serial-numbered variant at one location without widgets: the serials taken from
// the scan field, the service's check of them, what the user chose to add, remove or put back in
// stock, what on hand becomes, and the save, sent under the opening's key with the same bytes on
// every retry of an unknown outcome.
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/api/api_problem.h"
#include "core/api/generated/models/inventory.h"
#include "core/form/opening_key.h"

namespace ivrelt {
class PosStrings;
namespace api {
class AppClient;
}
}  // namespace ivrelt

namespace ivrelt::inventory {

inline constexpr int kSerialNoteMost = 250;

// The three choices a check offers, each over its own group of serials.
enum class SerialChoice { remove, add, restore };

// Why a serial recorded somewhere else cannot be counted here; empty for a reason this client
// does not know.
QString blockedText(const PosStrings& strings, const api::SerialCountBlockedDto& blocked);

class SerialCountModel {
 public:
  explicit SerialCountModel(api::StockLevelDto level) : level_(std::move(level)) {}

  const api::StockLevelDto& level() const { return level_; }
  const QStringList& scanned() const { return scanned_; }
  const std::optional<api::SerialCountCheckResultDto>& result() const { return result_; }
  const std::optional<ApiProblem>& problem() const { return problem_; }
  bool checking() const { return checking_; }
  bool saving() const { return saving_; }
  // A save's outcome is not known: what it sends may not change until it is.
  bool frozen() const { return key_.pending(); }

  // Splits at line feeds, carriage returns and commas; appends each serial not yet taken (case
  // counts). Any take drops the check and every choice, so a save rests on a check of this list.
  void take(const QString& text);
  void drop(const QString& serial);

  // The serials a choice is made over, in the check's order; empty without a check.
  QStringList group(SerialChoice choice) const;
  // The chosen ones, in the order chosen.
  const QStringList& chosen(SerialChoice choice) const;
  void toggle(SerialChoice choice, const QString& serial);
  // Every serial of the group chosen: all unchosen; else all chosen.
  void toggleAll(SerialChoice choice);

  int onHand() const;
  int reserved() const;
  // What on hand becomes: on record, plus additions and restores, minus removals.
  int after() const;
  bool belowReserved() const { return after() < reserved(); }
  bool canCheck() const { return !checking_ && !saving_ && !frozen(); }
  bool canSave() const { return result_.has_value() && !checking_ && !saving_ && !belowReserved(); }

  api::SerialCountCheckDto checkBody() const;
  // Counted is `after()` at the time of asking; the note only when it is not blank.
  KeyedRequest saveRequest(const QString& note) const;

  // Asks the service to sort the scanned serials; a refusal keeps the previous result and choices.
  static QCoro::Task<> check(std::shared_ptr<SerialCountModel> model, std::shared_ptr<api::AppClient> client);
  // On hand as saved; none when the save did not go through (the problem says why).
  static QCoro::Task<std::optional<int>> save(std::shared_ptr<SerialCountModel> model, KeyedSend send, QString note);

 private:
  QStringList& chosenOf(SerialChoice choice);
  void reset();

  api::StockLevelDto level_;
  QStringList scanned_;
  // Bumped on every change of the scanned list: a check of an older list is not kept.
  int generation_ = 0;
  std::optional<api::SerialCountCheckResultDto> result_;
  QStringList remove_;
  QStringList add_;
  QStringList restore_;
  std::optional<ApiProblem> problem_;
  bool checking_ = false;
  bool saving_ = false;
  OpeningKey key_;
};

}  // namespace ivrelt::inventory
