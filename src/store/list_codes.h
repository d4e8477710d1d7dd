#pragma once
// The errflag codes of table list beyond the stages' own (1 to 10), and the retry bookkeeping of
// an article whose publication failed for a passing reason.
#include <filesystem>
#include <string>
#include <vector>

namespace gw::store {

// An unprocessed article (actionflag 0) about to be posted: written and committed before the
// publish request goes out, replaced by the outcome after it. Found at a start, it means the
// program ended between the post and the outcome, and the article is not posted again blindly.
inline constexpr int kErrPublishing = 11;
// A processed article whose publication may or may not have reached the target site: it was
// marked kErrPublishing, the program ended before the outcome was written, and the rule has no
// duplicate check to ask. Left for the user to review; never posted again by itself.
inline constexpr int kErrOutcomeUnknown = 12;

// Articles that failed on a network error, a time-out or a 5xx answer of the target go back to
// the queue: list.tries counts the failed attempts, list.retrytime holds the earliest time of
// the next one ("yyyy-mm-dd hh:nn:ss"; empty means at once). From Gleanwright.ini, section
// [retry]: attempts (default 3; 0 = a failure is final, as before) and delays, the minutes
// before each further attempt, comma-separated (default 10,30,90; the last one repeats).
struct RetryPolicy {
    int attempts = 3;
    std::vector<int> delays_minutes{10, 30, 90};

    // Minutes to wait after the given number of failed attempts (1 for the first failure), or
    // -1 when no attempt is left.
    int DelayAfter(int failures) const;
};

RetryPolicy LoadRetryPolicy(const std::filesystem::path& ini);

// "yyyy-mm-dd hh:nn:ss" of the local time the given minutes from now.
std::string LocalTimeAfterMinutes(int minutes);

}  // namespace gw::store
