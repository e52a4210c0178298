#pragma once
// The serial look-up page: a scanned or typed serial number finds the units that carry it, one
// card each with its status, warranty, sale, customer, place and purchase.
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/inventory.h"
#include "core/ui/live.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace ivrelt {
class BusyButton;
class EmptyState;
class Panel;
class ProviderContainer;
class SfHeading;
class StatusBadge;
class WidgetFeedback;
}  // namespace ivrelt

namespace ivrelt::inventory {

// One unit's card; its lines are made once and filled for each unit shown.
class SerialUnitCard : public QWidget {
  Q_OBJECT

 public:
  SerialUnitCard(std::function<void(const QString&)> open, QWidget* parent = nullptr);
  void setUnit(const api::SerialLookupDto& unit, const QString& currency);
  QString title() const;
  StatusBadge* badge() const { return badge_; }
  // The shown lines as "label: value" (the link's text after the value).
  QStringList shownLines() const;
  QPushButton* orderLink() const { return link_; }

 private:
  struct Line {
    QLabel* label;
    QLabel* value;
  };
  std::function<void(const QString&)> open_;
  Panel* panel_;
  StatusBadge* badge_;
  std::vector<Line> lines_;
  QPushButton* link_;
  int linkRow_ = -1;
  QString title_;
  std::optional<QString> linkTo_;
};

class SerialsScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  SerialsScreen(ProviderContainer& container, std::function<void(const QString&)> open, QWidget* parent = nullptr);
  ~SerialsScreen() override;

  QLineEdit* field() const { return field_; }
  BusyButton* findButton() const { return find_; }
  // The cards shown, in the answer's order.
  std::vector<SerialUnitCard*> shownCards() const;
  QWidget* emptyCard() const { return empty_; }

 protected:
  void render() override;

 private:
  QCoro::Task<> find();

  ProviderContainer& container_;
  std::function<void(const QString&)> open_;
  std::unique_ptr<WidgetFeedback> feedback_;
  std::optional<std::vector<api::SerialLookupDto>> results_;
  SfHeading* heading_;
  QLabel* fieldLabel_;
  QLineEdit* field_;
  BusyButton* find_;
  QWidget* empty_;
  EmptyState* emptyState_;
  QVBoxLayout* cardsColumn_;
  std::vector<SerialUnitCard*> cards_;
};

}  // namespace ivrelt::inventory
