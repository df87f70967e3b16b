#pragma once

#include "data/DataValue.h"
#include "data/SerializationContext.h"

#include <memory>
#include <vector>

// The serialization interface onto DataValue trees: structures become hash tables, dictionaries
// associative arrays, arrays data arrays (all owned); numbers and booleans values of the same type,
// enumerations int32 values, bitfields unsigned values of their width, strings and blobs owned copies.
// Both contexts use the shared error codes only.

struct DataSerializationContext : SerializationContext {
    // The tree being built; a boolean false until the first begin.
    DataValue rootValue;
    // The open container: &rootValue or a value inside a container; null before the first begin and
    // after the top-level end.
    DataValue* currentContainer = nullptr;
    std::vector<DataValue*> containerStack;
    bool finished = false;

    DataSerializationContext();
    ~DataSerializationContext() override = default;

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

std::unique_ptr<DataSerializationContext> DataSerializationContext_create();
// The finished tree, once the top-level container has been ended; otherwise status 16 and null. The tree
// stays the context's (released with it) until the caller moves it out (DataValue tree =
// std::move(*result)) or copies it.
DataValue* DataSerializationContext_result(DataSerializationContext& context);

struct DataDeserializationContainerEntry {
    const DataValue* container;
    size_t nextIndex;
};

struct DataDeserializationContext : DeserializationContext {
    // A borrowing view of the caller's tree: keep the tree alive and unchanged while reading.
    DataValue rootValue;
    const DataValue* currentContainer = nullptr;
    // Next element of the current array, or next key of the current associative array.
    size_t nextIndex = 0;
    std::vector<DataDeserializationContainerEntry> containerStack;
    bool finished = false;

    explicit DataDeserializationContext(const DataValue& value);
    // A temporary would be gone before the first read.
    explicit DataDeserializationContext(DataValue&& value) = delete;
    ~DataDeserializationContext() override = default;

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

std::unique_ptr<DataDeserializationContext> DataDeserializationContext_create(const DataValue& value);
std::unique_ptr<DataDeserializationContext> DataDeserializationContext_create(DataValue&& value) = delete;

// Writes any value tree through any context as ["structure"|"array"|"dictionary", [members...]] where
// each member is (key for tables and dictionaries,) its type name, then its value or nested member list.
// Pointer members are skipped; a value that is not a container writes an empty outer array.
void DataValue_serialize(const DataValue* value, SerializationContext& context);
// The tree read back as a new owned value, or a boolean false when the context reports an error.
DataValue DataValue_deserialize(DeserializationContext& context);
