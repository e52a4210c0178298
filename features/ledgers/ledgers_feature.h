#pragma once
// The ledger pieces other areas place: the period chip, the file buttons and the party ledger
// panel. The area shows no page of its own.
namespace ivrelt {

class FeatureRegistry;

void registerLedgers(FeatureRegistry& registry);

}  // namespace ivrelt
