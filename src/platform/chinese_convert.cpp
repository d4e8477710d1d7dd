#include "platform/chinese_convert.h"

#include <opencc/Config.hpp>
#include <opencc/Converter.hpp>
#include <opencc/Exception.hpp>

#include <exception>

namespace gw::platform {

namespace {

// A converter over one character table. OpenCC's own s2t and t2s configurations put the phrase
// tables first, which rewrites words ("头发" to "頭髮" but also idioms) beyond what a
// character mapping does.
std::string CharacterConfig(std::string_view table) {
    const std::string dict = R"({"type": "ocd2", "file": ")" + std::string(table) + R"("})";
    return R"({"name": "characters", "segmentation": {"type": "mmseg", "dict": )" + dict +
           R"(}, "conversion_chain": [{"dict": )" + dict + "}]}";
}

struct LoadedConverter {
    opencc::ConverterPtr converter;
    std::string error;
};

LoadedConverter Load(std::string_view table) {
    LoadedConverter loaded;
    try {
        opencc::Config config;
        loaded.converter = config.NewFromString(CharacterConfig(table), GW_OPENCC_DATA_DIR);
    } catch (const std::exception& e) {
        loaded.error = std::string("OpenCC ") + std::string(table) + ": " + e.what();
    }
    return loaded;
}

std::optional<std::string> Run(const LoadedConverter& loaded, std::string_view text, std::string* error) {
    if (!loaded.converter) {
        if (error) *error = loaded.error;
        return std::nullopt;
    }
    if (text.empty()) return std::string();
    try {
        return loaded.converter->Convert(std::string(text));
    } catch (const std::exception& e) {
        if (error) *error = std::string("OpenCC: ") + e.what();
        return std::nullopt;
    }
}

}  // namespace

// Loaded once per process; a converter only reads its tables, so threads may share it.
std::optional<std::string> SimplifiedToTraditional(std::string_view text, std::string* error) {
    static const LoadedConverter converter = Load("STCharacters.ocd2");
    return Run(converter, text, error);
}

std::optional<std::string> TraditionalToSimplified(std::string_view text, std::string* error) {
    static const LoadedConverter converter = Load("TSCharacters.ocd2");
    return Run(converter, text, error);
}

}  // namespace gw::platform
