// The network block's rules against the engine's own rule compiler: a rule it
// cannot compile would leave the page without its block, and the program
// refuses to start without one.
#include "policy.hpp"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// The compiler writes into the temporary folder first; a private one shows
// what it leaves there. Set before anything asks GLib for the folder.
const fs::path kTmp = [] {
    std::string tmpl = (fs::temp_directory_path() / "zv-filter-tmp-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    setenv("TMPDIR", tmpl.c_str(), 1);
    std::atexit([] { fs::remove_all(std::getenv("TMPDIR")); });
    return fs::path(tmpl);
}();

bool holds_rule_lists(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("ContentRuleList", 0) == 0) return true;
    return false;
}

struct Compiled {
    bool ok = false;
    std::string error;
};

Compiled compile(const fs::path& dir, std::string_view id, std::string_view rules) {
    struct Wait {
        GMainLoop* loop;
        Compiled result;
    } wait{g_main_loop_new(nullptr, FALSE), {}};
    WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(dir.c_str());
    GBytes* bytes = g_bytes_new(rules.data(), rules.size());
    webkit_user_content_filter_store_save(
        store, std::string(id).c_str(), bytes, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto& w = *static_cast<Wait*>(data);
            GError* error = nullptr;
            WebKitUserContentFilter* filter = webkit_user_content_filter_store_save_finish(
                WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
            w.result.ok = filter != nullptr;
            if (filter) webkit_user_content_filter_unref(filter);
            if (error) w.result.error = error->message;
            g_clear_error(&error);
            g_main_loop_quit(w.loop);
        },
        &wait);
    g_main_loop_run(wait.loop);
    g_main_loop_unref(wait.loop);
    g_bytes_unref(bytes);
    g_object_unref(store);
    return wait.result;
}

class NetworkBlock : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        std::string tmpl = (kTmp / "store-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(NetworkBlock, TheEngineCompilesTheRules) {
    auto id = zv::policy::network_block_id(zv::policy::kNetworkBlockRules);
    auto r = compile(dir, id, zv::policy::kNetworkBlockRules);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(fs::exists(dir / ("ContentRuleList-" + id))) << "compiled into the store's own folder";
    EXPECT_FALSE(holds_rule_lists(kTmp)) << "nothing left in the temporary folder";
}

// The form the rules once had: the compiler refuses alternatives, which left
// the page without any block.
TEST_F(NetworkBlock, AnAlternativeInAPatternDoesNotCompile) {
    auto r = compile(dir, "alternatives",
                     R"([{"trigger":{"url-filter":"^(https?|wss?):"},"action":{"type":"block"}}])");
    EXPECT_FALSE(r.ok);
}

TEST(NetworkBlockId, FollowsTheRules) {
    using zv::policy::network_block_id;
    EXPECT_EQ(network_block_id("[1]"), network_block_id("[1]"));
    EXPECT_NE(network_block_id("[1]"), network_block_id("[2]"));
    EXPECT_EQ(network_block_id("[1]").rfind("block-network-", 0), 0u);
}

}  // namespace
