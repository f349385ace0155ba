#pragma once
// The application facade: platform identity, internet reachability, outbound
// links, quitting and the screen sleep time-out.

#include <string>
#include <vector>

namespace engine {

enum class Reachability { NotReachable, ViaCarrierData, ViaLocalArea };
enum class NetworkOverride { Auto, Online, Offline };
enum class Platform { Linux, Android, Other };

class Application {
 public:
  Application() = default;
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  Platform platform() const { return platform_; }
  bool is_android() const { return platform_ == Platform::Android; }
  void set_platform(Platform p) { platform_ = p; }

  // A real look at the host's network interfaces (one that is up, running
  // and not loopback, with an address), unless a setting forces the answer.
  Reachability internet_reachability() const;
  bool online() const { return internet_reachability() != Reachability::NotReachable; }
  void set_network_override(NetworkOverride o) { override_ = o; }
  NetworkOverride network_override() const { return override_; }

  // Opens an http or https URL in the system browser, started directly
  // (never through a shell). Anything else is refused and returns false.
  // With launching off (tests, headless runs) the URL is only recorded.
  bool open_url(const std::string& url);
  void set_launch_urls(bool launch) { launch_urls_ = launch; }
  const std::vector<std::string>& opened_urls() const { return opened_urls_; }
  static bool is_web_url(const std::string& url);

  void quit() { quit_requested_ = true; }
  bool quit_requested() const { return quit_requested_; }

  // -1 means the screen never sleeps while the game runs.
  static constexpr int kNeverSleep = -1;
  void set_sleep_timeout(int t) { sleep_timeout_ = t; }
  int sleep_timeout() const { return sleep_timeout_; }

 private:
  Platform platform_ = Platform::Linux;
  NetworkOverride override_ = NetworkOverride::Auto;
  bool launch_urls_ = false;
  bool quit_requested_ = false;
  int sleep_timeout_ = 0;
  std::vector<std::string> opened_urls_;
  std::vector<int> launched_;  // browser launchers not yet reaped

  void reap();
};

}  // namespace engine
