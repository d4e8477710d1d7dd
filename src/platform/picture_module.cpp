// Loads the picture module on the first picture: from the program's own folder (the build tree)
// or from lib/gleanwright beside it (an installed program). Only those two places are tried, so
// no setting or environment variable can put other code into the process.
#include <dlfcn.h>

#include <array>
#include <mutex>

#include "platform/program_folder.h"
#include "platform/watermark.h"

namespace gw::platform {
namespace {

constexpr const char* kModuleName = "gw_pictures.so";

using StampFunction = int (*)(const std::filesystem::path*, const WatermarkSettings*, std::string*) noexcept;

struct Module {
    StampFunction stamp = nullptr;
    std::string error;  // why it could not be loaded
};

const Module& LoadedModule() {
    static Module module;
    static std::once_flag once;
    std::call_once(once, [] {
        const std::filesystem::path folder = ExecutableFolder();
        const std::array<std::filesystem::path, 2> places = {folder / kModuleName,
                                                             folder / ".." / "lib" / "gleanwright" / kModuleName};
        for (const std::filesystem::path& place : places) {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(place, ec)) continue;
            // Kept loaded for the life of the process: the library's state lives in it.
            void* handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                const char* why = dlerror();
                module.error = why ? why : place.string();
                return;
            }
            module.stamp = reinterpret_cast<StampFunction>(dlsym(handle, "gw_stamp_watermark"));
            if (!module.stamp) module.error = place.string() + " 缺少 gw_stamp_watermark";
            return;
        }
        module.error = "找不到图片处理模块 " + places[0].string() + " 或 " + places[1].lexically_normal().string();
    });
    return module;
}

}  // namespace

WatermarkResult StampWatermark(const std::filesystem::path& picture, const WatermarkSettings& settings,
                               std::string* reason) {
    const Module& module = LoadedModule();
    if (!module.stamp) {
        if (reason) *reason = module.error;
        return WatermarkResult::failed;
    }
    return static_cast<WatermarkResult>(module.stamp(&picture, &settings, reason));
}

}  // namespace gw::platform
