#pragma once
// Which part a page or a list shows, and the one chain that picks it from a provider's value;
// no widgets, so that view models compute it.
#include <exception>

#include "core/state/async_value.h"

namespace ivrelt {

enum class PageState { blank, loading, failed, empty, content };

// The chain every list and detail runs on its provider's value: a failure first, then loading
// while nothing is there yet, then empty or content (a reload shows the value it had meanwhile).
template <class T>
struct PageStateOf {
  PageState state = PageState::loading;
  std::exception_ptr error;
  const T* value = nullptr;
};

template <class T, class IsEmpty>
PageStateOf<T> pageStateOf(const AsyncValue<T>& value, IsEmpty isEmpty) {
  PageStateOf<T> out;
  if (value.hasError()) {
    out.state = PageState::failed;
    out.error = value.error();
    return out;
  }
  out.value = value.valueOrPrevious();
  if (out.value == nullptr) {
    out.state = PageState::loading;
  } else {
    out.state = isEmpty(*out.value) ? PageState::empty : PageState::content;
  }
  return out;
}

template <class T>
PageStateOf<T> pageStateOf(const AsyncValue<T>& value) {
  return pageStateOf(value, [](const T&) { return false; });
}

}  // namespace ivrelt
