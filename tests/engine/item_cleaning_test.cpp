// A data item through the cleaning group it names, with the article's list data.
#include "engine/item_cleaning.h"

#include <gtest/gtest.h>

namespace gw::engine {
namespace {

TEST(CleanItemValue, GroupOfTheCollectionRuleWithTheArticlesListData) {
    store::ArticleJob article;
    article.stored_title = "列表标题";
    article.paras = "<@附加信息2@>作者甲<@/附加信息2@>";
    article.cj.zhengliitem =
        "<@其他@><%~%>a<%=%>b<%~%><@/其他@>\r\n"
        "<@正文整理@><%~%><<%var%>><%=%><%~%> 标题 <%=%><[不存在]><[标题]>/<[附加信息2]><%~%><@/正文整理@>";
    const rules::LocalTime now{2009, 3, 7, 8, 5, 9};
    rules::RandomEngine random(1);
    EXPECT_EQ(CleanItemValue(article, "正文整理", "<p>标题</p>", true, now, random), "列表标题/作者甲");
    // Without trimming the rule " 标题 " finds nothing.
    EXPECT_EQ(CleanItemValue(article, "正文整理", "<p>标题</p>", false, now, random), "标题");
    EXPECT_EQ(CleanItemValue(article, "  ", "<p>x</p>", true, now, random), "<p>x</p>");
    EXPECT_EQ(CleanItemValue(article, "没有", "<p>x</p>", true, now, random), "<p>x</p>");
}

}  // namespace
}  // namespace gw::engine
