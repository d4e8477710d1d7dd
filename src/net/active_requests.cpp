#include "net/active_requests.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace gw::net {
namespace {

std::mutex& ListMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<ActiveRequest*>& List() {
    static std::vector<ActiveRequest*> list;
    return list;
}

}  // namespace

void AddActiveRequest(ActiveRequest* request) {
    std::lock_guard lock(ListMutex());
    List().push_back(request);
}

void RemoveActiveRequest(ActiveRequest* request) {
    std::lock_guard lock(ListMutex());
    auto& list = List();
    const auto found = std::find(list.rbegin(), list.rend(), request);
    if (found != list.rend()) list.erase(std::next(found).base());
}

std::size_t ActiveRequestCount() {
    std::lock_guard lock(ListMutex());
    return List().size();
}

void AbortAllRequests() {
    std::lock_guard lock(ListMutex());
    auto& list = List();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        (*it)->abort = true;
        try {
            if ((*it)->wake) (*it)->wake();
        } catch (...) {
            // One entry that cannot be woken must not keep the others running; it still sees
            // the abort at its next progress check.
        }
    }
}

}  // namespace gw::net
