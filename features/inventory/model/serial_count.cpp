/*
 * Counts the serials of one variant at one location: the service compares the scanned serials with
 * its stock, and the user's choices are saved as a new count. take() and drop() edit the scanned
 * list and wipe the last result; check() fetches a result whose three groups offer serials to
 * remove, add or restore; toggle() and toggleAll() choose from them; save() sends the choices.
 * generation_ ties an answer to the list it was asked about, and key_ ties a repeated save to the
 * earlier request.
 */
#include "features/inventory/model/serial_count.h"

#include <QRegularExpression>

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "l10n/strings.h"

namespace ivrelt::inventory {

// An empty order number, location or product name counts as missing, so the sentence without a
// placeholder is used. An unknown reason gives an empty string, which the caller has to expect.
QString blockedText(const PosStrings& strings, const api::SerialCountBlockedDto& blocked) {
  const auto detail = [](const std::optional<QString>& value) { return value && !value->isEmpty(); };
  switch (blocked.reason.member()) {
    case api::SerialCountBlockReason::sold:
      return detail(blocked.orderNumber) ? strings("sc.sold", {{QStringLiteral("order"), *blocked.orderNumber}})
                                         : strings("sc.soldNoOrder");
    case api::SerialCountBlockReason::returned:
      return detail(blocked.orderNumber) ? strings("sc.returned", {{QStringLiteral("order"), *blocked.orderNumber}})
                                         : strings("sc.returnedNoOrder");
    case api::SerialCountBlockReason::returnedToSupplier:
      return strings("sc.toSupplier");
    case api::SerialCountBlockReason::otherLocation:
      return detail(blocked.locationName)
                 ? strings("sc.otherLocation", {{QStringLiteral("location"), *blocked.locationName}})
                 : strings("sc.otherLocationNone");
    case api::SerialCountBlockReason::otherProduct:
      return detail(blocked.productName)
                 ? strings("sc.otherProduct", {{QStringLiteral("product"), *blocked.productName}})
                 : strings("sc.otherProductNone");
    case api::SerialCountBlockReason::Unknown:
      break;
  }
  return {};
}

// The choices go with the result because they only have meaning for its groups. Raising
// generation_ makes a check() still waiting discard its answer.
void SerialCountModel::reset() {
  ++generation_;
  result_.reset();
  remove_.clear();
  add_.clear();
  restore_.clear();
}

// Takes one scan or a pasted list. "A1, a1\r\nA1" splits into three pieces and leaves A1 and a1:
// case counts, the repeat is skipped, and spaces inside a serial stay.
void SerialCountModel::take(const QString& text) {
  if (frozen()) return;
  static const QRegularExpression breaks(QStringLiteral("[\r\n,]+"));
  for (const QString& piece : text.split(breaks)) {
    const QString serial = piece.trimmed();
    if (!serial.isEmpty() && !scanned_.contains(serial, Qt::CaseSensitive)) scanned_.push_back(serial);
  }
  reset();
}

void SerialCountModel::drop(const QString& serial) {
  if (frozen()) return;
  scanned_.removeAll(serial);
  reset();
}

QStringList SerialCountModel::group(SerialChoice choice) const {
  QStringList out;
  if (!result_) return out;
  switch (choice) {
    case SerialChoice::remove:
      for (const api::SerialCountUnitDto& unit : result_->notScanned) out.push_back(unit.serial);
      break;
    case SerialChoice::add:
      for (const QString& serial : result_->newSerials) out.push_back(serial);
      break;
    case SerialChoice::restore:
      for (const api::SerialCountRestorableDto& unit : result_->restorable) out.push_back(unit.serial);
      break;
  }
  return out;
}

QStringList& SerialCountModel::chosenOf(SerialChoice choice) {
  switch (choice) {
    case SerialChoice::add:
      return add_;
    case SerialChoice::restore:
      return restore_;
    case SerialChoice::remove:
      break;
  }
  return remove_;
}

const QStringList& SerialCountModel::chosen(SerialChoice choice) const {
  return const_cast<SerialCountModel*>(this)->chosenOf(choice);
}

// Without a result each group is empty, so nothing can be chosen before a check.
void SerialCountModel::toggle(SerialChoice choice, const QString& serial) {
  if (frozen() || !group(choice).contains(serial)) return;
  QStringList& set = chosenOf(choice);
  if (set.contains(serial)) {
    set.removeAll(serial);
  } else {
    set.push_back(serial);
  }
}

void SerialCountModel::toggleAll(SerialChoice choice) {
  if (frozen()) return;
  const QStringList serials = group(choice);
  QStringList& set = chosenOf(choice);
  // With A B C in the group and B chosen, the first call gives B A C and the second clears. For an
  // empty group all_of() is true, so the call takes the clearing branch.
  const bool every = std::all_of(serials.begin(), serials.end(), [&](const QString& s) { return set.contains(s); });
  if (every) {
    set.clear();
    return;
  }
  // The ones already chosen keep their place; the rest follow in the group's order.
  for (const QString& serial : serials)
    if (!set.contains(serial)) set.push_back(serial);
}

int SerialCountModel::onHand() const { return result_ ? result_->onHand.toInt() : 0; }

int SerialCountModel::reserved() const { return result_ ? result_->reserved.toInt() : 0; }

// Starts from the stock on hand, not from the number scanned: 10 on hand with 2 added, 1 restored
// and 4 removed gives 9.
int SerialCountModel::after() const { return onHand() + int(add_.size()) + int(restore_.size()) - int(remove_.size()); }

api::SerialCountCheckDto SerialCountModel::checkBody() const {
  api::SerialCountCheckDto body;
  body.variantId = level_.variantId;
  body.serials = std::vector<QString>(scanned_.begin(), scanned_.end());
  body.locationId = level_.locationId;
  return body;
}

KeyedRequest SerialCountModel::saveRequest(const QString& note) const {
  api::CountStockDto body;
  body.variantId = level_.variantId;
  body.counted = after();
  body.locationId = level_.locationId;
  const QString reason = note.trimmed();
  if (!reason.isEmpty()) body.reason = reason;
  body.serials.add = std::vector<QString>(add_.begin(), add_.end());
  body.serials.remove = std::vector<QString>(remove_.begin(), remove_.end());
  body.serials.restore = std::vector<QString>(restore_.begin(), restore_.end());
  return KeyedRequest{"POST", QStringLiteral("/api/v1/app/inventory/count/one"), writeBody(body.toJson())};
}

// The coroutine holds the model by shared pointer, so it outlives a dialog that closes while the
// answer is pending.
QCoro::Task<> SerialCountModel::check(std::shared_ptr<SerialCountModel> model, std::shared_ptr<api::AppClient> client) {
  if (!model->canCheck()) co_return;
  model->checking_ = true;
  model->problem_.reset();
  const int generation = model->generation_;
  try {
    const api::SerialCountCheckResultDto result =
        co_await apiCall(client->appInventoryCheckSerialCount(model->checkBody()));
    // A serial taken or dropped meanwhile: this answer is about another list.
    if (model->generation_ == generation) {
      // Choices made on an earlier result of the same list are cleared too, since the new groups
      // may lack those serials.
      model->remove_.clear();
      model->add_.clear();
      model->restore_.clear();
      model->result_ = result;
    }
  } catch (const ApiProblem& problem) {
    model->problem_ = problem;
  }
  model->checking_ = false;
}

QCoro::Task<std::optional<int>> SerialCountModel::save(std::shared_ptr<SerialCountModel> model, KeyedSend send,
                                                       QString note) {
  if (!model->canSave()) co_return std::nullopt;
  // After a lost answer the bytes sent then go again, whatever the dialog shows now.
  const KeyedRequest request = model->key_.take(model->saveRequest(note));
  const QString key = model->key_.value();
  int counted = model->after();
  // Reads the count back from the bytes sent: if 9 was sent, the answer was lost and the choices
  // now make 8, the resent request still says 9 and so does the return value. Parsing without
  // exceptions yields a non-object on bad text, and then after() stands.
  const Json sent = Json::parse(request.body.toStdString(), nullptr, false);
  if (sent.is_object() && sent.contains("counted") && sent["counted"].is_number_integer())
    counted = sent["counted"].get<int>();
  model->saving_ = true;
  model->problem_.reset();
  const KeyedAttempt attempt = co_await sendAttempt(KeyedWrite{.send = std::move(send)}, request, key);
  model->saving_ = false;
  model->key_.settle(attempt.outcome);
  // Callers get none both here and when canSave() refused; of the two, only this path writes
  // problem_.
  if (!attempt.record) {
    model->problem_ = attempt.outcome.problem;
    co_return std::nullopt;
  }
  co_return std::optional<int>(counted);
}

}  // namespace ivrelt::inventory
