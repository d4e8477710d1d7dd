#include "engine/update_services.h"

#include "engine/product.h"
#include "engine/product_keys.h"
#include "engine/wait_pumping.h"
#include "platform/process_spawn.h"
#include "platform/program_folder.h"

namespace gw::engine {
namespace {

// gwrs sits in the program folder, or beside the installed programs when the program folder is
// elsewhere (GLEANWRIGHT_HOME, --folder); it finds the program folder from our arguments.
std::filesystem::path UpdaterFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (std::filesystem::exists(folder / net::kUpdaterFileName, ec)) return folder;
    return platform::ExecutableFolder();
}

net::UpdaterLaunch RestartLaunchOf(const UpdateServices& services) {
    return {UpdaterFolder(services.folder), kUpdateChannel, platform::OwnCommandLine()};
}

net::UpdaterLaunch LaunchOf(const UpdateServices& services) {
    return {services.folder, kUpdateChannel, platform::OwnCommandLine()};
}

}  // namespace

net::LogWriter InfoLogWriter(EngineHost& host) {
    return [&host](const std::string& text, net::LogColour colour) {
        static constexpr Colour kColours[] = {Colour::black, Colour::red, Colour::blue, Colour::green};
        host.WriteLog(Pane::Info, text, kColours[static_cast<int>(colour)]);
    };
}

bool RunUpdateCheck(StepContext& ctx, UpdateServices& services, int start_mode, const std::string& arguments) {
    EngineHost& host = ctx.host;
    EngineState& state = ctx.state;
    const auto wait = [&host, &state](int milliseconds) { WaitPumping(host, state, milliseconds); };
    const auto record = [&ctx, &host](int productver) {
        if (const std::string error = StoreProductVersion(ctx.db, productver); !error.empty())
            host.WriteLog(Pane::Info, error, Colour::red);
    };
    const net::UpdateContext update{net::DownloadContext{ctx.settings, ctx.control, InfoLogWriter(host), wait},
                                    LaunchOf(services), record, services.product_version};
    return net::CheckForUpdate(update, start_mode, arguments);
}

SchedulerHooks UpdateHooks(StepContext& ctx, UpdateServices& services) {
    SchedulerHooks hooks;
    hooks.request_restart = [&ctx, &services] {
        return net::RequestRestart(UpdaterFolder(services.folder), ctx.state.AutoMode, services.restart,
                                   InfoLogWriter(ctx.host));
    };
    hooks.check_for_update = [&ctx, &services](int start_mode, const std::string& arguments) {
        return RunUpdateCheck(ctx, services, start_mode, arguments);
    };
    return hooks;
}

void StartRequestedRestart(const UpdateServices& services) {
    if (services.restart.requested)
        net::StartUpdater(RestartLaunchOf(services), net::UpdaterRestart, services.restart.arguments);
}

}  // namespace gw::engine
