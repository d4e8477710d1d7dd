#pragma once
// Small pictures made on the spot, so the demo needs no image files and no image library.
#include <string>

namespace demo {

// A PNG of a sunset-like landscape; the variant changes its colours.
std::string ScenePng(int variant);
// The watermark picture: a dark band with a light frame.
std::string MarkPng();

}  // namespace demo
