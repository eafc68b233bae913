#pragma once
// The decimal texts of the placed-decoration records (size and position):
// written in one fixed culture, the invariant one, and read back in any
// number style that culture knows.
#include <optional>
#include <string>
#include <string_view>

namespace sheep {

// The shortest text that reads back as the same value ("1", "-1749", "0.25").
std::string WriteDecorationNumber(double value);
// Accepts surrounding white space, a leading or trailing sign, parentheses
// for a negative value, ',' group separators, '.' as decimal point, an
// exponent and the currency sign; none for anything else and for values that
// are not finite.
std::optional<double> ReadDecorationNumber(std::string_view text);

}  // namespace sheep
