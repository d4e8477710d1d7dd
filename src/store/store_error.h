#pragma once
// The one error type of the store, whichever database is behind it. Code above src/store catches
// this and nothing database-specific.
#include <stdexcept>
#include <string>

namespace gw::store {

class StoreError : public std::runtime_error {
public:
    // `machine_fault`: the database could not do the work for reasons of the machine or the server
    // (busy or locked past the time-out, disk full, I/O, read-only file, corrupt file, lost
    // connection, out of memory), as opposed to a fault of the statement or the data. The engine
    // pauses and retries the former rather than marking an article as failed.
    explicit StoreError(const std::string& message, bool machine_fault = false)
        : std::runtime_error(message), machine_fault_(machine_fault) {}

    bool MachineFault() const { return machine_fault_; }

private:
    bool machine_fault_;
};

}  // namespace gw::store
