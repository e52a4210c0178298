/*
 * Turns photos or a link into a product draft with one request at a time, and tells the form how
 * far it has got. generate() checks the input, starts the steps, awaits the reply and hands over a
 * draft or a failure. step_ is both the progress and the running flag; cancelled_ decides whether
 * a reply still counts once the wait ends.
 */
#include "features/products/model/ai_studio.h"

#include <QPointer>

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"

namespace ivrelt {

StudioFailure studioFailure(const ApiProblem& problem) {
  StudioFailure out{problem, std::nullopt};
  if (problem.kind() == ApiProblemKind::server) out.toast = problem.message();
  return out;
}

AiStudio::AiStudio(AiMode mode, AiStudioDeps deps, QObject* parent)
    : QObject(parent), mode_(mode), deps_(std::move(deps)) {}

AiStudio::~AiStudio() {
  // The scheduled call captures a bare this, so it must not outlive the studio.
  if (timer_ != 0 && deps_.scheduler) deps_.scheduler->stop(timer_);
}

void AiStudio::setPhotos(PhotoList photos) {
  // Not compared with the old list: the same photos can come back with their uploads ended, and
  // changed() has to go out then too.
  photos_ = std::move(photos);
  emit changed();
}

void AiStudio::setLink(const QString& text) {
  if (link_ == text) return;
  link_ = text;
  emit changed();
}

void AiStudio::setNote(const QString& text) {
  if (note_ == text) return;
  note_ = text;
  emit changed();
}

bool AiStudio::inputReady() const {
  if (mode_ == AiMode::link) return acceptedLink(link_).has_value();
  // A failed photo blocks as well, since photoMediaIds() would leave it out of the request without
  // a word.
  return !photos_.empty() && !anyUploading(photos_) && !anyFailed(photos_);
}

StudioHint AiStudio::hint() const {
  if (mode_ != AiMode::photo) return StudioHint::none;
  if (anyFailed(photos_)) return StudioHint::failed;
  if (anyUploading(photos_)) return StudioHint::waiting;
  return StudioHint::none;
}

void AiStudio::startSteps() {
  step_ = 0;
  if (deps_.scheduler) timer_ = deps_.scheduler->start(kStudioStepPeriod, [this] { tick(); });
  emit changed();
}

// Each call books the next one: step 0 becomes 1 after 4 seconds and 2 after 8, then stays at 2.
void AiStudio::tick() {
  timer_ = 0;
  if (step_ >= 0 && step_ < 2) {
    ++step_;
    emit changed();
  }
  // Runs on without effect until stopped, as a periodic timer would.
  timer_ = deps_.scheduler->start(kStudioStepPeriod, [this] { tick(); });
}

void AiStudio::stopSteps() {
  if (timer_ != 0 && deps_.scheduler) deps_.scheduler->stop(timer_);
  timer_ = 0;
  step_ = -1;
  emit changed();
}

// step_ keeps its value, so after a cancel during a request running() stays true and generate()
// does not start again on this object.
void AiStudio::cancel() {
  cancelled_ = true;
  if (timer_ != 0 && deps_.scheduler) deps_.scheduler->stop(timer_);
  timer_ = 0;
}

QCoro::Task<> AiStudio::generate() {
  if (running() || !inputReady()) co_return;
  const std::shared_ptr<api::AppClient> client = deps_.api();
  const QString language = deps_.language ? deps_.language() : QStringLiteral("en");
  cancelled_ = false;
  startSteps();
  QPointer<AiStudio> self(this);
  std::optional<ProductDraft> draft;
  std::optional<ApiProblem> problem;
  try {
    if (mode_ == AiMode::photo) {
      // The draft must show the photos that were sent, even if setPhotos() runs during the wait.
      const PhotoList photos = photos_;
      api::GenerateProductFromPhotoInputDto body;
      body.mediaIds = photoMediaIds(photos);
      const QString note = note_.trimmed();
      if (!note.isEmpty()) body.notes = note;
      body.language = language;
      const api::AiGeneratedProductDto reply = co_await apiCall(client->appProductsFromPhoto(body));
      draft = draftFrom(reply, photos);
    } else {
      api::ImportProductFromUrlDto body;
      body.url = link_.trimmed();
      body.locale = language;
      const api::ImportedProductResultDto reply = co_await apiCall(client->appProductsFromLink(body));
      PhotoList photos;
      for (const api::MediaDto& media : reply.media) photos.push_back(storedPhoto(media.id, media.url));
      draft = draftFrom(reply.product, std::move(photos)).withWarnings(reply.warnings);
    }
  } catch (const ApiProblem& failure) {
    problem = failure;
  }
  // The studio may have been deleted during the wait, so self is tested before any member is read.
  if (!self || self->cancelled_) co_return;
  // Comes before the callbacks, so they already find running() false.
  self->stopSteps();
  if (draft) {
    if (self->onDraft) self->onDraft(*draft);
    co_return;
  }
  if (problem && self->onFailure) self->onFailure(studioFailure(*problem));
}

}  // namespace ivrelt

#include "moc_ai_studio.cpp"
