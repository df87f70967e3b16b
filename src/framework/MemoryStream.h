#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Cursor-based readers and writers over memory buffers, used by every binary reader and writer.

struct memreadContext {
    const uint8_t* data = nullptr; // not owned
    size_t length = 0;
    size_t position = 0;
};

memreadContext memreadContextInit(const void* data, size_t length);
// Copies count bytes to destination (nullptr skips them); false and no change when fewer remain.
bool memread(memreadContext& context, size_t count, void* destination);

struct memwriteContext {
    uint8_t* data = nullptr;
    size_t length = 0;        // highest position written so far: the size of the result
    size_t allocatedSize = 0; // current size of the buffer
    size_t position = 0;
    bool realloc = false;         // the buffer may grow
    std::vector<uint8_t> storage; // owns the buffer once it has grown

    memwriteContext() = default;
    // data may point into storage: a copy would write into the original's buffer. A move takes the buffer
    // along, so data stays right.
    memwriteContext(const memwriteContext&) = delete;
    memwriteContext& operator=(const memwriteContext&) = delete;
    memwriteContext(memwriteContext&&) = default;
    memwriteContext& operator=(memwriteContext&&) = default;
};

// A growable writer usually starts empty: memwriteContextInit(nullptr, 0, 0, true).
memwriteContext memwriteContextInit(void* data, size_t length, size_t allocatedSize, bool realloc);
// Copies count bytes from source (nullptr writes zeros) at position, growing the buffer by doubling
// when allowed; false and no change when it would overflow a fixed buffer.
bool memwrite(memwriteContext& context, size_t count, const void* source);
// The bytes written so far (data up to length).
std::vector<uint8_t> memwriteContextBytes(const memwriteContext& context);
