/*
 * Builds a DataValue tree from nested begin/write/end calls, and reads such a tree back through
 * matching begin/read/end calls. DataValue_serialize and DataValue_deserialize then use those
 * generic calls to flatten any tree of containers into nested arrays and rebuild it. Each context
 * keeps the open container, a stack of the containers around it and a finished flag. begin pushes
 * onto the stack and end pops after checking that the kinds match; closing the outermost container
 * sets finished, and a second root fails after that. On any error the call reports it through the
 * context's fail function and answers a zero, false or null value.
 */
#include "data/DataSerializationContext.h"

#include <cstring>

// ---------------------------------------------------------------------------------------------------
// Writing

namespace {

// Structures become hash tables and dictionaries become associative arrays; every other kind,
// arrays included, maps to DATA_TYPE_ARRAY.
DataValueType valueTypeOf(SerializationContainerType containerType) {
    switch (containerType) {
    case SERIALIZATION_CONTAINER_TYPE_STRUCTURE:
        return DATA_TYPE_HASH_TABLE;
    case SERIALIZATION_CONTAINER_TYPE_DICTIONARY:
        return DATA_TYPE_ASSOCIATIVE_ARRAY;
    default:
        return DATA_TYPE_ARRAY;
    }
}

// Any type that is not one of the two keyed containers makes an empty array.
DataValue createContainer(DataValueType type) {
    switch (type) {
    case DATA_TYPE_HASH_TABLE:
        return valueCreateHashTable(hashCreate());
    case DATA_TYPE_ASSOCIATIVE_ARRAY:
        return valueCreateAssociativeArray(associativeArrayCreate());
    default:
        return valueCreateArray(arrayCreate());
    }
}

// Moves a member into the open container and answers the stored value; on an error the value is dropped
// and null answered.
DataValue* storeMember(DataSerializationContext& context, const char* key, DataValue value) {
    DataValue* container = context.currentContainer;
    if (container == nullptr) {
        SerializationContext_fail(context, SERIALIZATION_ERROR_OUTSIDE_CONTAINER);
        return nullptr;
    }
    if (container->type == DATA_TYPE_ARRAY) {
        // Array members are positional, so their key is ignored, null or not.
        return arrayAppend(*container->value.array, std::move(value));
    }
    if (key == nullptr) {
        SerializationContext_fail(context, SERIALIZATION_ERROR_NULL_KEY);
        return nullptr;
    }
    if (container->type == DATA_TYPE_HASH_TABLE) {
        hashSet(*container->value.hashTable, key, std::move(value));
        // The answered pointer comes from a fresh lookup, because the value was moved into the
        // table.
        return hashGet(*container->value.hashTable, key);
    }
    AssociativeArray& array = *container->value.associativeArray;
    associativeArrayAppend(array, key, std::move(value));
    // The key was checked for null above, so the append always stores the pair, and back() is the
    // value just added.
    return &array.values.back();
}

void begin(DataSerializationContext& context, const char* key, SerializationContainerType containerType) {
    if (context.currentContainer == nullptr) {
        if (context.finished) {
            SerializationContext_fail(context, SERIALIZATION_ERROR_SECOND_ROOT);
            return;
        }
        // The root has no parent to store it in, so the key is not used.
        context.rootValue = createContainer(valueTypeOf(containerType));
        context.currentContainer = &context.rootValue;
        return;
    }
    // The parent gets no new member while this container is open, so the stored pointer stays valid.
    DataValue* stored = storeMember(context, key, createContainer(valueTypeOf(containerType)));
    if (stored == nullptr) {
        return;
    }
    // The parent is saved so the matching end can make it current again.
    context.containerStack.push_back(context.currentContainer);
    context.currentContainer = stored;
}

void end(DataSerializationContext& context, SerializationContainerType containerType) {
    if (context.currentContainer == nullptr) {
        SerializationContext_fail(context, SERIALIZATION_ERROR_TOO_MANY_ENDS);
        return;
    }
    // The end must name the same kind as the open container. beginArray followed by endStructure
    // fails and leaves the array open.
    if (context.currentContainer->type != valueTypeOf(containerType)) {
        SerializationContext_fail(context, SERIALIZATION_ERROR_MISMATCHED_END);
        return;
    }
    // An empty stack means the root itself is closing, so the tree is complete and no further root
    // may begin.
    if (context.containerStack.empty()) {
        context.currentContainer = nullptr;
        context.finished = true;
        return;
    }
    context.currentContainer = context.containerStack.back();
    context.containerStack.pop_back();
}

} // namespace

// rootValue holds a placeholder boolean until the first begin replaces it with the root container.
DataSerializationContext::DataSerializationContext() : rootValue(valueCreateBoolean(false)) {}

std::unique_ptr<DataSerializationContext> DataSerializationContext_create() {
    return std::make_unique<DataSerializationContext>();
}

// The answer points into the context, so it lasts as long as the context. Before the root is ended
// it is null and counts as an error.
DataValue* DataSerializationContext_result(DataSerializationContext& context) {
    if (!context.finished) {
        SerializationContext_fail(context, SERIALIZATION_ERROR_NOTHING_SERIALIZED);
        return nullptr;
    }
    return &context.rootValue;
}

void DataSerializationContext::beginStructure(const char* key) {
    begin(*this, key, SERIALIZATION_CONTAINER_TYPE_STRUCTURE);
}

void DataSerializationContext::beginDictionary(const char* key) {
    begin(*this, key, SERIALIZATION_CONTAINER_TYPE_DICTIONARY);
}

void DataSerializationContext::beginArray(const char* key) {
    begin(*this, key, SERIALIZATION_CONTAINER_TYPE_ARRAY);
}

void DataSerializationContext::endStructure() {
    end(*this, SERIALIZATION_CONTAINER_TYPE_STRUCTURE);
}

void DataSerializationContext::endDictionary() {
    end(*this, SERIALIZATION_CONTAINER_TYPE_DICTIONARY);
}

void DataSerializationContext::endArray() {
    end(*this, SERIALIZATION_CONTAINER_TYPE_ARRAY);
}

void DataSerializationContext::writeBoolean(const char* key, bool value) {
    storeMember(*this, key, valueCreateBoolean(value));
}

void DataSerializationContext::writeInt8(const char* key, int8_t value) {
    storeMember(*this, key, valueCreateInt8(value));
}

void DataSerializationContext::writeUInt8(const char* key, uint8_t value) {
    storeMember(*this, key, valueCreateUInt8(value));
}

void DataSerializationContext::writeInt16(const char* key, int16_t value) {
    storeMember(*this, key, valueCreateInt16(value));
}

void DataSerializationContext::writeUInt16(const char* key, uint16_t value) {
    storeMember(*this, key, valueCreateUInt16(value));
}

void DataSerializationContext::writeInt32(const char* key, int32_t value) {
    storeMember(*this, key, valueCreateInt32(value));
}

void DataSerializationContext::writeUInt32(const char* key, uint32_t value) {
    storeMember(*this, key, valueCreateUInt32(value));
}

void DataSerializationContext::writeInt64(const char* key, int64_t value) {
    storeMember(*this, key, valueCreateInt64(value));
}

void DataSerializationContext::writeUInt64(const char* key, uint64_t value) {
    storeMember(*this, key, valueCreateUInt64(value));
}

void DataSerializationContext::writeFloat(const char* key, float value) {
    storeMember(*this, key, valueCreateFloat(value));
}

void DataSerializationContext::writeDouble(const char* key, double value) {
    storeMember(*this, key, valueCreateDouble(value));
}

// The value is checked against the names before it is stored. It is stored as an int32, which is
// the type readEnumeration asks for.
void DataSerializationContext::writeEnumeration(const char* key, int value, SerializationEnumNames pairs) {
    const int error = Serialization_checkEnumerationErrors(value, pairs);
    if (error != SERIALIZATION_ERROR_NONE) {
        SerializationContext_fail(*this, error);
        return;
    }
    storeMember(*this, key, valueCreateInt32(value));
}

namespace {

// A bitfield is stored as the unsigned value of its width once the names pass the shared check.
template <class Bits>
void writeBitfield(DataSerializationContext& context, const char* key, Bits value,
                   int (*check)(Bits, SerializationBitNames), DataValue (*create)(Bits),
                   SerializationBitNames bitNames) {
    const int error = check(value, bitNames);
    if (error != SERIALIZATION_ERROR_NONE) {
        SerializationContext_fail(context, error);
        return;
    }
    storeMember(context, key, create(value));
}

} // namespace

void DataSerializationContext::writeBitfield8(const char* key, uint8_t value,
                                              SerializationBitNames bitNames) {
    writeBitfield<uint8_t>(*this, key, value, Serialization_checkBitfield8Errors, valueCreateUInt8, bitNames);
}

void DataSerializationContext::writeBitfield16(const char* key, uint16_t value,
                                               SerializationBitNames bitNames) {
    writeBitfield<uint16_t>(*this, key, value, Serialization_checkBitfield16Errors, valueCreateUInt16,
                            bitNames);
}

void DataSerializationContext::writeBitfield32(const char* key, uint32_t value,
                                               SerializationBitNames bitNames) {
    writeBitfield<uint32_t>(*this, key, value, Serialization_checkBitfield32Errors, valueCreateUInt32,
                            bitNames);
}

void DataSerializationContext::writeBitfield64(const char* key, uint64_t value,
                                               SerializationBitNames bitNames) {
    writeBitfield<uint64_t>(*this, key, value, Serialization_checkBitfield64Errors, valueCreateUInt64,
                            bitNames);
}

void DataSerializationContext::writeString(const char* key, const char* value) {
    // A null string is reported as misuse and nothing is stored, so the member count is not
    // changed.
    if (value == nullptr) {
        SerializationContext_fail(*this, SERIALIZATION_ERROR_API_MISUSE);
        return;
    }
    storeMember(*this, key, valueCreateString(value, DATA_VALUE_MEASURE_LENGTH, true, true));
}

void DataSerializationContext::writeBlob(const char* key, const void* data, size_t length) {
    // A null pointer is accepted only with length 0, which stores an empty blob.
    if (data == nullptr && length != 0) {
        SerializationContext_fail(*this, SERIALIZATION_ERROR_API_MISUSE);
        return;
    }
    storeMember(*this, key, valueCreateBlob(data, length, true, true));
}

// ---------------------------------------------------------------------------------------------------
// Reading

namespace {

// Answers the member count that a begin answers to its caller; for a value that is not a container
// it answers 0.
size_t containerCount(const DataValue& container) {
    switch (container.type) {
    case DATA_TYPE_HASH_TABLE:
        return hashGetCount(*container.value.hashTable);
    case DATA_TYPE_ARRAY:
        return arrayGetCount(*container.value.array);
    case DATA_TYPE_ASSOCIATIVE_ARRAY:
        return associativeArrayGetCount(*container.value.associativeArray);
    default:
        return 0;
    }
}

const DataValue* findMember(DataDeserializationContext& context, const char* key) {
    const DataValue* container = context.currentContainer;
    if (container == nullptr) {
        DeserializationContext_fail(context, SERIALIZATION_ERROR_OUTSIDE_CONTAINER);
        return nullptr;
    }
    // Arrays are read in order: the key is ignored and nextIndex picks the member, so each read
    // uses up one element.
    if (container->type == DATA_TYPE_ARRAY) {
        const DataValue* member =
            arrayGet(static_cast<const DataArray&>(*container->value.array), context.nextIndex);
        if (member == nullptr) {
            DeserializationContext_fail(context, SERIALIZATION_ERROR_NO_MORE_FIELDS);
            return nullptr;
        }
        // Only array reads advance nextIndex; keyed lookups leave it alone.
        context.nextIndex++;
        return member;
    }
    if (key == nullptr) {
        DeserializationContext_fail(context, SERIALIZATION_ERROR_NULL_KEY);
        return nullptr;
    }
    // Associative arrays answer the first pair with this key, whatever position the reader has
    // reached.
    const DataValue* member =
        container->type == DATA_TYPE_HASH_TABLE
            ? hashGet(static_cast<const HashTable&>(*container->value.hashTable), key)
            : associativeArrayGetFirstValueForKey(
                  static_cast<const AssociativeArray&>(*container->value.associativeArray), key);
    if (member == nullptr) {
        DeserializationContext_fail(context, SERIALIZATION_ERROR_MISSING_KEY);
        return nullptr;
    }
    return member;
}

const DataValue* findMemberOfType(DataDeserializationContext& context, const char* key, DataValueType type) {
    // For arrays the element is used up before the type is checked. A readInt32 that meets a
    // string still moves past it, then fails.
    const DataValue* member = findMember(context, key);
    if (member == nullptr) {
        return nullptr;
    }
    if (member->type != type) {
        DeserializationContext_fail(context, SERIALIZATION_ERROR_WRONG_TYPE);
        return nullptr;
    }
    return member;
}

size_t begin(DataDeserializationContext& context, const char* key, SerializationContainerType containerType) {
    const DataValueType wanted = valueTypeOf(containerType);
    // This is checked first, so any begin after the root was closed fails, even one that names a
    // member.
    if (context.finished) {
        DeserializationContext_fail(context, SERIALIZATION_ERROR_SECOND_ROOT);
        return 0;
    }
    if (context.currentContainer == nullptr) {
        // The root's key is ignored, but its type must match the kind the caller begins.
        if (context.rootValue.type != wanted) {
            DeserializationContext_fail(context, SERIALIZATION_ERROR_WRONG_TYPE);
            return 0;
        }
        context.currentContainer = &context.rootValue;
        context.nextIndex = 0;
        // The count lets callers loop over arrays and dictionaries; beginStructure drops it.
        return containerCount(context.rootValue);
    }
    const DataValue* member = findMemberOfType(context, key, wanted);
    if (member == nullptr) {
        return 0;
    }
    // The parent and its read position are saved, so reading resumes after this nested container
    // once it ends.
    context.containerStack.push_back({context.currentContainer, context.nextIndex});
    context.currentContainer = member;
    context.nextIndex = 0;
    return containerCount(*member);
}

void end(DataDeserializationContext& context, SerializationContainerType containerType) {
    if (context.currentContainer == nullptr) {
        DeserializationContext_fail(context, SERIALIZATION_ERROR_TOO_MANY_ENDS);
        return;
    }
    if (context.currentContainer->type != valueTypeOf(containerType)) {
        DeserializationContext_fail(context, SERIALIZATION_ERROR_MISMATCHED_END);
        return;
    }
    if (context.containerStack.empty()) {
        context.currentContainer = nullptr;
        context.finished = true;
        return;
    }
    // Restores the parent's position as it was when the child was opened; that position is already
    // past the child.
    context.currentContainer = context.containerStack.back().container;
    context.nextIndex = context.containerStack.back().nextIndex;
    context.containerStack.pop_back();
}

} // namespace

// The context reads the caller's value through the view valueBorrow makes; it builds no new tree.
DataDeserializationContext::DataDeserializationContext(const DataValue& value)
    : rootValue(valueBorrow(&value)) {}

std::unique_ptr<DataDeserializationContext> DataDeserializationContext_create(const DataValue& value) {
    return std::make_unique<DataDeserializationContext>(value);
}

void DataDeserializationContext::beginStructure(const char* key) {
    begin(*this, key, SERIALIZATION_CONTAINER_TYPE_STRUCTURE);
}

size_t DataDeserializationContext::beginDictionary(const char* key) {
    return begin(*this, key, SERIALIZATION_CONTAINER_TYPE_DICTIONARY);
}

size_t DataDeserializationContext::beginArray(const char* key) {
    return begin(*this, key, SERIALIZATION_CONTAINER_TYPE_ARRAY);
}

void DataDeserializationContext::endStructure() {
    end(*this, SERIALIZATION_CONTAINER_TYPE_STRUCTURE);
}

void DataDeserializationContext::endDictionary() {
    end(*this, SERIALIZATION_CONTAINER_TYPE_DICTIONARY);
}

void DataDeserializationContext::endArray() {
    end(*this, SERIALIZATION_CONTAINER_TYPE_ARRAY);
}

bool DataDeserializationContext::readBoolean(const char* key) {
    const DataValue* member = findMemberOfType(*this, key, DATA_TYPE_BOOLEAN);
    // A failed read answers false, the same as a stored false, so only the context's error state
    // tells the two apart.
    return member != nullptr && member->value.boolean;
}

int8_t DataDeserializationContext::readInt8(const char* key) {
    const DataValue* member = findMemberOfType(*this, key, DATA_TYPE_INT8);
    return member != nullptr ? member->value.int8 : 0;
}

uint8_t DataDeserializationContext::readUInt8(const char* key) {
    const DataValue* member = findMemberOfType(*this, key, DATA_TYPE_UINT8);
    return member != nullptr ? member->value.uint8 : 0;
}

int16_t DataDeserializationContext::readInt16(const char* key) {
    const DataValue* member = findMemberOfType(*this, key, DATA_TYPE_INT16);
    return member != nullptr ? member->value.int16 : 0;
}

uint16_t DataDeserializationContext::readUInt16(const char* key) {
    const DataValue* member = findMemberOfType(*this, key, DATA_TYPE_UINT16);
    return member != nullptr ? member->value.uint16 : 0;
}

int32_t DataDeserializationContext::readInt32(const char* key) {
    const DataValue* member = findMemberOfType(*this, key, DATA_TYPE_INT32);
    return member != nullptr ? member->value.int32 : 0;
}

uint32_t DataDeserializationContext::readUInt32(const char* key) {
    const DataValue* member = findMemberOfType(*this, key, DATA_TYPE_UINT32);
    return member != nullptr ? member->value.uint32 : 0;
}

int64_t DataDeserializationContext::readInt64(const char* key) {
    const DataValue* member = findMemberOfType(*this, key, DATA_TYPE_INT64);
    return member != nullptr ? member->value.int64 : 0;
}

uint64_t DataDeserializationContext::readUInt64(const char* key) {
    const DataValue* member = findMemberOfType(*this, key, DATA_TYPE_UINT64);
    return member != nullptr ? member->value.uint64 : 0;
}

float DataDeserializationContext::readFloat(const char* key) {
    const DataValue* member = findMemberOfType(*this, key, DATA_TYPE_FLOAT);
    return member != nullptr ? member->value.float32 : 0.0f;
}

double DataDeserializationContext::readDouble(const char* key) {
    const DataValue* member = findMemberOfType(*this, key, DATA_TYPE_DOUBLE);
    return member != nullptr ? member->value.float64 : 0.0;
}

int DataDeserializationContext::readEnumeration(const char* key, SerializationEnumNames pairs) {
    const DataValue* member = findMemberOfType(*this, key, DATA_TYPE_INT32);
    if (member == nullptr) {
        return 0;
    }
    // The stored int32 must be one of the named values; a value that is not named fails and reads
    // as 0.
    const int error = Serialization_checkEnumerationErrors(member->value.int32, pairs);
    if (error != SERIALIZATION_ERROR_NONE) {
        DeserializationContext_fail(*this, error);
        return 0;
    }
    return member->value.int32;
}

namespace {

// A stored bitfield: the unsigned value of the field's width (of type `type`, read by `stored`), checked
// against the names.
template <class Bits>
Bits readBitfield(DataDeserializationContext& context, const char* key, DataValueType type,
                  Bits (*stored)(const DataValue&), int (*check)(Bits, SerializationBitNames),
                  SerializationBitNames bitNames) {
    const DataValue* member = findMemberOfType(context, key, type);
    if (member == nullptr) {
        return 0;
    }
    const Bits value = stored(*member);
    const int error = check(value, bitNames);
    if (error != SERIALIZATION_ERROR_NONE) {
        DeserializationContext_fail(context, error);
        return 0;
    }
    return value;
}

} // namespace

uint8_t DataDeserializationContext::readBitfield8(const char* key, SerializationBitNames bitNames) {
    return readBitfield<uint8_t>(
        *this, key, DATA_TYPE_UINT8, [](const DataValue& value) { return value.value.uint8; },
        Serialization_checkBitfield8Errors, bitNames);
}

uint16_t DataDeserializationContext::readBitfield16(const char* key, SerializationBitNames bitNames) {
    return readBitfield<uint16_t>(
        *this, key, DATA_TYPE_UINT16, [](const DataValue& value) { return value.value.uint16; },
        Serialization_checkBitfield16Errors, bitNames);
}

uint32_t DataDeserializationContext::readBitfield32(const char* key, SerializationBitNames bitNames) {
    return readBitfield<uint32_t>(
        *this, key, DATA_TYPE_UINT32, [](const DataValue& value) { return value.value.uint32; },
        Serialization_checkBitfield32Errors, bitNames);
}

uint64_t DataDeserializationContext::readBitfield64(const char* key, SerializationBitNames bitNames) {
    return readBitfield<uint64_t>(
        *this, key, DATA_TYPE_UINT64, [](const DataValue& value) { return value.value.uint64; },
        Serialization_checkBitfield64Errors, bitNames);
}

const char* DataDeserializationContext::readString(const char* key) {
    const DataValue* member = findMemberOfType(*this, key, DATA_TYPE_STRING);
    // The pointer points into the tree being read, not into a copy.
    return member != nullptr ? member->value.string : nullptr;
}

const void* DataDeserializationContext::readBlob(const char* key, size_t* outLength) {
    const DataValue* member = findMemberOfType(*this, key, DATA_TYPE_BLOB);
    if (member == nullptr) {
        return nullptr;
    }
    // outLength is written only on success, and a null outLength is allowed.
    if (outLength != nullptr) {
        *outLength = member->value.blob.length;
    }
    return member->value.blob.bytes;
}

const char* DataDeserializationContext::readNextDictionaryKey() {
    // Only dictionaries have keys to walk; calling this anywhere else is misuse.
    if (currentContainer == nullptr || currentContainer->type != DATA_TYPE_ASSOCIATIVE_ARRAY) {
        DeserializationContext_fail(*this, SERIALIZATION_ERROR_API_MISUSE);
        return nullptr;
    }
    // This shares nextIndex with array-style reads, so walking the keys this way is separate from
    // keyed reads. Reading a value by the answered key finds the first pair with that key.
    const char* key = associativeArrayGetKeyAtIndex(*currentContainer->value.associativeArray, nextIndex);
    if (key == nullptr) {
        DeserializationContext_fail(*this, SERIALIZATION_ERROR_NO_MORE_FIELDS);
        return nullptr;
    }
    // The cursor moves only when a key was answered, so the end of the pairs fails on every later
    // call.
    nextIndex++;
    return key;
}

bool DataDeserializationContext::hasDictionaryKey(const char* key) {
    if (currentContainer == nullptr || currentContainer->type != DATA_TYPE_ASSOCIATIVE_ARRAY) {
        DeserializationContext_fail(*this, SERIALIZATION_ERROR_API_MISUSE);
        return false;
    }
    // This neither moves the cursor nor fails when the key is absent.
    return associativeArrayGetFirstIndexOfKey(*currentContainer->value.associativeArray, key) !=
           ASSOCIATIVE_ARRAY_NOT_FOUND;
}

// ---------------------------------------------------------------------------------------------------
// DataValue_serialize / DataValue_deserialize

namespace {

// There is deliberately no name for DATA_TYPE_POINTER: pointers are never written.
const SerializationEnumPair dataTypeNames[] = {
    {"DATA_TYPE_BOOLEAN", DATA_TYPE_BOOLEAN}, {"DATA_TYPE_INT8", DATA_TYPE_INT8},
    {"DATA_TYPE_UINT8", DATA_TYPE_UINT8},     {"DATA_TYPE_INT16", DATA_TYPE_INT16},
    {"DATA_TYPE_UINT16", DATA_TYPE_UINT16},   {"DATA_TYPE_INT32", DATA_TYPE_INT32},
    {"DATA_TYPE_UINT32", DATA_TYPE_UINT32},   {"DATA_TYPE_INT64", DATA_TYPE_INT64},
    {"DATA_TYPE_UINT64", DATA_TYPE_UINT64},   {"DATA_TYPE_FLOAT", DATA_TYPE_FLOAT},
    {"DATA_TYPE_DOUBLE", DATA_TYPE_DOUBLE},   {"DATA_TYPE_STRING", DATA_TYPE_STRING},
    {"DATA_TYPE_BLOB", DATA_TYPE_BLOB},       {"DATA_TYPE_HASH_TABLE", DATA_TYPE_HASH_TABLE},
    {"DATA_TYPE_ARRAY", DATA_TYPE_ARRAY},     {"DATA_TYPE_ASSOCIATIVE_ARRAY", DATA_TYPE_ASSOCIATIVE_ARRAY},
};

// One open member list while writing: the container, its keys (hash tables) and the next member.
struct SerializeFrame {
    // container is the tree node being written; the frame only reads it.
    const DataValue* container; // stays put: nothing changes the tree while it is written
    // Filled only for hash tables. The key list is taken once when the frame opens, and members
    // are then reached through it.
    std::vector<const char*> keys;
    // index is the next member to write; it is advanced before any nested frame is pushed.
    size_t index;
};

// Member `index` of a container with its key (null in arrays).
const DataValue* memberAt(const SerializeFrame& frame, size_t index, const char** outKey) {
    const DataValue& container = *frame.container;
    *outKey = nullptr;
    switch (container.type) {
    case DATA_TYPE_HASH_TABLE:
        *outKey = frame.keys[index];
        return hashGet(static_cast<const HashTable&>(*container.value.hashTable), frame.keys[index]);
    case DATA_TYPE_ARRAY:
        return arrayGet(static_cast<const DataArray&>(*container.value.array), index);
    default:
        *outKey = associativeArrayGetKeyAtIndex(*container.value.associativeArray, index);
        return associativeArrayGetValueAtIndex(
            static_cast<const AssociativeArray&>(*container.value.associativeArray), index);
    }
}

// Taking the keys once gives the hash table a fixed order for the whole walk.
SerializeFrame openFrame(const DataValue& container) {
    SerializeFrame frame{&container, {}, 0};
    if (container.type == DATA_TYPE_HASH_TABLE) {
        frame.keys = hashGetKeys(*container.value.hashTable, nullptr);
    }
    return frame;
}

size_t frameCount(const SerializeFrame& frame) {
    // Hash tables are counted by the key list, so the count matches the positions memberAt walks.
    return frame.container->type == DATA_TYPE_HASH_TABLE ? frame.keys.size()
                                                         : containerCount(*frame.container);
}

// Answers the kind word written ahead of the root, and null for any type that is not a container.
// The null answer also serves as the test of whether a value is a container.
const char* containerKindName(DataValueType type) {
    switch (type) {
    case DATA_TYPE_HASH_TABLE:
        return "structure";
    case DATA_TYPE_ARRAY:
        return "array";
    case DATA_TYPE_ASSOCIATIVE_ARRAY:
        return "dictionary";
    default:
        return nullptr;
    }
}

// Every member is written into an array, so no key is passed. Types with no case, such as
// pointers, write nothing here.
void writeScalar(SerializationContext& context, const DataValue& value) {
    switch (value.type) {
    case DATA_TYPE_BOOLEAN:
        context.writeBoolean(nullptr, value.value.boolean);
        break;
    case DATA_TYPE_INT8:
        context.writeInt8(nullptr, value.value.int8);
        break;
    case DATA_TYPE_UINT8:
        context.writeUInt8(nullptr, value.value.uint8);
        break;
    case DATA_TYPE_INT16:
        context.writeInt16(nullptr, value.value.int16);
        break;
    case DATA_TYPE_UINT16:
        context.writeUInt16(nullptr, value.value.uint16);
        break;
    case DATA_TYPE_INT32:
        context.writeInt32(nullptr, value.value.int32);
        break;
    case DATA_TYPE_UINT32:
        context.writeUInt32(nullptr, value.value.uint32);
        break;
    case DATA_TYPE_INT64:
        context.writeInt64(nullptr, value.value.int64);
        break;
    case DATA_TYPE_UINT64:
        context.writeUInt64(nullptr, value.value.uint64);
        break;
    case DATA_TYPE_FLOAT:
        context.writeFloat(nullptr, value.value.float32);
        break;
    case DATA_TYPE_DOUBLE:
        context.writeDouble(nullptr, value.value.float64);
        break;
    case DATA_TYPE_STRING:
        context.writeString(nullptr, value.value.string);
        break;
    case DATA_TYPE_BLOB:
        context.writeBlob(nullptr, value.value.blob.bytes, value.value.blob.length);
        break;
    default:
        break;
    }
}

} // namespace

// Writes an array named data holding the root's kind word, then an array of members. In keyed
// containers each member is a key string, a type enumeration and the value; in arrays it is a type
// and the value, and a nested container's value is another array. A structure {a: int32 5} becomes
// ["structure", ["a", DATA_TYPE_INT32, 5]].
void DataValue_serialize(const DataValue* value, SerializationContext& context) {
    context.beginArray("data");
    // A null value or one that is not a container writes the data array with nothing in it.
    const char* kind = value != nullptr ? containerKindName(value->type) : nullptr;
    if (kind != nullptr) {
        context.writeString(nullptr, kind);
        context.beginArray(nullptr);
        // Depth first with an explicit stack, so deep trees cost no call depth.
        std::vector<SerializeFrame> stack;
        stack.push_back(openFrame(*value));
        while (!stack.empty()) {
            // This reference is used only until the next push_back, which may move the stack's
            // storage.
            SerializeFrame& frame = stack.back();
            if (frame.index >= frameCount(frame)) {
                context.endArray();
                stack.pop_back();
                continue;
            }
            const char* key;
            // The index is advanced before a nested frame is pushed, so writing resumes at the
            // next member when the child's frame is popped.
            const DataValue* member = memberAt(frame, frame.index++, &key);
            // Null and pointer members leave no elements at all, so the counts the reader sees
            // take in only the members that were written.
            if (member == nullptr || member->type == DATA_TYPE_POINTER) {
                continue;
            }
            // Only arrays write members without their key.
            if (frame.container->type != DATA_TYPE_ARRAY) {
                context.writeString(nullptr, key);
            }
            context.writeEnumeration(nullptr, member->type, dataTypeNames);
            if (containerKindName(member->type) != nullptr) {
                context.beginArray(nullptr);
                stack.push_back(openFrame(*member)); // invalidates `frame`, which is not used again
            } else {
                writeScalar(context, *member);
            }
        }
    }
    context.endArray();
}

namespace {

// One open member list while reading: the new container being filled and the elements left.
struct DeserializeFrame {
    // A borrowing view: the value that owns the container is stored in its parent (or is the result),
    // where it may move as the parent grows; the container itself stays put.
    DataValue container;
    // remaining counts elements of the serialized member list not yet read, not members: a keyed
    // member takes three elements and an array member takes two.
    size_t remaining;
};

// On a failed read the reader answers 0, and a value is still built; the caller checks the status
// afterwards. A missing string or blob becomes a boolean false placeholder.
DataValue readScalar(DeserializationContext& context, DataValueType type) {
    switch (type) {
    case DATA_TYPE_BOOLEAN:
        return valueCreateBoolean(context.readBoolean(nullptr));
    case DATA_TYPE_INT8:
        return valueCreateInt8(context.readInt8(nullptr));
    case DATA_TYPE_UINT8:
        return valueCreateUInt8(context.readUInt8(nullptr));
    case DATA_TYPE_INT16:
        return valueCreateInt16(context.readInt16(nullptr));
    case DATA_TYPE_UINT16:
        return valueCreateUInt16(context.readUInt16(nullptr));
    case DATA_TYPE_INT32:
        return valueCreateInt32(context.readInt32(nullptr));
    case DATA_TYPE_UINT32:
        return valueCreateUInt32(context.readUInt32(nullptr));
    case DATA_TYPE_INT64:
        return valueCreateInt64(context.readInt64(nullptr));
    case DATA_TYPE_UINT64:
        return valueCreateUInt64(context.readUInt64(nullptr));
    case DATA_TYPE_FLOAT:
        return valueCreateFloat(context.readFloat(nullptr));
    case DATA_TYPE_DOUBLE:
        return valueCreateDouble(context.readDouble(nullptr));
    case DATA_TYPE_STRING: {
        const char* string = context.readString(nullptr);
        return string != nullptr ? valueCreateString(string, DATA_VALUE_MEASURE_LENGTH, true, true)
                                 : valueCreateBoolean(false);
    }
    case DATA_TYPE_BLOB: {
        size_t length = 0;
        const void* bytes = context.readBlob(nullptr, &length);
        return bytes != nullptr ? valueCreateBlob(bytes, length, true, true) : valueCreateBoolean(false);
    }
    default:
        return valueCreateBoolean(false);
    }
}

// A null key becomes the empty string for keyed containers; all other container types take the
// member as an array element.
void storeRead(const DataValue& container, const char* key, DataValue member) {
    switch (container.type) {
    case DATA_TYPE_HASH_TABLE:
        hashSet(*container.value.hashTable, key != nullptr ? key : "", std::move(member));
        break;
    case DATA_TYPE_ASSOCIATIVE_ARRAY:
        associativeArrayAppend(*container.value.associativeArray, key != nullptr ? key : "",
                               std::move(member));
        break;
    default:
        arrayAppend(*container.value.array, std::move(member));
        break;
    }
}

} // namespace

DataValue DataValue_deserialize(DeserializationContext& context) {
    // A context already in error is not read further, and a boolean false stands in for the
    // result.
    if (context.status != SERIALIZATION_ERROR_NONE) {
        return valueCreateBoolean(false);
    }
    // The outer data array must open before the kind word can be read.
    context.beginArray("data");
    if (context.status != SERIALIZATION_ERROR_NONE) {
        return valueCreateBoolean(false);
    }
    const char* kind = context.readString(nullptr);
    if (context.status != SERIALIZATION_ERROR_NONE || kind == nullptr) {
        return valueCreateBoolean(false);
    }
    // The partly read tree is released on every way out but success, the error escape's exception
    // included.
    DataValue result;
    bool known = true;
    // The kind word picks the root container, matching the words containerKindName gives when
    // writing.
    if (std::strcmp(kind, "array") == 0) {
        result = createContainer(DATA_TYPE_ARRAY);
    } else if (std::strcmp(kind, "structure") == 0) {
        result = createContainer(DATA_TYPE_HASH_TABLE);
    } else if (std::strcmp(kind, "dictionary") == 0) {
        result = createContainer(DATA_TYPE_ASSOCIATIVE_ARRAY);
    } else {
        // The member list is still read (as an array) so the sequence stays in step, then dropped.
        result = createContainer(DATA_TYPE_ARRAY);
        known = false;
    }

    std::vector<DeserializeFrame> stack;
    // The count from beginArray seeds remaining. For the structure {a: int32 5} it is 3: the key
    // takes it to 2, the type to 1 and the value to 0.
    stack.push_back({valueBorrow(&result), context.beginArray(nullptr)});
    std::string key;
    while (!stack.empty()) {
        // Checking at the top of each loop stops on failures from the previous pass, including a
        // nested beginArray or an endArray.
        if (context.status != SERIALIZATION_ERROR_NONE) {
            return valueCreateBoolean(false);
        }
        DeserializeFrame& frame = stack.back();
        if (frame.remaining == 0) {
            context.endArray();
            stack.pop_back();
            continue;
        }
        const bool keyed = frame.container.type != DATA_TYPE_ARRAY;
        if (keyed) {
            // The key comes first in keyed containers, and it uses up one element.
            const char* readKey = context.readString(nullptr);
            frame.remaining--;
            if (context.status != SERIALIZATION_ERROR_NONE || readKey == nullptr) {
                return valueCreateBoolean(false);
            }
            // The key is copied because further reads follow before it is stored, and a nested
            // container needs it after its type is read.
            key = readKey;
        }
        const DataValueType type =
            static_cast<DataValueType>(context.readEnumeration(nullptr, dataTypeNames));
        // Stopping at 0 keeps a count too short for a full member from wrapping around.
        frame.remaining = frame.remaining > 0 ? frame.remaining - 1 : 0;
        if (context.status != SERIALIZATION_ERROR_NONE) {
            return valueCreateBoolean(false);
        }
        // This takes away the value's element: a scalar, or the nested array that beginArray below
        // opens.
        frame.remaining = frame.remaining > 0 ? frame.remaining - 1 : 0;
        // The view is made now because the push below may move the stack and leave frame pointing
        // at freed storage.
        const DataValue container = valueBorrow(&frame.container);
        if (containerKindName(type) != nullptr) {
            // The view is taken before nested moves into its parent, so the new frame keeps
            // reaching the container wherever its owning value ends up.
            DataValue nested = createContainer(type);
            DataValue view = valueBorrow(&nested);
            storeRead(container, keyed ? key.c_str() : nullptr, std::move(nested));
            stack.push_back({std::move(view), context.beginArray(nullptr)}); // invalidates `frame`
        } else {
            DataValue member = readScalar(context, type);
            if (context.status != SERIALIZATION_ERROR_NONE) {
                return valueCreateBoolean(false);
            }
            storeRead(container, keyed ? key.c_str() : nullptr, std::move(member));
        }
    }
    context.endArray();
    // An unknown kind word was read all the way through so the context stays in step, and it is
    // then dropped as a failure.
    if (context.status != SERIALIZATION_ERROR_NONE || !known) {
        return valueCreateBoolean(false);
    }
    // On success the tree built through the borrowed views is handed to the caller whole.
    return result;
}
