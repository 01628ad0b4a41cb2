// The test build's page clock takes only real dates, and its message log keeps
// each box's text whole.
#include "test_hooks.hpp"

#include <gtest/gtest.h>

namespace {

TEST(TestClockScript, TakesDatesAndTimesOfDay) {
    struct Case { const char* in; const char* pinned; };
    const Case cases[] = {
        {"2027-01-02", "2027-01-02T12:00:00"},
        {"2028-02-29", "2028-02-29T12:00:00"},
        {"2000-02-29", "2000-02-29T12:00:00"},
        {"2027-12-31T23:59", "2027-12-31T23:59:00"},
        {"2027-07-15T00:00:05", "2027-07-15T00:00:05"},
    };
    for (const auto& c : cases) {
        auto script = zv::test_clock_script(c.in);
        ASSERT_TRUE(script) << c.in;
        EXPECT_NE(script->find(std::string("'") + c.pinned + "'"), std::string::npos) << *script;
    }
}

TEST(TestClockScript, RefusesWhatIsNoDate) {
    for (const char* in : {"", "2027", "2027-13-01", "2027-02-29", "1900-02-29", "2027-04-31", "2027-01-00",
                           "2027-01-02T24:00", "2027-01-02T12:60", "2027-01-02 12:00", "2027-01-02T12:00:00Z",
                           "2027-01-02'); alert(1); ('", "27-01-02", "1969-12-31"}) {
        EXPECT_FALSE(zv::test_clock_script(in)) << in;
    }
}

TEST(MessageLogRecord, KeepsLineBreaksInOneRecord) {
    std::string r = zv::message_log_record("first\nsecond");
    EXPECT_EQ(r, std::string("first\nsecond\0", 13));
}

}  // namespace
