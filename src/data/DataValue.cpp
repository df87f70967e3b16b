/*
 * Implements the tagged value: each DataValue holds a type tag, a payload union and an owned flag,
 * and only owned strings, blobs and containers are freed by its destructor. Copying goes through
 * copyTree, which duplicates owned payloads and shares borrowed ones unless asked to duplicate
 * those too; freeing goes through releasePayload. Both walk nested containers from a heap work
 * list of borrowing views made by valueBorrow, so the depth of a tree never becomes call depth and
 * moving a view never frees anything. The getters convert between any numeric types with defined
 * results for out-of-range or NaN floating values.
 */
#include "data/DataValue.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Only the tag is set; the caller fills in the payload and, where needed, the owned flag.
DataValue makeValue(DataValueType type) {
    DataValue value;
    value.type = type;
    return value;
}

// Returns a new length + 1 byte array with a terminator at copy[length]; the caller owns it and it
// must be freed as a char array, as releasePayload does. For example ("abcdef", 3) gives the four
// bytes "abc\0".
char* duplicateString(const char* string, size_t length) {
    char* copy = std::make_unique_for_overwrite<char[]>(length + 1).release();
    // A zero length skips memcpy, so an empty copy never passes a possibly null source to it.
    if (length != 0) {
        std::memcpy(copy, string, length);
    }
    copy[length] = '\0';
    return copy;
}

// No terminator is added; the caller owns the array and frees it as a uint8_t array.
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

// Only owned containers are walked by releasePayload and copyTree; a borrowed container is left to
// its owner.
bool ownsContainer(const DataValue& value) {
    return value.owned && isContainerType(value.type);
}

// Calls visit on every value stored in the container that `container` holds.
template <class Visit> void forEachMember(const DataValue& container, Visit visit) {
    // Members are handed out as mutable references even though the container is const, because the
    // union holds plain pointers; releasePayload relies on this to clear a member's owned flag in
    // place.
    switch (container.type) {
    case DATA_TYPE_HASH_TABLE:
        for (HashTableBucket& bucket : container.value.hashTable->buckets) {
            for (HashTableEntry& entry : bucket.entries) {
                visit(entry.value);
            }
        }
        break;
    case DATA_TYPE_ARRAY:
        for (DataValue& member : container.value.array->values) {
            visit(member);
        }
        break;
    case DATA_TYPE_ASSOCIATIVE_ARRAY:
        for (DataValue& member : container.value.associativeArray->values) {
            visit(member);
        }
        break;
    default:
        break;
    }
}

// Wrapping the raw pointer in a unique_ptr and resetting it destroys the container and, with it,
// every member's destructor, so any owned nested container must already be detached.
void deleteContainer(const DataValue& container) {
    switch (container.type) {
    case DATA_TYPE_HASH_TABLE:
        std::unique_ptr<HashTable>(container.value.hashTable).reset();
        break;
    case DATA_TYPE_ARRAY:
        std::unique_ptr<DataArray>(container.value.array).reset();
        break;
    case DATA_TYPE_ASSOCIATIVE_ARRAY:
        std::unique_ptr<AssociativeArray>(container.value.associativeArray).reset();
        break;
    default:
        break;
    }
}

// Frees an owned payload; the record itself is left as it was. A container tree is taken apart from a
// work list: nested owned containers are detached (marked not owned in place) before their parent is
// deleted, so destroying the parent's members never descends and a deep tree costs no call depth.
void releasePayload(const DataValue& value) {
    // Strings and blobs are freed as arrays, matching how duplicateString and duplicateBytes
    // allocate them.
    switch (value.type) {
    case DATA_TYPE_STRING:
        std::unique_ptr<char[]>(value.value.string).reset();
        return;
    case DATA_TYPE_BLOB:
        std::unique_ptr<uint8_t[]>(static_cast<uint8_t*>(value.value.blob.bytes)).reset();
        return;
    default:
        break;
    }
    if (!isContainerType(value.type)) {
        return;
    }
    // Empty until a nested container turns up, so releasing a flat container allocates nothing.
    std::vector<DataValue> pending;
    // A borrowing view, so reassigning next below never frees the container it pointed at.
    DataValue next = valueBorrow(&value);
    for (;;) {
        // Each owned nested container is queued as a view and marked not owned before
        // deleteContainer runs, so its member destructor at the delete does nothing and the
        // subtree waits in pending. Example: a table holding an array holding an array is freed as
        // table, then outer array, then inner array, with pending never above one entry.
        forEachMember(next, [&pending](DataValue& member) {
            if (ownsContainer(member)) {
                pending.push_back(valueBorrow(&member));
                member.owned = false;
            }
        });
        deleteContainer(next);
        if (pending.empty()) {
            break;
        }
        // Taking from the back visits the most recently detached container next.
        next = std::move(pending.back());
        pending.pop_back();
    }
}

// Copies a member without descending: an owned container becomes a new empty container of the same type,
// which the caller fills from the source later. With duplicateBorrowed, borrowed payloads are duplicated
// (and owned) like owned ones.
DataValue copyShallow(const DataValue& value, bool duplicateBorrowed) {
    // Starts as a view sharing the payload, so a borrowed member stays borrowed unless
    // duplicateBorrowed is set.
    DataValue copy = valueBorrow(&value);
    if (!value.owned && !duplicateBorrowed) {
        return copy;
    }
    switch (value.type) {
    case DATA_TYPE_STRING:
        // A null string stays null and is returned not owned; the same holds for a null blob.
        if (value.value.string == nullptr) {
            return copy;
        }
        copy.value.string = duplicateString(value.value.string, std::strlen(value.value.string));
        break;
    case DATA_TYPE_BLOB:
        if (value.value.blob.bytes == nullptr) {
            return copy;
        }
        copy.value.blob.bytes = duplicateBytes(value.value.blob.bytes, value.value.blob.length);
        break;
    case DATA_TYPE_HASH_TABLE:
        // Only a new empty table is made here; copyTree fills it later. A null table stays null.
        copy.value.hashTable = value.value.hashTable != nullptr ? hashCreate().release() : nullptr;
        break;
    case DATA_TYPE_ARRAY:
        copy.value.array = value.value.array != nullptr ? arrayCreate().release() : nullptr;
        break;
    case DATA_TYPE_ASSOCIATIVE_ARRAY:
        copy.value.associativeArray =
            value.value.associativeArray != nullptr ? associativeArrayCreate().release() : nullptr;
        break;
    // Booleans, numbers and pointers are copied as plain values; a pointer payload is never
    // duplicated.
    default:
        return copy;
    }
    // Owned only when a payload exists, so a null string or container in the source never yields
    // an owned null.
    copy.owned = valueGetPointer(&copy) != nullptr;
    return copy;
}

// Deep copy. Containers are filled level by level from a work list, so deep trees cost no call depth.
// Each pair is (source container, its new empty copy), both as borrowing views; heap containers do not
// move while they are filled.
DataValue copyTree(const DataValue& value, bool duplicateBorrowed) {
    DataValue result = copyShallow(value, duplicateBorrowed);
    // A non-container, or a borrowed container when borrowed payloads are shared, is complete
    // after the shallow copy.
    if (!ownsContainer(result)) {
        return result;
    }
    std::vector<std::pair<DataValue, DataValue>> pending;
    pending.emplace_back(valueBorrow(&value), valueBorrow(&result));
    while (!pending.empty()) {
        // The pair is moved out and popped before the members are visited, because copyMember
        // pushes onto pending and a reallocation would otherwise invalidate source and
        // destination.
        const std::pair<DataValue, DataValue> next = std::move(pending.back());
        pending.pop_back();
        const DataValue& source = next.first;
        const DataValue& destination = next.second;
        // The queued view of the copy keeps pointing at its new heap container after copy is moved
        // into the destination, since only the pointer moves.
        auto copyMember = [&pending, duplicateBorrowed](const DataValue& member) {
            DataValue copy = copyShallow(member, duplicateBorrowed);
            if (ownsContainer(copy)) {
                pending.emplace_back(valueBorrow(&member), valueBorrow(&copy));
            }
            return copy;
        };
        switch (source.type) {
        case DATA_TYPE_HASH_TABLE: {
            const HashTable& from = *source.value.hashTable;
            // The destination is filled in the order hashGetKeys returns the keys.
            for (const char* key : hashGetKeys(from, nullptr)) {
                hashSet(*destination.value.hashTable, key, copyMember(*hashGet(from, key)));
            }
            break;
        }
        case DATA_TYPE_ARRAY: {
            DataArray& to = *destination.value.array;
            // Reserving the source's size lets arrayAppend add every member without regrowing.
            to.values.reserve(source.value.array->values.size());
            for (const DataValue& member : source.value.array->values) {
                arrayAppend(to, copyMember(member));
            }
            break;
        }
        case DATA_TYPE_ASSOCIATIVE_ARRAY: {
            const AssociativeArray& from = *source.value.associativeArray;
            // Keys and values are parallel lists, so index pairs each key with its value.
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

} // namespace

// Owned payloads are duplicated all the way down; borrowed ones are shared with other.
DataValue::DataValue(const DataValue& other) : DataValue(copyTree(other, false)) {}

namespace {

// Hands the payload over; `from` is left empty.
void takePayload(DataValue& to, DataValue& from) {
    to.value = from.value;
    to.type = from.type;
    to.owned = from.owned;
    // Clearing the source leaves nothing for its destructor to free.
    from.value = {};
    from.type = DATA_TYPE_INVALID;
    from.owned = false;
}

} // namespace

DataValue::DataValue(DataValue&& other) noexcept {
    takePayload(*this, other);
}

// The whole copy is built before the move assignment, so the old payload is released only after
// copyTree has finished reading other, which may live inside it.
DataValue& DataValue::operator=(const DataValue& other) {
    if (this != &other) {
        *this = copyTree(other, false);
    }
    return *this;
}

DataValue& DataValue::operator=(DataValue&& other) noexcept {
    if (this != &other) {
        // The old payload goes after the new one is in place: `other` may live inside it.
        DataValue old(std::move(*this));
        takePayload(*this, other);
    }
    return *this;
}

// A borrowed value frees nothing, whatever its type.
DataValue::~DataValue() {
    if (owned) {
        releasePayload(*this);
    }
}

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

// copy duplicates the string and owns the duplicate; takeOwnership alone adopts the caller's
// pointer, which must then be freeable as a char array; neither flag makes a borrowing value. A
// null string is never copied or owned.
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
    // A duplicate made here has no other owner.
    result.owned = (takeOwnership || copy) && result.value.string != nullptr;
    return result;
}

DataValue valueCreateBlob(const void* data, size_t length, bool takeOwnership, bool copy) {
    DataValue result = makeValue(DATA_TYPE_BLOB);
    // With copy set, the bytes are duplicated even for length zero, where the duplicate is one
    // byte of storage and the value is owned.
    result.value.blob.bytes = copy ? duplicateBytes(data, length) : const_cast<void*>(data);
    result.value.blob.length = length;
    result.owned = (takeOwnership || copy) && result.value.blob.bytes != nullptr;
    return result;
}

DataValue valueCreateHashTable(HashTable* hashTable, bool takeOwnership, bool copy) {
    DataValue result = makeValue(DATA_TYPE_HASH_TABLE);
    // With copy set, the table is duplicated by hashCopy and the result owned; otherwise the
    // pointer is kept as given.
    result.value.hashTable = copy && hashTable != nullptr ? hashCopy(*hashTable).release() : hashTable;
    result.owned = (takeOwnership || copy) && result.value.hashTable != nullptr;
    return result;
}

DataValue valueCreateArray(DataArray* array, bool takeOwnership, bool copy) {
    DataValue result = makeValue(DATA_TYPE_ARRAY);
    result.value.array = copy && array != nullptr ? arrayCopy(*array).release() : array;
    result.owned = (takeOwnership || copy) && result.value.array != nullptr;
    return result;
}

DataValue valueCreateAssociativeArray(AssociativeArray* associativeArray, bool takeOwnership, bool copy) {
    DataValue result = makeValue(DATA_TYPE_ASSOCIATIVE_ARRAY);
    result.value.associativeArray = copy && associativeArray != nullptr
                                        ? associativeArrayCopy(*associativeArray).release()
                                        : associativeArray;
    result.owned = (takeOwnership || copy) && result.value.associativeArray != nullptr;
    return result;
}

// These overloads adopt the container from the unique_ptr, so the value owns it.
DataValue valueCreateHashTable(std::unique_ptr<HashTable> hashTable) {
    return valueCreateHashTable(hashTable.release(), true, false);
}

DataValue valueCreateArray(std::unique_ptr<DataArray> array) {
    return valueCreateArray(array.release(), true, false);
}

DataValue valueCreateAssociativeArray(std::unique_ptr<AssociativeArray> associativeArray) {
    return valueCreateAssociativeArray(associativeArray.release(), true, false);
}

// A null pointer gives a default value; otherwise the same sharing rules as the copy constructor
// apply.
DataValue valueCopy(const DataValue* value) {
    return value != nullptr ? DataValue(*value) : DataValue();
}

// Borrowed strings, blobs and containers are duplicated too, so every non-null payload in the
// result is owned; pointer payloads are still copied as plain pointers.
DataValue valueCopyOwned(const DataValue* value) {
    return value != nullptr ? copyTree(*value, true) : DataValue();
}

// The owned flag is left at its default, so the view never frees the payload and must not outlive
// the value it borrows from.
DataValue valueBorrow(const DataValue* value) {
    DataValue view;
    if (value != nullptr) {
        view.value = value->value;
        view.type = value->type;
    }
    return view;
}

// An owned value is replaced by a default value, releasing its payload; a borrowed value is left
// unchanged.
void valueDispose(DataValue* value) {
    if (value == nullptr || !value->owned) {
        return;
    }
    *value = DataValue();
}

// ---------------------------------------------------------------------------------------------------
// Numeric getters

namespace {

// Float to integer conversions out of range (and NaN) give the "integer indefinite" value that the x86
// conversion instructions give, instead of undefined behaviour.
int32_t truncToInt32(double number) {
    // The bounds are exclusive one past the int32 range so every value that truncates into range
    // passes: -2147483648.9 gives INT32_MIN and 2147483647.9 gives 2147483647. NaN fails both
    // comparisons and gives INT32_MIN.
    if (!(number > -2147483649.0 && number < 2147483648.0)) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(number);
}

int64_t truncToInt64(double number) {
    // The lower bound can be inclusive because -2^63 is exactly a double and no double lies
    // between it and -2^63 - 1.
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
    // Example: int8 -1 widens to all ones, while uint8 255 widens to 255.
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
    // Every type whose tag lies between boolean and double in the enumeration counts as numeric.
    return value != nullptr && value->type >= DATA_TYPE_BOOLEAN && value->type <= DATA_TYPE_DOUBLE;
}

} // namespace

bool valueGetBoolean(const DataValue* value) {
    if (!isNumeric(value)) {
        return false;
    }
    if (isFloating(value)) {
        // NaN compares unequal to zero, so it reads as true.
        return floatingOf(*value) != 0.0; // NaN counts as true
    }
    return integerBits(*value) != 0;
}

// Narrow integer results are the low bits of the widened integer; floating values go through a 32-bit
// integer first.
int8_t valueGetInt8(const DataValue* value) {
    // Example: int32 300 gives int8 44, and the double 300.7 truncates to 300 first, also giving
    // 44.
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
    // Only the low 32 bits are kept: uint32 4294967295 gives -1 and int64 2^32 + 5 gives 5.
    return static_cast<int32_t>(static_cast<uint32_t>(integerBits(*value)));
}

uint32_t valueGetUInt32(const DataValue* value) {
    if (!isNumeric(value)) {
        return 0;
    }
    if (isFloating(value)) {
        // Going through 64 bits keeps 3e9 as 3000000000, and -1.0 wraps to 4294967295.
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
        // Values from 2^63 up to below 2^64 fit only an unsigned conversion; everything else goes
        // through int64, so -1.0 gives UINT64_MAX and 1e20 gives 2^63.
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
    // Converted as unsigned because the signed path would turn values at or above 2^63 negative.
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
        // Smaller integers and booleans convert from their sign-correct 64-bit value, with a
        // single rounding.
        return static_cast<float>(static_cast<int64_t>(integerBits(*value)));
    }
}

// Returns the payload pointer of any type that carries one; copyShallow uses this to decide
// whether a copy owns anything.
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

// A string is also readable as a blob, with its length measured up to the terminator; a null
// string reports length zero. outLength is written only for these two types.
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
