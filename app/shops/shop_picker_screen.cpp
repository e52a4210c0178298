/*
 * Lays out the shop table, its empty state and a sign-out button inside the frame of the auth
 * screens. The constructor builds the widgets without text, and render() fills them from the
 * session, at first and again on each session change. Opening a row or signing out only calls the
 * session notifier; the screen changes no session state itself.
 */
#include "app/shops/shop_picker_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

#include "app/auth/auth_frame.h"
#include "app/shops/shop_picker_model.h"
#include "core/api/generated/models/auth.h"
#include "core/async/async.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/data_table.h"
#include "core/ui/glyphs.h"
#include "core/ui/page_states.h"
#include "core/ui/screen_elements.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"

namespace ivrelt {

namespace {

constexpr int kShopRowHeight = 64;

}  // namespace

ShopPickerScreen::ShopPickerScreen(ProviderContainer& container, QWidget* parent)
    : Live<QWidget>(parent), container_(container) {
  setObjectName(QStringLiteral("shopPicker"));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  title_ = authText({}, &TextTheme::titleLarge);
  title_->setObjectName(QStringLiteral("title"));
  column->addWidget(title_);
  model_ = new TableModel(shopColumns());
  // The row id is the shop's id, so the opened id goes straight to selectShop(). The callback
  // captures the container and not the screen, so it does not depend on the screen's lifetime.
  table_ = new DataTable(
      model_,
      {.onOpen = [c = &container_](const QString& id) { runDetached(c->notifier(sessionProvider).selectShop(id)); },
       .fitRows = true,
       .rowHeight = kShopRowHeight,
       .header = false});
  table_->setObjectName(QStringLiteral("shopTable"));
  empty_ = new EmptyState({}, {});
  states_ = new PageStates(table_, {.empty = empty_});
  column->addWidget(states_);
  signOut_ = authButton({}, UiRole::textButton);
  signOut_->setObjectName(QStringLiteral("signOut"));
  connect(signOut_, &QPushButton::clicked, this,
          [c = &container_] { runDetached(c->notifier(sessionProvider).signOut()); });
  column->addWidget(signOut_, 0, Qt::AlignHCenter);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new AuthFrame(body, container));
  auto* watch = new Watch(this, container);
  watch->on(
      sessionProvider, [this](const SessionState&) { render(); }, false);
  render();
  // The focus waits for the first render(), since before it the model has no rows.
  if (model_->rowCount() > 0) table_->setFocus(Qt::OtherFocusReason);
}

void ShopPickerScreen::render() {
  const PosStrings strings = t(this);
  const SignedIn* in = container_.read(sessionProvider).signedIn();
  // Without a signed-in session the list is empty, which gives the same view as an account without
  // shops.
  const std::vector<api::TenantSummaryDto> shops = in != nullptr ? in->shops : std::vector<api::TenantSummaryDto>{};
  const ShopPickerView view = shopPickerView(strings, shops);
  title_->setText(view.title);
  title_->setVisible(!view.title.isEmpty());
  model_->setRowsOf(shops, [](const api::TenantSummaryDto& shop) { return shopTableRow(shop); });
  // Keyboard first: Enter chooses the first shop, Down the next, without the mouse.
  if (table_->currentId().isEmpty() && model_->rowCount() > 0) table_->setCurrentId(model_->idAt(0));
  empty_->setTitle(view.emptyTitle);
  empty_->setBody(view.emptyBody);
  empty_->setIcon(glyphIcon(Glyph::storefront, themeColorsOrLight().brandInk, 28));
  states_->setState(view.state);
  signOut_->setText(buttonLabel(strings(u"shell.signOut")));
}

}  // namespace ivrelt

#include "moc_shop_picker_screen.cpp"
