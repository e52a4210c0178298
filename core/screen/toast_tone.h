#pragma once

namespace ivrelt {

// The tone of a short notice: with a check, with an error sign, or without an icon.
enum class ToastTone { plain, good, bad };

}  // namespace ivrelt
