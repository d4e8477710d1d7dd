/*
 * Turns the replies pane's text into a standalone HTML page. The text is escaped first, then each
 * dashed separator becomes a rule and each known header becomes a heading; a content policy
 * forbids scripts and loads and allows only inline styles.
 */
#include "ui/result_page.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include "rules/text.h"

namespace gw::ui {
namespace {

// Escaping happens before the replacements, so the markup they insert is not escaped itself.
std::string Escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

constexpr const char* kHeaders[] = {">>采集文章标题：", ">>检查返回代码：", ">>发布返回代码：", ">>回复返回代码："};

}  // namespace

std::string ResultPageHtml(const std::string& pane_text) {
    std::string body = Escaped(pane_text);
    body = rules::ReplaceAllText(body, "--------------------------",
                                 "<hr style=\"border:0;border-top:1px solid #808080\">");
    for (const char* header : kHeaders) {
        // The header is escaped as well so that it matches its escaped form in the body.
        const std::string escaped = Escaped(header);
        body = rules::ReplaceAllText(body, escaped,
                                     "<h4 style=\"color:#008000;margin:4px 0\">" + escaped + "</h4>");
    }
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
           "<title>" + std::string(kResultPageName) + "</title></head>\n"
           "<body style=\"white-space:pre-wrap;font-family:monospace\">" + body + "</body></html>\n";
}

bool WriteResultPage(const std::filesystem::path& folder, const std::string& pane_text) {
    // QSaveFile writes to a temporary file and replaces the page only on commit, so a failed write
    // leaves any earlier page whole.
    QSaveFile file(QString::fromStdString((folder / kResultPageName).string()));
    if (!file.open(QIODevice::WriteOnly)) return false;
    const std::string page = ResultPageHtml(pane_text);
    file.write(page.data(), static_cast<qint64>(page.size()));
    return file.commit();
}

}  // namespace gw::ui
