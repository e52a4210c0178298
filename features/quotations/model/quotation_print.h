#pragma once
// A quotation printed for the customer on A4 invoice pages, always through the system's print
// dialog whatever printer this computer chose.
#include <qcoro/qcorotask.h>

#include "core/api/generated/models/pos_quotations.h"
#include "core/state/provider_container.h"
#include "core/time/instant.h"
#include "features/printing/public/document/element.h"
#include "features/printing/public/invoice/invoice_settings.h"
#include "features/printing/public/print_output.h"
#include "l10n/strings.h"

namespace ivrelt {

// The pages of a quotation on the design given with its images.
doc::Elements quotationPages(const invoice::InvoiceAssets& assets, const api::QuotationDto& quotation,
                             const PosStrings& strings, const Instant& printTime);

// With no design at hand (neither from the service nor cached) the quotation prints on the
// plain design with the shop's name and phone: a customer waiting for the offer gets it.
QCoro::Task<PrintOutcome> printQuotation(ProviderContainer& container, api::QuotationDto quotation);

}  // namespace ivrelt
