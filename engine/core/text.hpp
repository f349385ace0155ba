#pragma once
// Text put together from parts in one buffer. GCC 12 at -O2 and above warns
// (-Wrestrict, falsely) inside libstdc++ when a literal is assigned to a
// string or joined to a temporary one with +; appending to one named string
// gives the same text without the warning, and with one allocation.

#include <string>
#include <string_view>

namespace engine {

template <class... Parts>
std::string concat(const Parts&... parts) {
  std::string out;
  out.reserve((std::string_view(parts).size() + ... + 0));
  (out.append(std::string_view(parts)), ...);
  return out;
}

}  // namespace engine
