/*
 * Turns a check of scanned serials and the user's marks into a count, and that count into the
 * request that saves it. serialCount filters each mark set against its own list in the check and
 * derives the new on-hand from what is left. serialCountRequest copies those lists and that figure
 * without checking them again, so it relies on a count made by serialCount.
 */
#include "core/catalogue/serial_count.h"

#include "core/api/generated/models/inventory.h"

namespace ivrelt::catalogue {
namespace {

// Walks what was offered rather than the marks: a QSet has no order, and a mark that was not
// offered is never reached.
template <class Offered, class SerialOf>
QStringList markedOf(const Offered& offered, const QSet<QString>& marks, SerialOf serialOf) {
  QStringList out;
  QSet<QString> taken;
  for (const auto& item : offered) {
    const QString serial = serialOf(item);
    if (marks.contains(serial) && !taken.contains(serial)) {
      taken.insert(serial);
      out.append(serial);
    }
  }
  return out;
}

}  // namespace

SerialCount serialCount(const api::SerialCountCheckResultDto& check, const SerialCountMarks& marks) {
  SerialCount count;
  count.onHand = check.onHand.toInt64();
  count.reserved = check.reserved.toInt64();
  count.remove = markedOf(check.notScanned, marks.remove, [](const auto& unit) { return unit.serial; });
  count.add = markedOf(check.newSerials, marks.add, [](const QString& serial) { return serial; });
  count.restore = markedOf(check.restorable, marks.restore, [](const auto& unit) { return unit.serial; });
  // Counts the filtered lists, not the marks: 10 on hand with 2 added, 1 restored and 4 removed
  // gives 9.
  count.newOnHand = count.onHand + count.add.size() + count.restore.size() - count.remove.size();
  return count;
}

std::optional<api::CountStockDto> serialCountRequest(const SerialCount& count, const QString& variantId,
                                                     const QString& locationId, const QString& note) {
  // With 3 reserved, a new on-hand of 3 still passes and 2 gives nothing.
  if (!count.canSave()) return std::nullopt;
  api::CountStockDto request;
  request.variantId = variantId;
  request.counted = count.newOnHand;
  request.locationId = locationId;
  const QString trimmed = note.trimmed();
  if (!trimmed.isEmpty()) request.reason = trimmed;
  request.serials.add = {count.add.begin(), count.add.end()};
  request.serials.remove = {count.remove.begin(), count.remove.end()};
  request.serials.restore = {count.restore.begin(), count.restore.end()};
  return request;
}

}  // namespace ivrelt::catalogue
