#pragma once
// ActiveRequests: the process-wide list of running exchanges, through which a stop or the
// stall watchdog aborts them. Safe to call from any thread.
#include <atomic>
#include <cstddef>
#include <functional>

namespace gw::net {

// One running exchange as the list sees it.
struct ActiveRequest {
    std::atomic<bool> abort{false};
    // Wakes the exchange's wait so it sees the abort at once; may be empty.
    std::function<void()> wake;
};

void AddActiveRequest(ActiveRequest* request);
// Removes the latest entry for the request, searching from the end.
void RemoveActiveRequest(ActiveRequest* request);
std::size_t ActiveRequestCount();
// Asks every running exchange, from the last to the first, to abort.
void AbortAllRequests();

}  // namespace gw::net
