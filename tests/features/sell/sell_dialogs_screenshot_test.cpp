// The customer and exchange dialogs in both languages and both themes, each in its two views,
// kept under the build tree for a person to look at. Asserted: every label is plain text and
// none runs past the dialog's right edge.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <string>
#include <vector>

#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "exchange_fixtures.h"
#include "features/sell/ui/customer_dialog.h"
#include "features/sell/ui/exchange_dialog.h"
#include "features/till/till_rig.h"
#include "l10n/strings.h"
#include "support/fake_service.h"

namespace ivrelt {
namespace {

using namespace test;

// Opens the customer and exchange dialogs against canned service answers and saves a picture of
// each view, 16 in all: two languages, two themes and four views. The JSON builders supply the
// customers, the sale list and the one sale that is opened. For each picture the test waits for
// the loaded data, brings the dialog into the wanted view, lets the layout settle, grabs the image
// and then checks the labels. The till is shared by all the passes, while the window and dialog
// are new each time. This helper returns the texts of visible labels that end more than one pixel
// beyond the page's width.
std::vector<std::string> sellLabelsPastTheEdge(const QWidget& page) {
  std::vector<std::string> out;
  for (const QLabel* label : page.findChildren<QLabel*>()) {
    if (!label->isVisibleTo(&page) || label->text().isEmpty()) continue;
    const QPoint right = label->mapTo(&page, QPoint(label->width(), 0));
    if (right.x() > page.width() + 1) out.push_back(label->text().toStdString());
  }
  return out;
}

// The three records differ in which fields they have: c1 has them all, c2 has a Bangla name and no
// email, and c3 has neither name nor phone, so its row must do with the email.
Json shotCustomers() {
  return Json::array(
      {Json{{"id", "c1"},
            {"kind", "RETAIL"},
            {"dueBalance", "1250.50"},
            {"ordersCount", 7},
            {"name", "Rahima Khatun"},
            {"phone", "01712 345678"},
            {"email", "rahima@example.com"}},
       Json{{"id", "c2"},
            {"kind", "RETAIL"},
            {"dueBalance", "0"},
            {"ordersCount", 2},
            {"name", "আরিফ হোসেন"},
            {"phone", "01812000111"}},
       Json{{"id", "c3"}, {"kind", "RETAIL"}, {"dueBalance", "0"}, {"ordersCount", 1}, {"email", "mita@example.com"}}});
}

// Builds o-0 to o-2, numbered R-2026-00100 to R-2026-00102. Row 1 is therefore o-1, the sale that
// shotSale() describes.
Json shotSales() {
  Json rows = Json::array();
  const char* names[] = {"Rahima Khatun", "Arif Hossain", "Mita Das"};
  for (int i = 0; i < 3; ++i) {
    Json row = exchangeListItem("o-" + std::to_string(i), "R-2026-0010" + std::to_string(i), "DELIVERED");
    row["customerName"] = names[i];
    rows.push_back(row);
  }
  return exchangePage(rows);
}

// The id and number must match row 1 of shotSales(). The 3 and 1 given for l2 agree with its three
// serials, one of them RETURNED. The long name of l1 puts the right edge check under strain.
Json shotSale() {
  return exchangeSaleJson(
      "o-1", "R-2026-00101",
      Json::array({exchangeItem("l1", "Jamdani saree, red and gold, with a long border name", "100.00", 3, 1),
                   exchangeItem("l2", "Phone X2 128 GB", "60000.00", 3, 1,
                                Json::array({exchangeSerial("356938035643809", "SOLD"),
                                             exchangeSerial("356938035643810", "RETURNED"),
                                             exchangeSerial("356938035643811", "SOLD")})),
                   exchangeItem("l3", "Gift wrapping", "50.00", 1, 0)}));
}

TEST(SellDialogsScreenshot, CustomerAndExchangeInBothLanguagesAndThemes) {
  ASSERT_TRUE(registerFonts());
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  ASSERT_TRUE(QDir().mkpath(dir));
  // Declared before the world, so it is destroyed after it and the database file's directory
  // outlives its user.
  QTemporaryDir data;
  FakeService service;
  service.on("GET", kCataloguePath, FakeAnswer::json(Json::array()));
  service.on("GET", kProductsPath, FakeAnswer::json(Json::array()));
  service.on("GET", "/api/v1/app/pos/customers", FakeAnswer::json(shotCustomers()));
  service.on("GET", kSalesPath, FakeAnswer::json(shotSales()));
  service.on("GET", "/api/v1/app/pos/sales/o-1", FakeAnswer::json(shotSale()));
  TillWorld world(service.baseUrl(), data.filePath(QStringLiteral("shots.sqlite")));
  ASSERT_TRUE(world.open(contextFor(QStringLiteral("shop-s"))));

  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      applyTheme(buildTheme(brightness, strings.isBangla()));
      for (const char* which : {"customer_search", "customer_new", "exchange_search", "exchange_return"}) {
        const std::string view(which);
        // The till is shared by the 16 passes, so a customer left from an earlier one would show
        // up in this picture.
        world.till().clearCustomer();
        QWidget window;
        new PosStringsScope(&window, strings);
        window.resize(1000, 900);
        window.show();
        QWidget* dialog = nullptr;
        // Declared outside the branches because the dialog's task must live until the reject() at
        // the end of the pass.
        std::optional<QCoro::Task<>> task;
        if (view.rfind("customer", 0) == 0) {
          task.emplace(showCustomerDialog(&window, *world.container));
          // The dialog can be found at once because the coroutine runs up to its first suspension
          // before the call returns.
          auto* customer = window.findChild<CustomerDialog*>();
          ASSERT_TRUE(spinUntil([&] { return customer->search().recentLoaded(); }));
          if (view == "customer_new") {
            customer->addBlankButton()->click();
            customer->nameField()->setText(QStringLiteral("Nasrin Akter"));
            customer->phoneField()->setText(QStringLiteral("017-1234"));
            customer->emailField()->setText(QStringLiteral("nasrin@example.com"));
          }
          dialog = customer;
        } else {
          const bool back = view == "exchange_return";
          task.emplace(showExchangeDialog(&window, *world.container, QStringLiteral("R-2026")));
          auto* exchange = window.findChild<ExchangeDialog*>();
          ASSERT_TRUE(spinUntil([&] { return exchange->results().has_value(); }));
          if (back) {
            // Row 1 is o-1, the only sale with a detail answer registered above.
            exchange->saleRowAt(1)->click();
            ASSERT_TRUE(spinUntil([&] { return exchange->form().sale().has_value(); }));
            exchange->moreButton(QStringLiteral("l1"))->click();
            exchange->chips(QStringLiteral("l2")).front()->click();
            exchange->reasonField()->setText(QStringLiteral("Wrong size"));
          }
          dialog = exchange;
        }
        for (int turn = 0; turn < 5; ++turn) drainEvents();
        dialog->adjustSize();
        // adjustSize() can post new layout events, so they are drained again before the grab.
        for (int turn = 0; turn < 3; ++turn) drainEvents();
        const QImage image = dialog->grab().toImage();
        const QString name = QStringLiteral("%1/sell_%2_%3_%4.png")
                                 .arg(dir, QString::fromLatin1(which), QString::fromLatin1(locale),
                                      brightness == Brightness::light ? u"light" : u"dark");
        EXPECT_TRUE(image.save(name)) << name.toStdString();
        EXPECT_EQ(sellLabelsPastTheEdge(*dialog), std::vector<std::string>{}) << name.toStdString();
        // Hidden labels are checked here too. QLabel's default format is AutoText, which would
        // render markup found in a customer or product name.
        for (const QLabel* label : dialog->findChildren<QLabel*>())
          EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        qobject_cast<QDialog*>(dialog)->reject();
        // The task must finish before the window it was given is destroyed at the end of the pass.
        ASSERT_TRUE(spinUntil([&] { return task->isReady(); }));
      }
    }
  }
  // The theme applies to the whole application, so the last dark Bangla one is replaced for tests
  // that run later in this process.
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
}  // namespace ivrelt
