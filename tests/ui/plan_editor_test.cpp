// The plan window through the object names of its controls: a plan's life in the window, the
// bound fields and their ranges, the schedule, the rule pickers and the queue of a plan whose
// collection rule changes.
#include "ui/plan_editor.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTimeEdit>
#include <QTimer>

#include <filesystem>
#include <memory>

#include "editor_fixture.h"
#include "store/ini_file.h"
#include "ui/item_editors.h"
#include "ui/plan_files_tab.h"
#include "ui/rule_picker.h"

namespace gw::ui {
namespace {

using store::ItemKind;

// Plan windows open on the fixture database with an ini file inside the temporary folder. Articles
// are rows of the list table, tied to a plan by planid.
class PlanEditorTest : public EditorFixture {
protected:
    std::unique_ptr<PlanEditor> Open() {
        auto editor = std::make_unique<PlanEditor>(*db, ini());
        EXPECT_TRUE(editor->Load());
        editor->show();
        return editor;
    }
    // The ini path lies inside the test's own folder, so the daily counters the editor writes stay
    // there.
    std::filesystem::path ini() const { return folder.path() / "Gleanwright.ini"; }
    // postflag 1 marks a published article and 0 an unpublished one.
    void Article(std::int64_t plan, bool published) {
        db->Execute("insert into list (planid, postflag, title) values (?, ?, 't')", plan, published ? 1 : 0);
    }
    std::int64_t Articles(std::int64_t plan) { return Scalar("select count(*) from list where planid=?", plan); }
    std::int64_t Unpublished(std::int64_t plan) {
        return Scalar("select count(*) from list where postflag=0 and planid=?", plan);
    }
};

// One new plan goes through its whole life in the window. The other plan and its article must stay
// untouched throughout.
TEST_F(PlanEditorTest, APlanMadeEditedRenamedCopiedMovedAndDeletedChangesOnlyItsRows) {
    const std::int64_t first = Group(ItemKind::plan, "甲组");
    const std::int64_t second = Group(ItemKind::plan, "乙组");
    const std::int64_t other = Item(ItemKind::plan, "别的方案", first);
    Article(other, false);
    auto editor = Open();

    Select(*editor, Node(*editor, "甲组"));
    Control<QPushButton>(*editor, "Btn_add")->click();
    const std::int64_t made = Scalar("select id from plan where name='新建项' and ?");
    EXPECT_EQ(editor->CurrentItemId(), made);
    // The new row takes the column's default, and the field at the next step shows the same 30.
    EXPECT_EQ(Scalar("select plandelay from plan where id=?", made), 30);  // the column's default

    auto* delay = Control<QLineEdit>(*editor, "plandelay");
    EXPECT_EQ(delay->text(), "30");
    delay->clear();
    Type(delay, "45");
    Control<QCheckBox>(*editor, "selfchk")->click();
    auto* mode = Control<QComboBox>(*editor, "chkmode");
    mode->setCurrentIndex(mode->findText("不检查重复"));
    // setCurrentIndex does not emit activated, so the signal is emitted by hand as a user's choice
    // would.
    emit mode->activated(mode->currentIndex());
    Control<QLineEdit>(*editor, "prename")->setText("gw_");
    // setText does not emit textEdited, so the edit signal is emitted by hand. Without it the
    // change would not be picked up.
    emit Control<QLineEdit>(*editor, "prename")->textEdited("gw_");
    Control<QPushButton>(*editor, "Btn_apply")->click();
    EXPECT_FALSE(Control<QPushButton>(*editor, "Btn_apply")->isEnabled());
    EXPECT_EQ(Scalar("select plandelay from plan where id=?", made), 45);
    EXPECT_EQ(Scalar("select selfchk from plan where id=?", made), 1);
    // The choice "不检查重复" is stored as 3.
    EXPECT_EQ(Scalar("select chkmode from plan where id=?", made), 3);
    EXPECT_EQ(Text("select prename from plan where id=?", made), "gw_");

    // The tree's nameEdited signal is emitted directly, without an inline editor. The name reaches
    // the row only with the Apply click that follows.
    emit editor->Tree()->nameEdited(Node(*editor, "新建项"), "早间新闻");
    Control<QPushButton>(*editor, "Btn_apply")->click();
    EXPECT_EQ(Text("select name from plan where id=?", made), "早间新闻");
    EXPECT_TRUE(editor->PlansChanged());

    Select(*editor, Node(*editor, "早间新闻"));
    // The copy carries the values already applied to the original, for example plandelay 45 and
    // prename "gw_".
    Action(*editor, "复制方案")->trigger();
    const std::int64_t copy = Scalar("select id from plan where name='早间新闻(1)' and ?");
    EXPECT_EQ(Scalar("select plandelay from plan where id=?", copy), 45);
    EXPECT_EQ(Text("select prename from plan where id=?", copy), "gw_");

    // Emitting itemDropped directly moves the copy into "乙组", while the original stays in "甲组".
    emit editor->Tree()->itemDropped(Node(*editor, "早间新闻(1)"), Node(*editor, "乙组"));
    EXPECT_EQ(Scalar("select g_id from plan where id=?", copy), second);
    EXPECT_EQ(Scalar("select g_id from plan where id=?", made), first);

    Article(copy, false);
    Article(copy, true);
    Select(*editor, Node(*editor, "早间新闻(1)"));
    Action(*editor, "删除")->trigger();
    EXPECT_EQ(captions.back(), "询问");
    EXPECT_EQ(messages.back(), "是否要删除？");
    EXPECT_EQ(Scalar("select count(*) from plan where id=?", copy), 0);
    // Deleting a plan removes all of its articles. The other plan's article survives.
    EXPECT_EQ(Articles(copy), 0);  // published or not
    EXPECT_EQ(Articles(other), 1);
    EXPECT_EQ(Scalar("select count(*) from plan where ?"), 2);
    Select(*editor, Node(*editor, "早间新闻"));
    // OK stores the plan selected at that moment as the remembered plan.
    Control<QPushButton>(*editor, "Btn_ok")->click();
    EXPECT_EQ(store::RememberedItem(*db, ItemKind::plan), made);
}

// Each number field keeps only digits, at most five. For example "1a2" becomes 12, "-5" becomes 5,
// and "100000" loses its sixth digit to become 10000.
TEST_F(PlanEditorTest, NumberFieldsTakeFiveDigitsFromZeroAndRefuseTheRest) {
    const std::int64_t plan = Item(ItemKind::plan, "方案", Group(ItemKind::plan, "组"));
    db->Execute("update base set recplan=?", plan);
    auto editor = Open();
    const struct {
        const char* typed;
        const char* shown;
        std::int64_t stored;
    } cases[] = {
        {"99999", "99999", 99999}, {"0", "0", 0},       {"100000", "10000", 10000},  // a sixth digit is refused
        {"-5", "5", 5},            {"1a2", "12", 12},   {"1.5", "15", 15},
        {"+7", "7", 7},            {" 8", "8", 8},
    };
    // The same input rules are checked for three columns, with each case applied and read back
    // from the plan row.
    for (const char* column : {"plandelay", "dayaction", "postnum"}) {
        auto* field = Control<QLineEdit>(*editor, column);
        for (const auto& c : cases) {
            field->clear();
            Type(field, c.typed);
            EXPECT_EQ(field->text().toStdString(), c.shown) << column << " " << c.typed;
            Control<QPushButton>(*editor, "Btn_apply")->click();
            EXPECT_EQ(Scalar(std::string("select ") + column + " from plan where id=?", plan), c.stored)
                << column << " " << c.typed;
        }
        // Left empty, a field stores what the column starts with.
        field->clear();
        emit field->editingFinished();
        Control<QPushButton>(*editor, "Btn_apply")->click();
        EXPECT_EQ(Scalar(std::string("select ") + column + " from plan where id=?", plan),
                  std::string(column) == "plandelay" ? 30 : 0)
            << column;
    }
}

// The time edits are disabled until istime is ticked, and all seven weekday boxes start ticked.
TEST_F(PlanEditorTest, TheScheduleIsStoredOnlyWhileItIsTicked) {
    const std::int64_t plan = Item(ItemKind::plan, "方案", Group(ItemKind::plan, "组"));
    db->Execute("update base set recplan=?", plan);
    auto editor = Open();
    auto* istime = Control<QCheckBox>(*editor, "istime");
    EXPECT_FALSE(Control<QTimeEdit>(*editor, "Timestart")->isEnabled());
    for (int day = 1; day <= 7; ++day)
        EXPECT_TRUE(Control<QCheckBox>(*editor, QString("week%1").arg(day).toUtf8().constData())->isChecked());

    istime->click();
    EXPECT_TRUE(Control<QTimeEdit>(*editor, "Timestart")->isEnabled());
    Control<QTimeEdit>(*editor, "Timestart")->setTime(QTime(8, 0));
    Control<QTimeEdit>(*editor, "Timeend")->setTime(QTime(18, 0));
    Control<QCheckBox>(*editor, "week1")->click();
    Control<QCheckBox>(*editor, "week7")->click();
    Control<QPushButton>(*editor, "Btn_apply")->click();
    // The stored text holds the start and end times, then the ticked days. Unticking week1 and
    // week7 leaves ",2,3,4,5,6,".
    EXPECT_EQ(Text("select autotime from plan where id=?", plan), "<@autotime@>08:00;18:00;,2,3,4,5,6,<@/autotime@>");
    EXPECT_EQ(Scalar("select istime from plan where id=?", plan), 1);

    // After istime is unticked, the 9:00 change is not written. Only istime becomes 0, and the
    // earlier autotime text stays.
    istime->click();
    Control<QTimeEdit>(*editor, "Timestart")->setTime(QTime(9, 0));
    Control<QPushButton>(*editor, "Btn_apply")->click();
    EXPECT_EQ(Text("select autotime from plan where id=?", plan), "<@autotime@>08:00;18:00;,2,3,4,5,6,<@/autotime@>");
    EXPECT_EQ(Scalar("select istime from plan where id=?", plan), 0);
}

// Three plans share the old collection rule. "换规则" moves to a new rule. "同规则" moves away and back
// again. "不动" is not touched. Only the first plan loses its unpublished articles when OK is
// clicked.
TEST_F(PlanEditorTest, OnlyAPlanWhoseCollectionRuleChangedLosesItsUnpublishedArticlesOnOk) {
    const std::int64_t rules = Group(ItemKind::cj, "规则组");
    const std::int64_t old_rule = Item(ItemKind::cj, "旧规则", rules);
    const std::int64_t new_rule = Item(ItemKind::cj, "新规则", rules);
    const std::int64_t group = Group(ItemKind::plan, "组");
    const std::int64_t changed = Item(ItemKind::plan, "换规则", group);
    const std::int64_t same = Item(ItemKind::plan, "同规则", group);
    const std::int64_t kept = Item(ItemKind::plan, "不动", group);
    db->Execute("update plan set rulecj=?", old_rule);
    for (const std::int64_t plan : {changed, same, kept}) {
        Article(plan, false);
        Article(plan, true);
    }
    // Remembering "换规则" makes the window open on it, so the first choice applies to that plan.
    db->Execute("update base set recplan=?", changed);
    auto editor = Open();
    auto* picker = Control<RulePicker>(*editor, "tc_cj");
    EXPECT_EQ(picker->currentText().trimmed(), "旧规则");
    // Each picker entry carries its rule id as qlonglong data. findData locates the entry, and
    // activated is emitted by hand because setCurrentIndex alone does not emit it.
    auto choose = [picker](std::int64_t rule) {
        picker->setCurrentIndex(picker->findData(QVariant::fromValue<qlonglong>(rule)));
        emit picker->activated(picker->currentIndex());
    };
    choose(new_rule);
    // Switching to another plan keeps the first plan's change pending until OK.
    Select(*editor, Node(*editor, "同规则"));
    choose(new_rule);
    choose(old_rule);  // back to the rule it had: its articles still fit
    Control<QPushButton>(*editor, "Btn_ok")->click();

    EXPECT_EQ(Scalar("select rulecj from plan where id=?", changed), new_rule);
    EXPECT_EQ(Unpublished(changed), 0);
    // Only the published article of the changed plan remains.
    EXPECT_EQ(Articles(changed), 1);
    EXPECT_EQ(Unpublished(same), 1);
    EXPECT_EQ(Unpublished(kept), 1);
}

// rulepost 999 names no row, and rulemg holds the id of a publish rule rather than an intermediate
// one.
TEST_F(PlanEditorTest, APickerShowsNothingForADeletedRuleAndOnlyRulesCanBeChosen) {
    const std::int64_t rules = Group(ItemKind::post, "发布组");
    const std::int64_t rule = Item(ItemKind::post, "发布规则", rules);
    const std::int64_t plan = Item(ItemKind::plan, "方案", Group(ItemKind::plan, "组"));
    db->Execute("update plan set rulepost=999, rulemg=?", rule);
    db->Execute("update base set recplan=?", plan);
    auto editor = Open();
    auto* post = Control<RulePicker>(*editor, "tc_post");
    EXPECT_EQ(post->currentIndex(), -1);
    // The count of two is the group heading plus the single publish rule.
    EXPECT_EQ(post->count(), 2);  // the group heading and the rule
    // Index 0 is the heading, and its flags lack ItemIsSelectable.
    EXPECT_FALSE(post->model()->flags(post->model()->index(0, 0)) & Qt::ItemIsSelectable);
    EXPECT_EQ(Control<RulePicker>(*editor, "tc_mg")->RuleId(), 0);  // an intermediate id names no publish rule
}

// Btn_mg opens the intermediate rule window on the stored rule. After OK there, the editor asks
// whether to use the new choice. The answer decides what the picker holds.
TEST_F(PlanEditorTest, ARuleChosenInTheRuleWindowIsTakenWhenTheUserSaysSo) {
    const std::int64_t rules = Group(ItemKind::key, "中间组");
    const std::int64_t stored = Item(ItemKind::key, "原中间", rules);
    const std::int64_t other = Item(ItemKind::key, "另一个", rules);
    const std::int64_t plan = Item(ItemKind::plan, "方案", Group(ItemKind::plan, "组"));
    db->Execute("update plan set rulemg=?", stored);
    db->Execute("update base set recplan=?", plan);
    auto editor = Open();
    for (const bool take : {false, true}) {
        answer_yes = take;
        std::int64_t opened_on = 0;
        // The click blocks inside the modal rule window's event loop. The zero-delay timer is
        // queued first, so it runs inside that loop and operates the window.
        QTimer::singleShot(0, [&] {
            auto* rule_window = qobject_cast<ItemEditorFrame*>(QApplication::activeModalWidget());
            ASSERT_NE(rule_window, nullptr);
            opened_on = rule_window->CurrentItemId();
            Select(*rule_window, Node(*rule_window, "另一个"));
            Control<QPushButton>(*rule_window, "Btn_ok")->click();
        });
        Control<QPushButton>(*editor, "Btn_mg")->click();
        EXPECT_EQ(opened_on, stored);
        EXPECT_EQ(messages.back(), "使用新选择的中间规则");
        // A "no" answer keeps the stored rule. A "yes" takes the rule picked in the window.
        EXPECT_EQ(Control<RulePicker>(*editor, "tc_mg")->RuleId(), take ? other : stored);
    }
    Control<QPushButton>(*editor, "Btn_apply")->click();
    // The second pass answered yes, so Apply writes "另一个".
    EXPECT_EQ(Scalar("select rulemg from plan where id=?", plan), other);
}

TEST_F(PlanEditorTest, AChangedDailyLimitStartsTheDayCountAgain) {
    const std::int64_t plan = Item(ItemKind::plan, "方案", Group(ItemKind::plan, "组"));
    db->Execute("update base set recplan=?", plan);
    // The day count starts at 1, so the later value of 5 can only come from the edit.
    store::IniWriteInteger(ini(), "planday", store::PlanDayKey(plan), 1);
    auto editor = Open();
    auto* limit = Control<QLineEdit>(*editor, "dayaction");
    limit->clear();
    Type(limit, "5");
    // The default of -1 makes a missing key fail the check, rather than read as a count.
    EXPECT_EQ(store::IniReadInteger(ini(), "planday", store::PlanDayKey(plan), -1), 5);
    EXPECT_FALSE(store::IniReadDateTime(ini(), "planday", store::PlanTimeKey(plan)).empty());
}

TEST_F(PlanEditorTest, TheFolderPickerWritesAnExistingFolderOnly) {
    const std::int64_t plan = Item(ItemKind::plan, "方案", Group(ItemKind::plan, "组"));
    db->Execute("update base set recplan=?", plan);
    auto editor = Open();
    QString answer = QString::fromStdString((folder.path() / "missing").string());
    // The injected chooser stands in for the folder dialog. It captures answer by reference, so
    // the second click sees the changed path.
    editor->FilesTab()->SetFolderChooser([&answer](QWidget*, const QString&) { return answer; });
    Control<QPushButton>(*editor, "Btn_filepath")->click();
    // A folder that does not exist is not written into the field.
    EXPECT_TRUE(Control<QLineEdit>(*editor, "filepath")->text().isEmpty());
    answer = QString::fromStdString(folder.path().string());
    Control<QPushButton>(*editor, "Btn_filepath")->click();
    Control<QPushButton>(*editor, "Btn_apply")->click();
    EXPECT_EQ(Text("select filepath from plan where id=?", plan), folder.path().string());
}

// A key rule chosen as rulemg by a plan cannot be deleted. The message names the plan, and the row
// stays.
TEST_F(PlanEditorTest, ARuleInUseByAPlanIsNotDeleted) {
    const std::int64_t rule = Item(ItemKind::key, "中间", Group(ItemKind::key, "组"));
    const std::int64_t plan = Item(ItemKind::plan, "用它的方案", Group(ItemKind::plan, "组"));
    db->Execute("update plan set rulemg=? where id=?", rule, plan);
    // The key-kind rule window is made through MakeItemEditor with no parent widget.
    auto editor = MakeItemEditor(nullptr, *db, ItemKind::key);
    ASSERT_TRUE(editor->Load());
    Select(*editor, Node(*editor, "中间"));
    Action(*editor, "删除")->trigger();
    EXPECT_EQ(messages.back(), "该规则正被方案“用它的方案”使用，不能删除");
    EXPECT_EQ(Scalar("select count(*) from rule_key where id=?", rule), 1);
}

}  // namespace
}  // namespace gw::ui
