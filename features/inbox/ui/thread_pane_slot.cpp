/*
 * Builds the pane of one thread and returns it as a plain QWidget, so callers need no ThreadPane.
 */
#include "features/inbox/ui/thread_pane_slot.h"

#include "features/inbox/ui/thread_pane.h"

namespace ivrelt {

QWidget* makeThreadPane(ProviderContainer& container, const QString& threadId, std::function<void(const QString&)> go,
                        QWidget* parent) {
  return new ThreadPane(container, threadId, std::move(go), parent);
}

}  // namespace ivrelt
