/*
 * Checks where the preferences file is placed, first as a pure function of two strings and then
 * through the real process environment. The table test passes its inputs directly, so it never
 * touches the environment. The second test opens the default store three times under different
 * variables, each in its own scope, so one store is closed and the variables are restored before
 * the next begins.
 */
#include "engine/prefs/prefs_path.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "engine/prefs/sqlite_prefs.hpp"
#include "engine/prefs/tests/prefs_test_support.hpp"

namespace {

namespace fs = std::filesystem;

TEST(PrefsPath, FollowsXdgDataHomeThenHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;  // null: no location
  };
  // An empty or relative value counts as no value: "relative/dir" with "/home/p" falls through to
  // the home path, while "relative" with "also/relative" leaves no location at all.
  const Case cases[] = {
      {"/data/xdg", "/home/p", "/data/xdg/kerbside/prefs.sqlite3"},
      {"/data/xdg", nullptr, "/data/xdg/kerbside/prefs.sqlite3"},
      {nullptr, "/home/p", "/home/p/.local/share/kerbside/prefs.sqlite3"},
      {"", "/home/p", "/home/p/.local/share/kerbside/prefs.sqlite3"},
      {"relative/dir", "/home/p", "/home/p/.local/share/kerbside/prefs.sqlite3"},
      {nullptr, nullptr, nullptr},
      {"", "", nullptr},
      {"relative", "also/relative", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("xdg=") + (c.xdg ? c.xdg : "(unset)") +
                 " home=" + (c.home ? c.home : "(unset)"));
    const engine::PrefsPath p = engine::prefs_path_for(c.xdg, c.home);
    if (c.expected) {
      EXPECT_TRUE(p) << p.error;
      EXPECT_EQ(p.path, fs::path(c.expected));
    } else {
      EXPECT_FALSE(p);
      EXPECT_TRUE(p.path.empty());
      EXPECT_NE(p.error.find("XDG_DATA_HOME"), std::string::npos) << p.error;
    }
  }
}

// Sets an environment variable for one scope.
class EnvVar {
 public:
  // A null value unsets the variable. The old value is copied because setenv may invalidate the
  // pointer getenv returned; name is kept as a bare pointer, so it must outlive this object.
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // An empty optional means the variable was unset before, which differs from being set to an
  // empty string.
  ~EnvVar() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(PrefsPath, DefaultStoreOpensUnderTheDataDirectory) {
  prefs_test::TempDir tmp;
  const std::string xdg = (tmp / "xdg").string(), home = (tmp / "home").string();
  {
    EnvVar x("XDG_DATA_HOME", xdg.c_str());
    EnvVar h("HOME", home.c_str());
    auto opened = engine::SqlitePrefs::open_default({});
    ASSERT_TRUE(opened) << opened.error;
    EXPECT_EQ(opened.store->path(), fs::path(xdg) / "kerbside" / "prefs.sqlite3");
    // Made to hold user data, so private to the user.
    EXPECT_EQ(fs::status(fs::path(xdg)).permissions() & fs::perms::all, fs::perms::owner_all);
    // The mask drops the set-id and sticky bits, leaving 0700 to compare.
    EXPECT_EQ(fs::status(fs::path(xdg) / "kerbside").permissions() & fs::perms::all,
              fs::perms::owner_all);
    opened.store->set_int("UserEarning", 1000);
  }
  {
    EnvVar x("XDG_DATA_HOME", nullptr);
    EnvVar h("HOME", home.c_str());
    auto opened = engine::SqlitePrefs::open_default({});
    ASSERT_TRUE(opened) << opened.error;
    EXPECT_EQ(opened.store->path(), fs::path(home) / ".local/share/kerbside/prefs.sqlite3");
    EXPECT_FALSE(opened.store->has_key("UserEarning"));
  }
  // Read after the store is closed: the value stayed in the first file, untouched by the second
  // open.
  EXPECT_EQ(prefs_test::raw_sql(fs::path(xdg) / "kerbside/prefs.sqlite3",
                                "SELECT value FROM prefs WHERE key = 'UserEarning'"),
            std::vector<std::string>{"1000"});
  {
    EnvVar x("XDG_DATA_HOME", nullptr);
    EnvVar h("HOME", nullptr);
    auto opened = engine::SqlitePrefs::open_default({});
    EXPECT_FALSE(opened);
    EXPECT_FALSE(opened.error.empty());
  }
}

}  // namespace
