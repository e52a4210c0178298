/*
 * Keeps weak pointers to form drafts and asks before their unsaved edits are dropped. Drafts can
 * be destroyed while a question is open, so pointers are tested again after each wait.
 */
#include "core/form/unsaved_edits.h"

#include <utility>

namespace ivrelt {

const Provider<std::shared_ptr<UnsavedEdits>> unsavedEditsProvider{
    "unsavedEditsProvider", [](Ref&) -> std::shared_ptr<UnsavedEdits> { return std::make_shared<UnsavedEdits>(); }};

void UnsavedEdits::add(FormDraft* draft, Ask ask) {
  entries_.removeIf([](const Entry& e) { return e.draft.isNull(); });
  entries_.append(Entry{QPointer<FormDraft>(draft), std::move(ask)});
}

bool UnsavedEdits::any() const {
  for (const Entry& e : entries_)
    if (e.draft && e.draft->dirty()) return true;
  return false;
}

QCoro::Task<bool> UnsavedEdits::mayLeave(std::shared_ptr<UnsavedEdits> edits) {
  // Collected before the wait, since entries_ may change while the question is open. Only these
  // drafts are discarded; one that becomes dirty meanwhile is left alone.
  QList<QPointer<FormDraft>> dirty;
  Ask ask;
  for (const Entry& e : edits->entries_) {
    if (!e.draft || !e.draft->dirty()) continue;
    // One question covers all dirty drafts: that of the earliest added.
    if (!ask) ask = e.ask;
    dirty.append(e.draft);
  }
  if (dirty.isEmpty()) co_return true;
  const bool discard = co_await ask();
  if (!discard) co_return false;
  for (const QPointer<FormDraft>& draft : dirty)
    if (draft) draft->discard();
  co_return true;
}

QCoro::Task<bool> mayDropEdits(QPointer<FormDraft> draft, UnsavedEdits::Ask ask) {
  if (!draft || !draft->dirty()) co_return true;
  const bool discard = co_await ask();
  if (!discard) co_return false;
  if (draft) draft->discard();
  co_return true;
}

}  // namespace ivrelt
