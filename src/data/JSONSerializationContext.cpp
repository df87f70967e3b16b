/*
 * Builds a JSONNode tree from a sequence of serialization calls and hands it to the JSON emitter
 * or copies it out. The first begin call creates rootNode, and currentNode always points at the
 * open container. containerStack keeps each enclosing container with its serialization type, so
 * every end call can check the kind it closes and resume the parent. Write calls append one member
 * to the open container. Integers too wide for a double become decimal strings, blobs become
 * Base64 strings, enumerations are written as their names and bitfields as arrays of the names of
 * their set bits. The output functions accept only a tree whose root has been closed while status
 * is still SERIALIZATION_ERROR_NONE.
 */
#include "data/JSONSerializationContext.h"

#include "data/Base64.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

// JSON-specific codes are answered here, and any other code falls through to the generic
// serialization messages.
const char* JSONSerialization_errorString(int code) {
    switch (code) {
    case JSON_SERIALIZATION_ERROR_REPEATED_STRUCTURE_KEY:
        return "The structure key being written was already used in the same structure";
    case JSON_SERIALIZATION_ERROR_PARSE_FAILED:
        return "Provided file/string couldn't be parsed as JSON";
    case JSON_SERIALIZATION_ERROR_TOO_MANY_BITS:
        return "JSON array contains more subitems than number of bits in requested data type";
    case JSON_SERIALIZATION_ERROR_UNTERMINATED:
        return "writeTo<String|File|JSONNode> called without having properly terminated data serialization";
    case JSON_SERIALIZATION_ERROR_UNREAD_ELEMENTS:
        return "endArray called while there's still data to read";
    default:
        return Serialization_errorString(code);
    }
}

// The conversion rounds to the nearest double, and converting back shows whether anything was
// lost. For example, 2^53 + 1 becomes 2^53, compares unequal and gives false. INT64_MAX rounds up
// to 2^63, which the first test rejects before the cast back.
bool JSONSerialization_int64SurvivesDouble(int64_t value) {
    const double asDouble = static_cast<double>(value);
    // 2^63 itself is not an int64, and converting it back would be undefined.
    return asDouble < 9223372036854775808.0 && static_cast<int64_t>(asDouble) == value;
}

// The same round-trip test for unsigned values. UINT64_MAX rounds to 2^64, which fails the bound,
// so the cast back is never reached.
bool JSONSerialization_uint64SurvivesDouble(uint64_t value) {
    const double asDouble = static_cast<double>(value);
    return asDouble < 18446744073709551616.0 && static_cast<uint64_t>(asDouble) == value;
}

const char* JSONSerializationContext::errorString(int code) {
    return JSONSerialization_errorString(code);
}

std::unique_ptr<JSONSerializationContext> JSONSerializationContext_create() {
    return std::make_unique<JSONSerializationContext>();
}

namespace {

// Appends a member to the open container under the container's key rules and answers it, or null after
// recording the error.
JSONNode* appendMember(JSONSerializationContext& context, const char* key, JSONNode&& member) {
    // Null before the first begin and again after the root has been closed, so writes at either
    // time are refused.
    JSONNode* container = context.currentNode;
    if (container == nullptr) {
        SerializationContext_fail(context, SERIALIZATION_ERROR_OUTSIDE_CONTAINER);
        return nullptr;
    }
    // Structures and dictionaries are both JSON objects and need a key. In an array the key
    // argument is ignored.
    if (container->type != JSON_TYPE_ARRAY) {
        if (key == nullptr) {
            SerializationContext_fail(context, SERIALIZATION_ERROR_NULL_KEY);
            return nullptr;
        }
        // Duplicate keys are refused only in structures; a dictionary may repeat a key. The check
        // scans every existing member, so filling a structure costs time quadratic in its member
        // count.
        if (context.currentContainerType == SERIALIZATION_CONTAINER_TYPE_STRUCTURE) {
            for (const JSONNode& existing : container->subitems) {
                if (existing.key && std::strcmp(existing.key.get(), key) == 0) {
                    SerializationContext_fail(context, JSON_SERIALIZATION_ERROR_REPEATED_STRUCTURE_KEY);
                    return nullptr;
                }
            }
        }
        // The key is measured with strlen, so a key passed here ends at its first zero byte.
        JSONNode_setKey(member, key, std::strlen(key));
    }
    return JSONNode_appendSubitem(*container, std::move(member));
}

// Opening a container always appends it as a member of the current one, except the very first
// call, which creates the root. For that first call the key is ignored, since the root has no key.
void begin(JSONSerializationContext& context, const char* key, SerializationContainerType containerType) {
    const JSONType nodeType =
        containerType == SERIALIZATION_CONTAINER_TYPE_ARRAY ? JSON_TYPE_ARRAY : JSON_TYPE_OBJECT;
    if (!context.rootNode) {
        context.rootNode = std::make_unique<JSONNode>();
        context.rootNode->type = nodeType;
        context.currentNode = context.rootNode.get();
        context.currentContainerType = containerType;
        return;
    }
    // A root exists but has already been closed, so this would start a second top-level value.
    if (context.currentNode == nullptr) {
        SerializationContext_fail(context, SERIALIZATION_ERROR_SECOND_ROOT);
        return;
    }
    JSONNode member;
    member.type = nodeType;
    JSONNode* stored = appendMember(context, key, std::move(member));
    if (stored == nullptr) {
        return;
    }
    // The parent pointer stays valid while its child is open because appends go only to
    // currentNode. The parent's own subitems therefore do not grow until end returns to it.
    context.containerStack.push_back({context.currentNode, context.currentContainerType});
    context.currentNode = stored;
    context.currentContainerType = containerType;
}

// Ends must mirror begins in kind: for example, endArray while a structure is open is a mismatch
// and leaves the state unchanged.
void end(JSONSerializationContext& context, SerializationContainerType containerType) {
    if (context.currentNode == nullptr) {
        SerializationContext_fail(context, SERIALIZATION_ERROR_TOO_MANY_ENDS);
        return;
    }
    if (context.currentContainerType != containerType) {
        SerializationContext_fail(context, SERIALIZATION_ERROR_MISMATCHED_END);
        return;
    }
    // Closing the root leaves currentNode null, which is the state readyForOutput requires.
    if (context.containerStack.empty()) {
        context.currentNode = nullptr;
        return;
    }
    context.currentNode = context.containerStack.back().node;
    context.currentContainerType = context.containerStack.back().containerType;
    context.containerStack.pop_back();
}

// Every integer type of 32 bits or fewer converts to a double exactly, so those writers need no
// range check.
void writeNumber(JSONSerializationContext& context, const char* key, double value) {
    JSONNode member;
    member.type = JSON_TYPE_NUMBER;
    member.value.number = value;
    appendMember(context, key, std::move(member));
}

void writeStringBytes(JSONSerializationContext& context, const char* key, const char* bytes, size_t length) {
    JSONNode member;
    member.type = JSON_TYPE_STRING;
    JSONNode_setString(member, bytes, length);
    appendMember(context, key, std::move(member));
}

// Bit i is named by bitNames.items[i]. Names are read only up to width, up to count, and up to the
// first null entry.
void writeBitfield(JSONSerializationContext& context, const char* key, uint64_t value, unsigned width,
                   SerializationBitNames bitNames) {
    JSONNode array;
    array.type = JSON_TYPE_ARRAY;
    // The array is attached before the names are checked. A failure below therefore leaves it in
    // the tree holding only the names appended so far.
    JSONNode* stored = appendMember(context, key, std::move(array));
    if (stored == nullptr) {
        return;
    }
    // The set bits are counted over the whole width, including bits that have no name. The total
    // is compared with the names written at the end.
    unsigned setBitCount = 0;
    for (unsigned bit = 0; bit < width; bit++) {
        setBitCount += (value >> bit & 1) != 0;
    }
    stored->subitems.reserve(setBitCount);
    unsigned namesAppended = 0;
    for (unsigned bit = 0; bit < width && bit < bitNames.count && bitNames.items[bit] != nullptr; bit++) {
        const char* name = bitNames.items[bit];
        // Every name is compared with all the earlier ones, including names of clear bits, so a
        // repeated name fails even when neither bit is set.
        for (unsigned earlier = 0; earlier < bit; earlier++) {
            if (std::strcmp(bitNames.items[earlier], name) == 0) {
                SerializationContext_fail(context, SERIALIZATION_ERROR_REPEATED_BIT_NAME);
                return;
            }
        }
        if ((value >> bit & 1) != 0) {
            JSONNode element;
            element.type = JSON_TYPE_STRING;
            JSONNode_setString(element, name, std::strlen(name));
            JSONNode_appendSubitem(*stored, std::move(element));
            namesAppended++;
        }
    }
    // For example, value 0b101 with names {"a", "b"} gives setBitCount 2. Only "a" is appended,
    // because bit 2 has no name, so the write fails with UNNAMED_SET_BIT.
    if (namesAppended < setBitCount) {
        SerializationContext_fail(context, SERIALIZATION_ERROR_UNNAMED_SET_BIT);
    }
}

} // namespace

void JSONSerializationContext::beginStructure(const char* key) {
    begin(*this, key, SERIALIZATION_CONTAINER_TYPE_STRUCTURE);
}

void JSONSerializationContext::beginDictionary(const char* key) {
    begin(*this, key, SERIALIZATION_CONTAINER_TYPE_DICTIONARY);
}

void JSONSerializationContext::beginArray(const char* key) {
    begin(*this, key, SERIALIZATION_CONTAINER_TYPE_ARRAY);
}

void JSONSerializationContext::endStructure() {
    end(*this, SERIALIZATION_CONTAINER_TYPE_STRUCTURE);
}

void JSONSerializationContext::endDictionary() {
    end(*this, SERIALIZATION_CONTAINER_TYPE_DICTIONARY);
}

void JSONSerializationContext::endArray() {
    end(*this, SERIALIZATION_CONTAINER_TYPE_ARRAY);
}

void JSONSerializationContext::writeBoolean(const char* key, bool value) {
    JSONNode member;
    member.type = JSON_TYPE_BOOLEAN;
    member.value.boolean = value;
    appendMember(*this, key, std::move(member));
}

void JSONSerializationContext::writeInt8(const char* key, int8_t value) {
    writeNumber(*this, key, value);
}

void JSONSerializationContext::writeUInt8(const char* key, uint8_t value) {
    writeNumber(*this, key, value);
}

void JSONSerializationContext::writeInt16(const char* key, int16_t value) {
    writeNumber(*this, key, value);
}

void JSONSerializationContext::writeUInt16(const char* key, uint16_t value) {
    writeNumber(*this, key, value);
}

void JSONSerializationContext::writeInt32(const char* key, int32_t value) {
    writeNumber(*this, key, value);
}

void JSONSerializationContext::writeUInt32(const char* key, uint32_t value) {
    writeNumber(*this, key, value);
}

// Values that would not survive a round trip through a double are written as decimal strings. For
// example, 9007199254740993 becomes "9007199254740993" rather than a rounded number.
void JSONSerializationContext::writeInt64(const char* key, int64_t value) {
    if (JSONSerialization_int64SurvivesDouble(value)) {
        writeNumber(*this, key, static_cast<double>(value));
        return;
    }
    // INT64_MIN needs 20 characters plus the terminator, and UINT64_MAX needs the same, so 24
    // bytes always suffice.
    char digits[24];
    const int length = std::snprintf(digits, sizeof digits, "%" PRId64, value);
    writeStringBytes(*this, key, digits, static_cast<size_t>(length));
}

void JSONSerializationContext::writeUInt64(const char* key, uint64_t value) {
    if (JSONSerialization_uint64SurvivesDouble(value)) {
        writeNumber(*this, key, static_cast<double>(value));
        return;
    }
    char digits[24];
    const int length = std::snprintf(digits, sizeof digits, "%" PRIu64, value);
    writeStringBytes(*this, key, digits, static_cast<size_t>(length));
}

// A non-finite number would be written as inf or nan, which no JSON reader (ours included) accepts, so
// the whole document could never be read back. It is refused instead, which also stops the output
// functions from replacing a good file with such a document.
void JSONSerializationContext::writeFloat(const char* key, float value) {
    if (!std::isfinite(value)) {
        SerializationContext_fail(*this, SERIALIZATION_ERROR_OUT_OF_RANGE);
        return;
    }
    writeNumber(*this, key, value);
}

void JSONSerializationContext::writeDouble(const char* key, double value) {
    if (!std::isfinite(value)) {
        SerializationContext_fail(*this, SERIALIZATION_ERROR_OUT_OF_RANGE);
        return;
    }
    writeNumber(*this, key, value);
}

// The name is written as a string member under the key, not as the integer value.
void JSONSerializationContext::writeEnumeration(const char* key, int value, SerializationEnumNames pairs) {
    const int error = Serialization_checkEnumerationErrors(value, pairs);
    if (error != SERIALIZATION_ERROR_NONE) {
        SerializationContext_fail(*this, error);
        return;
    }
    // The check found the value and no repeated value, so exactly one pair has it.
    for (size_t index = 0; index < pairs.count && pairs.items[index].name != nullptr; index++) {
        if (pairs.items[index].value == value) {
            writeStringBytes(*this, key, pairs.items[index].name, std::strlen(pairs.items[index].name));
            return;
        }
    }
}

void JSONSerializationContext::writeBitfield8(const char* key, uint8_t value,
                                              SerializationBitNames bitNames) {
    writeBitfield(*this, key, value, 8, bitNames);
}

void JSONSerializationContext::writeBitfield16(const char* key, uint16_t value,
                                               SerializationBitNames bitNames) {
    writeBitfield(*this, key, value, 16, bitNames);
}

void JSONSerializationContext::writeBitfield32(const char* key, uint32_t value,
                                               SerializationBitNames bitNames) {
    writeBitfield(*this, key, value, 32, bitNames);
}

void JSONSerializationContext::writeBitfield64(const char* key, uint64_t value,
                                               SerializationBitNames bitNames) {
    writeBitfield(*this, key, value, 64, bitNames);
}

void JSONSerializationContext::writeString(const char* key, const char* value) {
    if (value == nullptr) {
        // Not a string at all; recorded rather than crashing on it.
        SerializationContext_fail(*this, SERIALIZATION_ERROR_API_MISUSE);
        return;
    }
    writeStringBytes(*this, key, value, std::strlen(value));
}

// A null pointer is allowed only together with a zero length, which writes an empty string.
void JSONSerializationContext::writeBlob(const char* key, const void* data, size_t length) {
    if (data == nullptr && length != 0) {
        SerializationContext_fail(*this, SERIALIZATION_ERROR_API_MISUSE);
        return;
    }
    // The first call, given no buffer, yields the encoded length. The second fills a string sized
    // to that length plus one byte for the terminator.
    const size_t encodedLength = encodeBase64(data, length, nullptr, 0);
    JSONNode member;
    member.type = JSON_TYPE_STRING;
    member.value.string = std::make_unique_for_overwrite<char[]>(encodedLength + 1);
    encodeBase64(data, length, member.value.string.get(), encodedLength + 1);
    member.stringLength = encodedLength;
    appendMember(*this, key, std::move(member));
}

namespace {

// Shared checks of the output functions; false after filling the error record.
bool readyForOutput(JSONSerializationContext& context, const char* incompleteMessage,
                    const char* emptyMessage, JSONEmitterError* outError) {
    // A container still open and an earlier recorded error are both reported as UNTERMINATED. In
    // that case the context status is left as it was.
    if (context.currentNode != nullptr || context.status != SERIALIZATION_ERROR_NONE) {
        if (outError != nullptr) {
            *outError = {nullptr, JSON_SERIALIZATION_ERROR_UNTERMINATED, incompleteMessage};
        }
        return false;
    }
    // Only this case also records the error in the context, as NOTHING_SERIALIZED.
    if (!context.rootNode) {
        if (outError != nullptr) {
            *outError = {nullptr, SERIALIZATION_ERROR_NOTHING_SERIALIZED, emptyMessage};
        }
        SerializationContext_fail(context, SERIALIZATION_ERROR_NOTHING_SERIALIZED);
        return false;
    }
    return true;
}

} // namespace

// The emitter works on the context's tree in place, so the context keeps its tree and the same
// document can be written again.
std::optional<std::string> JSONSerializationContext_writeToString(JSONSerializationContext& context,
                                                                  JSONEmitterFormat format, size_t* outLength,
                                                                  JSONEmitterError* outError) {
    if (!readyForOutput(context,
                        "writeToString called in an incomplete or error state (check SerializationContext's "
                        "status field)",
                        "writeToString called without any data having been serialized", outError)) {
        return std::nullopt;
    }
    return JSONEmitter_writeString(*context.rootNode, format, outLength, outError);
}

bool JSONSerializationContext_writeToFile(JSONSerializationContext& context, JSONEmitterFormat format,
                                          const char* path, JSONEmitterError* outError) {
    if (!readyForOutput(context,
                        "writeToFile called in an incomplete or error state (check SerializationContext's "
                        "status field)",
                        "writeToFile called without any data having been serialized", outError)) {
        return false;
    }
    return JSONEmitter_writeFile(*context.rootNode, format, path, outError);
}

// Unlike the string and file outputs, an incomplete or failed state gives null with no error
// record. The caller receives its own deep copy, and the context's tree is left in place.
std::unique_ptr<JSONNode> JSONSerializationContext_writeToJSONNode(JSONSerializationContext& context) {
    if (context.currentNode != nullptr || context.status != SERIALIZATION_ERROR_NONE) {
        return nullptr;
    }
    if (!context.rootNode) {
        SerializationContext_fail(context, SERIALIZATION_ERROR_NOTHING_SERIALIZED);
        return nullptr;
    }
    return JSONNode_copy(*context.rootNode);
}
