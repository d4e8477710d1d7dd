// A publish rule made in the window from nothing, with a fixed parameter, a template parameter
// and a code page, publishes the demo source site's articles to the demo target through
// gleanwrightd --once: what the window stores is what the engine needs.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <cctype>
#include <memory>
#include <string>

#include "editor_fixture.h"
#include "support/demo_folder.h"
#include "ui/publish_rule_editor.h"

namespace gw::ui {
namespace {

// A form value as the target receives it in UTF-8: every byte but letters and digits escaped.
std::string Utf8FormValue(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c)) out.push_back(static_cast<char>(c));
        else out += {'%', hex[c >> 4], hex[c & 15]};
    }
    return out;
}

void Enter(QLineEdit* field, const QString& text) {
    field->setText(text);
    emit field->textEdited(text);
    emit field->editingFinished();
}

TEST(PublishWindowEndToEnd, ARuleMadeInTheWindowPublishesTheDemoArticles) {
    SetMessageAnswerer([](const MessageRequest& request) {
        ADD_FAILURE() << "unexpected message: " << request.text.toStdString();
        return MessageAnswer{};
    });
    gwtest::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Prepare());
    std::int64_t rule = 0;
    {
        store::Connection db(demo.demo);
        PublishRuleEditor editor(db);
        ASSERT_TRUE(editor.Load());
        editor.show();
        const auto groups = editor.Tree()->findItems("演示发布规则", Qt::MatchExactly);
        ASSERT_EQ(groups.size(), 1);
        editor.Tree()->setCurrentItem(groups[0]);
        groups[0]->setSelected(true);
        editor.findChild<QPushButton*>("Btn_add")->click();
        rule = editor.CurrentItemId();
        ASSERT_NE(rule, 0);

        const QString base = QString::fromStdString(demo.base);
        Enter(editor.findChild<QLineEdit*>("URLchk"), base + "target/api.php?action=check&title=");
        editor.findChild<QLineEdit*>("URLchk")->end(false);
        editor.findChild<QPushButton*>("TB1")->click();
        Enter(editor.findChild<QLineEdit*>("URLpost"), base + "target/api.php?action=post");
        Enter(editor.findChild<QLineEdit*>("ptitle"), "title");
        Enter(editor.findChild<QLineEdit*>("pcontent"), "content");
        Enter(editor.findChild<QLineEdit*>("Lencl"), "20000");
        auto* code_page = editor.findChild<QComboBox*>("CBcodepage");
        code_page->setCurrentIndex(code_page->findText("使用UTF-8"));
        emit code_page->activated(code_page->currentIndex());

        auto* grid = editor.findChild<QTableWidget*>("paralist");
        const std::pair<const char*, const char*> rows[] = {
            {"title", "<[标题]>"}, {"content", "<[正文]>"}, {"author", "演示编辑"}, {"summary", "<[标题]>（摘要）"}};
        for (const auto& [name, value] : rows) {
            editor.findChild<QPushButton*>("Btn_para_add")->click();
            const int at = grid->rowCount() - 1;
            grid->item(at, 0)->setText(name);
            grid->item(at, 1)->setText(value);
        }
        editor.findChild<QPushButton*>("Btn_ok")->click();
        ASSERT_FALSE(editor.isVisible());
        db.Execute("update plan set rulepost=?", rule);
    }
    EXPECT_EQ(gwtest::DbText(demo.Db(), "select URLchk from rule_post where id=" + std::to_string(rule)),
              demo.base + "target/api.php?action=check&title=<%title%>");

    const auto run = gwtest::RunProgram("gleanwrightd", {"--folder", demo.demo.string(), "--once"});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("published 4, failed 0"), std::string::npos) << run.out;
    EXPECT_EQ(demo.Posts(), 4);
    httplib::Client target("127.0.0.1", std::stoi(demo.base.substr(17)));
    const auto answer = target.Get("/target/received.json");
    ASSERT_TRUE(answer);
    const std::string title = "清河镇举办首届冬季农产品展销会";
    EXPECT_NE(answer->body.find("author=" + Utf8FormValue("演示编辑")), std::string::npos) << answer->body;
    EXPECT_NE(answer->body.find("summary=" + Utf8FormValue(title + "（摘要）")), std::string::npos) << answer->body;
    EXPECT_NE(answer->body.find("title=" + Utf8FormValue(title)), std::string::npos) << answer->body;
    SetMessageAnswerer({});
}

}  // namespace
}  // namespace gw::ui
