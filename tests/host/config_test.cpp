// The configuration builder linked without the page bundle: start-up must
// refuse to go on when the entry document is not built into the program.
#include "config.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

TEST(Config, ExitsWith101WhenTheEntryDocumentIsNotBuiltIn) {
    std::string tmpl = (fs::temp_directory_path() / "zv-config-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    // Set before GLib first reads them, which happens only in the child below.
    setenv("XDG_DATA_HOME", (fs::path(tmpl) / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (fs::path(tmpl) / "cache").c_str(), 1);
    // With a display the failure would also wait in a message dialog.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(zv::build_config_or_exit(), ::testing::ExitedWithCode(101),
                "configuration.*entry document index.html");
    fs::remove_all(tmpl);
}
