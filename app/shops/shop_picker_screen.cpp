#include "app/shops/shop_picker_screen.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "app/auth/auth_frame.h"
#include "app/shell/shell_model.h"
#include "core/api/generated/models/auth.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/glyphs.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"

namespace ivrelt {

QString shopInitial(const QString& name) { return initialOf(name, QStringLiteral("?")); }

ShopRow::ShopRow(QWidget* parent) : Live<QPushButton>(parent) {
  setObjectName(QStringLiteral("shopRow"));
  setUiRole(this, UiRole::outlinedButton);
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(12);
  avatar_ = new QLabel(this);
  avatar_->setObjectName(QStringLiteral("avatar"));
  avatar_->setAlignment(Qt::AlignCenter);
  avatar_->setFixedSize(40, 40);
  row->addWidget(avatar_);
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  name_ = new ElidedLabel({}, this);
  name_->setObjectName(QStringLiteral("name"));
  setTextStyle(name_, &TextTheme::titleSmall);
  names->addWidget(name_);
  slug_ = new ElidedLabel({}, this);
  slug_->setObjectName(QStringLiteral("slug"));
  setTextStyle(slug_, &TextTheme::bodySmall);
  setInk(slug_, &AppColors::inkMuted);
  names->addWidget(slug_);
  row->addLayout(names, 1);
  chevron_ = new QLabel(this);
  row->addWidget(chevron_);
  for (auto* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  render();
}

void ShopRow::setShop(const api::TenantSummaryDto& shop) {
  id_ = shop.id;
  avatar_->setText(shopInitial(shop.name));
  name_->setFullText(shop.name);
  slug_->setFullText(shop.slug);
  setAccessibleName(shop.name);
}

// A push button sizes itself by its text alone; this one by its content, and never below the
// height the row's avatar needs inside its border.
QSize ShopRow::sizeHint() const {
  const QSize content = layout()->sizeHint();
  return {std::max(content.width(), 200), std::max(content.height(), kHeight)};
}

QSize ShopRow::minimumSizeHint() const {
  const QSize content = layout()->minimumSize();
  return {content.width(), std::max(content.height(), kHeight)};
}

void ShopRow::render() {
  const AppColors& colors = themeColorsOrLight();
  avatar_->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:20px;font-weight:600;")
                             .arg(colors.brandTint.name(), colors.brandInk.name()));
  chevron_->setPixmap(glyphPixmap(Glyph::chevronRight, 20, colors.inkMuted));
}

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
  noneBody_ = authText({}, &TextTheme::bodyMedium, &AppColors::inkSoft);
  noneBody_->setObjectName(QStringLiteral("noneBody"));
  column->addWidget(noneBody_);
  rows_ = new RowList;
  rows_->setSpacing(10);
  column->addWidget(rows_);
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
}

void ShopPickerScreen::render() {
  const PosStrings strings = t(this);
  const SignedIn* in = container_.read(sessionProvider).signedIn();
  const std::vector<api::TenantSummaryDto> shops = in != nullptr ? in->shops : std::vector<api::TenantSummaryDto>{};
  title_->setText(strings(shops.empty() ? u"desk.shops.none" : u"desk.shops.title"));
  noneBody_->setText(strings(u"desk.shops.noneBody"));
  noneBody_->setVisible(shops.empty());
  QStringList ids;
  for (const auto& shop : shops) ids << shop.id;
  rows_->sync<ShopRow>(
      ids,
      [this](const QString& id) {
        auto* row = new ShopRow;
        connect(row, &QPushButton::clicked, this,
                [c = &container_, id] { runDetached(c->notifier(sessionProvider).selectShop(id)); });
        return row;
      },
      [&shops](ShopRow* row, qsizetype i) { row->setShop(shops[static_cast<std::size_t>(i)]); });
  signOut_->setText(buttonLabel(strings(u"shell.signOut")));
}

}  // namespace ivrelt
