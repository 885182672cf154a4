/*
 * Turns SVG transform-list text into one Affine and supplies the matrix arithmetic behind it.
 * parseTransform drives a TransformReader through name, opening parenthesis and arguments in that
 * order, since each step moves one shared cursor; transformOf then makes a map of each call, which
 * is multiplied into the running result. A failure at any step rejects the whole text, so no
 * partly applied transform is returned.
 */
#include "editor/scene/scene_transform.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/number_format.h"

namespace varno {

namespace {

// Reads transform lists: names, parentheses, numbers separated by blanks and/or commas.
class TransformReader {
 public:
  explicit TransformReader(std::string_view text) : text_(text) {}

  // Moves the cursor past blanks and commas first, so trailing separators count as the end and not
  // as an empty name.
  bool atEnd() {
    skipSeparators();
    return pos_ >= text_.size();
  }

  std::string_view name() {
    skipSeparators();
    const std::size_t start = pos_;
    while (pos_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    return text_.substr(start, pos_ - start);
  }

  bool expect(char c) {
    skipBlanks();
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  // The numbers up to the closing parenthesis (consumed); none on malformed input.
  std::optional<std::vector<double>> arguments() {
    std::vector<double> values;
    while (true) {
      skipBlanks();
      if (pos_ < text_.size() && text_[pos_] == ')') {
        ++pos_;
        return values;
      }
      // A comma is taken only after a value and only one at a time, so "(,1)", "(1,,2)" and "(1,)"
      // all fail in from_chars below.
      if (!values.empty() && pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        skipBlanks();
      }
      double value = 0;
      const char* begin = text_.data() + pos_;
      const char* end = text_.data() + text_.size();
      // std::from_chars does not accept a leading plus sign, so it is stepped over here.
      if (begin < end && *begin == '+') ++begin;
      auto [next, ec] = std::from_chars(begin, end, value);
      // from_chars also reads "inf" and "nan", so the finite check is what keeps them out of the
      // matrix.
      if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
      pos_ = static_cast<std::size_t>(next - text_.data());
      values.push_back(value);
    }
  }

 private:
  void skipBlanks() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  void skipSeparators() {
    while (pos_ < text_.size() &&
           (std::isspace(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == ','))
      ++pos_;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

std::optional<Affine> transformOf(std::string_view name, const std::vector<double>& v) {
  const std::size_t n = v.size();
  if (name == "matrix" && n == 6) return Affine{v[0], v[1], v[2], v[3], v[4], v[5]};
  if (name == "translate" && (n == 1 || n == 2)) return Affine::translation(v[0], n == 2 ? v[1] : 0);
  if (name == "scale" && (n == 1 || n == 2)) return Affine::scaling(v[0], n == 2 ? v[1] : v[0]);
  if (name == "rotate" && n == 1) return Affine::rotation(v[0]);
  // The rightmost factor acts first: the centre moves to the origin, the turn happens, and the
  // centre moves back. For "rotate(90 10 0)" the point (10, 0) therefore stays put.
  if (name == "rotate" && n == 3)
    return Affine::translation(v[1], v[2]) * Affine::rotation(v[0]) * Affine::translation(-v[1], -v[2]);
  // The tangent sits in c, so x grows with y: at 45 degrees (0, 10) goes to about (10, 10).
  if (name == "skewX" && n == 1) return Affine{1, 0, std::tan(radians(v[0])), 1, 0, 0};
  if (name == "skewY" && n == 1) return Affine{1, std::tan(radians(v[0])), 0, 1, 0, 0};
  return std::nullopt;
}

}  // namespace

Affine Affine::rotation(double degrees) {
  const double r = radians(degrees);
  const double cosine = std::cos(r);
  const double sine = std::sin(r);
  return {cosine, sine, -sine, cosine, 0, 0};
}

Affine Affine::operator*(const Affine& m) const {
  return {a * m.a + c * m.b, b * m.a + d * m.b,     a * m.c + c * m.d,
          b * m.c + d * m.d, a * m.e + c * m.f + e, b * m.e + d * m.f + f};
}

std::optional<Affine> Affine::inverse() const {
  const double det = a * d - b * c;
  // The limit is absolute: a uniform scale of 1e-7 has determinant 1e-14 and so counts as having
  // no inverse.
  if (!std::isfinite(det) || std::abs(det) < 1e-12) return std::nullopt;
  return Affine{d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
}

double Affine::lengthScale() const { return std::sqrt(std::abs(a * d - b * c)); }

std::optional<Affine> parseTransform(std::string_view text) {
  TransformReader reader(text);
  Affine result;
  while (!reader.atEnd()) {
    const std::string_view name = reader.name();
    if (name.empty() || !reader.expect('(')) return std::nullopt;
    auto values = reader.arguments();
    if (!values) return std::nullopt;
    auto step = transformOf(name, *values);
    if (!step) return std::nullopt;
    // Multiplying on the right makes later list entries act first: "translate(10 20) scale(0.5)"
    // halves (4, 4) to (2, 2), then moves it to (12, 22).
    result = result * *step;
  }
  return result;
}

std::string translateScaleTransform(double x, double y, double s) {
  return "translate(" + formatCoordinate(x) + " " + formatCoordinate(y) + ") scale(" + formatCoordinate(s) +
         ")";
}

}  // namespace varno
