#include "engine/update_services.h"

#include "engine/product.h"
#include "engine/product_keys.h"
#include "engine/wait_pumping.h"
#include "platform/process_spawn.h"

namespace gw::engine {
namespace {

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
        return net::RequestRestart(services.folder, ctx.state.AutoMode, services.restart, InfoLogWriter(ctx.host));
    };
    hooks.check_for_update = [&ctx, &services](int start_mode, const std::string& arguments) {
        return RunUpdateCheck(ctx, services, start_mode, arguments);
    };
    return hooks;
}

void StartRequestedRestart(const UpdateServices& services) {
    if (services.restart.requested)
        net::StartUpdater(LaunchOf(services), net::UpdaterRestart, services.restart.arguments);
}

}  // namespace gw::engine
