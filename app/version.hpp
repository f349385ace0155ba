#pragma once
// The version is the project's own, set once in the top CMakeLists.txt.
namespace app {
inline constexpr const char* kVersion = KERBSIDE_VERSION;
}
