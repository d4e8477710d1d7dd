# The same job as whole_run_bench's gleanwrightd run, done by a Scrapy spider: the list page, each
# article's title and body, the body's five cleaning rules and its links completed, line breaks
# taken out, one form post per article to the target in GBK, as the publish rule sends it.
# Run by whole_run_bench: python3 -m scrapy runspider scrapy_spider.py -a base=URL
import re

import scrapy

# The cleaning group of the benchmark's collection rule, in its order.
CLEANING = [
    (re.compile(r"<script[\s\S]*?</script>", re.I), ""),
    (re.compile(r"<span[\s\S]*?>", re.I), ""),
    (re.compile(r"</span>", re.I), ""),
    (re.compile(r'class="[\s\S]*?"', re.I), ""),
    (re.compile(r"清河镇"), "青河镇"),
]
# Addresses in href and src; absolute ones and mailto:/javascript: links stay as they are.
LINK = re.compile(r"""((?:href|src)\s*=\s*["']?)([^"'\s>]+)""", re.I)
KEPT = re.compile(r"^(?:[a-z][a-z0-9+.-]*:|//)|mailto:|javascript:", re.I)


class ArticleSpider(scrapy.Spider):
    name = "articles"
    custom_settings = {"LOG_LEVEL": "WARNING", "ROBOTSTXT_OBEY": False, "TELNETCONSOLE_ENABLED": False,
                       "REQUEST_FINGERPRINTER_IMPLEMENTATION": "2.7"}

    def start_requests(self):
        yield scrapy.Request(self.base + "/list.html", callback=self.parse_list)

    def parse_list(self, response):
        region = re.search(r"<ul>(.*?)</ul>", response.text, re.S).group(1)
        for link in re.findall(r'<a href="([^"]*)">', region):
            yield response.follow(link, callback=self.parse_article)

    def parse_article(self, response):
        text = response.text
        title = re.search(r"<h1>(.*?)</h1>", text, re.S).group(1)
        body = re.search(r'<div id="body">(.*?)</div></body>', text, re.S).group(1)
        for pattern, replacement in CLEANING:
            body = pattern.sub(replacement, body)

        def complete(match):
            address = match.group(2)
            return match.group(0) if KEPT.search(address) else match.group(1) + response.urljoin(address)

        body = LINK.sub(complete, body).replace("\r\n", "")
        yield scrapy.FormRequest(self.base + "/post.php", formdata={"title": title, "content": body},
                                 encoding="gbk", callback=self.posted, dont_filter=True)

    def posted(self, response):
        pass
