/*
 * Wraps parsed JSON in small views that know their own JSON pointer, so a wrong value is reported
 * where it stands and reading can go on. parse_json makes the document, field and as_array step
 * down into it, the as_ methods check and convert one value, and the read functions write to the
 * caller's variable only after their checks. Views point into the parsed document and pass one
 * Report along, so both must outlive them. finish belongs after the last read of an object,
 * because it reports whatever was not asked for by then.
 */
#include "game/content/json_view.hpp"

#include <cmath>
#include <limits>
#include <sstream>

namespace content {
namespace {

// In a JSON pointer / separates the steps and ~ begins an escape, so the key a/b~c becomes
// a~1b~0c. Going one character at a time keeps a ~ just written from being escaped again.
std::string escape_key(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

std::string type_of(const nlohmann::json& j) {
  if (j.is_number()) return "a number";
  if (j.is_string()) return "a string";
  if (j.is_boolean()) return "a boolean";
  if (j.is_null()) return "null";
  if (j.is_array()) return "an array";
  return "an object";
}

// Streams print six significant digits by default, so 0.5 stays 0.5 while 1234567 shows as
// 1.23457e+06.
std::string number_text(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

}  // namespace

// A new view starts with an empty set of used keys, and its copies share that set. Calling field
// twice for one key gives two views with separate sets, so an object's reads and its finish must
// go through the same view or copies of it.
JsonView::JsonView(const nlohmann::json* j, std::string pointer, Report* report)
    : json_(j),
      pointer_(std::move(pointer)),
      report_(report),
      used_(std::make_shared<std::set<std::string>>()) {}

void JsonView::type_error(std::string_view expected) const {
  error("expected " + std::string(expected) + ", found " + type_of(*json_));
}

// An invalid view gives false without a report, since field has already reported a missing
// required member.
bool JsonView::is_object(bool report_it) const {
  if (!json_) return false;
  if (json_->is_object()) return true;
  if (report_it) type_error("an object");
  return false;
}

bool JsonView::has(std::string_view key) const {
  return json_ && json_->is_object() && json_->contains(std::string(key));
}

JsonView JsonView::field(std::string_view key, bool required) const {
  // The default view returned here has no report, so error must not be called on it.
  if (!json_ || !json_->is_object()) return {};
  const std::string k(key);
  // Marked before the lookup, through the shared set, which is how a const method can do it. has
  // does not mark, so a key tested only with has still counts as unknown in finish.
  used_->insert(k);
  auto it = json_->find(k);
  if (it == json_->end()) {
    if (required) error("missing field \"" + k + "\"");
    // Not valid, but an error raised on it still lands where the field
    // belongs instead of on a null report.
    return JsonView(nullptr, pointer_ + "/" + escape_key(key), report_);
  }
  return JsonView(&*it, pointer_ + "/" + escape_key(key), report_);
}

void JsonView::finish() const {
  if (!json_ || !json_->is_object()) return;
  for (auto it = json_->begin(); it != json_->end(); ++it)
    if (!used_->count(it.key()))
      report_->add(pointer_ + "/" + escape_key(it.key()), "unknown field \"" + it.key() + "\"");
}

std::optional<std::string> JsonView::as_string() const {
  if (!json_) return std::nullopt;
  if (!json_->is_string()) {
    type_error("a string");
    return std::nullopt;
  }
  return json_->get<std::string>();
}

std::optional<double> JsonView::as_number() const {
  if (!json_) return std::nullopt;
  if (!json_->is_number()) {
    type_error("a number");
    return std::nullopt;
  }
  const double v = json_->get<double>();
  if (!std::isfinite(v)) {
    error("expected a finite number");
    return std::nullopt;
  }
  // Every number read this way ends up in a float: 1e39 would become
  // infinity there and slip past every range check downstream.
  if (std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) {
    error("expected a number between -3.4e38 and 3.4e38, found " + number_text(v));
    return std::nullopt;
  }
  return v;
}

std::optional<int> JsonView::as_int() const {
  if (!json_) return std::nullopt;
  if (!json_->is_number()) {
    type_error("a whole number");
    return std::nullopt;
  }
  const double v = json_->get<double>();
  // Whole numbers are judged by value: 3.0 is accepted as 3, 3.5 is refused. The range test must
  // come before the cast, because converting a double outside int's range is undefined.
  if (!std::isfinite(v) || std::floor(v) != v || v < -2147483648.0 || v > 2147483647.0) {
    error("expected a whole number, found " + number_text(v));
    return std::nullopt;
  }
  return static_cast<int>(v);
}

std::optional<bool> JsonView::as_bool() const {
  if (!json_) return std::nullopt;
  if (!json_->is_boolean()) {
    type_error("true or false");
    return std::nullopt;
  }
  return json_->get<bool>();
}

std::optional<std::vector<JsonView>> JsonView::as_array(std::size_t min_count,
                                                        std::size_t max_count,
                                                        std::string_view what) const {
  if (!json_) return std::nullopt;
  if (!json_->is_array()) {
    type_error("an array");
    return std::nullopt;
  }
  const std::size_t n = json_->size();
  if (n < min_count || n > max_count) {
    std::string want;
    // Equal bounds ask for an exact count and SIZE_MAX means no upper limit: bounds 2 and SIZE_MAX
    // with one element give "expected at least 2 entries, found 1".
    if (min_count == max_count)
      want = std::to_string(min_count);
    else if (max_count == SIZE_MAX)
      want = "at least " + std::to_string(min_count);
    else
      want = std::to_string(min_count) + " to " + std::to_string(max_count);
    error("expected " + want + " " + std::string(what) + ", found " + std::to_string(n));
    return std::nullopt;
  }
  std::vector<JsonView> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    out.emplace_back(&(*json_)[i], pointer_ + "/" + std::to_string(i), report_);
  return out;
}

std::optional<glm::vec2> JsonView::as_vec2() const {
  auto items = as_array(2, 2, "numbers");
  if (!items) return std::nullopt;
  // Both elements are read before either is tested, so two bad components give two reports.
  auto x = (*items)[0].as_number();
  auto y = (*items)[1].as_number();
  if (!x || !y) return std::nullopt;
  return glm::vec2(static_cast<float>(*x), static_cast<float>(*y));
}

std::optional<glm::vec3> JsonView::as_vec3() const {
  auto items = as_array(3, 3, "numbers");
  if (!items) return std::nullopt;
  auto x = (*items)[0].as_number();
  auto y = (*items)[1].as_number();
  auto z = (*items)[2].as_number();
  if (!x || !y || !z) return std::nullopt;
  return glm::vec3(static_cast<float>(*x), static_cast<float>(*y), static_cast<float>(*z));
}

bool read(const JsonView& obj, std::string_view key, std::string& out, bool required) {
  auto v = obj.field(key, required);
  if (!v.valid()) return false;
  auto s = v.as_string();
  if (!s) return false;
  // An empty string counts as wrong, so a caller whose variable began empty can tell from it that
  // the read failed.
  if (s->empty()) {
    v.error("must not be empty");
    return false;
  }
  out = *s;
  return true;
}

bool read(const JsonView& obj, std::string_view key, bool& out, bool required) {
  auto v = obj.field(key, required);
  if (!v.valid()) return false;
  auto b = v.as_bool();
  if (!b) return false;
  out = *b;
  return true;
}

bool read(const JsonView& obj, std::string_view key, int& out, int lo, int hi, bool required) {
  auto v = obj.field(key, required);
  if (!v.valid()) return false;
  auto n = v.as_int();
  if (!n) return false;
  // Both bounds belong to the range: with 0 and 59, 59 passes and 60 is reported.
  if (*n < lo || *n > hi) {
    v.error("must be between " + std::to_string(lo) + " and " + std::to_string(hi) + ", found " +
            std::to_string(*n));
    return false;
  }
  out = *n;
  return true;
}

bool read(const JsonView& obj, std::string_view key, float& out, float lo, float hi,
          bool required) {
  auto v = obj.field(key, required);
  if (!v.valid()) return false;
  auto n = v.as_number();
  if (!n) return false;
  if (*n < lo || *n > hi) {
    v.error("must be between " + number_text(lo) + " and " + number_text(hi) + ", found " +
            number_text(*n));
    return false;
  }
  out = static_cast<float>(*n);
  return true;
}

bool read(const JsonView& obj, std::string_view key, glm::vec2& out, bool required) {
  auto v = obj.field(key, required);
  if (!v.valid()) return false;
  auto p = v.as_vec2();
  if (!p) return false;
  out = *p;
  return true;
}

bool read(const JsonView& obj, std::string_view key, glm::vec3& out, bool required) {
  auto v = obj.field(key, required);
  if (!v.valid()) return false;
  auto p = v.as_vec3();
  if (!p) return false;
  out = *p;
  return true;
}

bool read_color(const JsonView& obj, std::string_view key, glm::vec3& out, bool required) {
  glm::vec3 c;
  if (!read(obj, key, c, required)) return false;
  if (glm::any(glm::lessThan(c, glm::vec3(0.0f))) ||
      glm::any(glm::greaterThan(c, glm::vec3(1.0f)))) {
    // Asking for the field again gives a view with the same pointer, which puts the error on the
    // colour and not on the object around it.
    obj.field(key).error("colour components must lie between 0 and 1");
    return false;
  }
  out = c;
  return true;
}

namespace {

// "line 3, column 14" for a byte offset into text.
std::string place_of(std::string_view text, std::size_t at) {
  at = std::min(at, text.size());
  int line = 1, column = 1;
  for (std::size_t i = 0; i < at; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

std::optional<nlohmann::json> parse_json(std::string_view text, Report& report) {
  try {
    return nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    std::string what = e.what();
    // nlohmann's text starts with "[json.exception.parse_error.101] parse error at ...: ".
    if (auto p = what.find("]: "); p != std::string::npos) what = what.substr(p + 3);
    if (auto p = what.rfind(": "); p != std::string::npos) what = what.substr(p + 2);
    // The parser's byte count starts at 1 while place_of wants an offset from 0. A count of 0 is
    // kept, since subtracting would wrap the unsigned value.
    report.add("",
               "malformed JSON at " + place_of(text, e.byte == 0 ? 0 : e.byte - 1) + ": " + what);
    return std::nullopt;
  } catch (const nlohmann::json::exception& e) {
    // A number beyond a double's range ("1e400") comes as out_of_range with
    // the token but no offset; find the token to say where it is.
    std::string what = e.what();
    // Drops the bracketed id, then takes the token between the first pair of single quotes and
    // looks for its first occurrence in the text. Without a quoted token the message carries no
    // position.
    if (auto p = what.find("] "); p != std::string::npos) what = what.substr(p + 2);
    std::string where;
    if (auto q = what.find('\''); q != std::string::npos) {
      const auto end = what.find('\'', q + 1);
      const std::string token = what.substr(q + 1, end == std::string::npos ? end : end - q - 1);
      if (auto at = text.find(token); !token.empty() && at != std::string_view::npos)
        where = " at " + place_of(text, at);
    }
    report.add("", "malformed JSON" + where + ": " + what);
    return std::nullopt;
  }
}

}  // namespace content
