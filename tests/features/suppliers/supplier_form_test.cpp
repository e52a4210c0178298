// The supplier form: what a save sends for a new and an edited supplier, when Save is offered,
// and the fields' limits as typed and pasted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "features/suppliers/model/supplier_form.h"
#include "features/suppliers/public/supplier_dialog.h"
#include "suppliers_rig.h"

namespace ivrelt {
namespace {

// Checks the supplier form from both ends: first the draft alone, where texts go into a FormDraft
// and come out as a request, then a live SupplierDialog, where keys and pastes go into the fields
// and the draft is read back. The draft must be filled from the supplier before the typed texts
// are set, since these replace the filled ones. The supplier built here gives the edit case the
// values it leaves untouched, and an id whose slash must be escaped in the path.
api::SupplierDetailDto editedSupplier() {
  Json detail = test::supplierJson("sup/1", "Rahim Traders",
                                   Json{{"phone", "01711000000"},
                                        {"email", "rahim@example.com"},
                                        {"address", "Chawkbazar"},
                                        {"note", "Pays on Sunday"},
                                        {"purchaseOrders", Json::array()},
                                        {"openOrders", Json::array()},
                                        {"payments", Json::array()},
                                        {"purchasedTotal", "0.00"},
                                        {"paidTotal", "0.00"},
                                        {"returnedTotal", "0.00"},
                                        {"returns", Json::array()},
                                        {"refunds", Json::array()},
                                        {"oldDues", Json::array()},
                                        {"oldDueTotal", "0.00"}});
  return api::SupplierDetailDto::fromJson(detail);
}

// A new supplier leaves blank texts out of the body, while an edit sends them as "" so that the
// service can clear the old value. Bodies are compared as exact text, so the order of the keys
// counts too.
TEST(SupplierFormTest, ANewSupplierSendsTheTypedTextsAndAnEditSendsAllFive) {
  struct Case {
    const char* name;
    bool editing;
    // Only the fields a case changes; the others keep what the draft was filled with.
    std::vector<std::pair<QString, QString>> typed;
    // Checked apart from the request: the blank name still builds a body with "name":"", so it is
    // supplierSavable that has to hold such a save back.
    bool savable;
    const char* method;
    const char* path;
    const char* body;
  };
  const Case cases[] = {
      {"a name alone",
       false,
       {{supplier_field::name, QStringLiteral("  Karim Store ")}},
       true,
       "POST",
       "/api/v1/app/pos/suppliers",
       R"({"name":"Karim Store"})"},
      {"blank texts stay out of a new supplier",
       false,
       {{supplier_field::name, QStringLiteral("Karim")},
        {supplier_field::phone, QStringLiteral("   ")},
        {supplier_field::note, QStringLiteral(" Pays cash \n")}},
       true,
       "POST",
       "/api/v1/app/pos/suppliers",
       R"({"name":"Karim","note":"Pays cash"})"},
      {"an emptied phone on an edit is sent empty with the four others",
       true,
       {{supplier_field::phone, QString()}},
       true,
       "PATCH",
       "/api/v1/app/pos/suppliers/sup%2F1",
       R"({"name":"Rahim Traders","phone":"","email":"rahim@example.com","address":"Chawkbazar","note":"Pays on Sunday"})"},
      {"a name of blanks is not savable",
       false,
       {{supplier_field::name, QStringLiteral("   ")}},
       false,
       "POST",
       "/api/v1/app/pos/suppliers",
       R"({"name":""})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormDraft draft;
    // No supplier means a new one. The same optional later supplies the id, which decides between
    // POST to the collection and PATCH to the single supplier.
    const std::optional<api::SupplierDetailDto> supplier =
        c.editing ? std::optional<api::SupplierDetailDto>(editedSupplier()) : std::nullopt;
    fillSupplierDraft(draft, supplier);
    // Runs after the filling; the other way round the supplier's stored phone would overwrite the
    // emptied one.
    for (const auto& [key, text] : c.typed) draft.setText(key, text);
    EXPECT_EQ(supplierSavable(draft), c.savable);
    const KeyedRequest request = supplierWriteRequest(draft, supplier ? std::optional(supplier->id) : std::nullopt);
    EXPECT_EQ(request.method, QByteArray(c.method));
    EXPECT_EQ(request.path, QString::fromLatin1(c.path));
    EXPECT_EQ(request.body.toStdString(), c.body);
  }
}

TEST(SupplierFormTest, TypingAndPastingStopAtEachFieldsLimit) {
  test::SuppliersRig rig;
  ProviderContainer& c = rig.start();
  // Opened without a supplier, so every field starts empty and Save starts disabled.
  auto* dialog = new SupplierDialog(&rig.window, c, std::nullopt);
  dialog->show();
  QLineEdit* phone = dialog->field(supplier_field::phone);
  phone->setFocus();
  QTest::keyClicks(phone, QString(24, u'1'));
  // A 2 after a run of 1s, so that a replaced last character would show as clearly as an added
  // one.
  QTest::keyClick(phone, Qt::Key_2);
  EXPECT_EQ(phone->text(), QString(24, u'1')) << "a 25th character has no effect";
  EXPECT_EQ(dialog->draft().text(supplier_field::phone), QString(24, u'1'));

  QPlainTextEdit* address = dialog->area(supplier_field::address);
  address->setFocus();
  // These six characters are the 6 taken off in the paste that fits.
  QTest::keyClicks(address, QStringLiteral("Road 4"));
  // 6 plus the full limit is six too many. The paste is not cut to fit, so the text stays as
  // typed.
  address->insertPlainText(QString(kSupplierAddressMax, u'x'));
  EXPECT_EQ(address->toPlainText(), QStringLiteral("Road 4")) << "an over-long paste is refused whole";
  // 6 + (limit - 6) lands exactly on the limit, the longest text accepted.
  address->insertPlainText(QString(kSupplierAddressMax - 6, u'x'));
  EXPECT_EQ(address->toPlainText().size(), kSupplierAddressMax) << "up to the limit is taken";
  EXPECT_EQ(dialog->draft().text(supplier_field::address).size(), kSupplierAddressMax);
  // At the limit a single key is refused too, so typing and pasting share one bound.
  QTest::keyClick(address, Qt::Key_Z);
  EXPECT_EQ(address->toPlainText().size(), kSupplierAddressMax);

  // Save follows the trimmed name.
  EXPECT_FALSE(dialog->tail()->actionButton()->isEnabled());
  // Two blanks trim to nothing and keep Save off.
  QTest::keyClicks(dialog->field(supplier_field::name), QStringLiteral("  "));
  EXPECT_FALSE(dialog->tail()->actionButton()->isEnabled());
  // The field now holds "  K", which trims to "K" and is enough to save.
  QTest::keyClicks(dialog->field(supplier_field::name), QStringLiteral("K"));
  EXPECT_TRUE(dialog->tail()->actionButton()->isEnabled());
  dialog->draft().discard();
  delete dialog;
}

}  // namespace
}  // namespace ivrelt
