#pragma once
// Corner Store's barcodes and shelf labels as the barcodes page reads and changes them: pages
// with the missing-only filter and the search, shop barcodes for every item without one, one
// item's barcode set or cleared, the label data of the items asked for, and the serial look-up
// of a few units with a past (sold with warranty left, ran out, one serial on two units, sent
// back to the supplier).
#include <memory>

namespace ivrelt::test {
class FakeService;
}  // namespace ivrelt::test

namespace ivrelt::demo {

class DemoShop;

void scriptBarcodes(test::FakeService& service, std::shared_ptr<DemoShop> shop);

}  // namespace ivrelt::demo
