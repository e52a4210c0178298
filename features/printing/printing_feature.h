#pragma once
// Paper out of the device: documents laid out and painted off-screen, PDFs, the print service,
// the cash drawer and the till's sounds.
namespace ivrelt {

class FeatureRegistry;

void registerPrinting(FeatureRegistry& registry);

}  // namespace ivrelt
