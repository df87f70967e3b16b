/*
 * Implements the cursor reader and writer. memread checks bounds before it copies. memwrite grows
 * a reallocatable buffer by doubling; the first time it grows, it moves a caller-supplied buffer
 * into the context's own storage. memwriteContextBytes copies out the bytes written so far.
 */
#include "framework/MemoryStream.h"

#include <cstring>

memreadContext memreadContextInit(const void* data, size_t length) {
    memreadContext context;
    context.data = static_cast<const uint8_t*>(data);
    context.length = length;
    context.position = 0;
    return context;
}

bool memread(memreadContext& context, size_t count, void* destination) {
    // The bound is written as two comparisons so that position + count is never formed and cannot
    // wrap. For example, with length 10 and position 8, a count of 3 fails because 8 > 10 - 3.
    if (count > context.length || context.position > context.length - count) {
        return false;
    }
    if (destination != nullptr && count > 0) {
        std::memcpy(destination, context.data + context.position, count);
    }
    context.position += count;
    return true;
}

memwriteContext memwriteContextInit(void* data, size_t length, size_t allocatedSize, bool realloc) {
    memwriteContext context;
    context.data = static_cast<uint8_t*>(data);
    context.length = length;
    context.allocatedSize = allocatedSize;
    context.position = 0;
    context.realloc = realloc;
    return context;
}

bool memwrite(memwriteContext& context, size_t count, const void* source) {
    size_t end = context.position + count;
    if (end < context.position) {
        return false; // the count overflows the address space
    }
    if (end > context.allocatedSize) {
        if (!context.realloc) {
            return false;
        }
        size_t newSize = context.allocatedSize;
        // An empty buffer grows to exactly end. Otherwise it doubles until it covers end:
        // allocatedSize 4 and end 9 give 8, then 16.
        if (newSize == 0) {
            newSize = end;
        } else {
            do {
                newSize *= 2;
            } while (newSize < end);
        }
        // A buffer that the caller gave us is copied into our own storage the first time it grows.
        if (context.data != context.storage.data()) {
            // The vector value-initialises its bytes, so the part beyond the old allocatedSize
            // starts at zero.
            std::vector<uint8_t> grown(newSize);
            if (context.data != nullptr && context.allocatedSize > 0) {
                std::memcpy(grown.data(), context.data, context.allocatedSize);
            }
            context.storage = std::move(grown);
        } else {
            context.storage.resize(newSize);
        }
        // data must be refreshed after every resize, because the vector may have moved its
        // storage.
        context.data = context.storage.data();
        context.allocatedSize = newSize;
    }
    if (count > 0) {
        if (source != nullptr) {
            std::memcpy(context.data + context.position, source, count);
        } else {
            std::memset(context.data + context.position, 0, count);
        }
    }
    context.position = end;
    // length only ever grows, so a write at a position below length leaves the result size
    // unchanged.
    if (context.length < context.position) {
        context.length = context.position;
    }
    return true;
}

std::vector<uint8_t> memwriteContextBytes(const memwriteContext& context) {
    if (context.data == nullptr) {
        // A writer that never received or grew a buffer yields an empty vector.
        return {};
    }
    return std::vector<uint8_t>(context.data, context.data + context.length);
}
