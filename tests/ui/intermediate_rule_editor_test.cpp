// The intermediate rule window through the object names of its controls: the watermark position
// stored at once, the synonym table's count and its files (GB18030) out and in again, the word
// lists tidied by Apply, and the preview stamped by the engine's watermark routine.
#include "ui/intermediate_rule_editor.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "editor_fixture.h"
#include "store/rule_text.h"
#include "ui/intermediate_synonym_tab.h"
#include "ui/intermediate_watermark_tab.h"

namespace gw::ui {
namespace {

using store::ItemKind;

// Each test starts with one key rule in a new group, its id written to base.recmg before the
// window is opened.
class IntermediateRuleEditorTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        rule = Item(ItemKind::key, "规则", Group(ItemKind::key, "组"));
        db->Execute("update base set recmg=?", rule);
    }
    void TearDown() override {
        // The choosers are static and the test lambdas capture locals by reference, so they are
        // reset before those locals die.
        SynonymTab::SetFileChoosers({}, {});
        WatermarkTab::SetMarkChooser({});
        EditorFixture::TearDown();
    }
    std::unique_ptr<IntermediateRuleEditor> Open() {
        auto editor = std::make_unique<IntermediateRuleEditor>(*db);
        EXPECT_TRUE(editor->Load());
        editor->show();
        return editor;
    }
    std::string Column(const std::string& column) {
        // coalesce turns NULL into an empty string, so an unset column reads as "".
        return Text("select coalesce(" + column + ", '') from rule_key where id=?", rule);
    }

    std::int64_t rule = 0;
};

TEST_F(IntermediateRuleEditorTest, APositionClickedIsStoredAtOnce) {
    db->Execute("update rule_key set imgwz=NULL where id=?", rule);
    auto editor = Open();
    // With imgwz NULL the window is expected to show position 5 checked.
    EXPECT_TRUE(Control<QRadioButton>(*editor, "RBwz5")->isChecked());
    Control<QRadioButton>(*editor, "RBWZ9")->click();
    // The click alone writes the row, with no Apply and no message box.
    EXPECT_EQ(Column("imgwz"), "9");
    EXPECT_TRUE(messages.empty());
}

TEST_F(IntermediateRuleEditorTest, TheSynonymTableIsCountedAndGoesOutAndInAgainUnchanged) {
    auto editor = Open();
    auto* table = Control<QPlainTextEdit>(*editor, "Synword");
    auto* count = Control<QLabel>(*editor, "Lsynwordnum");
    EXPECT_EQ(count->text(), "共计：0");
    table->setPlainText("a=b\nc=d\ne=f\n\n");
    // The text splits on newlines into five pieces, three pairs, a blank line and the empty tail,
    // and is counted as 4.
    EXPECT_EQ(count->text(), "共计：4");

    // A trailing space after "=" and a euro sign test that both survive the file round trip
    // unchanged.
    const QString words = "美丽=漂亮\n快速=迅速=飞快\n结尾空格= \n欧元=€";
    table->setPlainText(words);
    const std::string file = (folder.path() / "words.txt").string();
    QString proposed;
    // The first chooser serves import and the second export; both return the same path, so import
    // reads what export wrote.
    SynonymTab::SetFileChoosers([&file](QWidget*, const QString&) { return QString::fromStdString(file); },
                                [&](QWidget*, const QString& name) {
                                    proposed = name;
                                    return QString::fromStdString(file);
                                });
    Control<QPushButton>(*editor, "Btn_synexport")->click();
    EXPECT_EQ(proposed, "伪原创词表.txt");
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file must hold exactly the bytes of store::RuleTextFileBytes for the same text.
    EXPECT_EQ(bytes, store::RuleTextFileBytes(words.toStdString()));
    EXPECT_EQ(bytes.find("美丽"), std::string::npos) << "GB18030, not UTF-8";

    table->setPlainText("别的");
    Control<QPushButton>(*editor, "Btn_synimport")->click();
    EXPECT_EQ(table->toPlainText(), words);
    Control<QPushButton>(*editor, "Btn_apply")->click();
    // The window keeps "\n" but the stored column uses "\r\n" between lines.
    EXPECT_EQ(Column("synword"), "美丽=漂亮\r\n快速=迅速=飞快\r\n结尾空格= \r\n欧元=€");

    // A file that is gone changes nothing.
    SynonymTab::SetFileChoosers([this](QWidget*, const QString&) { return QString::fromStdString((folder.path() / "gone.txt").string()); }, {});
    Control<QPushButton>(*editor, "Btn_synimport")->click();
    EXPECT_EQ(table->toPlainText(), words);
    // The failed import leaves Apply disabled, as it was after the last Apply.
    EXPECT_FALSE(Control<QPushButton>(*editor, "Btn_apply")->isEnabled());
}

TEST_F(IntermediateRuleEditorTest, ApplyStoresEachWordAloneOnItsLine) {
    auto editor = Open();
    // Apply trims each line and drops empty ones: " 广告 \n\n  \n推广\n" is stored as "广告\r\n推广".
    Control<QPlainTextEdit>(*editor, "mgtitle")->setPlainText(" 广告 \n\n  \n推广\n");
    Control<QPlainTextEdit>(*editor, "keycontent")->setPlainText("\n 新闻 \n");
    // A single word with a trailing newline is stored without any line break.
    Control<QPlainTextEdit>(*editor, "mgcontent")->setPlainText("保留\n");
    Control<QPushButton>(*editor, "Btn_apply")->click();
    EXPECT_EQ(Column("mg_title"), "广告\r\n推广");
    EXPECT_EQ(Column("key_content"), "新闻");
    EXPECT_EQ(Column("mg_content"), "保留");
    // The tidied text is written back into the window as well.
    EXPECT_EQ(Control<QPlainTextEdit>(*editor, "mgtitle")->toPlainText(), "广告\n推广");
}

TEST_F(IntermediateRuleEditorTest, ThePreviewStampsTheChosenMarkWhereAndAsStrongAsSet) {
    // A plain red 24×24 PNG, so any pixel under the mark is clearly red.
    QString mark = QString::fromStdString((folder.path() / "标志.png").string());
    QImage red(24, 24, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(mark, "PNG"));
    // The stored alpha starts at 10, so the slider reaching 255 below shows that choosing a mark
    // sets it.
    db->Execute("update rule_key set imgalpha=10 where id=?", rule);
    auto editor = Open();
    auto* preview = Control<QLabel>(*editor, "ImgView");
    EXPECT_TRUE(preview->pixmap().isNull());

    // An empty path stands for a cancelled dialog.
    WatermarkTab::SetMarkChooser([](QWidget*) { return QString(); });
    Control<QPushButton>(*editor, "Btn_imgbrowse")->click();
    EXPECT_EQ(Column("imgmarkfilename"), "");  // a cancelled dialog keeps the mark as it was
    WatermarkTab::SetMarkChooser([&mark](QWidget*) { return mark; });
    Control<QPushButton>(*editor, "Btn_imgbrowse")->click();
    EXPECT_EQ(Control<QSlider>(*editor, "Alphabar")->value(), 255);
    Control<QRadioButton>(*editor, "RBwz1")->click();  // stores the row, the mark's path with it
    EXPECT_EQ(Column("imgmarkfilename"), mark.toStdString());
    EXPECT_EQ(Column("imgalpha"), "255");
    // The test expects position 1 to cover pixel (2,2): red above 200 and green below 60 mean the
    // mark is drawn there at full strength.
    const auto corner = [preview] { return preview->pixmap().toImage().pixelColor(2, 2); };
    ASSERT_FALSE(preview->pixmap().isNull());
    EXPECT_GT(corner().red(), 200);
    EXPECT_LT(corner().green(), 60);

    // Moving the slider redraws the preview without any click.
    Control<QSlider>(*editor, "Alphabar")->setValue(0);
    EXPECT_GT(corner().green(), 200) << "an invisible mark leaves the chessboard";
    Control<QRadioButton>(*editor, "RBWZ9")->click();
    // Changing the position still stores the row after the alpha edit.
    EXPECT_EQ(Column("imgwz"), "9");
}

}  // namespace
}  // namespace gw::ui
