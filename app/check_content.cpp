/*
 * Turns the result of content::load_content_dir into a printed report and an exit code: either the
 * errors followed by their count, or one line of totals for the loaded content.
 */
#include "app/check_content.hpp"

#include "game/content/loader.hpp"

namespace app {

int check_content(const std::filesystem::path& dir, std::FILE* out, std::FILE* err) {
  const auto r = content::load_content_dir(dir);
  if (!r.ok()) {
    for (const auto& e : r.errors) std::fprintf(err, "%s\n", e.text().c_str());
    std::fprintf(err, "%s: %zu error%s\n", dir.string().c_str(), r.errors.size(),
                 r.errors.size() == 1 ? "" : "s");
    return 1;
  }
  // c refers into r, so r has to outlive the summary.
  const auto& c = r.content;
  std::size_t passengers = 0;
  for (const auto& l : c.levels) passengers += l.passengers.size();
  std::fprintf(out,
               "%s: content is valid: %zu levels, %zu passengers, %zu buses, %zu stop templates, "
               "%zu roads\n",
               dir.string().c_str(), c.levels.size(), passengers, c.buses.size(), c.stops.size(),
               c.city.roads.edges.size());
  return 0;
}

}  // namespace app
