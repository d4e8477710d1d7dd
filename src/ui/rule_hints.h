#pragma once
// Hints of rule editor controls whose meaning is easy to mistake.
namespace gw::ui {

// The collection rule's "启用SSL安全连接" (usessl).
inline constexpr const char* kUseSslHint =
    "本选项不会把 http:// 开头的地址改为加密连接：http:// 地址仍以明文访问，https:// 地址总是加密并校验证书。";

}  // namespace gw::ui
