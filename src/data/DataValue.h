#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// A tagged value: one boolean, number, pointer, string, blob or container. A value owns what it holds
// unless it was made as a borrowing view (the take-ownership flag false, valueBorrow): an owning value
// releases its string, blob bytes or whole container tree when it is destroyed or assigned over, a copy
// deep-copies what the source owns (borrowed payloads stay shared), and a move hands the payload over and
// leaves the source empty (DATA_TYPE_INVALID). A borrowing value never frees anything; it is valid while
// the owner of its payload lives and leaves that payload alone. Containers (HashTable, DataArray,
// AssociativeArray) own the values stored in them; storing moves a value in.
//
// Owned payloads are allocated by this module: strings and blob bytes as char / uint8_t arrays, containers
// by their create functions. A caller that hands over its own buffer (take-ownership flag without the
// copy flag) must pass one obtained the same way, for example std::make_unique<char[]>(n).release();
// otherwise it passes the copy flag.
//
// The fields are the record that readers look into (type, then the matching union member); only the
// functions of this module and the containers change them.

struct HashTable;
struct DataArray;
struct AssociativeArray;

enum DataValueType : int32_t {
    // A disposed value, or the end marker of _arrayCreateWithValues.
    DATA_TYPE_INVALID = -1,
    DATA_TYPE_BOOLEAN = 0,
    DATA_TYPE_INT8 = 1,
    DATA_TYPE_UINT8 = 2,
    DATA_TYPE_INT16 = 3,
    DATA_TYPE_UINT16 = 4,
    DATA_TYPE_INT32 = 5,
    DATA_TYPE_UINT32 = 6,
    DATA_TYPE_INT64 = 7,
    DATA_TYPE_UINT64 = 8,
    DATA_TYPE_FLOAT = 9,
    DATA_TYPE_DOUBLE = 10,
    DATA_TYPE_POINTER = 11,
    DATA_TYPE_STRING = 12,
    DATA_TYPE_BLOB = 13,
    DATA_TYPE_HASH_TABLE = 14,
    DATA_TYPE_ARRAY = 15,
    DATA_TYPE_ASSOCIATIVE_ARRAY = 16,
};

// The length argument that means "measure with strlen".
constexpr size_t DATA_VALUE_MEASURE_LENGTH = SIZE_MAX;

struct DataValueBlob {
    void* bytes;
    size_t length;
};

struct DataValue {
    union {
        DataValueBlob blob; // first, so zeroing the union clears both words
        bool boolean;
        int8_t int8;
        uint8_t uint8;
        int16_t int16;
        uint16_t uint16;
        int32_t int32;
        uint32_t uint32;
        int64_t int64;
        uint64_t uint64;
        float float32;
        double float64;
        void* pointer;
        char* string; // zero-terminated
        HashTable* hashTable;
        DataArray* array;
        AssociativeArray* associativeArray;
    } value{};
    DataValueType type = DATA_TYPE_INVALID;
    bool owned = false;

    // Empty: DATA_TYPE_INVALID, the end marker of _arrayCreateWithValues.
    DataValue() noexcept = default;
    // As valueCopy.
    DataValue(const DataValue& other);
    DataValue(DataValue&& other) noexcept;
    DataValue& operator=(const DataValue& other);
    DataValue& operator=(DataValue&& other) noexcept;
    ~DataValue();
};

// Scalars and pointers: not owned, the rest of the union zero.
DataValue valueCreateBoolean(bool value);
DataValue valueCreateInt8(int8_t value);
DataValue valueCreateUInt8(uint8_t value);
DataValue valueCreateInt16(int16_t value);
DataValue valueCreateUInt16(uint16_t value);
DataValue valueCreateInt32(int32_t value);
DataValue valueCreateUInt32(uint32_t value);
DataValue valueCreateInt64(int64_t value);
DataValue valueCreateUInt64(uint64_t value);
DataValue valueCreateFloat(float value);
DataValue valueCreateDouble(double value);
DataValue valueCreatePointer(void* pointer);
// With copy, the string (at most length bytes, DATA_VALUE_MEASURE_LENGTH: strlen) is duplicated first;
// the duplicate always belongs to the value. Without copy, owned = takeOwnership. The usual form is
// valueCreateString(text, DATA_VALUE_MEASURE_LENGTH, true, true).
DataValue valueCreateString(const char* string, size_t length, bool takeOwnership, bool copy);
DataValue valueCreateBlob(const void* data, size_t length, bool takeOwnership, bool copy);
// With copy, the container is deep-copied first (and the copy owned).
DataValue valueCreateHashTable(HashTable* hashTable, bool takeOwnership, bool copy);
DataValue valueCreateArray(DataArray* array, bool takeOwnership, bool copy);
DataValue valueCreateAssociativeArray(AssociativeArray* associativeArray, bool takeOwnership, bool copy);
// Owned container values from containers made by hashCreate / arrayCreate / associativeArrayCreate.
DataValue valueCreateHashTable(std::unique_ptr<HashTable> hashTable);
DataValue valueCreateArray(std::unique_ptr<DataArray> array);
DataValue valueCreateAssociativeArray(std::unique_ptr<AssociativeArray> associativeArray);

// Same type and owned flag; an owned payload is duplicated (containers deep-copied), otherwise shared.
// Empty for null.
DataValue valueCopy(const DataValue* value);
// A copy that owns everything it holds: borrowed payloads are duplicated too, at every depth.
DataValue valueCopyOwned(const DataValue* value);
// A borrowing view of the value's payload (scalars are simply copied); it frees nothing and stays valid
// while the value's payload lives unchanged. Empty for null.
DataValue valueBorrow(const DataValue* value);
// Releases an owned payload now rather than at destruction (whole container trees, without recursion);
// the value becomes empty. A value that is not owned, and null, are left alone. Never needed for
// correctness: destruction and assignment release too.
void valueDispose(DataValue* value);

// Numeric getters: the value converted to the requested type; 0 for null or a non-numeric type.
bool valueGetBoolean(const DataValue* value);
int8_t valueGetInt8(const DataValue* value);
uint8_t valueGetUInt8(const DataValue* value);
int16_t valueGetInt16(const DataValue* value);
uint16_t valueGetUInt16(const DataValue* value);
int32_t valueGetInt32(const DataValue* value);
uint32_t valueGetUInt32(const DataValue* value);
int64_t valueGetInt64(const DataValue* value);
uint64_t valueGetUInt64(const DataValue* value);
float valueGetFloat(const DataValue* value);
double valueGetDouble(const DataValue* value);
// The pointer member for pointers, strings, blobs and containers, else null.
void* valueGetPointer(const DataValue* value);
// The string of a string value, else null.
const char* valueGetString(const DataValue* value);
// Bytes of a blob (stored length) or of a string (strlen), else null.
const void* valueGetBlob(const DataValue* value, size_t* outLength);
// The container when the type matches exactly, else null.
HashTable* valueGetHashTable(const DataValue* value);
DataArray* valueGetArray(const DataValue* value);
AssociativeArray* valueGetAssociativeArray(const DataValue* value);

#include "data/AssociativeArray.h"
#include "data/DataArray.h"
#include "data/HashTable.h"
