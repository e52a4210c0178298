#pragma once
// The shops of the signed-in user, for an account that has no active shop.
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "core/api/generated/models/auth.h"
#include "core/state/provider_container.h"
#include "core/ui/live.h"

class QLabel;

namespace ivrelt {

class ElidedLabel;
class RowList;

// The avatar's letter: the first user-perceived character of the name, upper-cased; "?" for none.
QString shopInitial(const QString& name);

// One shop: avatar, name, slug and a chevron. Made once per shop and updated in place.
class ShopRow : public Live<QPushButton> {
  Q_OBJECT

 public:
  static constexpr int kHeight = 64;

  explicit ShopRow(QWidget* parent = nullptr);
  void setShop(const api::TenantSummaryDto& shop);
  const QString& shopId() const { return id_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void render() override;

 private:
  QString id_;
  QLabel* avatar_;
  ElidedLabel* name_;
  ElidedLabel* slug_;
  QLabel* chevron_;
};

class ShopPickerScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit ShopPickerScreen(ProviderContainer& container, QWidget* parent = nullptr);

 protected:
  void render() override;

 private:
  ProviderContainer& container_;
  QLabel* title_;
  QLabel* noneBody_;
  RowList* rows_;
  QPushButton* signOut_;
};

}  // namespace ivrelt
