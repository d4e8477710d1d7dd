#pragma once
// Gleanwright.ini in the program folder, read and written the way the Windows profile functions
// do: every call reads the file afresh and every write lands on disk at once, so the restarter
// sees what the main program wrote. Sections and keys compare without case. The file is UTF-8.
// A missing or unreadable file gives the defaults. A write replaces the file as a whole (temporary
// file, fsync, rename, mode 0600): a failed one leaves the old file as it was, says why on
// standard error, and returns false for the few callers that care.
#include <filesystem>
#include <string>
#include <string_view>

namespace gw::store {

inline constexpr const char* kIniFileName = "Gleanwright.ini";

std::filesystem::path IniPath(const std::filesystem::path& folder);

std::string IniReadString(const std::filesystem::path& ini, std::string_view section, std::string_view key,
                          std::string_view fallback);
// The fallback also stands for a value that is not a whole decimal number.
int IniReadInteger(const std::filesystem::path& ini, std::string_view section, std::string_view key, int fallback);
// A date-time "yyyy-mm-dd hh:nn:ss", or empty (the zero time) when missing or not in that form.
std::string IniReadDateTime(const std::filesystem::path& ini, std::string_view section, std::string_view key);

bool IniWriteString(const std::filesystem::path& ini, std::string_view section, std::string_view key,
                    std::string_view value);
bool IniWriteInteger(const std::filesystem::path& ini, std::string_view section, std::string_view key, int value);
bool IniWriteDateTime(const std::filesystem::path& ini, std::string_view section, std::string_view key,
                      std::string_view date_time);

// Keys of the planday section: runs of a plan still allowed today, and its last counted run.
std::string PlanDayKey(long long plan_id);
std::string PlanTimeKey(long long plan_id);

}  // namespace gw::store
