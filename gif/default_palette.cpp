// Colours of the fallback palette.
#include "gif/default_palette.h"

namespace {
const int kGreys = 20;
const int kCubeEntries = 216;
const int kCubeStep = 51; // levels 0, 51, 102, 153, 204, 255
} // namespace

void DefaultPaletteColour(int entry, uint8_t* red, uint8_t* green, uint8_t* blue) {
    if (entry < kGreys) {
        // Dividing by one less than the count makes entry 0 black and entry 19 full white; entry
        // 10 gives 2550 / 19 = 134, rounded down.
        uint8_t grey = uint8_t(entry * 255 / (kGreys - 1));
        *red = *green = *blue = grey;
    } else if (entry < kGreys + kCubeEntries) {
        // Read as three base-6 digits: entry 71 gives cube 51, digits 1, 2, 3, so red 51, green
        // 102, blue 153.
        int cube = entry - kGreys;
        *red = uint8_t(kCubeStep * (cube / 36));
        *green = uint8_t(kCubeStep * (cube / 6 % 6));
        *blue = uint8_t(kCubeStep * (cube % 6));
    } else {
        *red = *green = *blue = 0;
    }
}
