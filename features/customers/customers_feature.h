#pragma once
// The shop's customers: the list with its figures, and one customer's pane beside it.
namespace ivrelt {

class FeatureRegistry;

// Adds the frame of "/customers" and the page of "/customers/:id".
void registerCustomers(FeatureRegistry& registry);

}  // namespace ivrelt
