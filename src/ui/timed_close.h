#pragma once
// A message box that closes by itself: armed just before the box is shown, the watch takes the
// first new window that appears, counts the seconds down in its caption when asked, and closes it
// when the time is up.
namespace gw::ui {

// Ends any earlier watch and arms one for the window shown next.
void CloseMessageAfter(int milliseconds, bool countdown);

}  // namespace gw::ui
