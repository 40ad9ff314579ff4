#ifndef QUORIN_IMAGE_CHECK_H
#define QUORIN_IMAGE_CHECK_H

#include <QString>

#include <cstdint>
#include <cstdio>

// The footer checksum of a ROM image on disk: what its last two bytes store and what
// its bytes sum to. `ok` is false when the file could not be read or is shorter than a footer.
struct ImageChecksum {
    bool ok = false;
    uint16_t stored = 0;
    uint16_t computed = 0;
};

// Reads `file` from its start to its end; leaves the position at the end.
ImageChecksum image_checksum(FILE *file);

// "Image checksum: …" with OK or mismatch (a warning: the console does not check it);
// empty when the image has no footer to check.
QString image_checksum_text(FILE *file);

#endif
