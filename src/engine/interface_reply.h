#pragma once
// Talking to the target site's interface file: the posts, the wire form of a value and the
// reading of an answer.
#include <string>
#include <string_view>

#include "engine/step_context.h"

namespace gw::engine {

// One post: TLS as the address says, caching off, the proxy bypassed when proxyget is on,
// the address encoded. True when an answer came (its bytes in body); a failure writes its cause
// ("原因：" + the reason) to the work log. status (when given) receives the HTTP status of the
// last answer, 0 when none came (also when a transfer was cut after its headers arrived: then the
// status is there and the result is false).
bool PostToInterface(StepContext& ctx, const std::string& address, const std::string& referrer,
                     const std::string& cookie, const std::string& body_lines, std::string& body,
                     int* status = nullptr, bool* request_sent = nullptr);

// The answer as text: decoded like a page, a leading byte-order mark and the "?" at both ends
// removed.
std::string ReplyText(std::string_view body);

// ASCII letters compared without case.
bool ContainsNoCase(std::string_view text, std::string_view sub);

enum class DuplicateAnswer { fresh, duplicate, invalid };
DuplicateAnswer JudgeDuplicateAnswer(std::string_view reply);

// "1" first, or "[ok]" or "[reply]" anywhere.
bool IsStandardSuccess(std::string_view reply);

// The bytes of a name or value in the rule's code page, form-encoded.
std::string WireValue(bool translated, int codepage, std::string_view text);

}  // namespace gw::engine
