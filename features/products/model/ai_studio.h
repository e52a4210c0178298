#pragma once
// The studio's form and request: photos or a link in, a ProductDraft out. The action waits until
// the input is ready; while the request runs a three-step ticker moves every 4 seconds; cancel
// drops whatever answer comes later.
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/api/api_problem.h"
#include "core/sse/scheduler.h"
#include "features/products/model/photo_strip.h"
#include "features/products/model/product_draft.h"

namespace ivrelt {

namespace api {
class AppClient;
}

inline constexpr std::chrono::milliseconds kStudioStepPeriod{4000};
inline constexpr int kStudioPhotoMax = 4;

enum class StudioHint { none, waiting, failed };

// Where a failed request is shown: a server failure with the service's message as a toast in the
// bad tone, anything else (a time-out, a validation error) through the usual problem display.
struct StudioFailure {
  ApiProblem problem;
  std::optional<QString> toast;
};
StudioFailure studioFailure(const ApiProblem& problem);

struct AiStudioDeps {
  std::function<std::shared_ptr<api::AppClient>()> api;
  // "bn" or "en", read when the request starts.
  std::function<QString()> language;
  std::shared_ptr<Scheduler> scheduler;
};

class AiStudio : public QObject {
  Q_OBJECT

 public:
  AiStudio(AiMode mode, AiStudioDeps deps, QObject* parent = nullptr);
  ~AiStudio() override;

  AiMode mode() const { return mode_; }
  // -1 while the form shows, 0 to 2 while the request runs.
  int step() const { return step_; }
  bool running() const { return step_ >= 0; }

  const PhotoList& photos() const { return photos_; }
  void setPhotos(PhotoList photos);
  const QString& link() const { return link_; }
  void setLink(const QString& text);
  const QString& note() const { return note_; }
  void setNote(const QString& text);

  bool inputReady() const;
  StudioHint hint() const;

  // The draft, or the failure; neither after cancel or once the studio is gone.
  std::function<void(const ProductDraft&)> onDraft;
  std::function<void(const StudioFailure&)> onFailure;

  QCoro::Task<> generate();
  void cancel();

 signals:
  void changed();

 private:
  void startSteps();
  void stopSteps();
  void tick();

  AiMode mode_;
  AiStudioDeps deps_;
  PhotoList photos_;
  QString link_;
  QString note_;
  int step_ = -1;
  bool cancelled_ = false;
  Scheduler::TimerId timer_ = 0;
};

}  // namespace ivrelt
