#pragma once
// The studio: photos or a page's link in, a product draft out, with a three-step progress view
// while the service writes it. Cancel closes at once; a late answer is dropped.
#include <QDialog>

#include <memory>
#include <optional>

#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/products/model/ai_studio.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace ivrelt {

class BusyActionRow;
class DialogAnswer;
class ImageLoader;
class PhotoGrid;
class PhotoGridModel;

class AiStudioDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  AiStudioDialog(QWidget* parent, ProviderContainer& container, AiMode mode, DialogAnswer* answer,
                 std::shared_ptr<std::optional<ProductDraft>> result);
  ~AiStudioDialog() override;

  AiStudio* studio() const { return studio_; }
  PhotoGridModel* photoModel() const { return photos_; }
  PhotoGrid* photoGrid() const { return grid_; }
  QLineEdit* linkField() const { return link_; }
  QPlainTextEdit* noteField() const { return note_; }
  QPushButton* cancelButton() const;
  QPushButton* actionButton() const;
  QLabel* hintLine() const { return hint_; }
  // The three step rows' texts and marks, for tests.
  const std::vector<QLabel*>& stepMarks() const { return marks_; }

 protected:
  void render() override;

 private:
  void finish(bool withDraft);

  AiStudio* studio_;
  PhotoGridModel* photos_ = nullptr;
  ImageLoader* pictures_ = nullptr;
  PhotoGrid* grid_ = nullptr;
  QLineEdit* link_ = nullptr;
  QPlainTextEdit* note_ = nullptr;
  QLabel* intro_ = nullptr;
  QLabel* noteLabel_ = nullptr;
  QLabel* review_;
  QLabel* hint_ = nullptr;
  QStackedWidget* pages_;
  QLabel* sparkle_;
  std::vector<QLabel*> marks_;
  std::vector<QLabel*> steps_;
  BusyActionRow* actions_;
  DialogAnswer* answer_;
  std::shared_ptr<std::optional<ProductDraft>> result_;
  bool answered_ = false;
};

// The draft the studio gave, or none when it was cancelled or closed.
QCoro::Task<std::optional<ProductDraft>> runAiStudio(QWidget* context, ProviderContainer& container, AiMode mode);

// A one-line prompt: the trimmed text on Save or Enter; none when cancelled, closed or empty.
QCoro::Task<std::optional<QString>> promptText(QWidget* context, QString title, QString initial = {});

}  // namespace ivrelt
