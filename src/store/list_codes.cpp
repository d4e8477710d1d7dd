/*
 * Loads the retry policy from section retry of the INI and turns a delay in minutes into a local
 * date-time text in the form yyyy-mm-dd hh:nn:ss.
 */
#include "store/list_codes.h"

#include <charconv>
#include <ctime>

#include "store/ini_file.h"

namespace gw::store {
namespace {

constexpr int kMaxAttempts = 99;
// This is seven days in minutes, and longer delays are clamped to it.
constexpr int kMaxDelayMinutes = 7 * 24 * 60;

std::vector<int> ParseMinutes(const std::string& text) {
    std::vector<int> minutes;
    std::size_t from = 0;
    // The <= keeps a trailing comma or an empty text producing a last empty piece, which is
    // skipped. Example: "5, 30,x,,20000" gives 5, 30 and 10080.
    while (from <= text.size()) {
        std::size_t end = text.find(',', from);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(from, end - from);
        const auto first = piece.find_first_not_of(" \t");
        const auto last = piece.find_last_not_of(" \t");
        piece = first == std::string::npos ? std::string() : piece.substr(first, last - first + 1);
        int value = 0;
        const auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (!piece.empty() && ec == std::errc() && ptr == piece.data() + piece.size() && value >= 0)
            minutes.push_back(value > kMaxDelayMinutes ? kMaxDelayMinutes : value);
        from = end + 1;
    }
    return minutes;
}

}  // namespace

int RetryPolicy::DelayAfter(int failures) const {
    // -1 means no retry is left. Example with attempts 3 and delays 5,30: 1 gives 5, 2 and 3 give
    // 30, and 4 gives -1.
    if (failures < 1 || failures > attempts) return -1;
    if (delays_minutes.empty()) return 0;
    const std::size_t index = static_cast<std::size_t>(failures - 1);
    return index < delays_minutes.size() ? delays_minutes[index] : delays_minutes.back();
}

RetryPolicy LoadRetryPolicy(const std::filesystem::path& ini) {
    RetryPolicy policy;
    const int attempts = IniReadInteger(ini, "retry", "attempts", policy.attempts);
    // attempts is clamped to the range 0 to 99.
    policy.attempts = attempts < 0 ? 0 : (attempts > kMaxAttempts ? kMaxAttempts : attempts);
    const std::string delays = IniReadString(ini, "retry", "delays", "");
    // The delays are replaced only when at least one entry parses; otherwise the default list
    // stays.
    if (std::vector<int> minutes = ParseMinutes(delays); !minutes.empty()) policy.delays_minutes = std::move(minutes);
    return policy;
}

std::string LocalTimeAfterMinutes(int minutes) {
    const std::time_t t = std::time(nullptr) + static_cast<std::time_t>(minutes) * 60;
    std::tm local{};
    // localtime_r fills the caller's tm rather than a shared one; the formatted text is 19
    // characters in a 32-byte buffer.
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

}  // namespace gw::store
