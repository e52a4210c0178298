// The payment methods page and the gateway dialog in both languages and themes, kept under the
// build tree for a person to look at: both shelves for an editor, the page read-only with
// nobody able to pay, and the dialog connecting a gateway with a private key and editing one.
// Asserted: no text runs past the right edge of what is shot.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include "connections_rig.h"
#include "core/ui/busy_button.h"
#include "core/ui/form_dialog.h"
#include "core/ui/settings_elements.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "features/connections/ui/credential_inputs.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

std::vector<std::string> connectionsCutOff(const QWidget& shot) {
  std::vector<std::string> out;
  for (const QLabel* label : shot.findChildren<QLabel*>()) {
    if (!label->isVisibleTo(&shot) || label->text().isEmpty()) continue;
    const QPoint right = label->mapTo(&shot, QPoint(label->width(), 0));
    if (right.x() > shot.width() + 1) out.push_back(label->text().toStdString());
  }
  return out;
}

void connectionsShoot(QWidget& widget, const QString& name) {
  test::saveScreenshot(widget, name);
  EXPECT_EQ(connectionsCutOff(widget), std::vector<std::string>{}) << name.toStdString();
}

TEST(PaymentSettingsScreenshot, ShelvesReadOnlyAndTheDialogConnectingAndEditing) {
  ASSERT_TRUE(registerFonts());
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      applyTheme(buildTheme(brightness, strings.isBangla()));
      const QString tag = QStringLiteral("%1_%2").arg(QString::fromLatin1(locale),
                                                      brightness == Brightness::light ? u"light" : u"dark");
      SCOPED_TRACE(tag.toStdString());
      {
        test::ConnectionsRig r(test::paymentsEditor(), locale);
        PaymentSettingsScreen& screen = r.open();
        ASSERT_EQ(screen.states()->state(), PageState::content);
        connectionsShoot(r.window, QStringLiteral("payments_shelves_") + tag);

        GatewayDialog* connect = r.dialog(QStringLiteral("NAGAD"));
        connect->credentials()->lineInput(QStringLiteral("merchantId"))->setText(QStringLiteral("683002007104225"));
        connect->credentials()
            ->areaInput(QStringLiteral("merchantPrivateKey"))
            ->setPlainText(QStringLiteral("-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n"));
        connect->tail()->actionButton()->click();
        ASSERT_TRUE(spinUntil([&] { return connect->tried(); }));
        connect->resize(kGatewayDialogWidth, 760);
        connectionsShoot(*connect, QStringLiteral("payments_dialog_connect_") + tag);
        connect->reject();

        r.rig.container->invalidate(paymentConnectionsProvider);
        std::optional<api::PaymentConnectionDto> bkash;
        ASSERT_TRUE(spinUntil([&] {
          const auto* list = r.rig.container->read(paymentConnectionsProvider).valueOrPrevious();
          if (list != nullptr && !list->empty()) bkash = list->front();
          return bkash.has_value();
        }));
        GatewayDialog* edit = r.dialog(QStringLiteral("BKASH"), bkash);
        edit->sandboxBox()->setChecked(true);
        edit->minInput()->setText(QStringLiteral("500"));
        edit->maxInput()->setText(QStringLiteral("100"));
        edit->resize(kGatewayDialogWidth, 780);
        connectionsShoot(*edit, QStringLiteral("payments_dialog_edit_") + tag);
        // What the gateway needs from the shop, and the range error, at the foot of the form.
        test::drainEvents();
        QScrollBar* bar = edit->findChild<QScrollArea*>()->verticalScrollBar();
        bar->setValue(bar->maximum());
        connectionsShoot(*edit, QStringLiteral("payments_dialog_edit_foot_") + tag);
      }
      {
        test::ConnectionsRig r({"payments.read", "store.read"}, locale);
        Json store = demo::demoStoreRecord("s-1", r.rig.service.baseUrl().toStdString());
        store["settings"]["codEnabled"] = false;
        r.rig.service.on("GET", "/api/v1/app/store", FakeAnswer::json(store));
        PaymentSettingsScreen& screen = r.open();
        ASSERT_TRUE(spinUntil([&] { return screen.nobody()->isVisibleTo(&screen); }));
        connectionsShoot(r.window, QStringLiteral("payments_nobody_readonly_") + tag);
      }
    }
  }
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
}  // namespace ivrelt
