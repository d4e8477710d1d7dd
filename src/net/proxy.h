#pragma once
// The proxy of an exchange, from the global settings.
#include <string>

#include "store/settings.h"

namespace gw::net {

enum class ProxyKind { None, Http, Socks5 };

// The password is held for the exchange only: never log or print it.
struct ProxySpec {
    ProxyKind kind = ProxyKind::None;
    std::string host;
    int port = 0;
    std::string user;  // empty: no proxy authentication
    std::string password;
};

// Clears the proxy, then sets it from Settings when the exchange may use one: isproxy 1 an
// HTTP proxy with Basic authentication, 2 (and 3) SOCKS5 with user and password; either
// authenticates only when proxyuser, trimmed, is not empty.
void ConfigureProxy(ProxySpec& proxy, const store::Settings& settings, bool use_proxy);

}  // namespace gw::net
