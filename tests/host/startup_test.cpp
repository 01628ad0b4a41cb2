// Runs the shipped binary the way a user's session would and checks how
// start-up fails. No display is given: configuration comes before GTK.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

    Outcome run(const fs::path& data_home, const fs::path& cache_home) {
        fs::path err = root / "stderr.txt";
        std::string cmd = "env -i HOME='" + (root / "home").string() + "' XDG_DATA_HOME='" +
                          data_home.string() + "' XDG_CACHE_HOME='" + cache_home.string() +
                          "' '" ZORVANTA_BINARY "' 2>'" + err.string() + "' >/dev/null";
        int raw = std::system(cmd.c_str());
        Outcome r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream in(err);
        std::stringstream ss;
        ss << in.rdbuf();
        r.err = ss.str();
        return r;
    }
};

TEST_F(Startup, ExitsWith101WhenTheDataFolderCannotBeMade) {
    std::ofstream(root / "plain-file") << "not a folder";
    auto r = run(root / "plain-file" / "share", root / "cache");
    EXPECT_EQ(r.status, 101);
    EXPECT_NE(r.err.find("configuration"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find((root / "plain-file" / "share" / "Zorvanta").string()), std::string::npos)
        << r.err;
}

TEST_F(Startup, ExitsWith101WhenTheCacheFolderCannotBeMade) {
    std::ofstream(root / "plain-file") << "not a folder";
    auto r = run(root / "data", root / "plain-file" / "cache");
    EXPECT_EQ(r.status, 101);
    EXPECT_NE(r.err.find("configuration"), std::string::npos) << r.err;
}

TEST_F(Startup, CreatesPrivateStorageFoldersBeforeNeedingADisplay) {
    auto r = run(root / "new" / "data", root / "new" / "cache");
    // Without a display it stops after the configuration, but not with 101.
    EXPECT_NE(r.status, 101) << r.err;
    EXPECT_NE(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("display"), std::string::npos) << r.err;
    struct stat st {};
    ASSERT_EQ(stat((root / "new" / "data" / "Zorvanta").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((root / "new" / "cache" / "Zorvanta").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::is_empty(root / "new" / "data" / "Zorvanta")) << "the write probe is removed";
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
                             "ZORVANTA_TEST_SAVE_PATH", "ZORVANTA_TEST_PRINT_PDF"}) {
        EXPECT_EQ(shipped.find(mark), std::string::npos) << mark;
        EXPECT_NE(test_build.find(mark), std::string::npos) << mark;
    }
}

}  // namespace
