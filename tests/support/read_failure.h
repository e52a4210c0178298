#pragma once
// Reads that must fail, and where: the model and the key a ModelReadError names.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "core/api/json.h"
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

// A good answer spoiled one way, and the model and key its read must then fail at.
struct SpoilCase {
  const char* name;
  std::function<void(Json&)> spoil;
  const char* model;
  const char* key;
};

// Each case spoils its own copy of `good`; T::fromJson of it fails at the case's model and key.
template <class T>
void expectSpoiledReadFailures(const Json& good, std::initializer_list<SpoilCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json json = good;
    c.spoil(json);
    EXPECT_EQ(readFailure([&] { T::fromJson(json); }), std::string(c.model) + "." + c.key);
  }
}

}  // namespace ivrelt::test
