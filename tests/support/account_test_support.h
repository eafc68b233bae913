#pragma once
// Shared pieces of the account layer's tests.
#include <string>

#include "core/user_base_functions_script.h"
#include "engine/net/transport.h"

namespace testing_support {

// The account start-up launches every routine at once; tests launch each on its own.
class ManualAccount : public sheep::UserBaseFunctionsScript {
 public:
  void Start() override {}
};

// The first value of a form field, or "<absent>".
inline std::string FieldOf(const eng::NameValues& form, const std::string& name) {
  for (const auto& [k, v] : form)
    if (k == name) return v;
  return "<absent>";
}

}  // namespace testing_support
