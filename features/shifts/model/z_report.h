#pragma once
// The Z report of a shift: one document element, black on white, laid out at the width that the
// counter's paper gives it. Never shown on screen; printed as an image.
#include "core/api/generated/models/pos_counter.h"
#include "core/time/instant.h"
#include "features/pos/public/pos_context.h"
#include "features/printing/public/document/element.h"
#include "l10n/strings.h"

namespace ivrelt {

struct ZReportView {
  api::SessionDetailDto shift;
  PosContext context;  // the shop's name and currency
  PosStrings texts;
  Instant printTime = Instant::nowUtc();

  doc::ElementPtr build() const;
};

}  // namespace ivrelt
