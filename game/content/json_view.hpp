#pragma once
// Reading JSON while keeping track of where we are, so that every problem is
// reported with its file and JSON pointer. Fields that are read are marked;
// finish() reports the others as unknown, which catches misspelt names.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "game/content/errors.hpp"

namespace content {

class Report {
 public:
  Report(std::string file, Errors& errors) : file_(std::move(file)), errors_(&errors) {}
  void add(std::string pointer, std::string message) {
    errors_->push_back({file_, std::move(pointer), std::move(message)});
  }
  const std::string& file() const { return file_; }
  std::size_t count() const { return errors_->size(); }

 private:
  std::string file_;
  Errors* errors_;
};

class JsonView {
 public:
  JsonView() = default;
  JsonView(const nlohmann::json* j, std::string pointer, Report* report);

  bool valid() const { return json_ != nullptr; }
  const std::string& pointer() const { return pointer_; }
  Report& report() const { return *report_; }
  void error(std::string message) const { report_->add(pointer_, std::move(message)); }

  // This value must be an object (reported once otherwise).
  bool is_object(bool report_it = true) const;
  // A member; with `required`, a missing one is reported. An invalid view
  // comes back when it is missing or this is not an object.
  JsonView field(std::string_view key, bool required = true) const;
  bool has(std::string_view key) const;
  // Members that were never asked for are reported as unknown.
  void finish() const;

  std::optional<std::string> as_string() const;
  std::optional<double> as_number() const;
  std::optional<int> as_int() const;
  std::optional<bool> as_bool() const;
  std::optional<glm::vec2> as_vec2() const;
  std::optional<glm::vec3> as_vec3() const;
  // Elements of an array; the count must lie in [min_count, max_count].
  std::optional<std::vector<JsonView>> as_array(std::size_t min_count = 0,
                                                std::size_t max_count = SIZE_MAX,
                                                std::string_view what = "entries") const;

 private:
  void type_error(std::string_view expected) const;
  const nlohmann::json* json_ = nullptr;
  std::string pointer_;
  Report* report_ = nullptr;
  std::shared_ptr<std::set<std::string>> used_;
};

// Field readers: each leaves `out` alone when the field is missing (and not
// required) or wrong, and reports what is wrong.
bool read(const JsonView& obj, std::string_view key, std::string& out, bool required = true);
bool read(const JsonView& obj, std::string_view key, bool& out, bool required = true);
bool read(const JsonView& obj, std::string_view key, int& out, int lo, int hi,
          bool required = true);
bool read(const JsonView& obj, std::string_view key, float& out, float lo, float hi,
          bool required = true);
bool read(const JsonView& obj, std::string_view key, glm::vec2& out, bool required = true);
bool read(const JsonView& obj, std::string_view key, glm::vec3& out, bool required = true);
// A colour: three numbers in 0..1.
bool read_color(const JsonView& obj, std::string_view key, glm::vec3& out, bool required = true);

// Parses text; a syntax error is reported with its line and column.
std::optional<nlohmann::json> parse_json(std::string_view text, Report& report);

}  // namespace content
