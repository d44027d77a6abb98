#include "script/recording/ScriptRealText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The value the script reader gives for `text`: an integer token through a 32-bit integer, a
// real token parsed in double and narrowed, as the evaluator does.
float ReadBackReal(const std::string& text) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string body = negative ? text.substr(1) : text;
  float value = 0.0f;
  if (body.find_first_of(".e") == std::string::npos) {
    value = static_cast<float>(std::strtol(body.c_str(), nullptr, 10));
  } else {
    double number = 0.0;
    (void)std::from_chars(body.data(), body.data() + body.size(), number);
    value = static_cast<float>(number);
  }
  return negative ? -value : value;
}

// Digits and exponent of "%.{p}e" laid out as the reader takes them.
std::string LayOut(float value, int precision) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", precision, static_cast<double>(value));
  std::string text(buffer);
  const size_t e = text.find('e');
  const int exponent = std::atoi(text.c_str() + e + 1);
  std::string mantissa = text.substr(0, e);
  const bool negative = mantissa[0] == '-';
  if (negative) mantissa.erase(0, 1);
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits.push_back(c);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out;
  if (exponent < -5) {
    // "d.ddd" with at least one digit after the point, then the exponent.
    out = digits.substr(0, 1) + "." + (digits.size() > 1 ? digits.substr(1) : std::string("0"));
    char tail[16];
    std::snprintf(tail, sizeof tail, "e-%02d", -exponent);
    out += tail;
  } else if (exponent < 0) {
    out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  } else {
    const size_t whole = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      out = digits + std::string(whole - digits.size(), '0');
      if (std::fabs(value) >= 2147483648.0f) out += ".0";
    } else {
      out = digits.substr(0, whole) + "." + digits.substr(whole);
    }
  }
  return negative ? "-" + out : out;
}

}  // namespace

gCString FormatScriptReal(float value) {
  gCString out;
  if (!std::isfinite(value)) value = 0.0f;
  std::string text;
  if (value == 0.0f) {
    // The reader's minus on a real zero keeps its sign; on an integer zero it would not.
    text = std::signbit(value) ? "-0.0" : "0";
  } else {
    for (int precision = 0; precision <= 8; ++precision) {
      text = LayOut(value, precision);
      if (ReadBackReal(text) == value) break;
    }
  }
  (void)out.AssignAnsi(text.c_str());
  return out;
}
