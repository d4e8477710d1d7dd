// The basic settings window through the object names of its controls: each control writes its
// column of base, numbers outside their range are refused, the thresholds go to the INI file and
// the start with the desktop session is an autostart entry.
#include "ui/base_settings_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <cstdlib>

#include "editor_fixture.h"
#include "platform/autostart.h"
#include "store/ini_file.h"
#include "store/settings.h"
#include "ui/browser_window.h"

namespace gw::ui {
namespace {

// Points XDG_CONFIG_HOME at the test folder so the autostart entry is written there, and gives the
// variable back as it was after each test.
class BaseSettingsTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // An optional tells an unset variable from an empty one, so TearDown can unset it or
        // restore the value exactly.
        saved_config_ = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("XDG_CONFIG_HOME", (folder.path() / "config").c_str(), 1);
    }
    void TearDown() override {
        if (saved_config_) setenv("XDG_CONFIG_HOME", saved_config_->c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        EditorFixture::TearDown();
    }
    // Each call builds a new window over the current base row, the shared settings, this test's
    // INI path and a command line with a space and a percent sign in it.
    std::unique_ptr<BaseSettingsWindow> Open() {
        return std::make_unique<BaseSettingsWindow>(*db, settings, ini(), command);
    }
    // store::IniPath gives the INI file's place inside the test folder, so each test reads and
    // writes its own file.
    std::filesystem::path ini() const { return store::IniPath(folder.path()); }
    // Reads the column from the single base row as text; an empty table fails the Next
    // expectation.
    std::string Column(const std::string& column) {
        auto query = db->Query("select " + column + " from base");
        EXPECT_TRUE(query.Next());
        return query.Text(0);
    }
    // Empties the field, reports that as an edit, types the new text through the fixture and ends
    // the editing, in the order a user's keys would raise these signals.
    static void Retype(QLineEdit* field, const QString& text) {
        field->selectAll();
        field->del();
        emit field->textEdited(field->text());
        Type(field, text);
        emit field->editingFinished();
    }

    // Passed by reference to each window; after 确定 it holds the values loaded from the row.
    store::Settings settings;
    // Quoting of a space and escaping of a percent sign in the autostart entry are checked with
    // these arguments.
    std::vector<std::string> command{"/opt/g w/gleanwright", "--folder", "/data/100%"};
    std::optional<std::string> saved_config_;
};

// Each case types one number and confirms. Empty gives 1, or 80 for the port; too long an input
// keeps its leading digits, 123456 to 12345 and 123 to 12; a minus is dropped, -3 to 3; a port of
// 0 is refused and the column keeps 3128.
TEST_F(BaseSettingsTest, NumbersWriteTheirColumnsWithinTheirRanges) {
    struct Case {
        const char* field;
        const char* typed;
        const char* stored;  // nullptr: refused on 确定
    } cases[] = {
        {"delaytime", "7", "7"},        {"delaytime", "", "1"},     {"delaytime", "123456", "12345"},
        {"readtimeout", "0", "0"},      {"readtimeout", "", "1"},   {"trymax", "99", "99"},
        {"trymax", "123", "12"},        {"trymax", "", "1"},        {"trymax", "-3", "3"},
        {"proxyport", "8080", "8080"},  {"proxyport", "", "80"},    {"proxyport", "0", nullptr},
    };
    for (const Case& c : cases) {
        // isproxy=1 enables the proxy fields, so the port is checked at all; every case starts
        // from these same values.
        db->Execute("update base set delaytime=30, readtimeout=60, trymax=1, proxyport=3128, isproxy=1");
        messages.clear();
        auto window = Open();
        auto* field = Control<QLineEdit>(*window, c.field);
        Retype(field, c.typed);
        window->Confirm();
        if (c.stored) {
            EXPECT_TRUE(messages.empty()) << c.field << " " << c.typed;
            EXPECT_EQ(Column(c.field), c.stored) << c.field << " " << c.typed;
        } else {
            EXPECT_EQ(messages, std::vector<std::string>{"请输入 1-99999 之间的数值"}) << c.field;
            // Either still open or closed without Accepted: 确定 did not accept the refused port.
            EXPECT_TRUE(window->isVisible() || window->result() != QDialog::Accepted);
            EXPECT_EQ(Column(c.field), "3128") << c.field;
        }
    }
}

// Starts from the fixture's row, where isproxy is 0 and the port 0, sets one control of each kind
// and confirms once.
TEST_F(BaseSettingsTest, ChecksChoicesAndMemosWriteTheirColumns) {
    auto window = Open();
    for (const char* column : {"isloginrun", "ismini", "isauto", "autoupdate", "proxyget"})
        Control<QCheckBox>(*window, column)->setChecked(true);
    Control<QCheckBox>(*window, "istrimrule")->setChecked(false);
    Control<QRadioButton>(*window, "isproxy_2")->setChecked(true);
    Retype(Control<QLineEdit>(*window, "proxyurl"), "127.0.0.1");
    // A new file's port is 0, outside the range: 确定 would refuse it.
    Retype(Control<QLineEdit>(*window, "proxyport"), "1080");
    Retype(Control<QLineEdit>(*window, "proxyuser"), "me");
    Retype(Control<QLineEdit>(*window, "proxypwd"), "secret");
    Control<QPlainTextEdit>(*window, "Trojancode")->setPlainText("a\nb");
    Control<QPlainTextEdit>(*window, "acceptlan")->setPlainText("en-US");
    Retype(Control<QLineEdit>(*window, "accerr"), "5");
    Retype(Control<QLineEdit>(*window, "reboot"), "24");
    EXPECT_EQ(Control<QLineEdit>(*window, "proxypwd")->echoMode(), QLineEdit::Password);
    // Nothing is written before 确定.
    EXPECT_EQ(Column("isproxy"), "0");
    window->Confirm();

    for (const char* column : {"isloginrun", "ismini", "isauto", "autoupdate", "proxyget"})
        EXPECT_EQ(Column(column), "1") << column;
    EXPECT_EQ(Column("istrimrule"), "0");
    EXPECT_EQ(Column("isproxy"), "2");
    EXPECT_EQ(Column("proxyurl"), "127.0.0.1");
    EXPECT_EQ(Column("proxyport"), "1080");
    EXPECT_EQ(Column("proxyuser"), "me");
    EXPECT_EQ(Column("proxypwd"), "secret");
    // Lines of a memo are stored with CRLF ends.
    EXPECT_EQ(Column("Trojancode"), "a\r\nb");
    EXPECT_EQ(Column("acceptlan"), "en-US");
    // accerr and reboot go to the [base] section of the INI file, not to the row; the default -1
    // would show that a key is missing.
    EXPECT_EQ(store::IniReadInteger(ini(), "base", "accerr", -1), 5);
    EXPECT_EQ(store::IniReadInteger(ini(), "base", "reboot", -1), 24);
    // The settings are loaded afresh from the row.
    EXPECT_EQ(settings.isproxy, 2);
    EXPECT_TRUE(settings.isauto);
    EXPECT_FALSE(settings.istrimrule);
}

// The row keeps the values it started with, isauto 0 and delaytime 30.
TEST_F(BaseSettingsTest, CancelWritesNothing) {
    auto window = Open();
    Control<QCheckBox>(*window, "isauto")->setChecked(true);
    Retype(Control<QLineEdit>(*window, "delaytime"), "9");
    Control<QPushButton>(*window, "Btn_cancel")->click();
    EXPECT_EQ(Column("isauto"), "0");
    EXPECT_EQ(Column("delaytime"), "30");
}

// The fields start disabled because the row's isproxy is 0; isproxy_1 enables them and isproxy_0
// disables them again.
TEST_F(BaseSettingsTest, TheFirstProxyKindDisablesTheProxyFields) {
    auto window = Open();
    const char* fields[] = {"proxyurl", "proxyport", "proxyuser", "proxypwd"};
    for (const char* field : fields) EXPECT_FALSE(Control<QLineEdit>(*window, field)->isEnabled()) << field;
    Control<QRadioButton>(*window, "isproxy_1")->setChecked(true);
    for (const char* field : fields) EXPECT_TRUE(Control<QLineEdit>(*window, field)->isEnabled()) << field;
    Control<QRadioButton>(*window, "isproxy_0")->setChecked(true);
    for (const char* field : fields) EXPECT_FALSE(Control<QLineEdit>(*window, field)->isEnabled()) << field;
    // A port out of range in a disabled field does not hold the window up.
    db->Execute("update base set proxyport=0");
    auto again = Open();
    again->Confirm();
    EXPECT_TRUE(messages.empty());
}

// The entry goes under the autostart folder of XDG_CONFIG_HOME, which SetUp points at the test
// folder's config.
TEST_F(BaseSettingsTest, StartWithTheDesktopIsAnAutostartEntry) {
    const std::filesystem::path entry = folder.path() / "config" / "autostart" / "gleanwright.desktop";
    {
        auto window = Open();
        Control<QCheckBox>(*window, "isloginrun")->setChecked(true);
        window->Confirm();
    }
    const std::string text = gwtest::ReadFile(entry);
    EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos) << text;
    // Each argument is quoted on the Exec line and the % of /data/100% is doubled, the desktop
    // entry form of a literal percent sign.
    EXPECT_NE(text.find("\nExec=\"/opt/g w/gleanwright\" \"--folder\" \"/data/100%%\"\n"), std::string::npos) << text;
    {
        auto window = Open();
        Control<QCheckBox>(*window, "isloginrun")->setChecked(false);
        window->Confirm();
    }
    // Unchecking and confirming removes the entry file.
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_TRUE(messages.empty());

    // The entry cannot be written: the settings are kept and the user is told.
    gwtest::TempFolder blocked;
    // A file named autostart stands where the folder has to be created, so writing the entry
    // fails.
    blocked.Write("autostart", "not a folder");
    setenv("XDG_CONFIG_HOME", blocked.path().c_str(), 1);
    auto window = Open();
    Control<QCheckBox>(*window, "isloginrun")->setChecked(true);
    window->Confirm();
    // The user sees kAutostartRefused alone, and isloginrun is still stored as 1.
    EXPECT_EQ(messages, std::vector<std::string>{kAutostartRefused});
    EXPECT_EQ(Column("isloginrun"), "1");
}

TEST_F(BaseSettingsTest, TheBrowsersUserAgentIsCopiedAndStored) {
    const QString agent = BrowserUserAgent();
    if (agent.isEmpty()) GTEST_SKIP() << "built without the embedded browser";
    auto window = Open();
    // The button copies the agent into the memo and writes the column without waiting for 确定.
    Control<QPushButton>(*window, "Btn_useragent")->click();
    EXPECT_EQ(Control<QPlainTextEdit>(*window, "userAgent")->toPlainText(), agent);
    // Stored at once, before 确定.
    EXPECT_EQ(Column("userAgent"), agent.toStdString());
}

// Every argument is put in double quotes and the quoted arguments are joined with spaces; % is
// doubled, and an argument holding a line break makes the whole line empty.
TEST(DesktopExecLineTest, QuotesAndEscapes) {
    struct Case {
        std::vector<std::string> command;
        std::string line;
    } cases[] = {
        {{"/usr/bin/gw"}, "\"/usr/bin/gw\""},
        {{"/a b/gw", "--folder", "/x"}, "\"/a b/gw\" \"--folder\" \"/x\""},
        // Inside quotes `"`, `$`, `` ` `` and `\` take a backslash; the file's own escape doubles it.
        {{"/a\"$`\\b"}, "\"/a\\\\\"\\\\$\\\\`\\\\\\\\b\""},
        {{"/p%f"}, "\"/p%%f\""},
        {{"/a\nb"}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::DesktopExecLine(c.command), c.line) << c.line;
}

}  // namespace
}  // namespace gw::ui
