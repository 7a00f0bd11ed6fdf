// The ending: the pictures ed01 to edN (N the ending picture count of
// config.xml; "ed%02d", so the 100th is ed100), each shown whole on one
// sprite, faded in from black and out to black through a constant opacity
// in steps of 16 (17 frames each way), held 5 seconds (the last 20) or
// until a click, Enter or Escape; then the music fades out over 40 steps of
// at least 100 ms each and stops.
#pragma once

namespace nesu {

// Shows the ending; nothing at all when the count is 0 or less. The music
// fades only when the music channel is playing (not already fading) after
// the last picture, from the volume the settings give it (silence with
// music switched off); the channel is stopped after the fade. A menu jump
// removes the sprite and travels on; a missing picture raises the picture
// loader's error.
void RunEnding();

}  // namespace nesu
