// The demo's sounds, synthesised from their descriptions: music as looping
// chord progressions, voices as pitched phrases of sung vowels, effects as
// bells, chimes, clicks and looping ambiences. Loops are seamless: what
// rings past the end of a loop is added back at its start.
#pragma once

#include <vector>

#include "tools/mkdemo/description.h"

namespace nesu::mkdemo {

struct Audio {
    int rate = 22050;
    int channels = 1;
    std::vector<float> samples;  // interleaved, -1..1
    float quality = 0.0f;        // Vorbis quality to encode with
};

// By the item's kind: music, voice, bell, chime, click, steps, ambience,
// ticking. Throws (through Item::Fail) on a bad description.
Audio Synthesize(const Item& item);

}  // namespace nesu::mkdemo
