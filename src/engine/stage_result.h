#pragma once
// How an article stage ended.

namespace gw::engine {

enum class StageResult {
    passed,
    failed,     // the article's outcome is recorded
    word,       // failed on a keyword or sensitive word (chkflag)
    stopped,    // StopFlag: the row stays as it is
};

}  // namespace gw::engine
