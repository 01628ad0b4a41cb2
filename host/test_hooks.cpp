#include "test_hooks.hpp"

#include <cctype>
#include <cstdio>

namespace zv {
namespace {

bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
    if (at + n > s.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

int days_in(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<std::string> test_clock_script(std::string_view value) {
    int y = 0, mo = 0, d = 0, h = 12, mi = 0, sec = 0;
    if (!digits(value, 0, 4, y) || value.size() < 10 || value[4] != '-' || !digits(value, 5, 2, mo) ||
        value[7] != '-' || !digits(value, 8, 2, d))
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > days_in(y, mo) || y < 1970) return std::nullopt;
    if (value.size() > 10) {
        if (value[10] != 'T' || value.size() < 16 || !digits(value, 11, 2, h) || value[13] != ':' ||
            !digits(value, 14, 2, mi))
            return std::nullopt;
        if (value.size() > 16 && (value.size() != 19 || value[16] != ':' || !digits(value, 17, 2, sec)))
            return std::nullopt;
        if (h > 23 || mi > 59 || sec > 59) return std::nullopt;
    }
    char when[32];
    std::snprintf(when, sizeof when, "%04d-%02d-%02dT%02d:%02d:%02d", y, mo, d, h, mi, sec);
    return std::string("Object.defineProperty(window, '__zorvantaTestToday', { value: '") + when + "' });";
}

std::string message_log_record(std::string_view text) {
    std::string record(text);
    record.push_back('\0');
    return record;
}

}  // namespace zv
