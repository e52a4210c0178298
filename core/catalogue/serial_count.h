#pragma once
// A serial count from the check of the scanned serials: what the marks make of the on-hand and
// the count that saves it.
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "core/api/generated/models/inventory.h"

namespace ivrelt::catalogue {

// The serial texts the user marked on one check result.
struct SerialCountMarks {
  QSet<QString> remove{};   // from notScanned
  QSet<QString> add{};      // from newSerials
  QSet<QString> restore{};  // from restorable
};

struct SerialCount {
  std::int64_t onHand = 0;
  std::int64_t reserved = 0;
  std::int64_t newOnHand = 0;
  // The marked serials the check offered for each action, in the check's order, each once.
  QStringList add{};
  QStringList remove{};
  QStringList restore{};

  std::int64_t change() const { return newOnHand - onHand; }
  // Units promised to orders must stay on hand.
  bool canSave() const { return newOnHand >= reserved; }
};

// A mark on a serial the check did not offer for that action (a found or blocked unit, a stale
// mark) counts for nothing.
SerialCount serialCount(const api::SerialCountCheckResultDto& check, const SerialCountMarks& marks);

// The count that saves it, with the note trimmed (left out when empty); nothing when it cannot
// be saved. With nothing marked it still records that the count happened.
std::optional<api::CountStockDto> serialCountRequest(const SerialCount& count, const QString& variantId,
                                                     const QString& locationId, const QString& note);

}  // namespace ivrelt::catalogue
