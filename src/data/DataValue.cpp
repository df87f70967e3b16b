#include "data/DataValue.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

DataValue makeValue(DataValueType type) {
    DataValue value;
    std::memset(&value, 0, sizeof value);
    value.type = type;
    value.owned = false;
    return value;
}

char* duplicateString(const char* string, size_t length) {
    char* copy = std::make_unique_for_overwrite<char[]>(length + 1).release();
    if (length != 0) {
        std::memcpy(copy, string, length);
    }
    copy[length] = '\0';
    return copy;
}

uint8_t* duplicateBytes(const void* bytes, size_t length) {
    // At least one byte, so an empty blob still has storage of its own.
    uint8_t* copy = std::make_unique_for_overwrite<uint8_t[]>(length > 0 ? length : 1).release();
    if (length != 0) {
        std::memcpy(copy, bytes, length);
    }
    return copy;
}

bool isContainerType(DataValueType type) {
    return type == DATA_TYPE_HASH_TABLE || type == DATA_TYPE_ARRAY || type == DATA_TYPE_ASSOCIATIVE_ARRAY;
}

// Takes the owned container values out of a container (marking them not owned in place, so the
// container's own destructor leaves them alone) and releases the container and its other payloads.
void releaseOwnedPayload(const DataValue& value, std::vector<DataValue>& pending) {
    auto collect = [&pending](DataValue& member) {
        if (member.owned && isContainerType(member.type)) {
            pending.push_back(member);
            member.owned = false;
        }
    };
    switch (value.type) {
    case DATA_TYPE_STRING:
        std::unique_ptr<char[]>(value.value.string).reset();
        break;
    case DATA_TYPE_BLOB:
        std::unique_ptr<uint8_t[]>(static_cast<uint8_t*>(value.value.blob.bytes)).reset();
        break;
    case DATA_TYPE_HASH_TABLE:
        for (HashTableBucket& bucket : value.value.hashTable->buckets) {
            for (HashTableEntry& entry : bucket.entries) {
                collect(entry.value);
            }
        }
        std::unique_ptr<HashTable>(value.value.hashTable).reset();
        break;
    case DATA_TYPE_ARRAY:
        for (DataValue& member : value.value.array->values) {
            collect(member);
        }
        std::unique_ptr<DataArray>(value.value.array).reset();
        break;
    case DATA_TYPE_ASSOCIATIVE_ARRAY:
        for (DataValue& member : value.value.associativeArray->values) {
            collect(member);
        }
        std::unique_ptr<AssociativeArray>(value.value.associativeArray).reset();
        break;
    default:
        break;
    }
}

// Copies a member without descending: an owned container becomes a new empty container of the same type,
// which the caller fills from the source later.
DataValue copyShallow(const DataValue& value) {
    if (!value.owned) {
        return value;
    }
    DataValue copy = value;
    switch (value.type) {
    case DATA_TYPE_STRING:
        copy.value.string = duplicateString(value.value.string, std::strlen(value.value.string));
        break;
    case DATA_TYPE_BLOB:
        copy.value.blob.bytes = duplicateBytes(value.value.blob.bytes, value.value.blob.length);
        break;
    case DATA_TYPE_HASH_TABLE:
        copy.value.hashTable = hashCreate().release();
        break;
    case DATA_TYPE_ARRAY:
        copy.value.array = arrayCreate().release();
        break;
    case DATA_TYPE_ASSOCIATIVE_ARRAY:
        copy.value.associativeArray = associativeArrayCreate().release();
        break;
    default:
        break;
    }
    return copy;
}

} // namespace

DataValue valueCreateBoolean(bool value) {
    DataValue result = makeValue(DATA_TYPE_BOOLEAN);
    result.value.boolean = value;
    return result;
}

DataValue valueCreateInt8(int8_t value) {
    DataValue result = makeValue(DATA_TYPE_INT8);
    result.value.int8 = value;
    return result;
}

DataValue valueCreateUInt8(uint8_t value) {
    DataValue result = makeValue(DATA_TYPE_UINT8);
    result.value.uint8 = value;
    return result;
}

DataValue valueCreateInt16(int16_t value) {
    DataValue result = makeValue(DATA_TYPE_INT16);
    result.value.int16 = value;
    return result;
}

DataValue valueCreateUInt16(uint16_t value) {
    DataValue result = makeValue(DATA_TYPE_UINT16);
    result.value.uint16 = value;
    return result;
}

DataValue valueCreateInt32(int32_t value) {
    DataValue result = makeValue(DATA_TYPE_INT32);
    result.value.int32 = value;
    return result;
}

DataValue valueCreateUInt32(uint32_t value) {
    DataValue result = makeValue(DATA_TYPE_UINT32);
    result.value.uint32 = value;
    return result;
}

DataValue valueCreateInt64(int64_t value) {
    DataValue result = makeValue(DATA_TYPE_INT64);
    result.value.int64 = value;
    return result;
}

DataValue valueCreateUInt64(uint64_t value) {
    DataValue result = makeValue(DATA_TYPE_UINT64);
    result.value.uint64 = value;
    return result;
}

DataValue valueCreateFloat(float value) {
    DataValue result = makeValue(DATA_TYPE_FLOAT);
    result.value.float32 = value;
    return result;
}

DataValue valueCreateDouble(double value) {
    DataValue result = makeValue(DATA_TYPE_DOUBLE);
    result.value.float64 = value;
    return result;
}

DataValue valueCreatePointer(void* pointer) {
    DataValue result = makeValue(DATA_TYPE_POINTER);
    result.value.pointer = pointer;
    return result;
}

DataValue valueCreateString(const char* string, size_t length, bool takeOwnership, bool copy) {
    DataValue result = makeValue(DATA_TYPE_STRING);
    if (copy && string != nullptr) {
        if (length == DATA_VALUE_MEASURE_LENGTH) {
            length = std::strlen(string);
        } else {
            // At most length bytes: a shorter string ends at its terminator.
            const void* terminator = std::memchr(string, '\0', length);
            if (terminator != nullptr) {
                length = static_cast<size_t>(static_cast<const char*>(terminator) - string);
            }
        }
        result.value.string = duplicateString(string, length);
    } else {
        result.value.string = const_cast<char*>(string);
    }
    result.owned = takeOwnership && result.value.string != nullptr;
    return result;
}

DataValue valueCreateBlob(const void* data, size_t length, bool takeOwnership, bool copy) {
    DataValue result = makeValue(DATA_TYPE_BLOB);
    result.value.blob.bytes = copy ? duplicateBytes(data, length) : const_cast<void*>(data);
    result.value.blob.length = length;
    result.owned = takeOwnership && result.value.blob.bytes != nullptr;
    return result;
}

DataValue valueCreateHashTable(HashTable* hashTable, bool takeOwnership, bool copy) {
    DataValue result = makeValue(DATA_TYPE_HASH_TABLE);
    result.value.hashTable = copy && hashTable != nullptr ? hashCopy(*hashTable).release() : hashTable;
    result.owned = takeOwnership && result.value.hashTable != nullptr;
    return result;
}

DataValue valueCreateArray(DataArray* array, bool takeOwnership, bool copy) {
    DataValue result = makeValue(DATA_TYPE_ARRAY);
    result.value.array = copy && array != nullptr ? arrayCopy(*array).release() : array;
    result.owned = takeOwnership && result.value.array != nullptr;
    return result;
}

DataValue valueCreateAssociativeArray(AssociativeArray* associativeArray, bool takeOwnership, bool copy) {
    DataValue result = makeValue(DATA_TYPE_ASSOCIATIVE_ARRAY);
    result.value.associativeArray = copy && associativeArray != nullptr
                                        ? associativeArrayCopy(*associativeArray).release()
                                        : associativeArray;
    result.owned = takeOwnership && result.value.associativeArray != nullptr;
    return result;
}

DataValue valueCreateHashTable(std::unique_ptr<HashTable> hashTable) {
    return valueCreateHashTable(hashTable.release(), true, false);
}

DataValue valueCreateArray(std::unique_ptr<DataArray> array) {
    return valueCreateArray(array.release(), true, false);
}

DataValue valueCreateAssociativeArray(std::unique_ptr<AssociativeArray> associativeArray) {
    return valueCreateAssociativeArray(associativeArray.release(), true, false);
}

DataValue valueCopy(const DataValue* value) {
    if (value == nullptr) {
        return makeValue(DATA_TYPE_INVALID);
    }
    DataValue result = copyShallow(*value);
    if (!result.owned || !isContainerType(result.type)) {
        return result;
    }
    // Containers are filled level by level from a work list, so deep trees cost no call depth. Each
    // pair is (source container, its new empty copy); heap containers do not move when filled.
    std::vector<std::pair<DataValue, DataValue>> pending;
    pending.emplace_back(*value, result);
    while (!pending.empty()) {
        const auto [source, destination] = pending.back();
        pending.pop_back();
        auto copyMember = [&pending](const DataValue& member) {
            DataValue copy = copyShallow(member);
            if (copy.owned && isContainerType(copy.type)) {
                pending.emplace_back(member, copy);
            }
            return copy;
        };
        switch (source.type) {
        case DATA_TYPE_HASH_TABLE:
            for (const char* key : hashGetKeys(*source.value.hashTable, nullptr)) {
                hashSet(*destination.value.hashTable, key,
                        copyMember(*hashGet(*source.value.hashTable, key)));
            }
            break;
        case DATA_TYPE_ARRAY:
            for (const DataValue& member : source.value.array->values) {
                arrayAppend(*destination.value.array, copyMember(member));
            }
            break;
        case DATA_TYPE_ASSOCIATIVE_ARRAY: {
            const AssociativeArray& from = *source.value.associativeArray;
            for (size_t index = 0; index < from.values.size(); index++) {
                associativeArrayAppend(*destination.value.associativeArray, from.keys[index].c_str(),
                                       copyMember(from.values[index]));
            }
            break;
        }
        default:
            break;
        }
    }
    return result;
}

void valueDispose(DataValue* value) {
    if (value == nullptr || !value->owned) {
        return;
    }
    std::vector<DataValue> pending;
    pending.push_back(*value);
    while (!pending.empty()) {
        const DataValue next = pending.back();
        pending.pop_back();
        releaseOwnedPayload(next, pending);
    }
    value->type = DATA_TYPE_INVALID;
    value->owned = false;
}

// ---------------------------------------------------------------------------------------------------
// Numeric getters

namespace {

// Float to integer conversions out of range (and NaN) give the "integer indefinite" value that the x86
// conversion instructions give, instead of undefined behaviour.
int32_t truncToInt32(double number) {
    if (!(number > -2147483649.0 && number < 2147483648.0)) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(number);
}

int64_t truncToInt64(double number) {
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) {
        return INT64_MIN;
    }
    return static_cast<int64_t>(number);
}

double floatingOf(const DataValue& value) {
    return value.type == DATA_TYPE_FLOAT ? static_cast<double>(value.value.float32) : value.value.float64;
}

// The stored integer widened to 64 bits: sign-extended for signed types, zero-extended for the others.
// Only for integer types and boolean.
uint64_t integerBits(const DataValue& value) {
    switch (value.type) {
    case DATA_TYPE_BOOLEAN:
        return value.value.boolean ? 1 : 0;
    case DATA_TYPE_INT8:
        return static_cast<uint64_t>(static_cast<int64_t>(value.value.int8));
    case DATA_TYPE_UINT8:
        return value.value.uint8;
    case DATA_TYPE_INT16:
        return static_cast<uint64_t>(static_cast<int64_t>(value.value.int16));
    case DATA_TYPE_UINT16:
        return value.value.uint16;
    case DATA_TYPE_INT32:
        return static_cast<uint64_t>(static_cast<int64_t>(value.value.int32));
    case DATA_TYPE_UINT32:
        return value.value.uint32;
    case DATA_TYPE_INT64:
        return static_cast<uint64_t>(value.value.int64);
    case DATA_TYPE_UINT64:
        return value.value.uint64;
    default:
        return 0;
    }
}

bool isFloating(const DataValue* value) {
    return value->type == DATA_TYPE_FLOAT || value->type == DATA_TYPE_DOUBLE;
}

bool isNumeric(const DataValue* value) {
    return value != nullptr && value->type >= DATA_TYPE_BOOLEAN && value->type <= DATA_TYPE_DOUBLE;
}

} // namespace

bool valueGetBoolean(const DataValue* value) {
    if (!isNumeric(value)) {
        return false;
    }
    if (isFloating(value)) {
        return floatingOf(*value) != 0.0; // NaN counts as true
    }
    return integerBits(*value) != 0;
}

// Narrow integer results are the low bits of the widened integer; floating values go through a 32-bit
// integer first.
int8_t valueGetInt8(const DataValue* value) {
    return static_cast<int8_t>(valueGetInt32(value));
}

uint8_t valueGetUInt8(const DataValue* value) {
    return static_cast<uint8_t>(valueGetInt32(value));
}

int16_t valueGetInt16(const DataValue* value) {
    return static_cast<int16_t>(valueGetInt32(value));
}

uint16_t valueGetUInt16(const DataValue* value) {
    return static_cast<uint16_t>(valueGetInt32(value));
}

int32_t valueGetInt32(const DataValue* value) {
    if (!isNumeric(value)) {
        return 0;
    }
    if (isFloating(value)) {
        return truncToInt32(floatingOf(*value));
    }
    return static_cast<int32_t>(static_cast<uint32_t>(integerBits(*value)));
}

uint32_t valueGetUInt32(const DataValue* value) {
    if (!isNumeric(value)) {
        return 0;
    }
    if (isFloating(value)) {
        return static_cast<uint32_t>(static_cast<uint64_t>(truncToInt64(floatingOf(*value))));
    }
    return static_cast<uint32_t>(integerBits(*value));
}

int64_t valueGetInt64(const DataValue* value) {
    if (!isNumeric(value)) {
        return 0;
    }
    if (isFloating(value)) {
        return truncToInt64(floatingOf(*value));
    }
    return static_cast<int64_t>(integerBits(*value));
}

uint64_t valueGetUInt64(const DataValue* value) {
    if (!isNumeric(value)) {
        return 0;
    }
    if (isFloating(value)) {
        const double number = floatingOf(*value);
        if (number >= 9223372036854775808.0 && number < 18446744073709551616.0) {
            return static_cast<uint64_t>(number);
        }
        return static_cast<uint64_t>(truncToInt64(number));
    }
    return integerBits(*value);
}

double valueGetDouble(const DataValue* value) {
    if (!isNumeric(value)) {
        return 0.0;
    }
    if (isFloating(value)) {
        return floatingOf(*value);
    }
    if (value->type == DATA_TYPE_UINT64) {
        return static_cast<double>(value->value.uint64);
    }
    return static_cast<double>(static_cast<int64_t>(integerBits(*value)));
}

float valueGetFloat(const DataValue* value) {
    if (!isNumeric(value)) {
        return 0.0f;
    }
    // Integers convert straight to float (one rounding), floating values are widened or rounded.
    switch (value->type) {
    case DATA_TYPE_FLOAT:
        return value->value.float32;
    case DATA_TYPE_DOUBLE:
        return static_cast<float>(value->value.float64);
    case DATA_TYPE_UINT64:
        return static_cast<float>(value->value.uint64);
    default:
        return static_cast<float>(static_cast<int64_t>(integerBits(*value)));
    }
}

void* valueGetPointer(const DataValue* value) {
    if (value == nullptr) {
        return nullptr;
    }
    switch (value->type) {
    case DATA_TYPE_POINTER:
        return value->value.pointer;
    case DATA_TYPE_STRING:
        return value->value.string;
    case DATA_TYPE_BLOB:
        return value->value.blob.bytes;
    case DATA_TYPE_HASH_TABLE:
        return value->value.hashTable;
    case DATA_TYPE_ARRAY:
        return value->value.array;
    case DATA_TYPE_ASSOCIATIVE_ARRAY:
        return value->value.associativeArray;
    default:
        return nullptr;
    }
}

const char* valueGetString(const DataValue* value) {
    return value != nullptr && value->type == DATA_TYPE_STRING ? value->value.string : nullptr;
}

const void* valueGetBlob(const DataValue* value, size_t* outLength) {
    if (value == nullptr) {
        return nullptr;
    }
    if (value->type == DATA_TYPE_BLOB) {
        if (outLength != nullptr) {
            *outLength = value->value.blob.length;
        }
        return value->value.blob.bytes;
    }
    if (value->type == DATA_TYPE_STRING) {
        if (outLength != nullptr) {
            *outLength = value->value.string != nullptr ? std::strlen(value->value.string) : 0;
        }
        return value->value.string;
    }
    return nullptr;
}

HashTable* valueGetHashTable(const DataValue* value) {
    return value != nullptr && value->type == DATA_TYPE_HASH_TABLE ? value->value.hashTable : nullptr;
}

DataArray* valueGetArray(const DataValue* value) {
    return value != nullptr && value->type == DATA_TYPE_ARRAY ? value->value.array : nullptr;
}

AssociativeArray* valueGetAssociativeArray(const DataValue* value) {
    return value != nullptr && value->type == DATA_TYPE_ASSOCIATIVE_ARRAY ? value->value.associativeArray
                                                                          : nullptr;
}
