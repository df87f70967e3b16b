#pragma once

#include "data/JSONNode.h"
#include "data/SerializationContext.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Writes the serialization interface's calls as a JSON document: structures and dictionaries become
// objects (members in call order), arrays arrays, enumerations the name of their value, bitfields arrays
// of the names of the set bits, blobs base64 strings, and 64-bit integers numbers when they survive the
// trip through a double, otherwise strings of their decimal digits.

// Codes of the JSON contexts, beside the shared ones.
enum JSONSerializationErrorCode : int {
    JSON_SERIALIZATION_ERROR_REPEATED_STRUCTURE_KEY = 101,
    JSON_SERIALIZATION_ERROR_PARSE_FAILED = 102,
    JSON_SERIALIZATION_ERROR_TOO_MANY_BITS = 103,
    JSON_SERIALIZATION_ERROR_UNTERMINATED = 104,
    JSON_SERIALIZATION_ERROR_UNREAD_ELEMENTS = 105,
};

// Messages of 101 to 105, else Serialization_errorString.
const char* JSONSerialization_errorString(int code);

// Whether a 64-bit integer comes back unchanged from a double, so that it can be a JSON number; the
// others are written (and only accepted) as strings of their decimal digits.
bool JSONSerialization_int64SurvivesDouble(int64_t value);
bool JSONSerialization_uint64SurvivesDouble(uint64_t value);

struct JSONSerializationContainerEntry {
    JSONNode* node;
    SerializationContainerType containerType;
};

struct JSONSerializationContext : SerializationContext {
    // The document; null until the first begin. Always owned by the context: writeToJSONNode hands out
    // copies, so the document stays valid for later output calls whatever the caller does with them.
    std::unique_ptr<JSONNode> rootNode;
    // Innermost open container; null before the first begin and after the top-level end.
    JSONNode* currentNode = nullptr;
    SerializationContainerType currentContainerType = SERIALIZATION_CONTAINER_TYPE_STRUCTURE;
    // Enclosing open containers, outermost first.
    std::vector<JSONSerializationContainerEntry> containerStack;

    JSONSerializationContext() = default;
    ~JSONSerializationContext() override = default;

    const char* errorString(int code) override;

    void beginStructure(const char* key) override;
    void beginDictionary(const char* key) override;
    void beginArray(const char* key) override;
    void endStructure() override;
    void endDictionary() override;
    void endArray() override;
    void writeBoolean(const char* key, bool value) override;
    void writeInt8(const char* key, int8_t value) override;
    void writeUInt8(const char* key, uint8_t value) override;
    void writeInt16(const char* key, int16_t value) override;
    void writeUInt16(const char* key, uint16_t value) override;
    void writeInt32(const char* key, int32_t value) override;
    void writeUInt32(const char* key, uint32_t value) override;
    void writeInt64(const char* key, int64_t value) override;
    void writeUInt64(const char* key, uint64_t value) override;
    void writeFloat(const char* key, float value) override;
    void writeDouble(const char* key, double value) override;
    void writeEnumeration(const char* key, int value, SerializationEnumNames pairs) override;
    void writeBitfield8(const char* key, uint8_t value, SerializationBitNames bitNames) override;
    void writeBitfield16(const char* key, uint16_t value, SerializationBitNames bitNames) override;
    void writeBitfield32(const char* key, uint32_t value, SerializationBitNames bitNames) override;
    void writeBitfield64(const char* key, uint64_t value, SerializationBitNames bitNames) override;
    void writeString(const char* key, const char* value) override;
    void writeBlob(const char* key, const void* data, size_t length) override;
};

std::unique_ptr<JSONSerializationContext> JSONSerializationContext_create();

// Output is made only when the document is complete and status is 0; otherwise the error record gets
// status 104 (incomplete or error state, status untouched) or 16 (nothing written, status set too).
// The document stays in the context and may be emitted again.
std::optional<std::string> JSONSerializationContext_writeToString(JSONSerializationContext& context,
                                                                  JSONEmitterFormat format, size_t* outLength,
                                                                  JSONEmitterError* outError);
bool JSONSerializationContext_writeToFile(JSONSerializationContext& context, JSONEmitterFormat format,
                                          const char* path, JSONEmitterError* outError);
// A deep copy of the complete document owned by the caller, or nothing (status 16 when nothing was
// written).
std::unique_ptr<JSONNode> JSONSerializationContext_writeToJSONNode(JSONSerializationContext& context);
