#pragma once
// The dialog that edits one bill line, opened by the sell screen.
#include "features/till/ui/line_editor_dialog.h"
