// Every page and dialog of the counter, as the demo account meets them in the real app against
// the demo data, at the smallest supported window and a common laptop one, in both languages and
// both themes: no label's text is cut by its widget. The pictures stay under the build tree.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/device_settings.h"
#include "app_rig.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/api/generated/models/pos_sales.h"
#include "core/ui/theme.h"
#include "demo_data.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/printing/ui/devices_dialog.h"
#include "features/quotations/public/quotation_picker.h"
#include "features/sell/ui/customer_dialog.h"
#include "features/sell/ui/exchange_dialog.h"
#include "features/sell/ui/held_bills_dialog.h"
#include "features/sell/ui/shortcuts_dialog.h"
#include "features/sell/ui/sync_dialog.h"
#include "features/shifts/public/shift_dialogs.h"
#include "features/till/ui/bill_preview_dialog.h"
#include "l10n/strings.h"
#include "support/form_dialog_close.h"
#include "support/text_fit.h"

namespace ivrelt {
namespace {

using test::drainEvents;
using test::spinUntil;

// Long enough for the pages' answers from the demo service and the layouts after them.
void settle() {
  for (int turn = 0; turn < 3; ++turn) drainEvents();
  spinUntil([] { return false; }, std::chrono::milliseconds(120));
  for (int turn = 0; turn < 3; ++turn) drainEvents();
}

struct Shown {
  QString name;
  // Opens the view and gives the widget to look at; the dialog's own task, if any, in `task`.
  std::function<QWidget*(std::optional<QCoro::Task<>>& task)> open;
};

class CounterScreens : public ::testing::Test, public test::AppRig {
 protected:
  void SetUp() override {
    shop_ = demo::scriptDemo(service);
    start("en");
    signInAs(QString::fromLatin1(demo::kDemoIdentifier), QString::fromLatin1(demo::kDemoPassword));
    ASSERT_TRUE(shellShows("/home")) << location().toStdString();
    ASSERT_TRUE(spinUntil([&] { return container().read(posContextProvider).hasValue(); }, std::chrono::seconds(10)));
  }

  std::shared_ptr<demo::DemoShop> shop_;

  const PosContext& context() { return container().read(posContextProvider).value(); }

  void go(const QString& path) {
    container().read(routerProvider)->go(path);
    ASSERT_TRUE(spinUntil([&] { return location() == path && page() != nullptr; })) << path.toStdString();
  }

  // The dialogs showing over the app.
  QList<QDialog*> shownDialogs() {
    QList<QDialog*> shown;
    for (QDialog* d : app().findChildren<QDialog*>())
      if (d->isVisible()) shown.append(d);
    return shown;
  }

  // The dialog that a task just showed over the app (made anew, or kept hidden between uses).
  QDialog* newDialog(const QList<QDialog*>& before) {
    QDialog* found = nullptr;
    spinUntil([&] {
      for (QDialog* d : app().findChildren<QDialog*>()) {
        if (d->isVisible() && !before.contains(d)) found = d;
      }
      return found != nullptr;
    });
    return found;
  }

  template <class Open>
  Shown dialogOf(const char* name, Open open) {
    return {QString::fromLatin1(name), [this, open](std::optional<QCoro::Task<>>& task) -> QWidget* {
              const QList<QDialog*> before = shownDialogs();
              task.emplace(open());
              return newDialog(before);
            }};
  }
  template <class Make>
  Shown ownDialog(const char* name, Make make) {
    return {QString::fromLatin1(name), [make](std::optional<QCoro::Task<>>&) -> QWidget* {
              QDialog* dialog = make();
              dialog->setAttribute(Qt::WA_DeleteOnClose);
              dialog->show();
              return dialog;
            }};
  }

  void setLook(const char* locale, bool dark) {
    auto& settings = container().notifier(deviceSettingsProvider);
    if (t(&app()).locale() != QLatin1String(locale)) test::run(settings.toggleLocale());
    test::run(settings.setThemeMode(dark ? ThemeMode::dark : ThemeMode::light));
    drainEvents();
  }
};

TEST_F(CounterScreens, NoLabelIsCutOnAnyCounterPageOrDialogAtBothSizesInBothLanguagesAndThemes) {
  // The front register's shift open, as a cashier starts the day; the other stays closed.
  ASSERT_GE(context().registers.size(), 2u);
  api::OpenSessionDto opening;
  opening.openingFloat = api::DecimalNumber(QStringLiteral("2000"));
  const api::SessionDetailDto opened =
      test::run(container().read(posApiProvider)->appPosOpenShift(context().registers.front().id, opening));
  container().invalidate(posContextProvider);
  ASSERT_TRUE(spinUntil([&] {
    const auto& value = container().read(posContextProvider);
    return value.hasValue() && value.value().registers.front().openSession.has_value();
  }));
  // A cash sale of today with a discount and change, so that the list, the sale and the shift
  // show their rows.
  const demo::DemoItem* item = nullptr;
  for (const demo::DemoItem& i : shop_->catalogue().items) {
    if (!i.trackSerials && i.stock > 3) {
      item = &i;
      break;
    }
  }
  ASSERT_NE(item, nullptr);
  api::SaleInputDto sale;
  sale.registerId = context().registers.front().id;
  api::SaleLineInputDto line;
  line.variantId = QString::fromStdString(item->variantId);
  line.quantity = api::JsonNumber(2LL);
  sale.lines = {line};
  api::TenderInputDto cash;
  cash.tender = api::TenderInputDtoTender::cash;
  cash.amount = api::DecimalNumber(QStringLiteral("100000"));
  sale.tenders = {cash};
  const api::SaleResultDto sold = test::run(container().read(posApiProvider)->appPosSell(sale));
  const PosContext ctx = context();
  const api::PosRegisterDto open = ctx.registers.front();
  const QString session = opened.id;
  const api::PosRegisterDto closed = ctx.registers.back();
  const QString currency = ctx.store.currency;
  ProviderContainer& c = container();

  const std::vector<QString> pages = {
      QStringLiteral("/pos/sell"),       QStringLiteral("/pos/shift"), QStringLiteral("/pos/shift/") + session,
      QStringLiteral("/shop/registers"), QStringLiteral("/pos/sales"), QStringLiteral("/pos/quotations")};
  std::vector<Shown> dialogs = {
      dialogOf("open_shift", [&, closed]() -> QCoro::Task<> { co_await showOpenShift(page(), c, closed, currency); }),
      dialogOf("cash_movement",
               [&, session]() -> QCoro::Task<> { co_await showCashMovement(page(), c, session, currency); }),
      dialogOf("close_shift",
               [&, session]() -> QCoro::Task<> { co_await showCloseShift(page(), c, session, currency); }),
      dialogOf("no_sale", [&, open]() -> QCoro::Task<> { co_await showNoSale(page(), c, false, open.id); }),
      dialogOf("register", [&, open]() -> QCoro::Task<> { co_await showRegisterDialog(page(), c, open); }),
      dialogOf("customer", [&]() -> QCoro::Task<> { co_await showCustomerDialog(page(), c); }),
      dialogOf("held_bills", [&]() -> QCoro::Task<> { co_await showHeldBills(page(), c); }),
      dialogOf("shortcuts", [&]() -> QCoro::Task<> { co_await showShortcuts(page()); }),
      dialogOf("sync", [&]() -> QCoro::Task<> { co_await showSyncDialog(page(), c); }),
      dialogOf("exchange", [&]() -> QCoro::Task<> { co_await showExchangeDialog(page(), c, std::nullopt); }),
      dialogOf("quotation_picker", [&]() -> QCoro::Task<> { co_await showQuotationPicker(page(), c); }),
      ownDialog("devices", [&] { return new DevicesDialog(c, page(), [](QWidget*) { return false; }); }),
      ownDialog("bill_preview",
                [&, ctx, open] { return new BillPreviewDialog(c, ctx, CartState{}, Decimal(0), open.name, page()); }),
  };

  std::string cut;
  for (const QSize size : {QSize(1024, 640), QSize(1366, 800)}) {
    app().resize(size);
    for (const char* locale : {"en", "bn"}) {
      for (const bool dark : {false, true}) {
        setLook(locale, dark);
        const QString look = QStringLiteral("%1x%2_%3_%4")
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(QLatin1String(locale), dark ? u"dark" : u"light");
        const auto check = [&](QWidget* widget, const QString& name) {
          std::vector<test::ClippedText> clipped = test::cutTexts(*widget);
          // A page whose answer or layout lands late is measured again once it has: only a cut
          // that stays is one.
          if (!clipped.empty()) {
            spinUntil(
                [&] {
                  clipped = test::cutTexts(*widget);
                  return clipped.empty();
                },
                std::chrono::seconds(3));
          }
          if (!clipped.empty()) cut += (name + u' ' + look).toStdString() + ":\n" + test::describeClipped(clipped);
          screenshot(widget, QStringLiteral("counter_") + name + u'_' + look);
        };
        for (const QString& path : pages) {
          go(path);
          settle();
          QString name = path.mid(1);
          name.replace(u'/', u'_');
          if (name.startsWith(QLatin1String("pos_shift_"))) name = QStringLiteral("pos_shift_detail");
          if (name.startsWith(QLatin1String("pos_sales_"))) name = QStringLiteral("pos_sale");
          check(&app(), name);
        }
        go(QStringLiteral("/pos/shift"));
        for (const Shown& shown : dialogs) {
          SCOPED_TRACE(shown.name.toStdString());
          std::optional<QCoro::Task<>> task;
          QPointer<QWidget> dialog = shown.open(task);
          ASSERT_FALSE(dialog.isNull()) << shown.name.toStdString();
          settle();
          if (shown.name == QLatin1String("close_shift")) {
            // The short/over line, as the cashier types the count.
            if (auto* counted = dialog->findChild<QLineEdit*>(QStringLiteral("closeCounted"))) {
              counted->setText(QStringLiteral("12"));
              settle();
            }
          }
          check(dialog, shown.name);
          EXPECT_LE(dialog->frameGeometry().height(), size.height()) << "taller than the window";
          // The count typed into the close dialog is an edit: its close asks, and the test discards.
          if (auto* form = qobject_cast<FormDialog*>(dialog.data()))
            test::closeDropping(form);
          else
            qobject_cast<QDialog*>(dialog.data())->reject();
          if (task) {
            ASSERT_TRUE(spinUntil([&] { return task->isReady(); }));
          }
          spinUntil([&] { return dialog.isNull() || !dialog->isVisible(); });
          drainEvents();
        }
      }
    }
  }
  setLook("en", false);
  EXPECT_EQ(cut, std::string()) << "labels cut by their widgets";
}

}  // namespace
}  // namespace ivrelt
