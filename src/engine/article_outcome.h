#pragma once
// Writing an article's state into its row so that a store that cannot take a write never leads
// to a second publication: the mark before the post, the outcome after it (tried again while
// the store refuses it), and the pause of the loop while the store stays unwritable.
#include <cstdint>
#include <string>

#include "engine/step_context.h"

namespace gw::engine {

// Seconds the automation loop waits after the store refused a write before it tries again.
inline constexpr int kStorePauseSeconds = 60;

// The database could not do its work (busy, locked, full, read-only, an I/O error, a damaged
// file), as against a statement that was wrong for its values.
bool IsStoreFailure(const std::exception& error);

// A failure of an exchange with the target site that may pass: nothing came back (a network
// error, a time-out, a closed connection, a transfer cut short) or the server failed (5xx). An
// answer of the site itself, a 4xx included, is final.
bool IsPassingFailure(bool answered, int status);

// Writes the red line naming the cause and pauses the automation loop.
void EnterStoreFault(StepContext& ctx, const std::string& cause);

// Marks the unprocessed article as being published (errflag kErrPublishing), committed on its
// own. False, after EnterStoreFault, when the store refused it: the article must not be posted.
bool MarkPublishing(StepContext& ctx, std::int64_t id);

// Takes the mark away again when the post was never sent. A failure leaves the mark (the
// article is then settled as after an interruption) and is logged.
void ClearPublishingMark(StepContext& ctx, std::int64_t id);

// Writes the outcome into the article's row, trying again a few times. False when the store
// kept refusing: the outcome then waits in EngineState::PendingOutcome and the loop pauses.
bool WriteOutcome(StepContext& ctx, const UnwrittenOutcome& outcome);

// Writes an outcome an earlier step could not write. True when none is left waiting.
bool WritePendingOutcome(StepContext& ctx);

}  // namespace gw::engine
