#pragma once
// How long a form field may be, by its name. The server checks every request's
// fields against these before any route runs, so that no caller, signed in or
// not, makes the state keep huge texts; the body limit (local_server.cpp) stays
// the outer bound. A route may keep a tighter bound of its own, and its own
// refusal for it.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sheep::server {

struct FieldLimits {
  size_t nameBytes = 0;     // the longest field name
  size_t defaultBytes = 0;  // the longest value of a field that byName does not list
  std::map<std::string, size_t, std::less<>> byName;

  size_t ValueLimit(std::string_view name) const;
};

// What the server takes unless told otherwise: the table in input_limits.cpp.
const FieldLimits& StandardFieldLimits();

struct FieldPastLimit {
  bool nameTooLong = false;
  std::string name;  // empty when it is the name that is too long
  size_t limit = 0;  // in bytes, of the name or of the value
};

// The first field of `form` whose name or value is longer than `limits` take;
// none when every field fits.
std::optional<FieldPastLimit> FirstFieldPastLimit(const FieldLimits& limits,
                                                  const std::vector<std::pair<std::string, std::string>>& form);

}  // namespace sheep::server
