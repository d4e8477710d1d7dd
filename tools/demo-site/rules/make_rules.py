#!/usr/bin/env python3
"""Writes the three rule texts of the demo plan as the Windows program writes rule texts (GBK,
CR LF, each value's GBK bytes in Base64 broken after 76 characters). {{BASE}} stands for the demo
site's address (ending in "/") and {{FOLDER}} for the program folder; `demo-site prepare` fills
them in before it imports the texts. Run it in this folder after changing a rule."""
import base64

CRLF = "\r\n"


def section(column, value):
    encoded = base64.b64encode(value.encode("gbk")).decode("ascii")
    lines = CRLF.join(encoded[i:i + 76] for i in range(0, len(encoded), 76))
    return "[" + column + "]" + CRLF + lines + CRLF + "[/" + column + "]"


def rule_text(word, name, sections):
    head = ["# GW" + word + "规则文本", "# " + word + "规则名称：" + name, "# 版本号：2.6",
            "# 生成时间：2026-12-13 9:00:00", "#"]
    return CRLF.join(head + [section(c, v) for c, v in [("name", name)] + sections])


def block(key, value):
    return "<@" + key + "@>" + value + "<@/" + key + "@>"


def lines(*items):
    return CRLF.join(items)


def write(file_name, text):
    with open(file_name, "wb") as f:
        f.write(text.encode("gbk"))


# Data item options: many, download, is URL, cleaning group, rewrite, extension, paged, trim,
# not empty, decode.
TITLE_FLAGS = "0,0,0, ,0, ,0,-1,-1,-1"
CONTENT_FLAGS = "0,-1,0, ,0, ,-1,-1,-1,0"

write("collection.txt", rule_text("采集", "演示新闻采集", [
    ("charset", "0"), ("sort", "0"), ("getall", "True"), ("getnum", "0"),
    ("isurlencode", "True"), ("usessl", "False"),
    ("urllist", lines("{{BASE}}news/list.html", "{{BASE}}news/list_2.html")),
    ("rllist", "<ul class=\"news-list\"><%content%></ul>"),
    ("rllisttitle", "<a href=\"<%fileid%>\"><%title%></a>"),
    ("userparaname", lines("缩略图", "标题", "正文", "文章网址")),
    ("userpararule", lines(block("标题", "<h1 class=\"title\"><%content%></h1>"),
                           block("正文", "<div class=\"content\"><%content%></div>"))),
    ("userparaflag", lines(block("标题", TITLE_FLAGS), block("正文", CONTENT_FLAGS))),
    ("pagesname", "正文页"),
    ("pagesitem", block("正文页", lines("标题", "正文"))),
    ("subpageflag", "1"), ("spfrompage", "正文页"), ("subpagemax", "10"),
    ("rlpage", "<div class=\"pages\"><%content%></div>"),
    ("rlpageurl", "<a href=\"<%fileid%>\">"),
    ("down", "True"), ("filetype", lines("png", "jpg")), ("filedownsign", "src"),
]))

write("intermediate.txt", rule_text("中间", "演示中间规则", [
    ("psortlevel", "0"),
    ("imgmark", "True"), ("imgmarkfilename", "{{FOLDER}}/mark.png"), ("imgwz", "9"),
    ("imgalpha", "160"), ("logow", "2"), ("logoh", "2"),
]))

write("publish.txt", rule_text("发布", "演示发布规则", [
    ("urlchk", "{{BASE}}target/api.php?action=check&title=<%title%>"),
    ("urlpost", "{{BASE}}target/api.php?action=post"),
    ("ptitle", "title"), ("pcontent", "content"), ("psurl", "fromurl"), ("pfiles", "files"),
    ("paralist", lines("title", "content", "fromurl", "author")),
    ("paralistvalue", lines(block("title", "<[标题]>"), block("content", "<[正文]>"),
                            block("fromurl", "<[文章网址]>"), block("author", "演示编辑"))),
    ("len_t_s", "0"), ("len_t_l", "200"), ("len_c_s", "0"), ("len_c_l", "20000"),
    ("codepage", "0"), ("iscrlf", "True"), ("urlfile", "{{BASE}}target/files/"),
]))
