#pragma once
// Shared body of the texture, atlas and font metadata fuzz targets: read the bytes as JSON metadata and,
// when that succeeds, write the object back out and read it again, which must succeed when
// mustReadBack is set.

#include "data/JSONDeserializationContext.h"
#include "data/JSONSerializationContext.h"

#include <cstddef>
#include <cstdint>
#include <string>

template <class Deserialize, class Serialize, class Use>
void fuzzGraphicsMetadata(const uint8_t* data, size_t size, Deserialize deserialize, Serialize serialize,
                          Use use, bool mustReadBack) {
    auto reader = JSONDeserializationContext_createWithString(data, size);
    auto object = deserialize(*reader);
    if (object == nullptr) {
        return;
    }
    use(*object);
    auto writer = JSONSerializationContext_create();
    serialize(*object, *writer);
    auto text = JSONSerializationContext_writeToString(*writer, JSON_EMIT_COMPACT, nullptr, nullptr);
    if (!text) {
        return; // e.g. a NaN or infinite float has no JSON form
    }
    auto again = JSONDeserializationContext_createWithString(text->data(), text->size());
    if (deserialize(*again) == nullptr && mustReadBack) {
        __builtin_trap();
    }
}
