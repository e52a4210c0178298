#include "app/shops/shop_picker_screen.h"

#include <QHBoxLayout>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include "app/auth/auth_frame.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/glyphs.h"
#include "core/ui/screen_elements.h"
#include "core/api/generated/models/auth.h"

namespace ivrelt {

QString shopInitial(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("?");
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
  const qsizetype end = finder.toNextBoundary();
  return name.left(end > 0 ? end : name.size()).toUpper();
}

ShopRow::ShopRow(const api::TenantSummaryDto& shop, QWidget* parent) : QPushButton(parent), id_(shop.id) {
  setObjectName(QStringLiteral("shopRow"));
  setUiRole(this, UiRole::outlinedButton);
  setCursor(Qt::PointingHandCursor);
  setMinimumHeight(64);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);
  auto* avatar = new QLabel(shopInitial(shop.name));
  avatar->setObjectName(QStringLiteral("avatar"));
  avatar->setAlignment(Qt::AlignCenter);
  avatar->setFixedSize(40, 40);
  const AppColors& colors = themeColorsOrLight();
  avatar->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:20px;font-weight:600;")
                            .arg(colors.brandTint.name(), colors.brandInk.name()));
  row->addWidget(avatar);
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  auto* name = authText(shop.name, &TextTheme::titleSmall);
  name->setObjectName(QStringLiteral("name"));
  names->addWidget(name);
  names->addWidget(authText(shop.slug, &TextTheme::bodySmall, &AppColors::inkMuted));
  row->addLayout(names, 1);
  auto* chevron = new QLabel;
  chevron->setPixmap(glyphPixmap(Glyph::chevronRight, 20, colors.inkMuted));
  row->addWidget(chevron);
  for (auto* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

ShopPickerScreen::ShopPickerScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), body_(new QWidget) {
  setObjectName(QStringLiteral("shopPicker"));
  new QVBoxLayout(body_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new AuthFrame(body_, container));
  auto* watch = new Watch(this, container);
  watch->on(sessionProvider, [this](const SessionState&) { render(); }, false);
  onLanguageChange(this, [this] { render(); });
  render();
}

void ShopPickerScreen::render() {
  const PosStrings strings = t(this);
  auto* column = static_cast<QVBoxLayout*>(body_->layout());
  // Later: the row or button being clicked may be what changed the session.
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* old = item->widget()) {
      old->hide();
      old->deleteLater();
    }
    delete item;
  }
  column->setSpacing(10);
  const SignedIn* in = container_.read(sessionProvider).signedIn();
  const std::vector<api::TenantSummaryDto> shops = in != nullptr ? in->shops : std::vector<api::TenantSummaryDto>{};
  auto* title = authText(strings(shops.empty() ? u"desk.shops.none" : u"desk.shops.title"), &TextTheme::titleLarge);
  title->setObjectName(QStringLiteral("title"));
  column->addWidget(title);
  if (shops.empty()) {
    column->addWidget(authText(strings(u"desk.shops.noneBody"), &TextTheme::bodyMedium, &AppColors::inkSoft));
  }
  for (const auto& shop : shops) {
    auto* row = new ShopRow(shop);
    connect(row, &QPushButton::clicked, this,
            [c = &container_, id = shop.id] { runDetached(c->notifier(sessionProvider).selectShop(id)); });
    column->addWidget(row);
  }
  auto* signOut = authButton(strings(u"shell.signOut"), UiRole::textButton);
  signOut->setObjectName(QStringLiteral("signOut"));
  connect(signOut, &QPushButton::clicked, this, [c = &container_] { runDetached(c->notifier(sessionProvider).signOut()); });
  column->addWidget(signOut, 0, Qt::AlignHCenter);
}

}  // namespace ivrelt
