/*
 * Turns the stored proxy settings into a ProxySpec: the kind from isproxy, then host, port and
 * optional credentials.
 */
#include "net/proxy.h"

#include "rules/text.h"

namespace gw::net {

void ConfigureProxy(ProxySpec& proxy, const store::Settings& settings, bool use_proxy) {
    proxy = ProxySpec{};
    if (!use_proxy) return;
    if (settings.isproxy == 1) {
        proxy.kind = ProxyKind::Http;
    } else if (settings.isproxy == 2 || settings.isproxy == 3) {
        proxy.kind = ProxyKind::Socks5;
    } else {
        // Any other isproxy value, 0 included, keeps the cleared spec: kind None and no host.
        return;
    }
    proxy.host = settings.proxyURL;
    proxy.port = settings.proxyport;
    if (!rules::TrimBlanks(settings.proxyuser).empty()) {
        proxy.user = settings.proxyuser;
        proxy.password = settings.proxypwd;
    }
}

}  // namespace gw::net
