#pragma once
// The exit guard of a route whose screen edits a draft: leaving asks once while the drafts of the
// shown screens (UnsavedEdits, core/form) hold unsaved edits, and "Discard" leaves.
//
//   registry.addExitGuard("/products/:id", unsavedEditsGuard());
#include "app/registry/feature_registry.h"

namespace ivrelt {

FeatureExitGuard unsavedEditsGuard();

}  // namespace ivrelt
