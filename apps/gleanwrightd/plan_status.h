#pragma once
// gleanwrightd --status: what an operator asks of a running or idle daemon, answered from gw.db
// and Gleanwright.ini without taking the folder's lock.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace gleanwrightd {

// Gleanwright.ini, section [planstatus]: the time of each plan's last list step (lastrunID) and
// the time and text of its last failed one (lasterrorID), written by the daemon's loop.
inline constexpr const char* kPlanStatusSection = "planstatus";
std::string LastRunKey(std::int64_t plan_id);
std::string LastErrorKey(std::int64_t plan_id);

// Prints one line per plan (those ticked at the last close, or plans when given): its queue
// length, articles published today, last run and last error; with json one JSON object instead.
// False, after saying why on standard error, when the store cannot be read. `store_url` is the
// --database option (empty without one).
bool PrintPlanStatus(const std::filesystem::path& folder, const std::string& store_url,
                     const std::optional<std::vector<std::int64_t>>& plans,
                     bool json, std::ostream& out);

}  // namespace gleanwrightd
