/*
 * Reads rows of the plan, rule_c, rule_key, rule_post and list tables into run-time records
 * through the Row adapter, which reads the current row of a query by column name. The four plan
 * and rule loaders return a record whose found flag stays false, with a message, when the id is
 * empty or no row matches. LoadArticle and LoadTestArticle both fill an ArticleJob and pass it to
 * LoadArticleRules. That function loads and validates the plan, then the collection, intermediate
 * and publish rules in that order, stops at the first failure, and finally gathers the data item
 * names for BuildDataItems.
 */
#include "store/loaders.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "rules/blocks.h"
#include "rules/pattern.h"
#include "rules/text.h"
#include "store/item_flags.h"
#include "store/row.h"
#include "store/validate.h"

namespace gw::store {

namespace {

using rules::TrimBlanks;

// Reads the current row of a query by column name.
class Row {
public:
    // Holds a reference to the query, so a Row is only usable while that Rows object lives, and it
    // reads whatever row the query is on at the time of each call.
    explicit Row(const Rows& row) : row_(row) {}
    std::string Text(std::string_view column) const { return ReadText(row_, column); }
    std::string Trimmed(std::string_view column) const { return TrimBlanks(Text(column)); }
    // Trimmed, and cleared when it is only the "http://" an address field starts with.
    std::string Address(std::string_view column) const {
        std::string value = Trimmed(column);
        return rules::AsciiLower(value) == "http://" ? std::string() : value;
    }
    std::int32_t Int(std::string_view column) const { return ReadInt(row_, column); }
    // The fallback applies only when ReadOptionalInt returns no value for the column; a present
    // value, zero included, is used as read.
    std::int32_t IntOr(std::string_view column, std::int32_t fallback) const {
        return ReadOptionalInt(row_, column).value_or(fallback);
    }
    bool Bool(std::string_view column) const { return ReadBool(row_, column); }
    // The double from ReadDouble is narrowed to float, so any precision beyond float's is lost.
    float Float(std::string_view column) const { return static_cast<float>(ReadDouble(row_, column)); }
    bool Has(std::string_view column) const { return HasColumn(row_, column); }

private:
    const Rows& row_;
};

// Strips only the end of the text: bytes of value 32 or less (space, tab, CR, LF and the other
// control bytes) and the three-byte sequence tested below, repeatedly and in any mix. Leading
// blanks survive, so " a b" followed by CR LF and a tab becomes " a b".
std::string TrimRight(std::string_view text) {
    while (!text.empty()) {
        if (static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
        else if (text.ends_with("\xE3\x80\x80")) text.remove_suffix(3);
        else break;
    }
    return std::string(text);
}

// The non-blank lines of a list column, each trimmed.
std::vector<std::string> Entries(std::string_view column) {
    std::vector<std::string> entries;
    for (const std::string& line : ColumnLines(column)) {
        std::string entry = TrimBlanks(line);
        if (!entry.empty()) entries.push_back(std::move(entry));
    }
    return entries;
}

// No separator goes before the first piece or after the last; an empty vector gives an empty
// string, and a single piece is returned alone.
std::string Join(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) out += separator;
        out += pieces[i];
    }
    return out;
}

bool Contains(const std::vector<std::string>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// usenum entries of the table, picked at random without repetition.
std::string ReduceTable(const std::string& table, std::int32_t usenum, rules::RandomEngine& random) {
    std::vector<std::string> remaining = Entries(table);
    if (usenum <= 0 || static_cast<std::size_t>(usenum) >= remaining.size()) return table;
    std::vector<std::string> picked;
    for (std::int32_t i = 0; i < usenum; ++i) {
        const std::size_t at = std::uniform_int_distribution<std::size_t>(0, remaining.size() - 1)(random);
        picked.push_back(std::move(remaining[at]));
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return Join(picked, "\r\n");
}

// True when the block lists the name as one of its lines.
bool ListsItem(std::string_view block, std::string_view name) { return Contains(Entries(block), name); }

// The names that are always published; BuildDataItems marks any other item published only when a
// publish parameter template references it.
bool IsFixedItem(std::string_view name) {
    return name == "标题" || name == "正文" || name == "缩略图" || name == "文章网址";
}

// The reference form an item takes inside a publish parameter template; BuildDataItems both
// searches paralistvalue for it and writes it into default templates.
std::string RefTag(std::string_view name) { return "<[" + std::string(name) + "]>"; }

// The plan of article.planid with its three rules and the article's data items; leaves
// article.loaded false with the first message on a failure.
void LoadArticleRules(Connection& db, const Settings& settings, PlanRecord& plan, ArticleJob& article,
                      rules::RandomEngine& random);

}  // namespace

// Trimming comes first because from_chars accepts no leading blank. The text must then be a
// decimal number up to its very end, so "12a", an empty text and a number outside the int64 range
// all give nothing. A leading minus is accepted, so "-5" gives -5.
RecordId ParseId(std::string_view text) {
    const std::string trimmed = TrimBlanks(text);
    std::int64_t id = 0;
    const char* end = trimmed.data() + trimmed.size();
    const auto [ptr, error] = std::from_chars(trimmed.data(), end, id);
    if (trimmed.empty() || error != std::errc() || ptr != end) return std::nullopt;
    return id;
}

// Walks from one break to the next. The text "a", CR LF, "b", LF gives "a" and "b", because the
// loop ends once from reaches the end. An LF followed by a CR counts as two breaks and yields an
// empty line between them; an empty text gives no lines.
std::vector<std::string> ColumnLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", from);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(from));
            break;
        }
        lines.emplace_back(text.substr(from, end - from));
        // A CR directly followed by an LF is skipped as one break; any other CR or LF is skipped
        // as one character.
        from = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

// Fields are read only after a row is found; chkmode and plandelay fall back to 0 and 30 when
// their columns yield no value.
PlanRecord LoadPlan(Connection& db, RecordId id) {
    PlanRecord plan;
    if (!id) {
        plan.message = "方案编号无效";
        return plan;
    }
    Rows query = db.Query("select * from plan where id=?", *id);
    if (!query.Next()) {
        plan.message = "未找到该方案";
        return plan;
    }
    const Row row(query);
    plan.found = true;
    plan.id = row.Int("id");
    plan.name = row.Trimmed("name");
    plan.rulecj = row.Int("rulecj");
    plan.rulemg = row.Int("rulemg");
    plan.rulepost = row.Int("rulepost");
    plan.ymdir = row.Int("ymdir");
    plan.deldownfile = row.Bool("deldownfile");
    plan.forcepost = row.Bool("forcepost");
    plan.delerrfile = row.Bool("delerrfile");
    plan.selfchk = row.Bool("selfchk");
    plan.chkmode = row.IntOr("chkmode", 0);
    plan.prename = row.Trimmed("prename");
    plan.filepath = row.Trimmed("filepath");
    plan.postsort = row.Bool("postsort");
    plan.plandelay = row.IntOr("plandelay", 30);
    plan.istime = row.Bool("istime");
    // Only the content of the autotime block inside the column's own text is kept, and it is then
    // trimmed.
    plan.autotime = TrimBlanks(rules::ExtractBlock("autotime", row.Text("autotime")));
    plan.dayaction = row.Int("dayaction");
    plan.postnum = row.Int("postnum");
    plan.keepfilename = row.Bool("keepfilename");
    return plan;
}

CollectionRule LoadCollectRule(Connection& db, RecordId id, const Settings& settings) {
    CollectionRule rule;
    if (!id) {
        rule.message = "采集规则编号无效";
        return rule;
    }
    Rows query = db.Query("select * from rule_c where id=?", *id);
    if (!query.Next()) {
        rule.message = "未找到该采集规则";
        return rule;
    }
    const Row row(query);
    rule.found = true;
    rule.id = row.Int("id");
    rule.name = row.Trimmed("name");
    rule.Urllist = row.Address("Urllist");
    rule.RLlist = row.Text("RLlist");
    rule.RLlisttitle = row.Text("RLlisttitle");
    rule.Urlfile = row.Address("Urlfile");
    rule.spfrompage = row.Trimmed("spfrompage");
    rule.subpagemax = row.Int("subpagemax");
    rule.subpageflag = row.Int("subpageflag");
    rule.subpagepost = row.Bool("subpagepost");
    rule.subpageRL2 = row.Trimmed("subpageRL2");
    rule.subpageurl2 = row.Trimmed("subpageurl2");
    rule.RLpage = row.Text("RLpage");
    rule.RLpageurl = row.Text("RLpageurl");
    rule.URLpage = row.Address("URLpage");
    rule.subpagestart = row.Trimmed("subpagestart");
    rule.subpageend = row.Trimmed("subpageend");
    rule.subpagestep = row.Int("subpagestep");
    rule.subpagecode = row.Trimmed("subpagecode");
    rule.subpageendcode = row.Trimmed("subpageendcode");
    rule.spcodevalid = row.Int("spcodevalid");
    rule.spendcodevalid = row.Int("spendcodevalid");
    rule.len_t = row.Int("len_t");
    rule.lentl = row.Int("lentl");
    // Blank lines would become empty alternatives that match everywhere.
    rule.urlattr = Join(Entries(row.Text("urlattr")), "|");
    rule.ljxzlw = row.Trimmed("ljxzlw");
    rule.down = row.Bool("down");
    rule.URLlogin = row.Address("URLlogin");
    rule.lgcookies = row.Text("lgcookies");
    rule.filetype = row.Trimmed("filetype");
    rule.filedownurl = row.Trimmed("filedownurl");
    // Each non-blank sign line passes through EscapePatternText before the lines are joined with
    // |, in the same way urlattr's lines are joined above.
    std::vector<std::string> signs = Entries(row.Text("filedownsign"));
    for (std::string& sign : signs) sign = rules::EscapePatternText(sign);
    rule.filedownsign = Join(signs, "|");
    rule.userparaname = row.Text("userparaname");
    rule.userpararule = row.Text("userpararule");
    rule.userparaflag = row.Text("userparaflag");
    rule.sort = row.Int("sort");
    rule.getall = row.Bool("getall");
    // A missing or negative getnum becomes 0.
    rule.getnum = std::max(row.IntOr("getnum", 0), 0);
    rule.pagesname = row.Text("pagesname");
    rule.pagesitem = row.Text("pagesitem");
    rule.pagesrule = row.Text("pagesrule");
    rule.pagesurl = row.Text("pagesurl");
    rule.zhengliname = row.Text("zhengliname");
    rule.zhengliitem = row.Text("zhengliitem");
    rule.Compresspage = row.Bool("Compresspage");
    rule.charset = row.Int("charset");
    rule.accessdelay = row.Int("accessdelay");
    rule.isurlencode = row.Bool("isurlencode");
    rule.cachecontrol = row.Bool("cachecontrol");
    rule.usegetpost = row.Bool("usegetpost");
    rule.usessl = row.Bool("usessl");
    rule.testurl = row.Text("testurl");
    // Only these four pattern columns depend on the setting; the other Text fields keep their
    // blanks either way.
    if (settings.istrimrule) {
        rule.RLlist = TrimBlanks(rule.RLlist);
        rule.RLlisttitle = TrimBlanks(rule.RLlisttitle);
        rule.RLpage = TrimBlanks(rule.RLpage);
        rule.RLpageurl = TrimBlanks(rule.RLpageurl);
    }
    return rule;
}

// The synonym table first loses only its trailing blanks and is then cut down by ReduceTable using
// usenum, so leading blanks of the first line are kept.
IntermediateRule LoadKeyRule(Connection& db, RecordId id, rules::RandomEngine& random) {
    IntermediateRule rule;
    if (!id) {
        rule.message = "中间规则编号无效";
        return rule;
    }
    Rows query = db.Query("select * from rule_key where id=?", *id);
    if (!query.Next()) {
        rule.message = "未找到该中间规则";
        return rule;
    }
    const Row row(query);
    rule.found = true;
    rule.id = row.Int("id");
    rule.name = row.Text("name");
    rule.key_title = row.Trimmed("key_title");
    rule.key_content = row.Trimmed("key_content");
    rule.mg_title = row.Trimmed("mg_title");
    rule.mg_content = row.Trimmed("mg_content");
    rule.synword = TrimRight(row.Text("synword"));
    rule.usenum = row.Int("usenum");
    rule.psortlevel = row.Int("psortlevel");
    rule.imgmark = row.Bool("imgmark");
    rule.imgmarkfilename = row.Text("imgmarkfilename");
    rule.imgwz = row.Int("imgwz");
    rule.imgalpha = row.Int("imgalpha");
    rule.logow = row.Float("logow");
    rule.logoh = row.Float("logoh");
    // Runs after usenum is read; with usenum 0 or at least the table's entry count, the TrimRight
    // result stays as it is.
    rule.synword = ReduceTable(rule.synword, rule.usenum, random);
    return rule;
}

// FTPport and ftpproxyport default to 21 and 80 when their columns yield no value; replyfield
// falls back to pcontent at the end.
PublishRule LoadPostRule(Connection& db, RecordId id) {
    PublishRule rule;
    if (!id) {
        rule.message = "发布规则编号无效";
        return rule;
    }
    Rows query = db.Query("select * from rule_post where id=?", *id);
    if (!query.Next()) {
        rule.message = "未找到该发布规则";
        return rule;
    }
    const Row row(query);
    rule.found = true;
    rule.id = row.Int("id");
    rule.name = row.Text("name");
    rule.URLchk = row.Address("URLchk");
    rule.URLpost = row.Address("URLpost");
    rule.URLreply = row.Address("URLreply");
    rule.replyfield = row.Trimmed("replyfield");
    rule.isreply = row.Bool("isreply");
    // Databases older than the length limits have none of the four columns.
    if (row.Has("Len_t_s") && row.Has("Len_t_l") && row.Has("Len_c_s") && row.Has("len_c_l")) {
        // Negative lengths are taken as their absolute value; when any of the four columns is
        // absent, all four keep the record's defaults.
        rule.Len_t_s = std::abs(row.Int("Len_t_s"));
        rule.Len_t_l = std::abs(row.Int("Len_t_l"));
        rule.Len_c_s = std::abs(row.Int("Len_c_s"));
        rule.len_c_l = std::abs(row.Int("len_c_l"));
    }
    rule.iscut = row.Bool("iscut");
    rule.ptitle = row.Trimmed("ptitle");
    rule.pcontent = row.Trimmed("pcontent");
    rule.puser = row.Trimmed("puser");
    rule.ppsw = row.Trimmed("ppsw");
    rule.pfiles = row.Trimmed("pfiles");
    rule.psurl = row.Trimmed("psurl");
    rule.para1 = row.Trimmed("para1");
    rule.userlist = row.Trimmed("userlist");
    rule.accountmod = row.Bool("accountmod");
    rule.paralist = row.Trimmed("paralist");
    rule.paralistvalue = row.Trimmed("paralistvalue");
    rule.FTP = row.Bool("FTP");
    rule.FTPserver = row.Trimmed("FTPserver");
    rule.FTPport = row.IntOr("FTPport", 21);
    rule.FTPuser = row.Trimmed("FTPuser");
    rule.FTPpsw = row.Trimmed("FTPpsw");
    rule.FTPpasv = row.Int("FTPpasv");
    rule.ftpisproxy = row.Int("ftpisproxy");
    rule.ftpproxyurl = row.Trimmed("ftpproxyurl");
    rule.ftpproxyport = row.IntOr("ftpproxyport", 80);
    rule.ftpproxyuser = row.Trimmed("ftpproxyuser");
    rule.ftpproxypwd = row.Trimmed("ftpproxypwd");
    rule.ymupdir = row.Int("ymupdir");
    rule.codepage = row.Int("codepage");
    rule.TransLang = row.Int("TransLang");
    // The entries are wrapped in commas at both ends, so the lines "a" and "b" give ",a,b," and an
    // empty column gives ",,". Every entry, the first and last included, therefore sits between
    // two commas.
    rule.TransParas = "," + Join(Entries(row.Text("TransParas")), ",") + ",";
    rule.transmod = row.Int("transmod");
    rule.pathfile = row.Trimmed("pathfile");
    rule.URLfile = row.Trimmed("URLfile");
    rule.isloginpost = row.Bool("isloginpost");
    rule.postcookies = row.Text("postcookies");
    rule.postokcode = row.Trimmed("postokcode");
    rule.postaddurl = row.Text("postaddurl");
    // The referer is kept only for a rule with isloginpost set; otherwise it is cleared, whatever
    // the column holds.
    rule.postreferer = rule.isloginpost ? row.Trimmed("postreferer") : std::string();
    rule.isubb = row.Bool("isubb");
    rule.iscrlf = row.Bool("iscrlf");
    rule.ftpdelay = row.Int("ftpdelay");
    // Must follow the read of pcontent: an empty reply field takes the content parameter's name.
    if (rule.replyfield.empty()) rule.replyfield = rule.pcontent;
    return rule;
}

// For each name in order, the item's extraction rule is that name's block in cj.userpararule and
// its flags come from ReadItemFlags over cj.userparaflag. Its page_level is the 1-based line of
// cj.pagesname whose block in pagesitem first lists the name; with no such line, page_level keeps
// its default. The publish parameters are the blocks of post.paralistvalue in order, followed by
// each non-empty ptitle, pcontent and psurl not already among them. Both output vectors are
// cleared first, so a repeated call replaces rather than appends.
void BuildDataItems(ArticleJob& article, const std::vector<std::string>& names, const Settings& settings) {
    const CollectionRule& cj = article.cj;
    const PublishRule& post = article.post;
    const std::vector<std::string> pages = ColumnLines(cj.pagesname);
    article.items.clear();
    article.post_params.clear();
    for (const std::string& name : names) {
        DataItem item;
        item.name = name;
        item.rule = rules::ExtractBlock(name, cj.userpararule);
        if (settings.istrimrule) item.rule = TrimBlanks(item.rule);
        item.published = IsFixedItem(name);
        const ItemFlags flags = ReadItemFlags(cj.userparaflag, name);
        item.multiple = flags.many;
        item.has_files = flags.download;
        item.is_file_url = flags.is_url;
        item.cleaning_group = flags.group;
        item.rewrite = flags.rewrite;
        item.extension = flags.extension;
        item.paged = flags.paged;
        item.trim = flags.trim;
        item.not_empty = flags.not_empty;
        item.decode = flags.decode;
        for (std::size_t level = 1; level <= pages.size(); ++level) {
            const std::string page = TrimBlanks(pages[level - 1]);
            if (!cj.spfrompage.empty() && page == cj.spfrompage) article.paging_level = static_cast<std::int32_t>(level);
            if (ListsItem(rules::ExtractBlock(page, cj.pagesitem), name)) {
                item.page_level = static_cast<std::int32_t>(level);
                break;
            }
        }
        // An item that any parameter template references as its RefTag is published even when it
        // is not a fixed item.
        if (rules::FindText(RefTag(name), post.paralistvalue, false) != 0) item.published = true;
        article.items.push_back(std::move(item));
    }

    std::vector<std::string> param_names;
    std::vector<std::string> templates;
    // SplitBlocks yields names and contents in parallel. The resize keeps templates exactly as
    // long as param_names, so the indexed loop below stays in range, and a parameter without
    // content gets an empty template.
    rules::SplitBlocks(post.paralistvalue, param_names, templates);
    templates.resize(param_names.size());
    // Each pair links a publish rule field holding a parameter name to the fixed item whose
    // reference fills that parameter; the first members refer to post's own strings.
    const std::pair<const std::string&, std::string_view> fixed[] = {
        {post.ptitle, "标题"}, {post.pcontent, "正文"}, {post.psurl, "文章网址"}};
    for (const auto& [param, item_name] : fixed) {
        // A fixed parameter that is unset, or already defined in paralistvalue, adds nothing here.
        if (param.empty() || Contains(param_names, param)) continue;
        param_names.push_back(param);
        templates.push_back(RefTag(item_name));
    }
    for (std::size_t i = 0; i < param_names.size(); ++i) {
        PublishParam param{param_names[i], templates[i], {}};
        // A parameter defined in paralistvalue with no content still gets a fixed item's reference
        // when its name equals ptitle, pcontent or psurl. For example, an empty block named like
        // ptitle takes the reference of ptitle's item; every other empty template stays empty.
        if (param.value_template.empty()) {
            for (const auto& [fixed_param, item_name] : fixed)
                if (!fixed_param.empty() && param.name == fixed_param) {
                    param.value_template = RefTag(item_name);
                    break;
                }
        }
        article.post_params.push_back(std::move(param));
    }
}

// plan is reset before anything else, so every early return leaves an empty plan rather than one
// from an earlier call. A missing id, a missing row, and a null or empty title all give the same
// message.
ArticleJob LoadArticle(Connection& db, RecordId id, const Settings& settings, PlanRecord& plan,
                       rules::RandomEngine& random) {
    ArticleJob article;
    plan = PlanRecord{};
    if (!id) {
        article.message = "未找到该文章";
        return article;
    }
    Rows query = db.Query("select * from list where id=?", *id);
    if (!query.Next()) {
        article.message = "未找到该文章";
        return article;
    }
    const Row row(query);
    if (IsNull(query, "title") || row.Text("title").empty()) {
        article.message = "未找到该文章";
        return article;
    }
    article.id = row.Int("id");
    article.planid = row.Int("planid");
    article.cid = row.Int("cid");
    article.listlink = row.Trimmed("listlink");
    // stored_title and stored_time keep the values as read, beside the working copies title and
    // posttime.
    article.stored_title = row.Text("title");
    article.title = article.stored_title;
    article.link = row.Trimmed("link");
    article.litpic = row.Trimmed("litpic");
    article.paras = row.Trimmed("paras");
    article.posttime = TrimBlanks(row.Text("posttime"));
    // An empty stored posttime is replaced by Now() before stored_time copies it, so stored_time
    // is never empty.
    if (article.posttime.empty()) article.posttime = Now();
    article.stored_time = article.posttime;
    article.error_code = row.Int("errflag");
    // tries reads 0 when the list table has no tries column.
    article.tries = HasColumn(query, "tries") ? row.Int("tries") : 0;
    LoadArticleRules(db, settings, plan, article, random);
    return article;
}

// No list row is read: the given link serves as both the article address and the list address, id
// stays at its default, and the rules load with the process-wide random engine.
ArticleJob LoadTestArticle(Connection& db, RecordId plan_id, const std::string& link, const Settings& settings,
                           PlanRecord& plan) {
    ArticleJob article;
    plan = PlanRecord{};
    if (!plan_id) {
        article.message = "未找到该方案";
        return article;
    }
    // The id is narrowed to 32 bits to fit planid.
    article.planid = static_cast<std::int32_t>(*plan_id);
    article.link = link;
    article.listlink = link;
    article.posttime = Now();
    article.stored_time = article.posttime;
    LoadArticleRules(db, settings, plan, article, rules::ProcessRandom());
    return article;
}

namespace {

// paging_level starts at -1 and stays there unless BuildDataItems reaches the spfrompage line. A
// validator returning nonzero stops the load with the failing record's own message; the later
// rules are then not read at all, and loaded stays false.
void LoadArticleRules(Connection& db, const Settings& settings, PlanRecord& plan, ArticleJob& article,
                      rules::RandomEngine& random) {
    article.paging_level = -1;
    plan = LoadPlan(db, article.planid);
    if (ValidatePlan(plan) != 0) {
        article.message = plan.message;
        return;
    }
    article.cj = LoadCollectRule(db, plan.rulecj, settings);
    if (ValidateCollectRule(article.cj, plan.name) != 0) {
        article.message = article.cj.message;
        return;
    }
    article.key = LoadKeyRule(db, plan.rulemg, random);
    if (ValidateKeyRule(article.key, plan.name) != 0) {
        article.message = article.key.message;
        return;
    }
    article.post = LoadPostRule(db, plan.rulepost);
    if (ValidatePostRule(article.post, plan.name) != 0) {
        article.message = article.post.message;
        return;
    }

    // Each name once, in the order of the pages; an item listed on two pages is still one item.
    std::vector<std::string> contents;
    std::vector<std::string> page_names;
    // Only the contents matter here: they are joined and re-split so that every non-blank line of
    // every page counts once.
    rules::SplitBlocks(article.cj.pagesitem, page_names, contents);
    std::vector<std::string> names;
    for (const std::string& line : Entries(Join(contents, "\r\n")))
        if (!Contains(names, line)) names.push_back(line);
    // A collection rule listing no items on any page fails here, before the fixed names below
    // could make the list non-empty.
    if (names.empty()) {
        article.message = "采集页未设置任何下属数据项";
        return;
    }
    // Three of IsFixedItem's four names are appended when no page lists them; the fourth gets an
    // item only if a page lists it.
    for (const std::string_view fixed : {"标题", "缩略图", "文章网址"})
        if (!Contains(names, fixed)) names.emplace_back(fixed);
    BuildDataItems(article, names, settings);

    // There is one slot per line of pagesname, plus slot 0 for the list page, which starts as
    // listlink. Two page lines give three slots, and the indexes match the page_level values set
    // by BuildDataItems.
    const std::size_t levels = ColumnLines(article.cj.pagesname).size() + 1;
    article.page_texts.assign(levels, std::string());
    article.page_urls.assign(levels, std::string());
    article.page_urls[0] = article.listlink;
    // Set only after every step above has succeeded.
    article.loaded = true;
}

}  // namespace

}  // namespace gw::store
