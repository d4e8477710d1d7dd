# The same job as whole_run_bench's gleanwrightd run, done by a Scrapy spider: the list page, each
# article's title and body, the body's links completed, one form post per article to the target.
# Run by whole_run_bench: python3 -m scrapy runspider scrapy_spider.py -a base=URL
import re

import scrapy


class ArticleSpider(scrapy.Spider):
    name = "articles"
    custom_settings = {"LOG_LEVEL": "WARNING", "ROBOTSTXT_OBEY": False, "TELNETCONSOLE_ENABLED": False}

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
        body = re.sub(r'href="(/[^"]*)"', lambda m: 'href="' + response.urljoin(m.group(1)) + '"', body)
        yield scrapy.FormRequest(self.base + "/post.php", formdata={"title": title, "content": body},
                                 callback=self.posted, dont_filter=True)

    def posted(self, response):
        pass
