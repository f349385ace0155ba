#include "engine/core/application.hpp"

#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>

extern char** environ;

namespace engine {

Reachability Application::internet_reachability() const {
  if (override_ == NetworkOverride::Online) return Reachability::ViaLocalArea;
  if (override_ == NetworkOverride::Offline) return Reachability::NotReachable;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return Reachability::NotReachable;
  bool reachable = false;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr) continue;
    const int family = a->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    const unsigned flags = a->ifa_flags;
    if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK)) {
      reachable = true;
      break;
    }
  }
  freeifaddrs(list);
  return reachable ? Reachability::ViaLocalArea : Reachability::NotReachable;
}

bool Application::is_web_url(const std::string& url) {
  auto starts = [&](const char* scheme) {
    std::size_t n = 0;
    while (scheme[n]) ++n;
    if (url.size() <= n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
  };
  if (!starts("http://") && !starts("https://")) return false;
  // No whitespace or control characters: the URL goes to a program as one
  // argument, and the browser should see exactly what the setting says.
  for (unsigned char ch : url)
    if (ch <= 0x20 || ch == 0x7f) return false;
  return true;
}

bool Application::open_url(const std::string& url) {
  if (!is_web_url(url)) return false;
  opened_urls_.push_back(url);
  if (!launch_urls_) return true;
  // posix_spawnp with an argument vector: no shell ever parses the URL.
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  pid_t pid = 0;
  reap();
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) !=
      0)
    return false;
  launched_.push_back(pid);
  return true;
}

void Application::reap() {
  // The launcher exits once the browser is up; collect it so that it does not
  // linger as a zombie. Never blocks.
  std::vector<int> running;
  for (int pid : launched_)
    if (waitpid(pid, nullptr, WNOHANG) == 0) running.push_back(pid);
  launched_.swap(running);
}

Application::~Application() {
  reap();
}

}  // namespace engine
