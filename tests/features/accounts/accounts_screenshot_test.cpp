// Screenshots of the accounts page's tabs and the payout dialog (as opened, busy and frozen), in
// each language and theme.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include <chrono>

#include "accounts_rig.h"
#include "features/accounts/ui/money_panels.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::acctPath;
using test::FakeAnswer;
using test::spinUntil;

// Drives the accounts screen against a fake service and saves a picture of each state. The answers
// are registered before r.start(), so they are in place when the first request goes out. For each
// language and theme a new screen is built on the one shared container and taken through the five
// tabs. On the couriers tab the payout dialog is also opened, sent and left to fail. The state is
// checked before each picture, so a stuck load fails the test instead of saving a spinner.
TEST(AccountsScreenshots, EachTabInEachLook) {
  test::AccountsRig r;
  auto& service = r.rig.service;
  service.on("GET", acctPath("profit-and-loss"), FakeAnswer::json(test::acctPnlJson("2025-03-01", "2025-03-15")));
  Json parcels = Json::array();
  // Twelve parcels, sh-10 to sh-21, each due 350.50; the last argument runs from 2 to 13.
  for (int i = 10; i < 22; ++i) parcels.push_back(test::acctParcelJson("sh-" + std::to_string(i), "350.50", i - 8));
  service.on("GET", acctPath("couriers"),
             FakeAnswer::json(Json::array({test::acctCourierJson("pathao", "Pathao", parcels),
                                           test::acctCourierJson("steadfast", "Steadfast", Json::array())})));
  // The 400 ms delay keeps the dialog writing long enough for the busy picture; the 502 with a
  // plain text body then ends the request in the frozen state.
  service.on("POST", acctPath("courier-settlements"),
             FakeAnswer::text("Bad gateway", 502).withDelay(std::chrono::milliseconds(400)));
  Json detailed = test::acctTransferJson("t-3", "ma-wallet", "ma-bank");
  detailed["fee"] = "18.50";
  detailed["reference"] = "TRX-55";
  detailed["note"] = "Weekly sweep";
  service.on("GET", acctPath("transfers"),
             FakeAnswer::json(Json::array({test::acctTransferJson("t-1", "ma-bank", "ma-cash"), detailed,
                                           test::acctTransferJson("t-2", "ma-cash", "ma-gone", true)})));
  Json vat = test::acctJobJson("j-2", "RUNNING", "vat");
  // A period report carries from and to in place of the asOf day that the fixture sets.
  vat.erase("asOf");
  vat["from"] = "2025-03-01";
  vat["to"] = "2025-03-15";
  vat["title"] = "VAT summary 1–15 March";
  service.on(
      "GET", acctPath("report-jobs"),
      FakeAnswer::json(Json::array({test::acctJobJson("j-1", "SUCCEEDED"), vat, test::acctJobJson("j-3", "FAILED")})));
  r.start();
  ProviderContainer& container = *r.rig.container;

  struct Shot {
    AccountsTab tab;
    const char* name;
  };
  const Shot shots[] = {{AccountsTab::overview, "overview"},
                        {AccountsTab::pnl, "pnl"},
                        {AccountsTab::couriers, "couriers"},
                        {AccountsTab::transfers, "transfers"},
                        {AccountsTab::pdf, "pdf"}};
  test::inEachLook(QSize(1280, 1000), [&](QWidget& window, const QString& tag) {
    auto* screen = new AccountsScreen(container, &window);
    screen->resize(window.size());
    screen->show();
    ASSERT_TRUE(spinUntil([&] { return screen->shown() == TabShows::content; }));
    for (const Shot& shot : shots) {
      screen->selectTab(shot.tab);
      ASSERT_TRUE(spinUntil([&] { return screen->shown() == TabShows::content; })) << shot.name;
      test::saveScreenshot(window, QStringLiteral("accounts_%1_%2").arg(QString::fromLatin1(shot.name), tag));
      if (shot.tab != AccountsTab::couriers) continue;
      QPushButton* payout = nullptr;
      // More than one button can have this name, so hidden ones are skipped; with several visible,
      // the last one found is clicked.
      for (QPushButton* button : screen->findChildren<QPushButton*>(QStringLiteral("recordPayout")))
        if (button->isVisible()) payout = button;
      ASSERT_NE(payout, nullptr);
      payout->click();
      PayoutDialog* dialog = screen->window()->findChild<PayoutDialog*>();
      ASSERT_NE(dialog, nullptr);
      // Index 0 is chosen below, so the account list has to be filled first.
      ASSERT_TRUE(spinUntil([&] { return dialog->accounts()->count() == 3; }));
      dialog->resize(600, 720);
      test::saveScreenshot(*dialog, QStringLiteral("accounts_payout_%1").arg(tag));
      // Sent and waiting (no close, the button busy), then frozen after the lost answer.
      dialog->accounts()->setCurrentIndex(0);
      // setCurrentIndex() does not emit activated(), which Qt keeps for a user's choice, so the
      // signal is sent by hand.
      emit dialog->accounts()->activated(0);
      dialog->saveButton()->click();
      // Checked without spinning the event loop: the dialog must count as writing as soon as the
      // click returns.
      ASSERT_TRUE(dialog->writing());
      test::saveScreenshot(*dialog, QStringLiteral("accounts_payout_busy_%1").arg(tag));
      ASSERT_TRUE(spinUntil([&] { return dialog->frozen() && !dialog->writing(); }));
      test::saveScreenshot(*dialog, QStringLiteral("accounts_payout_frozen_%1").arg(tag));
      // Ends the dialog so that the transfers and pdf tabs are pictured without it.
      dialog->done(QDialog::Rejected);
    }
    delete screen;
  });
}

}  // namespace
}  // namespace ivrelt
