#pragma once
// Translation of publish parameters through a web translation service (Google's or Youdao's
// form interface). Texts are UTF-8 in and out; the target code page applies when sending.
#include <filesystem>
#include <functional>
#include <string>

#include "net/fetch.h"

namespace gw::net {

// Where the services answer: scheme://host[:port], without a path (the paths are the services'
// own). An empty address leaves that service unused, so nothing is contacted until configured.
struct TranslationServices {
    std::string google;
    std::string youdao;
};

// The addresses as the user set them in Gleanwright.ini, section `translate`, keys `google`
// and `youdao`; missing keys leave a service unused.
TranslationServices LoadTranslationServices(const std::filesystem::path& ini);

enum class TranslateNote {
    Retry,  // "状态：访问翻译系统失败，尝试重新访问"
    Cause,  // "原因：" + why a request failed
    Reply,  // the header, the service's reply and the separator, one call each
};

struct TranslateContext {
    NetContext net;  // attempts, proxy, transruleyd; stop and pump
    TranslationServices services;
    std::function<void(TranslateNote, const std::string&)> note;
};

enum TranslateService { kTranslateGoogle = 0, kTranslateYoudao = 1 };

// What became of a translation: done, or why the text came back unchanged.
enum class TranslateOutcome {
    translated,
    not_offered,   // no direction, a direction the service does not offer, or an unknown service
    unconfigured,  // no address is set for the service
    failed,        // no answer on any attempt
    unusable,      // an answer without a translation in it
    stopped,       // a stop came first
};

// The text translated by the service (transmod) in the direction of language (TransLang).
// codepage is the publish rule's setting: 3 and 4 mean the text's page bytes are Big5. A
// translation that did not happen gives the text unchanged; outcome, when given, says why.
// delay_seconds pauses before each attempt.
std::string Translate(const TranslateContext& context, int service, int language, int codepage,
                      const std::string& text, int delay_seconds, TranslateOutcome* outcome = nullptr);

// The translation of a Google pair name ("zh2en", "en2zhcn", ...); empty when the name is
// unknown, a stop was requested or the service gave nothing usable (outcome says which).
std::string TranslateGoogle(const TranslateContext& context, const std::string& pair, const std::string& text,
                            int delay_seconds, TranslateOutcome* outcome = nullptr);
// The same for a Youdao type ("ZH_CN2EN", ...), extracted with Settings.transruleyd.
std::string TranslateYoudao(const TranslateContext& context, const std::string& type, const std::string& text,
                            int delay_seconds, TranslateOutcome* outcome = nullptr);

// The pair name and type of a TransLang value; empty when the service does not offer it.
std::string GooglePairName(int language);
std::string YoudaoType(int language);

}  // namespace gw::net
