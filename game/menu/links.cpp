/*
 * Picks each link at call time: an environment value wins when it has text, otherwise the string
 * compiled in is used. Nothing is cached, so a later change to the environment shows in the next
 * call.
 */
#include "game/menu/links.hpp"

#include <cstdlib>

// Defaults of the build; the game's CMake cache variables of the same names
// replace them.
#ifndef KERBSIDE_STORE_URL
#define KERBSIDE_STORE_URL "https://store.example.com/apps/kerbside"
#endif
#ifndef KERBSIDE_DEVELOPER_URL
#define KERBSIDE_DEVELOPER_URL "https://store.example.com/developer/kerbside-games"
#endif
#ifndef KERBSIDE_PRIVACY_URL
#define KERBSIDE_PRIVACY_URL "https://kerbside.example.com/privacy"
#endif

namespace links {
namespace {

// An empty variable counts as unset. The text is copied into a string because the buffer behind
// getenv may change later.
std::string setting(const char* env_name, const char* fallback) {
  const char* value = std::getenv(env_name);
  return value != nullptr && *value != '\0' ? std::string(value) : std::string(fallback);
}

}  // namespace

std::string store_page() {
  return setting("KERBSIDE_STORE_URL", KERBSIDE_STORE_URL);
}
std::string developer_page() {
  return setting("KERBSIDE_DEVELOPER_URL", KERBSIDE_DEVELOPER_URL);
}
std::string privacy_policy_page() {
  return setting("KERBSIDE_PRIVACY_URL", KERBSIDE_PRIVACY_URL);
}

}  // namespace links
