#pragma once

#include "data/JSONNode.h"
#include "data/JSONSerializationContext.h"
#include "data/SerializationContext.h"

#include <memory>
#include <vector>

// Answers the serialization interface's read calls from a JSON document (mapping as written by
// JSONSerializationContext). A context whose input cannot be loaded has status
// JSON_SERIALIZATION_ERROR_PARSE_FAILED right after creation and no document; test status before reading.

struct JSONDeserializationContainerEntry {
    const JSONNode* node;
    size_t nextNodeIndex;
    SerializationContainerType containerType;
};

struct JSONDeserializationContext : DeserializationContext {
    // The parsed or copied document; null when loading failed.
    std::unique_ptr<JSONNode> rootNode;
    // Open container being read; null before the first begin.
    const JSONNode* currentNode = nullptr;
    SerializationContainerType currentContainerType = SERIALIZATION_CONTAINER_TYPE_STRUCTURE;
    std::vector<JSONDeserializationContainerEntry> containerStack;
    // Next element of an array, next key for readNextDictionaryKey in a dictionary.
    size_t nextNodeIndex = 0;
    // The top-level container has been ended.
    bool finished = false;
    // Every buffer answered by readBlob; they live as long as the context.
    std::vector<std::unique_ptr<uint8_t[]>> blobs;

    JSONDeserializationContext() = default;
    ~JSONDeserializationContext() override = default;

    const char* errorString(int code) override;

    void beginStructure(const char* key) override;
    size_t beginDictionary(const char* key) override;
    size_t beginArray(const char* key) override;
    void endStructure() override;
    void endDictionary() override;
    void endArray() override;
    bool readBoolean(const char* key) override;
    int8_t readInt8(const char* key) override;
    uint8_t readUInt8(const char* key) override;
    int16_t readInt16(const char* key) override;
    uint16_t readUInt16(const char* key) override;
    int32_t readInt32(const char* key) override;
    uint32_t readUInt32(const char* key) override;
    int64_t readInt64(const char* key) override;
    uint64_t readUInt64(const char* key) override;
    float readFloat(const char* key) override;
    double readDouble(const char* key) override;
    int readEnumeration(const char* key, SerializationEnumNames pairs) override;
    uint8_t readBitfield8(const char* key, SerializationBitNames bitNames) override;
    uint16_t readBitfield16(const char* key, SerializationBitNames bitNames) override;
    uint32_t readBitfield32(const char* key, SerializationBitNames bitNames) override;
    uint64_t readBitfield64(const char* key, SerializationBitNames bitNames) override;
    const char* readString(const char* key) override;
    const void* readBlob(const char* key, size_t* outLength) override;
    const char* readNextDictionaryKey() override;
    bool hasDictionaryKey(const char* key) override;
};

std::unique_ptr<JSONDeserializationContext> JSONDeserializationContext_createWithFile(const char* path);
std::unique_ptr<JSONDeserializationContext> JSONDeserializationContext_createWithString(const void* text,
                                                                                        size_t length);
// Reads a deep copy; the caller keeps its node. A null node gives status 102.
std::unique_ptr<JSONDeserializationContext>
JSONDeserializationContext_createWithJSONNode(const JSONNode* node);

// The same for a context the caller already holds (fresh, default-constructed); always true.
bool JSONDeserializationContext_initWithFile(JSONDeserializationContext& context, const char* path);
bool JSONDeserializationContext_initWithString(JSONDeserializationContext& context, const void* text,
                                               size_t length);
bool JSONDeserializationContext_initWithJSONNode(JSONDeserializationContext& context, const JSONNode* node);
