#pragma once
// The online shop's unfinished checkouts: searched, grown 30 at a time, each with its phone to
// copy or message and, for a member who may change orders, a discard. It reads and discards only.
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>

#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/orders/model/incomplete_checkouts.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace ivrelt {

class Debounce;
class EmptyState;
class ErrorState;
class Watch;

class IncompleteDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  IncompleteDialog(ProviderContainer& container, QWidget* parent = nullptr);
  ~IncompleteDialog() override;

  const IncompleteQuery& query() const { return query_; }
  QLineEdit* searchField() const { return search_; }
  QPushButton* showMoreButton() const { return more_; }
  QToolButton* refreshButton() const { return refresh_; }
  QPushButton* closeButton() const { return close_; }
  // The part on show: spinner, error, empty state or the rows.
  QWidget* shownPart() const;
  EmptyState* emptyState() const { return empty_; }
  // One widget per checkout, in the service's order (object name "incompleteRow", property "checkoutId").
  QList<QWidget*> rows() const;
  void copyPhone(const QString& phone);
  void openChat(const QString& phone);
  QCoro::Task<> discard(QString id);

 protected:
  void render() override;

 private:
  void setQuery(const IncompleteQuery& query);
  void fillRows();
  void follow();

  ProviderContainer& container_;
  IncompleteQuery query_;
  QSet<QString> discarding_;
  bool mayDiscard_ = false;
  QLabel* title_;
  QToolButton* refresh_;
  QLabel* body_;
  QLineEdit* search_;
  std::unique_ptr<Debounce> pause_;
  QStackedWidget* stack_;
  QWidget* loading_;
  ErrorState* error_;
  EmptyState* empty_;
  QWidget* list_;
  QVBoxLayout* listColumn_;
  QPushButton* more_;
  QPushButton* close_;
  Watch* pageWatch_;
  Watch* accessWatch_;
};

// Opens the dialog over the screen; it deletes itself when closed.
void showIncompleteDialog(ProviderContainer& container, QWidget* screen);

}  // namespace ivrelt
