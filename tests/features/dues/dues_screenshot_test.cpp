// Pictures of the dues list, a customer's due ledger and its two dialogs, in both languages and
// themes, to look at.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "core/ui/form_rows.h"
#include "core/ui/table_model.h"
#include "dues_rig.h"
#include "features/dues/ui/due_dialogs.h"
#include "features/dues/ui/due_ledger_screen.h"
#include "features/dues/ui/dues_screen.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// One rig and one container serve all looks; the screens and dialogs are built anew for each and
// deleted after their picture.
TEST(DuesScreenshotTest, TheListTheLedgerAndItsDialogs) {
  test::DuesRig rig;
  // The times are counted back from now, so the ages on the pictures stay at about 31 and 7 days
  // whenever the test runs.
  const std::string now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
  const std::string monthAgo = QDateTime::currentDateTimeUtc().addDays(-31).toString(Qt::ISODate).toStdString();
  const std::string weekAgo = QDateTime::currentDateTimeUtc().addDays(-7).toString(Qt::ISODate).toStdString();
  // Three kinds of row: a customer with name and phone, one with only a phone, and one who owes
  // nothing and has a name long enough to strain its column. The two who owe add up to the
  // outstanding sum sent below: 1250.00 + 300.50 = 1550.50.
  Json rows = Json::array({test::dueCustomerJson("c1", "Karim Uddin", "01711000000", "1250.00",
                                                 Json{{"owingSince", monthAgo}, {"lastActivityAt", weekAgo}}),
                           test::dueCustomerJson("c2", std::nullopt, "01811000000", "300.50",
                                                 Json{{"owingSince", weekAgo}, {"lastActivityAt", now}}),
                           test::dueCustomerJson("c3", "Rina Akter, Mirpur 10 wholesale buyer", "01911000000", "0.00",
                                                 Json{{"lastActivityAt", weekAgo}})});
  rig.rig.service.on("GET", "/api/v1/app/pos/dues", FakeAnswer::json(test::duePageJson(rows, 3, "1550.50", 2)));
  // The entries lead to the balance of the first row: 1500.00 charged less 250.00 paid is 1250.00.
  Json entries = Json::array(
      {test::dueEntryJson(1, "CHARGE", "1500.00", "1500.00"), test::dueEntryJson(2, "PAYMENT", "250.00", "1250.00")});
  rig.rig.service.on("GET", "/api/v1/app/pos/dues/c1", FakeAnswer::json(test::dueLedgerJson(rows[0], entries, 2)));
  rig.rig.service.on("GET", "/api/v1/app/pos/dues/c1/statement", FakeAnswer::json(test::partyLedgerJson()));
  ProviderContainer& c = rig.start();
  // A failed ASSERT in here leaves only this call of the lambda, not the test.
  test::inEachLook(QSize(1280, 820), [&](QWidget& window, const QString& tag) {
    auto* list = new DuesScreen(c, {}, &window);
    list->resize(window.size());
    list->show();
    ASSERT_TRUE(spinUntil([&] { return list->rows()->rowCount() == 3; }));
    test::saveScreenshot(*list, QStringLiteral("dues_list_") + tag);
    // The list goes before the ledger is opened under the same window, so the two never lie over
    // each other.
    delete list;

    auto* ledger = new DueLedgerScreen(c, QStringLiteral("c1"), {}, &window);
    ledger->resize(window.size());
    ledger->show();
    // The panel does not exist from the start, so the picture waits until the screen has made it.
    ASSERT_TRUE(spinUntil([&] { return ledger->ledgerPanel() != nullptr; }));
    test::saveScreenshot(*ledger, QStringLiteral("due_ledger_") + tag);

    // The dialogs are built directly and not by a click, so they need the customer as the screen
    // would pass it; it is read from the same JSON the service sends.
    api::DueCustomerDto karim = api::DueCustomerDto::fromJson(rows[0]);
    auto* pay = new DuePaymentDialog(&window, c, karim, rig.context_);
    pay->show();
    // More than the 1250.00 owed, so the picture shows how the dialog looks when 50 too much is
    // typed.
    pay->amountRow()->input()->insert(QStringLiteral("1300"));
    pay->noteRow()->input()->insert(QStringLiteral("Paid at the door"));
    test::saveScreenshot(*pay, QStringLiteral("due_payment_") + tag);
    delete pay;

    auto* adjust = new DueAdjustDialog(&window, c, karim, QStringLiteral("BDT"));
    adjust->show();
    adjust->amountRow()->input()->insert(QStringLiteral("250"));
    adjust->reasonRow()->input()->insert(QStringLiteral("Old bill written off"));
    test::saveScreenshot(*adjust, QStringLiteral("due_adjust_") + tag);
    delete adjust;
    delete ledger;
  });
}

}  // namespace
}  // namespace ivrelt
