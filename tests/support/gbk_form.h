#pragma once
// A form value as an interface file receives it from us: GBK bytes, every byte but letters and
// digits percent-encoded with capital hex digits.
#include <cctype>
#include <string>

#include "platform/codepage.h"

namespace gwtest {

inline std::string GbkFormValue(const std::string& utf8) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : gw::platform::FromUtf8(utf8, "GBK")) {
        if (std::isalnum(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out += {'%', hex[c >> 4], hex[c & 15]};
        }
    }
    return out;
}

}  // namespace gwtest
