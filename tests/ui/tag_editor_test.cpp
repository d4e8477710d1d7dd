// The rule text editor, its tag toolbar and the input window that asks for a tag's argument.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <string>
#include <vector>

#include "ui/input_dialog.h"
#include "ui/message_service.h"
#include "ui/parameter_value_editor.h"
#include "ui/rule_text_editor.h"

namespace gw::ui {
namespace {

using Fill = std::function<void(InputDialog&)>;

// A missing control fails the current test with its object name, but the null pointer is still
// returned to the caller.
template <typename T = QWidget>
T* Find(QWidget& window, const char* name) {
    auto* control = window.findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
}

void Click(QWidget& window, const char* name) { Find<QPushButton>(window, name)->click(); }

// Sends each character as a KeyPress whose key code is 0 and whose text is that character. The
// input goes through the field's key handling, which setText bypasses.
void TypeKeys(QLineEdit* field, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

// Every message box is answered at once with a default MessageAnswer while its text and caption
// are recorded. TearDown removes the answerer so later tests get the normal behavior.
class TagEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageAnswerer([this](const MessageRequest& request) {
            messages.push_back(request.text.toStdString());
            captions.push_back(request.caption.toStdString());
            return MessageAnswer{};
        });
    }
    void TearDown() override { SetMessageAnswerer({}); }

    // The next input window gets filled and closed with 确定, or with 取消 when fill is empty.
    void AnswerInput(const Fill& fill) {
        // The zero-delay timer fires inside the modal loop of the dialog the next action opens, so
        // it must be armed before that action. The ASSERT inside the lambda only ends the lambda,
        // not the test. The prompt is recorded before the dialog is answered.
        QTimer::singleShot(0, [this, fill] {
            auto* dialog = qobject_cast<InputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            asked_prompt = dialog->findChild<QLabel*>("Label1")->text().toStdString();
            if (!fill) {
                Click(*dialog, "Btn_cancel");
                return;
            }
            fill(*dialog);
            Click(*dialog, "Btn_ok");
        });
    }

    // A toolbar action, a tool button or a menu entry, by name.
    static void Press(QWidget& window, const char* name) {
        // A tool button of that name wins over an action of the same name. Actions cover toolbar
        // and menu entries that have no QToolButton.
        if (auto* button = window.findChild<QToolButton*>(name)) {
            button->click();
            return;
        }
        auto* action = window.findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }

    static QPlainTextEdit* Memo(RuleTextEditor& editor) { return editor.findChild<QPlainTextEdit*>("Memo1"); }

    static void Select(RuleTextEditor& editor, const QString& part) {
        QPlainTextEdit* memo = Memo(editor);
        // An empty part puts a collapsed caret at the end of the text. Otherwise the first
        // occurrence is selected: for "a SEL b" and "SEL", the selection runs from 2 to 5.
        const int at = part.isEmpty() ? static_cast<int>(memo->toPlainText().size())
                                      : static_cast<int>(memo->toPlainText().indexOf(part));
        ASSERT_GE(at, 0);
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(at);
        cursor.setPosition(at + static_cast<int>(part.size()), QTextCursor::KeepAnchor);
        memo->setTextCursor(cursor);
    }

    std::vector<std::string> messages;
    std::vector<std::string> captions;
    std::string asked_prompt;
};

// Btn_ok either accepts the text or reports one message, keeps the editor open and selects the
// misused tags. Which tags are misused depends on the mode, as the replacement case with a stray
// "<%title<%" shows.
TEST_F(TagEditorTest, OkSelectsTheMisusedTagsAndStaysOpen) {
    const struct {
        RuleEditorMode mode;
        const char* text;
        const char* message;   // empty: accepted
        const char* selected;
    } cases[] = {
        {RuleEditorMode::cleaning_find, "<%var%><%itemdata3%>", "标记使用错误，请修改", "<%var%><%itemdata3%>"},
        {RuleEditorMode::cleaning_find, "第一行\n前<%title<%content%>", "标记使用错误，请修改", "<%title<%"},
        {RuleEditorMode::cleaning_find, "甲\n乙<%itemdata2%><%var%>", "标记使用错误，请修改", "<%itemdata2%><%var%>"},
        {RuleEditorMode::cleaning_find, "a%>b%>", "标记使用错误，请修改", "%>b%>"},
        {RuleEditorMode::cleaning_find, "<%var%>x<%var%>", "", ""},
        {RuleEditorMode::cleaning_find, "<%crlf%><%blank%>", "", ""},
        {RuleEditorMode::cleaning_replacement, "<%var%><%var%><%title<%", "", ""},
        {RuleEditorMode::list_address, "http://a/<%l=loop,1,2,1,1%>x<%l=loop,1,3,1,1%>",
         "标记使用错误，不能重复使用子循环", "<%l=loop,1,2,1,1%>"},
        {RuleEditorMode::list_address, "http://a/列表<%s=loop,1,3,1,1%>.html<%s=noloop,1,<%", "标记使用错误",
         "<%s=noloop,1,<%"},
        {RuleEditorMode::list_address, "http://a/list_<%s=loop,1,3,1,1%>.html", "", ""},
    };
    for (const auto& c : cases) {
        messages.clear();
        RuleTextEditor editor(c.mode, c.text);
        editor.show();
        Click(editor, "Btn_ok");
        // An empty message string marks a case that must be accepted without any message box.
        if (*c.message == '\0') {
            EXPECT_TRUE(messages.empty()) << c.text;
            EXPECT_EQ(editor.result(), QDialog::Accepted) << c.text;
            continue;
        }
        ASSERT_EQ(messages.size(), 1u) << c.text;
        EXPECT_EQ(messages[0], c.message) << c.text;
        EXPECT_TRUE(editor.isVisible()) << c.text;
        EXPECT_EQ(Memo(editor)->textCursor().selectedText().toStdString(), c.selected) << c.text;
    }
}

// Each case selects part of the text, or puts the caret at the end, then presses a tool. A tool
// that takes an argument asks for it in the input window, answered by fill.
TEST_F(TagEditorTest, ToolbarPutsTheTagAtTheCaretInPlaceOfTheSelection) {
    const struct {
        RuleEditorMode mode;
        const char* text;
        const char* selected;  // the selection before the button; empty: the caret at the end
        const char* tool;
        Fill fill;
        const char* prompt;  // of the input window, when one is asked
        const char* result;
    } cases[] = {
        {RuleEditorMode::cleaning_find, "a SEL b", "SEL", "Btn_var", {}, "", "a <%var%> b"},
        {RuleEditorMode::cleaning_find, "a SEL b", "SEL", "Btn_crlf", {}, "", "a <%crlf%> b"},
        {RuleEditorMode::cleaning_find, "x", "", "Btn_split", {}, "", "x#-0-#"},
        {RuleEditorMode::cleaning_find, "<%itemdata%>x<%itemdata2%>", "x", "Btn_itemdata", {}, "",
         "<%itemdata%><%itemdata3%><%itemdata2%>"},
        {RuleEditorMode::cleaning_find, "x", "", "Act_para2", {}, "", "x<[附加信息2]>"},
        {RuleEditorMode::cleaning_replacement, "ab", "b", "Act_title", {}, "", "a<[标题]>"},
        {RuleEditorMode::cleaning_replacement, "", "", "Act_itemdata7", {}, "", "<%itemdata7%>"},
        {RuleEditorMode::cleaning_replacement, "", "", "Btn_itemdata", {}, "", "<%itemdata1%>"},
        {RuleEditorMode::cleaning_find, "x", "", "Btn_random",
         [](InputDialog& d) { Find<QLineEdit>(d, "Edit1")->setText(" 1,2,3 "); }, "请填写随机选取范围：",
         "x<%r=1,2,3%>"},
        {RuleEditorMode::cleaning_find, "x", "", "Act_varnoin",
         [](InputDialog& d) { Find<QLineEdit>(d, "Edit1")->setText("广告"); }, "请填写：", "x<%var!=广告%>"},
        {RuleEditorMode::cleaning_find, "x", "x", "Btn_randompos",
         [](InputDialog& d) {
             Find<QSpinBox>(d, "SE_min")->setValue(5);
             Find<QSpinBox>(d, "SE_max")->setValue(2);
         },
         "请设置定位次数范围：", "<%p=2-5%>"},
        {RuleEditorMode::cleaning_find, " ", "", "Btn_noeq",
         [](InputDialog& d) { Find<QPlainTextEdit>(d, "Memo1")->setPlainText("1-10,abc"); },
         "当原文不等于以下取值之一时将被替换：", "<%eq!=1-10,abc%>"},
        {RuleEditorMode::cleaning_replacement, "x", "", "Btn_time",
         [](InputDialog& d) {
             Click(d, "Btn_y");
             Click(d, "Btn_M");
         },
         "请设置时间格式：", "x<[time=yM]>"},
        {RuleEditorMode::list_address, "http://a/list_5.html", "5", "Btn_step",
         [](InputDialog& d) {
             Find<QCheckBox>(d, "CB_loop")->setChecked(true);
             Find<QLineEdit>(d, "E_start")->setText("1");
             Find<QLineEdit>(d, "E_end")->setText("9");
             Find<QLineEdit>(d, "E_step")->setText("2");
         },
         "请设置各栏数值：", "http://a/list_<%s=loop,1,9,2,1%>.html"},
        {RuleEditorMode::list_address, "http://a/<%s=loop,1,2,1,1%>_x", "x", "Btn_steploop", [](InputDialog&) {},
         "请设置各栏数值：", "http://a/<%s=loop,1,2,1,1%>_<%l=loop,5,1,1,5%>"},
        // Cancelled, or answered with nothing: the selection stays.
        {RuleEditorMode::cleaning_find, "a SEL", "SEL", "Btn_random", nullptr, "请填写随机选取范围：", "a SEL"},
        {RuleEditorMode::cleaning_find, "a SEL", "SEL", "Btn_random", [](InputDialog&) {}, "请填写随机选取范围：",
         "a SEL"},
    };
    for (const auto& c : cases) {
        messages.clear();
        asked_prompt.clear();
        RuleTextEditor editor(c.mode, c.text);
        editor.show();
        Select(editor, c.selected);
        // The answer is armed only when a prompt is expected. Otherwise the tool must not open an
        // input window.
        if (*c.prompt != '\0') AnswerInput(c.fill);
        Press(editor, c.tool);
        EXPECT_EQ(editor.Text().toStdString(), c.result) << c.tool << " on " << c.text;
        EXPECT_EQ(asked_prompt, c.prompt) << c.tool;
        EXPECT_TRUE(messages.empty()) << c.tool << ": " << messages.front();
    }
}

// Each refusal shows exactly one message and leaves the text exactly as it was, even after an
// input window was answered.
TEST_F(TagEditorTest, ToolbarRefusesTagsThatCannotStandThere) {
    const struct {
        RuleEditorMode mode;
        const char* text;
        const char* tool;
        Fill fill;  // empty: no input window
        const char* message;
    } cases[] = {
        {RuleEditorMode::cleaning_find,
         "<%itemdata1%><%itemdata2%><%itemdata3%><%itemdata4%><%itemdata5%><%itemdata6%><%itemdata7%><%itemdata8%>"
         "<%itemdata9%>",
         "Btn_itemdata", {}, "不能插入更多参数标记"},
        {RuleEditorMode::cleaning_find, "a<%P=1%>", "Btn_randompos", {}, "此标记已存在，不能重复插入"},
        {RuleEditorMode::list_address, "http://a/<%l=loop,1,2,1,1%>", "Btn_steploop", {}, "此标记已存在，不能重复插入"},
        // The not-equal rule must stand alone: the text is put back as it was.
        {RuleEditorMode::cleaning_find, "abc", "Btn_noeq",
         [](InputDialog& d) { Find<QPlainTextEdit>(d, "Memo1")->setPlainText("1"); },
         "此标记必须独立使用，规则中不应有其它字符"},
    };
    for (const auto& c : cases) {
        messages.clear();
        asked_prompt.clear();
        RuleTextEditor editor(c.mode, c.text);
        editor.show();
        // The caret is placed at the end, so a refusal cannot be blamed on a selection that was
        // replaced.
        Select(editor, "");
        if (c.fill) AnswerInput(c.fill);
        Press(editor, c.tool);
        ASSERT_EQ(messages.size(), 1u) << c.tool;
        EXPECT_EQ(messages[0], c.message);
        EXPECT_EQ(editor.Text().toStdString(), c.text);
        // The input window must have been asked exactly when the case supplies a fill.
        EXPECT_EQ(!asked_prompt.empty(), static_cast<bool>(c.fill)) << c.tool;
    }
}

TEST_F(TagEditorTest, ListAddressEditorStartsWithASelectedSchemeAndPreviewsTheAddresses) {
    RuleTextEditor editor(RuleEditorMode::list_address, {});
    EXPECT_EQ(Memo(editor)->textCursor().selectedText(), "http://");
    editor.SetText("http://127.0.0.1/l_<%s=loop,1,3,1,1%>.html");
    // The preview expands loop,1,3,1,1 into one address per value 1, 2 and 3, one per line.
    EXPECT_EQ(editor.Preview().split('\n'),
              QStringList({"http://127.0.0.1/l_1.html", "http://127.0.0.1/l_2.html", "http://127.0.0.1/l_3.html"}));
}

TEST_F(TagEditorTest, InputWindowReturnsWhatItsModeWrites) {
    const QString sixty(60, QChar(u'字'));
    const struct {
        InputMode mode;
        Fill fill;  // empty: cancelled
        const char* result;
    } cases[] = {
        {InputMode::line, [&sixty](InputDialog& d) { Find<QLineEdit>(d, "Edit1")->setText(sixty); },
         "字字字字字字字字字字字字字字字字字字字字字字字字字字字字字字字字字字字字字字字字字字字字字字字字字字"},
        {InputMode::text, [](InputDialog& d) { Find<QPlainTextEdit>(d, "Memo1")->setPlainText("a\nb"); }, "a\nb"},
        {InputMode::step, [](InputDialog&) {}, "noloop,5,1,1,5"},
        {InputMode::step,
         [](InputDialog& d) {
             auto* step = Find<QLineEdit>(d, "E_step");
             step->clear();
             // E_step is cleared first so only typed keys count. The expected "12" means the "0"
             // and "x" keys were not taken.
             TypeKeys(step, "0x12");  // a step starts at 1
             // " -3 " comes back as -3 in the result, in the third position, while the step 12
             // lands in the fourth.
             Find<QLineEdit>(d, "E_end")->setText(" -3 ");
         },
         "noloop,5,-3,12,5"},
        {InputMode::steploop,
         [](InputDialog& d) {
             auto* loop = Find<QCheckBox>(d, "CB_loop");
             EXPECT_TRUE(loop->isChecked());
             // In steploop mode the loop box is ticked and cannot be unticked, so the result
             // always starts with loop.
             EXPECT_FALSE(loop->isEnabled());
         },
         "loop,5,1,1,5"},
        {InputMode::time_format,
         [](InputDialog& d) {
             Click(d, "Btn_Y");
             Click(d, "Btn_w");
             Click(d, "Btn_standard");
             Click(d, "Btn_chinese");
             Click(d, "Btn_u");
         },
         "Ywy-mm-dd hh:ii:ssY年M月D日u"},
        {InputMode::random_pos, [](InputDialog& d) { Find<QSpinBox>(d, "SE_max")->setValue(3); }, "1-3"},
        {InputMode::random_pos,
         [](InputDialog& d) {
             // Min 250 ends at 100. Both bounds then equal 100, and the result is the single
             // number "100" instead of a range.
             Find<QSpinBox>(d, "SE_min")->setValue(250);  // the counts end at 100
             Find<QSpinBox>(d, "SE_max")->setValue(100);
         },
         "100"},
    };
    for (const auto& c : cases) {
        AnswerInput(c.fill);
        // Every mode here is asked with the same prompt, checked below.
        const std::optional<QString> result = AskTagArgument(nullptr, c.mode);
        ASSERT_TRUE(result.has_value()) << c.result;
        EXPECT_EQ(result->toStdString(), c.result);
        EXPECT_EQ(asked_prompt, "请填写：");
    }
    // Cancelling returns no value in each of these modes.
    for (const InputMode mode : {InputMode::line, InputMode::step, InputMode::random_pos}) {
        AnswerInput(nullptr);
        EXPECT_FALSE(AskTagArgument(nullptr, mode).has_value());
    }
}

TEST_F(TagEditorTest, InputWindowPutsBackACounterThatIsNoNumber) {
    InputDialog dialog(InputMode::step, {});
    dialog.show();
    // Leaving the box undoes the edit back to the last number it held.
    auto* start = Find<QLineEdit>(dialog, "E_start");
    // Sets the text and then sends a focus-out, since the number check runs on leaving the box.
    const auto leave = [start](const QString& text) {
        start->setText(text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(start, &out);
    };
    leave("7");
    // "7a" is no number, so leaving puts back "7", the last number the box held, with one message.
    leave("7a");
    EXPECT_EQ(start->text(), "7");
    EXPECT_EQ(messages, std::vector<std::string>{"此处必须为数字"});
    messages.clear();
    captions.clear();
    Find<QLineEdit>(dialog, "E_start")->setText("2");
    Find<QLineEdit>(dialog, "E_end")->setText("abc");
    // A non-number in E_end keeps the dialog open with a 提示 message and resets the box to "1".
    Click(dialog, "Btn_ok");
    EXPECT_EQ(messages, std::vector<std::string>{"此处必须为数字"});
    EXPECT_EQ(captions, std::vector<std::string>{"提示"});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Find<QLineEdit>(dialog, "E_end")->text(), "1");
    Click(dialog, "Btn_ok");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // With start 2, both the second and fifth values read 2, just as the default start 5 gave
    // noloop,5,1,1,5.
    EXPECT_EQ(dialog.Result(), "noloop,2,1,1,2");
}

TEST_F(TagEditorTest, ParameterValueEditorAsksInTheInputWindowAndSelectsUnpairedBrackets) {
    // "<[标题" has no closing "]>" before the next "<[". Confirm refuses it and selects "<[标题<[".
    ParameterValueEditor editor("前<[标题<[作者]>");
    editor.show();
    auto* memo = Find<QPlainTextEdit>(editor, "Memo_value");
    EXPECT_FALSE(editor.Confirm());
    EXPECT_EQ(messages, std::vector<std::string>{"标记使用错误，请修改"});
    EXPECT_EQ(memo->textCursor().selectedText(), "<[标题<[");

    memo->setPlainText("");
    // The time tool of this editor opens the input window in time_format mode; the Btn_chinese
    // pattern alone gives Y年M月D日.
    AnswerInput([](InputDialog& d) {
        EXPECT_EQ(d.Mode(), InputMode::time_format);
        Click(d, "Btn_chinese");
    });
    Press(editor, "Btn_time");
    EXPECT_EQ(editor.Text(), "<[time=Y年M月D日]>");
    EXPECT_EQ(asked_prompt, "请设置时间格式：");
}

}  // namespace
}  // namespace gw::ui
