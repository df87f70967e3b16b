/*
 * The plain stream reads nothing and ignores seeks.
 */
#include "audio/PCMAudioStream.h"

size_t PCMAudioStream::read(size_t, void*, bool) {
    return 0;
}

void PCMAudioStream::seek(int64_t, int) {}
