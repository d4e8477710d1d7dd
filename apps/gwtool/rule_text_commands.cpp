// gwtool rule export: a rule as the text users exchange, on standard output as the Windows
// program writes it (GB18030, CR LF). The passwords, the account list and the cookies stay out
// unless --with-accounts asks for them.
// gwtool rule import: a rule text read from a file (GB18030, or UTF-8 with a BOM) added as a new
// rule; a name that is taken gets the first free suffix (1), (2), ..., or with --overwrite the
// rule of that name takes the text. The group named by --group is made when the kind has none of
// that name; without --group the kind's first group, or in a database without one a new group
// named as the desktop program names it.
#include <iostream>
#include <optional>
#include <string>

#include "cli.h"
#include "store/connection.h"
#include "store/store_open.h"
#include "store/item_groups.h"
#include "store/loaders.h"
#include "store/rule_text.h"

namespace gwtool {
namespace {

using gw::store::RuleKind;

constexpr const char* kRuleUsage =
    "usage: gwtool rule export KIND ID --folder DIR [--with-accounts] | gwtool rule import FILE --folder DIR "
    "[--group NAME] [--overwrite]";

struct ImportGroup {
    std::int64_t id = 0;
    bool created = false;
    std::string name;
};

// The group to import into: the named one of the kind (made when missing), or else the kind's
// first group (made when the kind has none). Nothing, after saying why, for a name a rename
// would refuse.
std::optional<ImportGroup> FindOrMakeGroup(gw::store::Connection& db, RuleKind kind,
                                           const std::optional<std::string>& name) {
    const char* key = gw::store::RuleKindKey(kind);
    auto query = name ? db.Query("select g_id from glist where g_type=? and g_name=? order by g_id limit 1", key, *name)
                      : db.Query("select g_id from glist where g_type=? order by g_id limit 1", key);
    if (query.Next()) return ImportGroup{query.Int64(0), false, {}};
    const gw::store::ItemKind item_kind = *gw::store::KindFromKey(key);
    if (!name) {
        const gw::store::TreeGroup made = gw::store::AddGroup(db, item_kind);
        return ImportGroup{made.id, true, made.name};
    }
    std::string trimmed;
    const gw::store::NameCheck check = gw::store::CheckGroupName(db, item_kind, *name, trimmed);
    if (check != gw::store::NameCheck::ok) {
        Fail(kFailed, gw::store::NameCheckMessage(check));
        return std::nullopt;
    }
    db.Execute("insert into glist (g_name, g_type) values (?, ?)", trimmed, key);
    return ImportGroup{db.LastInsertId(), true, trimmed};
}

int Export(gw::store::Connection& db, const std::string& kind_key, const std::string& id_text, bool with_accounts) {
    const auto kind = gw::store::RuleKindFromKey(kind_key);
    if (!kind) return Fail(kUsage, "KIND is cj, key or post, not " + kind_key);
    const auto id = gw::store::ParseId(id_text);
    if (!id) return Fail(kUsage, "ID is a number, not " + id_text);
    gw::store::RuleTextExportOptions options;
    options.with_accounts = with_accounts;
    const auto text = gw::store::ExportRuleText(db, *kind, *id, options);
    if (!text) return Fail(kFailed, std::string("no row with id ") + id_text + " in " + gw::store::RuleTable(*kind));
    std::cout << gw::store::RuleTextFileBytes(*text) << std::flush;
    return kOk;
}

int Import(gw::store::Connection& db, const std::string& file, const std::optional<std::string>& group_name,
           bool overwrite) {
    const auto bytes = ReadInput(file);
    if (!bytes) return Fail(kUnreadable, "cannot read " + file);
    const std::string text = gw::store::ReadRuleTextFile(*bytes);
    const auto kind = gw::store::RuleTextKind(text);
    if (!kind) return Fail(kFailed, file + " is not a rule text (it holds no GW采集规则文本, GW中间规则文本 or GW发布规则文本)");
    const auto group = FindOrMakeGroup(db, *kind, group_name);
    if (!group) return kFailed;
    gw::store::RuleTextImportOptions options;
    options.group_id = group->id;
    if (overwrite) options.on_collision = [](const std::string&) { return gw::store::NameCollision::Overwrite; };
    const auto result = gw::store::ImportRuleText(db, *kind, text, options);
    if (result.status != gw::store::RuleTextImportStatus::Imported) {
        // A refused text leaves the database as it was, without the group made for it.
        if (group->created) db.Execute("delete from glist where g_id=?", group->id);
        if (result.message.empty()) return Fail(kFailed, file + " is not a rule text");
        Fail(kFailed, result.message);
        return Fail(kFailed, result.detail);
    }
    if (group->created) {
        std::cerr << "gwtool: made the " << gw::store::RuleKindKey(*kind) << " group " << group->name << '\n';
    }
    if (result.overwritten) std::cerr << "gwtool: the rule " << result.name << " was overwritten\n";
    for (const std::string& address : result.local_list_addresses) {
        std::cerr << "gwtool: warning: the list address " << address
                  << " is a local path; the rule will read local files\n";
    }
    std::cout << result.id << '\t' << result.name << '\n';
    return kOk;
}

}  // namespace

int RunRule(const Args& args) {
    if (!args.unknown().empty()) return Fail(kUsage, args.unknown());
    const auto& words = args.positional();
    const auto folder = args.value("folder");
    const bool is_export = !words.empty() && words[0] == "export" && words.size() == 3;
    const bool is_import = !words.empty() && words[0] == "import" && words.size() == 2;
    if (!folder || !(is_export || is_import)) return Fail(kUsage, kRuleUsage);
    if (is_export && args.value("group")) return Fail(kUsage, kRuleUsage);
    if (is_import && args.flag("with-accounts")) return Fail(kUsage, kRuleUsage);
    if (is_export && args.flag("overwrite")) return Fail(kUsage, kRuleUsage);

    std::string error;
    auto db = gw::store::OpenStore(*folder, "", error);
    if (!db) return Fail(kFailed, error);
    if (is_export) return Export(*db, words[1], words[2], args.flag("with-accounts"));
    return Import(*db, words[1], args.value("group"), args.flag("overwrite"));
}

}  // namespace gwtool
