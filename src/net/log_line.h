#pragma once
// A line for the front end's information pane, as the network routines that log hand it over.
#include <functional>
#include <string>

namespace gw::net {

enum class LogColour { black, red, blue, green };
using LogWriter = std::function<void(const std::string& text, LogColour colour)>;

}  // namespace gw::net
