/*
 * Turns a keypad position into the mark's top-left corner from the spare room: a 100-wide picture
 * and a 30-wide mark give dx 70, so a centred x of 35.
 */
#include "platform/watermark.h"

namespace gw::platform {

MarkOrigin MarkPlace(int position, long picture_width, long picture_height, long mark_width, long mark_height) {
    const long dx = picture_width - mark_width;
    const long dy = picture_height - mark_height;
    switch (position) {
        case 1: return {0, 0};
        case 2: return {dx / 2, 0};
        case 3: return {dx, 0};
        case 4: return {0, dy / 2};
        case 6: return {dx, dy / 2};
        case 7: return {0, dy};
        case 8: return {dx / 2, dy};
        case 9: return {dx, dy};
        // Position 5 and every number outside 1-9 centre the mark.
        default: return {dx / 2, dy / 2};
    }
}

}  // namespace gw::platform
