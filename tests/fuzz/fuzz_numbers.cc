// Differential fuzzing of the command-line number rule against a model built on regular
// expressions: the same number, saturation, INF and NAN after a sign only, no hexadecimal.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

#include "app/run_parameters.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::int32_t model(const std::string& text) {
  static const std::regex kWord("^[ \t\n\v\f\r]*([+-])(INF|NAN)");
  static const std::regex kNumber("^[ \t\n\v\f\r]*([+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][+-]?[0-9]+)?)");
  std::smatch m;
  if (std::regex_search(text, m, kWord)) {
    if (m[2] == "NAN") return 0;
    return m[1] == "-" ? INT32_MIN : INT32_MAX;
  }
  if (!std::regex_search(text, m, kNumber)) return 0;
  const long double whole = std::trunc(static_cast<long double>(std::strtod(m[1].str().c_str(), nullptr)));
  if (whole > INT32_MAX) return INT32_MAX;
  if (whole < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(whole);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t length) {
  if (length > 64) return 0;  // longer texts teach nothing new and slow the regular expressions
  const std::string text(reinterpret_cast<const char*>(data), length);
  const std::int32_t expected = model(text);
  const std::int32_t actual = pelkavorsin::parseLineNumberArgument(text);
  if (actual != expected) {
    pelkavorsin::fuzz::mismatch("number rule", text, std::to_string(expected), std::to_string(actual));
  }
  return 0;
}
