#pragma once
// Quotations: the list, one quotation, saving a bill as one and selling it at the till.
namespace ivrelt {

class FeatureRegistry;

void registerQuotations(FeatureRegistry& registry);

}  // namespace ivrelt
