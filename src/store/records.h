#pragma once
// The run-time records: in-memory copies of one plan, one rule of each kind and one article in
// work, filled and normalised by the loaders (loaders.h) and checked by validate.h.
#include <cstdint>
#include <string>
#include <vector>

namespace gw::store {

// One row of plan.
struct PlanRecord {
    bool found = false;
    std::string message;
    std::int32_t id = 0;
    std::string name;
    std::int32_t rulecj = 0;    // 0: not set
    std::int32_t rulemg = 0;    // 0: not set
    std::int32_t rulepost = 0;  // 0: not set
    std::int32_t ymdir = 0;
    bool deldownfile = false;
    bool forcepost = false;
    bool delerrfile = false;
    bool selfchk = false;
    std::int32_t chkmode = 0;  // 0 by URL, 1 by title, 2 both, 3 none
    std::string prename;
    std::string filepath;
    bool postsort = false;  // true: upload files before publishing
    std::int32_t plandelay = 30;
    bool istime = false;
    std::string autotime;  // start;end;,days, (the content of the autotime block)
    std::int32_t dayaction = 0;
    std::int32_t postnum = 0;
    bool keepfilename = false;
};

// One row of rule_c.
struct CollectionRule {
    bool found = false;
    std::string message;
    std::int32_t id = 0;
    std::string name;
    std::string Urllist;
    std::string RLlist;
    std::string RLlisttitle;
    std::string Urlfile;
    std::string spfrompage;
    std::int32_t subpagemax = 0;
    std::int32_t subpageflag = 0;  // 0 none, 1 collection mode, 2 logic mode
    bool subpagepost = false;
    std::string subpageRL2;
    std::string subpageurl2;
    std::string RLpage;
    std::string RLpageurl;
    std::string URLpage;
    std::string subpagestart;
    std::string subpageend;
    std::int32_t subpagestep = 0;
    std::string subpagecode;
    std::string subpageendcode;
    std::int32_t spcodevalid = 0;
    std::int32_t spendcodevalid = 0;
    std::int32_t len_t = 0;
    std::int32_t lentl = 0;
    std::string urlattr;  // attribute names joined with "|"
    std::string ljxzlw;
    bool down = false;
    std::string URLlogin;
    std::string lgcookies;
    std::string filetype;
    std::string filedownurl;
    std::string filedownsign;  // attribute names, escaped for a pattern, joined with "|"
    std::string userparaname;
    std::string userpararule;
    std::string userparaflag;
    std::int32_t sort = 0;  // 0 bottom-up, 1 top-down, 2 random
    bool getall = false;
    std::int32_t getnum = 0;
    std::string pagesname;
    std::string pagesitem;
    std::string pagesrule;
    std::string pagesurl;
    std::string zhengliname;
    std::string zhengliitem;
    bool Compresspage = false;
    std::int32_t charset = 0;  // 0 detect, 1 UTF-8, 2 not UTF-8
    std::int32_t accessdelay = 0;
    bool isurlencode = false;
    bool cachecontrol = false;
    bool usegetpost = false;
    bool usessl = false;
    std::string testurl;
};

// One row of rule_key.
struct IntermediateRule {
    bool found = false;
    std::string message;
    std::int32_t id = 0;
    std::string name;
    std::string key_title;
    std::string key_content;
    std::string mg_title;
    std::string mg_content;
    std::string synword;  // one entry per line, reduced to usenum entries
    std::int32_t usenum = 0;
    std::int32_t psortlevel = 0;
    bool imgmark = false;
    std::string imgmarkfilename;
    std::int32_t imgwz = 0;
    std::int32_t imgalpha = 0;
    float logow = 0;
    float logoh = 0;
};

// One row of rule_post.
struct PublishRule {
    bool found = false;
    std::string message;
    std::int32_t id = 0;
    std::string name;
    std::string URLchk;
    std::string URLpost;
    std::string URLreply;
    std::string replyfield;
    bool isreply = false;
    std::int32_t Len_t_s = 0;
    std::int32_t Len_t_l = 200;
    std::int32_t Len_c_s = 0;
    std::int32_t len_c_l = 5000;
    bool iscut = false;
    std::string ptitle;
    std::string pcontent;
    std::string puser;
    std::string ppsw;
    std::string pfiles;
    std::string psurl;
    std::string preplyno = "replyno";
    std::string para1;
    std::string userlist;
    bool accountmod = false;
    std::string paralist;
    std::string paralistvalue;
    bool FTP = false;
    std::string FTPserver;
    std::int32_t FTPport = 21;
    std::string FTPuser;
    std::string FTPpsw;
    std::int32_t FTPpasv = 0;      // 0 PORT, 1 PASV, 2 automatic
    std::int32_t ftpisproxy = 0;   // 0 none, 1 HTTP, 2 SOCKS5
    std::string ftpproxyurl;
    std::int32_t ftpproxyport = 80;
    std::string ftpproxyuser;
    std::string ftpproxypwd;
    std::int32_t ymupdir = 0;
    std::int32_t codepage = 0;
    std::int32_t TransLang = 0;
    std::string TransParas;  // ",name1,name2,"
    std::int32_t transmod = 0;
    std::string pathfile;
    std::string URLfile;
    bool isloginpost = false;
    std::string postcookies;
    std::string postokcode;
    std::string postaddurl;
    std::string postreferer;
    bool isubb = false;
    bool iscrlf = false;
    std::int32_t ftpdelay = 0;
};

// One data item of an article.
struct DataItem {
    std::string name;
    std::string value;
    std::string rule;
    bool multiple = false;       // values joined by "#-0-#"
    bool has_files = false;      // the value holds files to download
    bool is_file_url = false;    // the value is a file address to download
    bool rewrite = false;        // synonym replacement
    bool paged = false;          // also collected from the paging pages
    std::string extension;       // for downloaded files; empty when not set
    bool trim = false;
    bool not_empty = false;      // an empty value stops the article
    bool decode = false;         // decode character escapes and entities
    std::string cleaning_group;  // empty when none
    std::int32_t page_level = 0;  // 1-based collection page level; 0 when no page lists it
    bool published = false;
};

// One publish parameter.
struct PublishParam {
    std::string name;
    std::string value_template;  // may refer to data items as <[name]>
    std::string value;           // filled at publish time
};

// One article in work.
struct ArticleJob {
    bool loaded = false;
    std::int32_t error_code = 0;  // errflag
    std::int32_t tries = 0;       // failed attempts so far (list.tries)
    std::string message;
    std::int32_t id = 0;
    std::int32_t planid = 0;
    std::int32_t cid = 0;
    std::string listlink;
    std::string stored_title;
    std::string title;
    bool title_translated = false;  // the working title came back from a translation service
    std::string link;
    std::string litpic;
    std::string paras;
    std::string posttime;     // "yyyy-mm-dd hh:nn:ss"
    std::string stored_time;  // posttime as loaded
    std::vector<std::string> page_texts;  // per level, entry 0 empty
    std::vector<std::string> page_urls;   // per level, entry 0 listlink
    std::vector<DataItem> items;
    std::vector<PublishParam> post_params;
    std::int32_t paging_level = -1;  // level of the page named by spfrompage
    std::string local_folder;
    std::string remote_folder;
    std::string file_list;
    CollectionRule cj;
    IntermediateRule key;
    PublishRule post;
};

}  // namespace gw::store
