#pragma once
// The product's name and version as the programs show them, and its update channel.
namespace gw::engine {

inline constexpr const char* kProductName = "Gleanwright2";
inline constexpr const char* kProductVersion = "v2.6";
// The one word naming the update channel, the same in every program of the product.
inline constexpr const char* kUpdateChannel = "gw26";

}  // namespace gw::engine
