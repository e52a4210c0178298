#pragma once
// The counter's stock pages stay cached; a stock write made elsewhere marks them stale here, so
// the counter never shows a variant's old figures after it.
namespace ivrelt {

class Invalidator;

void invalidateCounterStock(Invalidator& invalidator);

}  // namespace ivrelt
