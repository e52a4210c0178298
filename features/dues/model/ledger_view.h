#pragma once
// A customer's printed due statement: one narrow column, black on white, laid out at the
// paper's width by printing (181, 272 or 718 px). Never shown on screen.
#include <QString>

#include "core/api/generated/models/pos_counter.h"
#include "core/time/instant.h"
#include "features/pos/public/pos_context.h"
#include "features/printing/public/document/element.h"
#include "l10n/strings.h"

namespace ivrelt {

// The most entries a statement prints; a longer ledger says how many it leaves out.
inline constexpr int kStatementMaxEntries = 2000;

struct LedgerView {
  api::DueLedgerDto ledger;  // every entry to print, in the service's order
  TillStore store;
  PosStrings texts;
  Instant printTime = Instant::nowUtc();
  // Entries of the ledger beyond the ones printed.
  qint64 leftOut = 0;

  doc::ElementPtr build() const;
};

// An entry's label: "dueEntry." and its type's value when the texts have it, else the value;
// nothing for a type this program does not know.
QString dueEntryLabel(const PosStrings& strings, const api::DueEntryDtoType& type);

}  // namespace ivrelt
