#pragma once
// The drafts of the screens now shown, so that leaving a route (the router's exit guard) or
// closing a dialog asks once before unsaved edits are dropped. A screen adds its draft with the
// question its widget asks; a draft that goes is forgotten by itself.
#include <QList>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "core/form/form_draft.h"
#include "core/state/provider_container.h"

namespace ivrelt {

class UnsavedEdits {
 public:
  // Asks whether to drop the edits; true: discard them.
  using Ask = std::function<QCoro::Task<bool>()>;

  void add(FormDraft* draft, Ask ask);
  // A draft of a live screen holds unsaved edits.
  bool any() const;

  // True when nothing unsaved is held, or when the first question asked was answered with
  // "Discard": every draft is then discarded, so nothing asks a second time. The registry
  // passed by value outlives the question.
  static QCoro::Task<bool> mayLeave(std::shared_ptr<UnsavedEdits> edits);

 private:
  struct Entry {
    QPointer<FormDraft> draft;
    Ask ask;
  };
  QList<Entry> entries_;
};

extern const Provider<std::shared_ptr<UnsavedEdits>> unsavedEditsProvider;

// Asks with `ask` only when the draft holds unsaved edits; discards them on yes. What a
// dialog's close and a screen's exit run.
QCoro::Task<bool> mayDropEdits(QPointer<FormDraft> draft, UnsavedEdits::Ask ask);

}  // namespace ivrelt
