// Pictures of the suppliers list and of the supplier form being edited, in both languages and
// themes, to look at.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "core/ui/table_model.h"
#include "features/suppliers/model/supplier_form.h"
#include "features/suppliers/public/supplier_dialog.h"
#include "features/suppliers/ui/suppliers_screen.h"
#include "suppliers_rig.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

TEST(SuppliersScreenshotTest, TheListAndTheForm) {
  test::SuppliersRig rig;
  // Each row shows something different: a large debt, a very long name with no phone, a
  // switched-off supplier in credit, and one owed a single paisa. The total of 46 goes with only
  // four rows, so at 20 a page the pager has three pages to show.
  Json rows =
      Json::array({test::supplierJson("s1", "Rahim Traders",
                                      Json{{"phone", "01711000000"}, {"balance", "12500.00"}, {"purchaseCount", 14}}),
                   test::supplierJson("s2", "Dhaka Wholesale Electronics and Mobile Accessories Ltd",
                                      Json{{"balance", "0.00"}, {"purchaseCount", 3}}),
                   test::supplierJson("s3", "Karim Store",
                                      Json{{"isActive", false}, {"balance", "-150.50"}, {"phone", "01811000000"}}),
                   test::supplierJson("s4", "Nadia Foods", Json{{"balance", "0.01"}, {"purchaseCount", 1}})});
  rig.rig.service.on("GET", "/api/v1/app/pos/suppliers", FakeAnswer::json(test::supplierPageJson(rows, 46)));
  ProviderContainer& c = rig.start();
  test::inEachLook(QSize(1280, 820), [&](QWidget& window, const QString& tag) {
    auto* list = new SuppliersScreen(c, {}, &window);
    list->resize(window.size());
    list->show();
    // A failed ASSERT inside the lambda leaves only the lambda, so the looks that follow can still
    // run.
    ASSERT_TRUE(spinUntil([&] { return list->rows()->rowCount() == 4; }));
    test::saveScreenshot(*list, QStringLiteral("suppliers_list_") + tag);
    // Deleted at once, so the list is gone before the form is opened over the same window.
    delete list;

    auto* form = new SupplierDialog(&window, c, std::nullopt);
    form->show();
    // The text is set on the draft instead of being typed, and the address has a line break, so
    // the picture shows a field with two lines.
    form->draft().setText(supplier_field::name, QStringLiteral("Karim Store"));
    form->draft().setText(supplier_field::phone, QStringLiteral("01811000000"));
    form->draft().setText(supplier_field::address, QStringLiteral("12 Chawkbazar Road\nDhaka"));
    test::saveScreenshot(*form, QStringLiteral("supplier_form_") + tag);
    // The draft is reached through the form, so it is discarded before the form is deleted.
    form->draft().discard();
    delete form;
  });
}

}  // namespace
}  // namespace ivrelt
