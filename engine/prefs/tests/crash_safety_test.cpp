// A writer process is killed with SIGKILL at random moments, hundreds of
// times; after each kill the store must open cleanly and hold every write
// the writer had been told was done.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <iostream>
#include <random>
#include <string>

#include "engine/prefs/sqlite_prefs.hpp"
#include "engine/prefs/tests/prefs_test_support.hpp"

namespace {

using engine::SqlitePrefs;
namespace fs = std::filesystem;

std::string step_key(std::int32_t n) {
  return "step " + std::to_string(n);
}

// The child: continues the counter from what the store holds, one committed
// write per step, and tells the parent each value once set_int has returned.
[[noreturn]] void run_writer(const fs::path& path, int ack_fd) {
  auto opened = SqlitePrefs::open(path, {});
  if (!opened || !opened.set_aside_to.empty()) _exit(2);
  SqlitePrefs& store = *opened.store;
  std::int32_t n = store.get_int("counter");
  if (write(ack_fd, &n, sizeof n) != sizeof n) _exit(3);
  for (;;) {
    ++n;
    store.set_int(step_key(n), n);
    store.set_int("counter", n);
    if (write(ack_fd, &n, sizeof n) != sizeof n) _exit(3);
  }
}

TEST(SqlitePrefsCrash, EveryAcknowledgedWriteSurvivesSigkill) {
  constexpr int kKills = 250;
  prefs_test::TempDir tmp;
  const fs::path path = tmp / "prefs.sqlite3";
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> early_us(0, 1500), late_us(0, 300), writes(1, 30);
  std::bernoulli_distribution during_open(0.2);

  std::int32_t floor = 0;  // the highest value known to be durable
  int kills = 0, kills_mid_writes = 0;
  std::int64_t acknowledged = 0;
  for (int k = 0; k < kKills; ++k) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      run_writer(path, fds[1]);
    }
    close(fds[1]);

    std::int32_t last = floor;
    int acks = 0;
    auto read_ack = [&] {
      std::int32_t v;
      if (read(fds[0], &v, sizeof v) != sizeof v) return false;
      EXPECT_GE(v, floor);
      last = v;
      ++acks;
      return true;
    };
    if (during_open(gen)) {
      // Anywhere from start-up on: opening, recovering, the first writes.
      usleep(static_cast<useconds_t>(early_us(gen)));
    } else {
      // Among the writes: wait for a random number of them to be acknowledged,
      // so the kill lands mid-stream however loaded the machine is.
      const int wanted = 1 + writes(gen);
      while (acks < wanted) {
        pollfd p{fds[0], POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 10000), 1) << "the writer never got going";
        ASSERT_TRUE(read_ack()) << "the writer stopped before writing";
      }
      usleep(static_cast<useconds_t>(late_us(gen)));
    }
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer ended by itself, status " << status;
    while (read_ack()) {
    }
    close(fds[0]);
    ++kills;
    if (acks > 1) ++kills_mid_writes;
    acknowledged += acks > 1 ? acks - 1 : 0;

    prefs_test::Captured captured;
    auto opened = SqlitePrefs::open(path, captured.reporter());
    ASSERT_TRUE(opened) << "after kill " << kills << ": " << opened.error;
    ASSERT_TRUE(captured.lines.empty()) << "after kill " << kills << ": " << captured.lines[0];
    const std::int32_t counter = opened.store->get_int("counter");
    // The write in flight when the kill came may or may not have landed.
    ASSERT_GE(counter, last) << "after kill " << kills << " an acknowledged write was lost";
    ASSERT_LE(counter, last + 1) << "after kill " << kills;
    for (std::int32_t n = floor + 1; n <= counter; ++n) {
      ASSERT_EQ(opened.store->get_int(step_key(n)), n) << "after kill " << kills;
    }
    floor = counter;
  }
  EXPECT_EQ(kills, kKills);
  EXPECT_GT(kills_mid_writes, kKills / 4) << "too few kills landed among writes";
  std::cout << "kills survived: " << kills << " (" << kills_mid_writes
            << " in the middle of writes), " << acknowledged << " acknowledged writes, counter "
            << floor << "\n";
  RecordProperty("kills_survived", kills);
  RecordProperty("acknowledged_writes", static_cast<int>(acknowledged));
}

}  // namespace
