#pragma once
// Reads that must fail, and where: the model and the key a ModelReadError names.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/api/model_read_error.h"

namespace ivrelt::test {

// "Model.key" of the failure `read` ends with, or "read without failing".
inline std::string readFailure(const std::function<void()>& read) {
  try {
    read();
  } catch (const api::ModelReadError& e) {
    return (e.model() + QLatin1Char('.') + e.key()).toStdString();
  }
  return "read without failing";
}

// A read that must fail at `model` and `key`.
struct ReadFailureCase {
  const char* name;
  std::function<void()> read;
  const char* model;
  const char* key;
};

// Each case (name, read, model, key) fails at its model and key.
template <typename Cases>
void expectReadFailures(const Cases& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readFailure(c.read), std::string(c.model) + "." + c.key);
  }
}

}  // namespace ivrelt::test
