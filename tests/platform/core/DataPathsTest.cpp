// Where the store file goes (the explicit override, the XDG data folder, the home folder,
// and the folder created on the way, the user's alone) and where the log file goes (the XDG state folder, the
// home folder; nothing created).
#include "platform/core/DataPaths.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

// Sets (or, with nullopt, unsets) an environment variable for the scope of a test.
class EnvVar {
public:
    EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied before setenv runs, since a later change to the environment may
        // invalidate the pointer getenv returned. old_ stays nullopt when the variable was unset,
        // so the destructor can tell that from set but empty.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~EnvVar() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // The pointer is kept, not a copy of the text, so the name must outlive the object; the tests
    // pass string literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DataPaths, StorePathComesFromTheEnvironment) {
    const ts::test::TempFolder folder("ts-paths");
    const fs::path& root = folder.path();
    struct Case {
        const char* name;
        // nullopt unsets the variable and an empty string sets it to nothing: two different
        // environments that must give the same result.
        std::optional<std::string> store, xdg, home;
        fs::path expected;
    };
    // Each expected folder is a new one under root (a, xdg, xdg2, home, home2, home3), so the
    // folder check can't pass on a folder an earlier case made.
    const Case cases[] = {
        {"explicit file", (root / "a" / "mine.db").string(), (root / "xdg").string(), (root / "home").string(),
         root / "a" / "mine.db"},
        {"empty override falls through", std::string(), (root / "xdg").string(), (root / "home").string(),
         root / "xdg" / "treadstorm" / "settings.db"},
        {"XDG data folder", std::nullopt, (root / "xdg2").string(), (root / "home").string(),
         root / "xdg2" / "treadstorm" / "settings.db"},
        {"home folder", std::nullopt, std::nullopt, (root / "home").string(),
         root / "home" / ".local" / "share" / "treadstorm" / "settings.db"},
        {"empty XDG folder", std::nullopt, std::string(), (root / "home2").string(),
         root / "home2" / ".local" / "share" / "treadstorm" / "settings.db"},
        {"relative XDG folder is ignored", std::nullopt, std::string("relative/data"), (root / "home3").string(),
         root / "home3" / ".local" / "share" / "treadstorm" / "settings.db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three are set or unset on each pass, so the values of the machine running the test
        // can't decide a case. They go back at the end of the pass.
        EnvVar store("TREADSTORM_STORE", c.store), xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
        EXPECT_EQ(ts::defaultStorePath(), c.expected);
        // The folder comes from the defaultStorePath call above, as nothing in the test creates
        // it.
        EXPECT_TRUE(fs::is_directory(c.expected.parent_path()));
        EXPECT_FALSE(fs::exists(c.expected));  // only the folder; the store creates the file
    }
    // A relative path would resolve against the working folder, so a folder there would mean the
    // ignored value had still been used.
    EXPECT_FALSE(fs::exists("relative"));
    fs::remove_all(root);
}

// The folders the game makes for its files are the user's alone; one that was there keeps
// the mode it had.
TEST(DataPaths, FoldersMadeForTheStoreAreTheUsersAlone) {
    const ts::test::TempFolder folder("ts-paths");
    const fs::path existing = folder.path() / "shared";
    fs::create_directory(existing);
    fs::permissions(existing, fs::perms(0755));
    EnvVar store("TREADSTORM_STORE", std::nullopt), xdg("XDG_DATA_HOME", (existing / "new" / "data").string());
    const fs::path file = ts::defaultStorePath();
    ASSERT_EQ(file, existing / "new" / "data" / "treadstorm" / "settings.db");
    for (const fs::path& made : {existing / "new", existing / "new" / "data", file.parent_path()})
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
    EXPECT_EQ(fs::status(existing).permissions() & fs::perms::all, fs::perms(0755));

    std::error_code ec;
    std::ofstream(folder.path() / "a-file") << "not a folder";
    EXPECT_FALSE(ts::createPrivateFolders(folder.path() / "a-file" / "below", ec));
    EXPECT_TRUE(ec);
}

TEST(DataPaths, LogPathComesFromTheStateFolder) {
    struct Case {
        const char* name;
        std::optional<std::string> xdg;
        fs::path expected;
    };
    const Case cases[] = {
        {"XDG state folder", std::string("/tmp/ts-state"), "/tmp/ts-state/treadstorm/treadstorm.log"},
        {"home folder", std::nullopt, "/tmp/ts-home/.local/state/treadstorm/treadstorm.log"},
        {"empty XDG folder", std::string(), "/tmp/ts-home/.local/state/treadstorm/treadstorm.log"},
        {"relative XDG folder is ignored", std::string("state"), "/tmp/ts-home/.local/state/treadstorm/treadstorm.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnvVar xdg("XDG_STATE_HOME", c.xdg), home("HOME", std::string("/tmp/ts-home"));
        EXPECT_EQ(ts::defaultLogPath(), c.expected);
    }
    // Working out the log path must leave the disk alone: three of the cases point below this
    // folder.
    EXPECT_FALSE(fs::exists("/tmp/ts-home"));
}

}  // namespace
