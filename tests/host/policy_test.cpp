#include "policy.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;
using namespace zv::policy;

// --- outside addresses ---------------------------------------------------------------

TEST(ExternalUrl, AcceptsTheFourSchemesInAnyCase) {
    // Scheme and mail field names are compared without regard to case. Separators inside a mail
    // value are fine when percent-encoded, as in a%3Bb%3Fc%26d=e, and an empty query after '?' is
    // accepted.
    for (const char* url : {
             "https://example.com", "http://example.com/a/b?c=d#e", "HTTPS://Example.COM/",
             "HtTp://example.com:8080/x", "https://[::1]/", "https://user@example.com/",
             "mailto:someone@example.com", "MAILTO:a@b.cz?subject=Ahoj%20sv%C4%9Bte",
             "mailto:a@b.cz?subject=x&body=y&CC=c@d.cz&bcc=e@f.cz", "mailto:a@b.cz?",
             "mailto:a@b.cz?subject=a%3Bb%3Fc%26d=e", "mailto:a@b.cz,c@d.cz?body=x",
             "tel:+420123456789", "TEL:123"}) {
        EXPECT_FALSE(external_url_problem(url).has_value()) << url;
    }
}

TEST(ExternalUrl, RefusesOtherSchemesAndMalformedAddresses) {
    // Nothing is trimmed or decoded before the check: a blank at either end, an encoded scheme
    // letter or a broken escape such as %4 refuses the address. The literal after \x7f is split
    // because the 'a' that follows would otherwise be read as another hex digit.
    for (std::string url : {
             "", "javascript:alert(1)", "JavaScript:alert(1)", "file:///etc/passwd",
             "data:text/html,<b>x</b>", "ftp://example.com", "zorvanta://localhost/",
             "blob:https://example.com/1", "about:blank", "//example.com", "example.com",
             "https:example.com", "https://", "http:///path", "https://:80/", "mailto:", "tel:",
             " https://example.com", "https://example.com ", "\thttps://example.com",
             "https://exa mple.com", "java\nscript:alert(1)", "https://example.com/\r\nX: y",
             "https://ex\x7f" "ample.com", "https://\xc3\xa9.com", "%68ttps://example.com",
             "https://example.com/%zz", "https://example.com/%4", "1http://example.com"}) {
        EXPECT_TRUE(external_url_problem(url).has_value()) << url;
    }
    // The length is given because a plain literal would end at the NUL and leave the valid
    // 20-character address in front. 20 + 1 + 11 gives the 32.
    std::string with_nul("https://example.com/\0javascript:", 32);
    EXPECT_TRUE(external_url_problem(with_nul).has_value());
}

// A mail program would attach a file of the user's or take other orders.
TEST(ExternalUrl, MailtoTakesOnlyTheMessageFields) {
    // Raw separators are what matters here: subject=a;attach=... is refused, while the encoded %3B
    // in a subject passes the test of accepted addresses.
    for (const char* url : {"mailto:a@b.cz?attach=/etc/passwd", "mailto:a@b.cz?subject=x&attach=/etc/passwd",
                            "mailto:a@b.cz?Attachment=%2Fetc%2Fpasswd", "mailto:a@b.cz?body=x&&from=z",
                            // A field hidden in an allowed one's value, for programs that split
                            // at ';' or at a further '?'.
                            "mailto:a@x?subject=a;attach=/etc/passwd", "mailto:a@x?subject=x?attach=/etc/passwd",
                            "mailto:a@x;attach=/etc/passwd", "mailto:a@x?body=x&cc=c@d.cz;attach=/etc/passwd",
                            "mailto:a@x??attach=/etc/passwd"}) {
        EXPECT_TRUE(external_url_problem(url).has_value()) << url;
    }
}

TEST(Crash, ReloadsTheFirstTwoInAMinuteThenGivesUp) {
    // Times are in microseconds, oldest first. Crashes at 10, 20 and 30 seconds are three within a
    // minute, so the third is not reloaded; at 10, 100 and 200 the gaps of 90 and 100 seconds
    // leave each one alone in its minute.
    constexpr long long s = 1'000'000;
    EXPECT_TRUE(should_reload_after_crash({10 * s}));
    EXPECT_TRUE(should_reload_after_crash({10 * s, 20 * s}));
    EXPECT_FALSE(should_reload_after_crash({10 * s, 20 * s, 30 * s}));
    // Crashes far apart are each a first one.
    EXPECT_TRUE(should_reload_after_crash({10 * s, 100 * s, 200 * s}));
}

TEST(ExternalUrl, AtMostOneAddressASecond) {
    // A last time of 0 means nothing was opened yet, so a call just 5 microseconds later is
    // allowed.
    EXPECT_TRUE(may_open_now(0, 5));
    // 999,999 microseconds after the last address is still too soon; exactly 1,000,000 is enough.
    EXPECT_FALSE(may_open_now(10'000'000, 10'999'999));
    EXPECT_TRUE(may_open_now(10'000'000, 11'000'000));
}

TEST(ExternalUrl, RefusesHugeAddressesWithoutTrouble) {
    // Apart from its 10 MiB the address is well formed, so length is the one ground for refusal,
    // and the exact message confirms it.
    std::string huge = "https://example.com/" + std::string(10 * 1024 * 1024, 'a');
    auto problem = external_url_problem(huge);
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(*problem, "url is too long");
}

// --- serving the page ------------------------------------------------------------------

TEST(ContentType, FollowsTheExtension) {
    // Case does not matter in the extension. A dot that starts the name or belongs to a folder
    // does not begin an extension, so .hidden and dir.d/file get the general binary type.
    struct Case {
        const char* name;
        const char* type;
    } cases[] = {
        {"index.html", "text/html"},      {"css/base.css", "text/css"},
        {"frame/app.js", "text/javascript"}, {"x.MJS", "text/javascript"},
        {"data.json", "application/json"}, {"assets/kofi.png", "image/png"},
        {"logo.svg", "image/svg+xml"},    {"fonts/a.woff2", "font/woff2"},
        {"photo.JPEG", "image/jpeg"},     {"README", "application/octet-stream"},
        {".hidden", "application/octet-stream"}, {"dir.d/file", "application/octet-stream"},
    };
    for (const auto& c : cases) {
        std::string_view type = content_type_for(c.name);
        // The type may carry a parameter such as a charset after ';', which is cut off before
        // comparing.
        EXPECT_EQ(type.substr(0, type.find(';')), c.type) << c.name;
    }
}

TEST(CacheControl, OnlyTheHashedBundleIsKept) {
    // A kept file sits at the top level and has text between "page-" and .js or .css. "page-.js"
    // has nothing there, css/page-x.css lies in a folder and page-X.png has another extension, so
    // all of them get no-cache.
    struct Case {
        const char* path;
        bool kept;
    } cases[] = {
        {"page-C23XWNVO.js", true}, {"page-YM6IPKQN.css", true}, {"index.html", false},
        {"frame/app.js", false},    {"css/page-x.css", false},   {"page-.js", false},
        {"page-X.png", false},      {"assets/zorvanta.png", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cache_control_for(c.path) != "no-cache", c.kept) << c.path;
}

// Resolves addresses against a set of names that stands for the files built into the program. The
// callback looks at the set during the call, so a test can remove a file first and see the effect.
class Resources : public ::testing::Test {
protected:
    // std::less<> lets count take a string_view directly, without building a string for each
    // lookup.
    std::set<std::string, std::less<>> files{"index.html", "css/base.css", "frame/app.js",
                                             "assets/zorvanta.png"};
    ResourceAnswer get(std::string_view uri) {
        return resolve_resource(uri, [this](std::string_view p) { return files.count(p) > 0; });
    }
};

TEST_F(Resources, ServesStoredFilesWithTheirTypes) {
    // The path is cleaned before the lookup: query and fragment go, escapes are decoded, doubled
    // slashes collapse and dot segments are resolved. css/../frame/./app.js thus becomes
    // frame/app.js, and an empty path becomes index.html. A direct hit like these must leave
    // fallback false.
    struct Case {
        const char* uri;
        const char* path;
    } cases[] = {
        {"zorvanta://localhost/", "index.html"},
        {"zorvanta://localhost", "index.html"},
        {"zorvanta://localhost/index.html", "index.html"},
        {"zorvanta://localhost/css/base.css", "css/base.css"},
        {"zorvanta://localhost/frame/app.js?v=2#top", "frame/app.js"},
        {"ZORVANTA://LocalHost/frame/app.js", "frame/app.js"},
        {"zorvanta://localhost/css/../frame/./app.js", "frame/app.js"},
        {"zorvanta://localhost//css//base.css", "css/base.css"},
        {"zorvanta://localhost/css/%62ase.css", "css/base.css"},
    };
    for (const auto& c : cases) {
        auto a = get(c.uri);
        ASSERT_TRUE(a.served) << c.uri << ": " << a.error;
        EXPECT_EQ(a.path, c.path) << c.uri;
        EXPECT_FALSE(a.fallback) << c.uri;
        EXPECT_EQ(a.content_type, content_type_for(c.path)) << c.uri;
    }
    EXPECT_EQ(get("zorvanta://localhost/frame/app.js").content_type.rfind("text/javascript", 0), 0u);
}

// An unknown path is not an error: the entry document is served and fallback tells the caller so.
// The type follows the file served, not the name asked for, so nope.js comes back as text/html.
// Names are case-sensitive, hence Index.html lands here too, as do paths that climb above the root
// or hold a NUL.
TEST_F(Resources, AnswersPathsThatAreNotStoredWithTheEntryDocument) {
    for (const char* uri : {
             "zorvanta://localhost/nope.js", "zorvanta://localhost/css/nope.css",
             "zorvanta://localhost/deep/er/image.png", "zorvanta://localhost/css/",
             "zorvanta://localhost/../../etc/passwd", "zorvanta://localhost/%2e%2e/%2e%2e/etc/passwd",
             "zorvanta://localhost/css/base.css%00.png", "zorvanta://localhost/%zz",
             "zorvanta://localhost/Index.html"}) {
        auto a = get(uri);
        ASSERT_TRUE(a.served) << uri;
        EXPECT_EQ(a.path, "index.html") << uri;
        EXPECT_TRUE(a.fallback) << uri;
        EXPECT_EQ(a.content_type.rfind("text/html", 0), 0u) << uri;
    }
}

// Unlike an unknown path, a wrong scheme or host gets no entry document but a refusal with an
// error. A port or a user name makes the host a different one even when it reads localhost.
TEST_F(Resources, RefusesOtherHostsAndSchemes) {
    for (const char* uri : {
             "zorvanta://evil/", "zorvanta://localhost.evil.com/", "zorvanta://localhost:8080/",
             "zorvanta://user@localhost/", "zorvanta://127.0.0.1/", "zorvanta:///index.html",
             "zorvanta:/localhost/", "zorvanta:localhost", "https://localhost/",
             "zorvantax://localhost/", ""}) {
        auto a = get(uri);
        EXPECT_FALSE(a.served) << uri;
        EXPECT_FALSE(a.error.empty()) << uri;
    }
}

TEST_F(Resources, ReportsAMissingEntryDocument) {
    // The fallback itself is now missing, so the answer has to be an error that names the entry
    // document.
    files.erase("index.html");
    auto a = get("zorvanta://localhost/nope");
    EXPECT_FALSE(a.served);
    EXPECT_NE(a.error.find("entry document"), std::string::npos);
}

// --- navigation ----------------------------------------------------------------------------

TEST(Navigation, KeepsTheViewOnTheOwnOrigin) {
    struct Case {
        const char* uri;
        bool main_frame;
        Navigation want;
    } cases[] = {
        {"zorvanta://localhost/", true, Navigation::Allow},
        {"zorvanta://localhost/index.html?x#y", true, Navigation::Allow},
        {"zorvanta://localhost/frame.html", false, Navigation::Refuse},
        {"blob:zorvanta://localhost/0b5e-11", false, Navigation::Refuse},
        {"blob:zorvanta://localhost/0b5e-11", true, Navigation::Allow},
        {"about:blank", true, Navigation::Refuse},
        {"https://example.com/", true, Navigation::OpenExternally},
        {"mailto:a@b.cz", true, Navigation::OpenExternally},
        {"https://example.com/", false, Navigation::Refuse},
        {"about:blank", false, Navigation::Refuse},
        {"zorvanta://evil/", true, Navigation::Refuse},
        {"zorvanta://localhost.evil/", false, Navigation::Refuse},
        {"blob:https://example.com/0b5e", true, Navigation::Refuse},
        {"javascript:alert(1)", true, Navigation::Refuse},
        {"data:text/html,hi", true, Navigation::Refuse},
        {"file:///etc/passwd", true, Navigation::Refuse},
        {"", true, Navigation::Refuse},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decide_navigation(c.uri, c.main_frame), c.want) << c.uri << " main=" << c.main_frame;
}

// --- writing files ----------------------------------------------------------------------------

class WritePath : public ::testing::Test {
protected:
    fs::path root, home, dl, outside;

    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "zv-write-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        // The temporary folder may itself be reached through a link. Results come back fully
        // resolved, so the expected paths must start from the resolved root or the equality checks
        // would fail.
        root = fs::canonical(tmpl);
        home = root / "home";
        dl = home / "Downloads";
        outside = root / "outside";
        fs::create_directories(dl / "sub");
        // Its path begins with the text of the download folder's path, so a comparison of plain
        // string prefixes would wrongly let it in.
        fs::create_directories(home / "Downloads-evil");
        fs::create_directories(outside);
        touch(outside / "secret.txt");
        touch(dl / "inside.csv");
    }
    void TearDown() override { fs::remove_all(root); }

    static void touch(const fs::path& p) { std::ofstream(p) << "x"; }

    // An empty folder stands for the usual download folder. The dialog path is held as a string in
    // the parameter, so the view made from it stays valid during the call.
    WriteTarget check(const fs::path& p, std::optional<std::string> dialog = std::nullopt,
                      const fs::path& folder = {}) {
        std::string f = (folder.empty() ? dl : folder).string();
        if (dialog) return check_write_path(p.string(), f, std::string_view(*dialog));
        return check_write_path(p.string(), f, std::nullopt);
    }
};

TEST_F(WritePath, AllowsFilesAnywhereBelowTheDownloadFolder) {
    // Joining with '/' does not remove dots, so ".." reaches the function unresolved. The file
    // need not exist, and the path returned is the cleaned one.
    for (const fs::path& p : {dl / "new.csv", dl / "inside.csv", dl / "sub" / "b.csv",
                              dl / "sub" / ".." / "c.csv", dl / "." / "d.csv"}) {
        auto t = check(p);
        EXPECT_TRUE(t.ok) << p << ": " << t.reason;
        EXPECT_FALSE(t.via_dialog);
    }
    EXPECT_EQ(check(dl / "sub" / ".." / "c.csv").path, (dl / "c.csv").string());
}

TEST_F(WritePath, RefusesEverythingElse) {
    fs::create_symlink(outside / "secret.txt", dl / "link-out.csv");
    fs::create_symlink(outside, dl / "dir-out");
    // The target would lie inside the download folder but does not exist. Such a link is refused
    // for being a link, since it cannot be followed to a real file.
    fs::create_symlink(dl / "gone.csv", dl / "dangling.csv");
    struct Case {
        // A std::string, because one case has a NUL in the middle: "/tmp/a", the NUL and "b" make
        // the 8 bytes given there.
        std::string path;
        const char* why;
    } cases[] = {
        {(outside / "x.csv").string(), "outside"},
        {(home / "x.csv").string(), "outside"},
        {(home / "Downloads-evil" / "x.csv").string(), "outside"},
        {(dl / ".." / ".." / "outside" / "x.csv").string(), "outside"},
        {(dl / "link-out.csv").string(), "outside"},
        {(dl / "dir-out" / "x.csv").string(), "outside"},
        {(dl / "dangling.csv").string(), "symbolic link"},
        {dl.string(), "folder"},
        {dl.string() + "/", "folder"},
        {(dl / "sub").string(), "folder"},
        {(dl / "..").string(), "folder"},
        {(dl / "missing" / "x.csv").string(), "cannot be resolved"},
        {"x.csv", "absolute"},
        {"", "empty"},
        {std::string("/tmp/a\0b", 8), "NUL"},
        {"/" + std::string(5000, 'a'), "too long"},
    };
    for (const auto& c : cases) {
        auto t = check(c.path);
        EXPECT_FALSE(t.ok) << c.path;
        EXPECT_NE(t.reason.find(c.why), std::string::npos) << c.path << ": " << t.reason;
    }
    EXPECT_EQ(check(outside / "x.csv").reason, "path is outside the allowed folders");
}

TEST_F(WritePath, FollowsALinkThatStaysInside) {
    fs::create_symlink(dl / "inside.csv", dl / "alias.csv");
    auto t = check(dl / "alias.csv");
    ASSERT_TRUE(t.ok) << t.reason;
    // The target is returned, not the link, so the caller writes to the very file that was
    // checked.
    EXPECT_EQ(t.path, (dl / "inside.csv").string());
}

// Folder and path are both resolved before they are compared, so either may go through the link. A
// folder that cannot be resolved allows nothing, not even a path that is otherwise fine.
TEST_F(WritePath, WorksWhenTheDownloadFolderIsReachedThroughALink) {
    fs::create_symlink(dl, root / "dl-link");
    EXPECT_TRUE(check(dl / "a.csv", std::nullopt, root / "dl-link").ok);
    EXPECT_TRUE(check(root / "dl-link" / "a.csv").ok);
    EXPECT_FALSE(check(dl / "a.csv", std::nullopt, root / "no-such-folder").ok);
}

TEST_F(WritePath, AllowsExactlyThePathTheSaveDialogReturned) {
    auto chosen = (outside / "chosen.csv").string();
    auto t = check(outside / "chosen.csv", chosen);
    ASSERT_TRUE(t.ok) << t.reason;
    EXPECT_TRUE(t.via_dialog);
    EXPECT_TRUE(check(outside / "." / "chosen.csv", chosen).ok);
    EXPECT_FALSE(check(outside / "other.csv", chosen).ok);
    EXPECT_FALSE(check(outside / "secret.txt", chosen).ok);
    EXPECT_FALSE(check(outside, outside.string()).ok);
}

// --- downloads ------------------------------------------------------------------------------

TEST(Downloads, NeverReplaceAnExistingFile) {
    // The number goes before the last extension, giving a.tar (1).gz, and at the end if there is
    // none; the dot that starts .bashrc does not count as one. Taken numbers are skipped, so
    // report.csv becomes report (2).csv.
    std::set<std::string> taken{"/d/report.csv", "/d/report (1).csv", "/d/.bashrc", "/d/noext",
                                "/d/a.tar.gz"};
    auto exists = [&](const std::string& p) { return taken.count(p) > 0; };
    EXPECT_EQ(unique_path("/d", "fresh.csv", exists), "/d/fresh.csv");
    EXPECT_EQ(unique_path("/d/", "report.csv", exists), "/d/report (2).csv");
    EXPECT_EQ(unique_path("/d", ".bashrc", exists), "/d/.bashrc (1)");
    EXPECT_EQ(unique_path("/d", "noext", exists), "/d/noext (1)");
    EXPECT_EQ(unique_path("/d", "a.tar.gz", exists), "/d/a.tar (1).gz");
}

// Everything up to the last slash or backslash is dropped, then control characters. If nothing
// usable is left, such as blanks or dots alone, the name becomes "download".
TEST(Downloads, ReduceTheSuggestedNameToAPlainFileName) {
    EXPECT_EQ(safe_file_name("rozpocet-2026.csv"), "rozpocet-2026.csv");
    EXPECT_EQ(safe_file_name("../../etc/passwd"), "passwd");
    EXPECT_EQ(safe_file_name("dir\\x.csv"), "x.csv");
    EXPECT_EQ(safe_file_name("a\nb\t.csv"), "ab.csv");
    for (const char* bad : {"", ".", "..", "dir/", "  ", "/"}) EXPECT_EQ(safe_file_name(bad), "download") << bad;
}

TEST(AboutInfo, QuotesEveryTextSoNoneCanEndTheScript) {
    // '<' is escaped so that </script> cannot close the script element, and U+2028 and U+2029
    // because older JavaScript treats them as line ends inside a string. Other non-ASCII text
    // passes unchanged.
    EXPECT_EQ(json_string(""), "\"\"");
    EXPECT_EQ(json_string("Jan Novák"), "\"Jan Novák\"");
    EXPECT_EQ(json_string("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(json_string("x\ny\t\x01"), "\"x\\u000ay\\u0009\\u0001\"");
    EXPECT_EQ(json_string("</script>"), "\"\\u003c/script>\"");
    EXPECT_EQ(json_string("a\xe2\x80\xa8" "b\xe2\x80\xa9"), "\"a\\u2028b\\u2029\"");
    // A lone lead byte at the end is passed on, not read past.
    EXPECT_EQ(json_string("\xe2\x80"), "\"\xe2\x80\"");
}

TEST(AboutInfo, HandsOverOnlyAddressesTheHostWouldOpen) {
    // The donation address fails the check for outside addresses and becomes an empty string. Its
    // key stays, so the page finds the same four keys whatever was supplied.
    EXPECT_EQ(about_json({"1.2.3", "Jan", "https://example.org/", "javascript:alert(1)"}),
              "{\"version\":\"1.2.3\",\"makerName\":\"Jan\",\"makerUrl\":\"https://example.org/\","
              "\"donationUrl\":\"\"}");
    EXPECT_EQ(about_json({"0.1.0", "", "", ""}),
              "{\"version\":\"0.1.0\",\"makerName\":\"\",\"makerUrl\":\"\",\"donationUrl\":\"\"}");
}

TEST(DesktopLanguage, GLibNamesBecomeTheEnginesLanguageTags) {
    using V = std::vector<std::string>;
    EXPECT_EQ(preferred_languages({"cs_CZ.UTF-8", "cs_CZ", "cs.UTF-8", "cs", "C"}), (V{"cs-CZ", "cs"}));
    EXPECT_EQ(preferred_languages({"sk", "en_GB", "en", "C"}), (V{"sk", "en-GB", "en"}));
    EXPECT_EQ(preferred_languages({"sr_RS@latin", "sr_RS", "sr"}), (V{"sr-RS", "sr"}));
    // The C locale alone says nothing: the engine keeps its own default.
    EXPECT_EQ(preferred_languages({"C.UTF-8", "C"}), V{});
    EXPECT_EQ(preferred_languages({"POSIX", "", "x;y", "_x"}), V{});
}
