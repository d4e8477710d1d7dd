#pragma once
// Reading a plan, its rules and an article into the run-time records. The records are read
// afresh for every step, so an edit takes effect with the next one.
//
// Failures to find a row are reported through the record's found flag and message. A database
// error while running a query is thrown as StoreError: the engine step catches it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/random.h"
#include "store/connection.h"
#include "store/records.h"
#include "store/settings.h"

namespace gw::store {

// A record id; nothing stands for an empty or unusable id text.
using RecordId = std::optional<std::int64_t>;

// The id in a text such as a tree node's: nothing unless it is a whole decimal number.
RecordId ParseId(std::string_view text);

PlanRecord LoadPlan(Connection& db, RecordId id);
CollectionRule LoadCollectRule(Connection& db, RecordId id, const Settings& settings);
// A replacement table longer than usenum keeps usenum entries picked at random.
IntermediateRule LoadKeyRule(Connection& db, RecordId id, rules::RandomEngine& random = rules::ProcessRandom());
PublishRule LoadPostRule(Connection& db, RecordId id);

// The article with copies of its plan's three rules, each loaded and validated; the plan goes
// to plan (its plandelay is the interval before the next article). Any failure leaves
// article.loaded false with the first message.
ArticleJob LoadArticle(Connection& db, RecordId id, const Settings& settings, PlanRecord& plan,
                       rules::RandomEngine& random = rules::ProcessRandom());

// An article of the plan at an address that is in no list, for a dry run: the plan's rules
// loaded and validated as LoadArticle does.
ArticleJob LoadTestArticle(Connection& db, RecordId plan_id, const std::string& link, const Settings& settings,
                           PlanRecord& plan);

// Fills the data items for these names and the publish parameters from article.cj and
// article.post; sets article.paging_level when the walk passes the page named by spfrompage.
void BuildDataItems(ArticleJob& article, const std::vector<std::string>& names, const Settings& settings);

// The lines of a list column as the editors wrote them: CR LF, LF or CR end a line, and a
// line break at the very end opens no further line. Lines are not trimmed.
std::vector<std::string> ColumnLines(std::string_view text);

}  // namespace gw::store
