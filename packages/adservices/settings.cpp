/*
 * Maps outcomes to and from their text names through one table, and passes reads and changes of
 * the settings on to the hub, which owns the only live copy.
 */
#include "packages/adservices/settings.hpp"

#include "adservices_sample_ids.hpp"
#include "packages/adservices/hub.hpp"

namespace adservices {

namespace {
constexpr std::pair<std::string_view, Outcome> kOutcomeNames[] = {
    {"auto", Outcome::Auto},       {"finished", Outcome::Finished}, {"failed", Outcome::Failed},
    {"skipped", Outcome::Skipped}, {"notready", Outcome::NotReady},
};
}  // namespace

// The match is exact and case-sensitive, so "Finished" gives nothing.
std::optional<Outcome> parse_outcome(std::string_view text) {
  for (const auto& [name, outcome] : kOutcomeNames)
    if (name == text) return outcome;
  return std::nullopt;
}

std::string_view to_string(Outcome outcome) {
  for (const auto& [name, o] : kOutcomeNames)
    if (o == outcome) return name;
  // Reached only by a value that is not in the table.
  return "auto";
}

Settings Settings::defaults() {
  Settings s;
  s.placements = {{sample::kDefaultPlacement, false}, {sample::kRewardedPlacement, true}};
  return s;
}

const Settings& settings() {
  return detail::Hub::get().settings();
}

void configure(const Settings& settings) {
  detail::Hub::get().configure(settings);
}

}  // namespace adservices
