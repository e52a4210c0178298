#pragma once
// The ledger pieces other areas place (the period chip, the file buttons and the party ledger
// panel) and the area's own page, the shop's ledger reports.
namespace ivrelt {

class FeatureRegistry;

void registerLedgers(FeatureRegistry& registry);

}  // namespace ivrelt
