#pragma once
// The shops of the signed-in user, for an account that has no active shop.
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "core/api/generated/models/auth.h"
#include "core/state/provider_container.h"

namespace ivrelt {

// The avatar's letter: the first user-perceived character of the name, upper-cased; "?" for none.
QString shopInitial(const QString& name);

class ShopRow : public QPushButton {
  Q_OBJECT

 public:
  explicit ShopRow(const api::TenantSummaryDto& shop, QWidget* parent = nullptr);
  const QString& shopId() const { return id_; }

 private:
  QString id_;
};

class ShopPickerScreen : public QWidget {
  Q_OBJECT

 public:
  explicit ShopPickerScreen(ProviderContainer& container, QWidget* parent = nullptr);

 private:
  void render();

  ProviderContainer& container_;
  QWidget* body_;
};

}  // namespace ivrelt
