// Runs the shipped binary the way a user's session would and checks how
// start-up fails. The display is checked first, so the storage failures need
// the display the test run has (test.sh provides one).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;
    std::string err;
};

class Startup : public ::testing::Test {
protected:
    fs::path root;
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "zv-start-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        fs::create_directories(root / "home");
    }
    void TearDown() override { fs::remove_all(root); }

    // With a display the program opens its window once the folders are
    // there; `timeout` ends it then (status 124). A failed start waits in a
    // message dialog first: it is closed through the window manager, as a
    // user would, so the program goes on to its exit status.
    Outcome run(const fs::path& data_home, const fs::path& cache_home, bool with_display) {
        std::atomic<bool> done{false};
        std::thread closer;
        if (with_display)
            closer = std::thread([&done] {
                while (!done) {
                    std::system("wmctrl -l 2>/dev/null | awk '$NF == \"Zorvanta\" {print $1}'"
                                " | xargs -r -n1 wmctrl -i -c 2>/dev/null");
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            });
        fs::path err = root / "stderr.txt";
        std::string display;
        if (with_display) display = std::string(" DISPLAY='") + std::getenv("DISPLAY") + "'";
        std::string cmd = "env -i HOME='" + (root / "home").string() + "' XDG_DATA_HOME='" +
                          data_home.string() + "' XDG_CACHE_HOME='" + cache_home.string() + "'" +
                          display + " NO_AT_BRIDGE=1 GDK_BACKEND=x11 timeout 5 '" ZORVANTA_BINARY
                          "' 2>'" + err.string() + "' >/dev/null";
        int raw = std::system(cmd.c_str());
        done = true;
        if (closer.joinable()) closer.join();
        Outcome r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream in(err);
        std::stringstream ss;
        ss << in.rdbuf();
        r.err = ss.str();
        return r;
    }
};

#define NEEDS_DISPLAY() \
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "needs DISPLAY"

TEST_F(Startup, ExitsWith101WhenTheDataFolderCannotBeMade) {
    NEEDS_DISPLAY();
    std::ofstream(root / "plain-file") << "not a folder";
    auto r = run(root / "plain-file" / "share", root / "cache", true);
    EXPECT_EQ(r.status, 101);
    EXPECT_NE(r.err.find("configuration"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find((root / "plain-file" / "share" / "Zorvanta").string()), std::string::npos)
        << r.err;
}

TEST_F(Startup, ExitsWith101WhenTheCacheFolderCannotBeMade) {
    NEEDS_DISPLAY();
    std::ofstream(root / "plain-file") << "not a folder";
    auto r = run(root / "data", root / "plain-file" / "cache", true);
    EXPECT_EQ(r.status, 101);
    EXPECT_NE(r.err.find("configuration"), std::string::npos) << r.err;
}

TEST_F(Startup, WithoutADisplayStopsBeforeTouchingTheDisk) {
    auto r = run(root / "new" / "data", root / "new" / "cache", false);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("DISPLAY"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("WAYLAND_DISPLAY"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(root / "new")) << "storage folders made without a display";
    EXPECT_TRUE(fs::is_empty(root / "home")) << "something written to the home folder";
}

TEST_F(Startup, CreatesPrivateStorageFolders) {
    NEEDS_DISPLAY();
    auto r = run(root / "new" / "data", root / "new" / "cache", true);
    EXPECT_NE(r.status, 101) << r.err;
    struct stat st {};
    ASSERT_EQ(stat((root / "new" / "data" / "Zorvanta").c_str(), &st), 0) << r.err;
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((root / "new" / "cache" / "Zorvanta").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Remote control, the scripted save dialog and silent printing belong to the
// test build alone; the shipped binary must not even link the calls.
TEST(Binaries, OnlyTheTestBuildHoldsItsSwitches) {
    auto contents = [](const char* path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    const std::string shipped = contents(ZORVANTA_BINARY), test_build = contents(ZORVANTA_TEST_BINARY);
    ASSERT_FALSE(shipped.empty());
    for (const char* mark : {"webkit_web_context_set_automation_allowed", "is-controlled-by-automation",
                             "ZORVANTA_TEST_SAVE_PATH", "ZORVANTA_TEST_PRINT_PDF",
                             "ZORVANTA_TEST_NO_PAGE_POLICY"}) {
        EXPECT_EQ(shipped.find(mark), std::string::npos) << mark;
        EXPECT_NE(test_build.find(mark), std::string::npos) << mark;
    }
}

}  // namespace
