#pragma once
// Result records of rule and pattern matches, shared with the engine.
#include <functional>
#include <string>
#include <vector>

namespace gw::rules {

// One named capture: the tag's name (fileid, title, litpic, content, itemdata1..9) and its text.
struct NamedCapture {
    std::string name;
    std::string text;
    bool operator==(const NamedCapture&) const = default;
};

// One entry per match; each entry lists the captures the rule holds, in the fixed name order.
using CaptureMatches = std::vector<std::vector<NamedCapture>>;

// One entry per match; element 0 the whole match, element k group k up to the highest that took part.
using GroupMatches = std::vector<std::vector<std::string>>;

// What a caller may hand to the matching routines. Both are optional.
struct MatchHooks {
    // Called once per match in all-matches loops, so a front end can keep its window alive.
    // It must not call back into the same routine.
    std::function<void()> yield;
    // Told when a pattern fails to compile or a match gives up at its limits; the routine then
    // reports no match (or leaves its subject unchanged) and this text says why.
    std::function<void(const std::string&)> warn;
};

}  // namespace gw::rules
