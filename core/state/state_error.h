#pragma once
// The failure of a provider used against its rules: read without its required override, built
// in a cycle, reached through a ref whose value was rebuilt or disposed.
#include <stdexcept>

namespace ivrelt {

class StateError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

}  // namespace ivrelt
