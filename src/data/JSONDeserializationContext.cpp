/*
 * Reads values out of a parsed JSON tree by walking a cursor through its containers. begin enters
 * the root or a member of the current container and pushes the parent's position. Each read finds
 * its member through findMember and checks the member's type and range. end checks the container
 * and restores the parent. Every failure goes to DeserializationContext_fail, and the read answers
 * 0, false or null. After the root's end the context is finished, and any further begin fails.
 * Decoded blobs are kept in the context, so their pointers last as long as it does.
 */
#include "data/JSONDeserializationContext.h"

#include "data/Base64.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <type_traits>

const char* JSONDeserializationContext::errorString(int code) {
    return JSONSerialization_errorString(code);
}

// Always returns true; a parse failure is recorded in status instead, and the later begin fails
// for want of a root.
bool JSONDeserializationContext_initWithFile(JSONDeserializationContext& context, const char* path) {
    context.rootNode = path != nullptr ? JSONParser_loadFile(path, nullptr) : nullptr;
    if (!context.rootNode) {
        context.status = JSON_SERIALIZATION_ERROR_PARSE_FAILED;
    }
    return true;
}

bool JSONDeserializationContext_initWithString(JSONDeserializationContext& context, const void* text,
                                               size_t length) {
    // Text of length zero is passed to the loader even when it is null. Null text with a nonzero
    // length is not parsed at all.
    context.rootNode =
        text != nullptr || length == 0 ? JSONParser_loadString(text, length, nullptr) : nullptr;
    if (!context.rootNode) {
        context.status = JSON_SERIALIZATION_ERROR_PARSE_FAILED;
    }
    return true;
}

bool JSONDeserializationContext_initWithJSONNode(JSONDeserializationContext& context, const JSONNode* node) {
    // The context keeps the result of JSONNode_copy rather than the caller's node, so strings read
    // later point into that result.
    context.rootNode = node != nullptr ? JSONNode_copy(*node) : nullptr;
    if (!context.rootNode) {
        context.status = JSON_SERIALIZATION_ERROR_PARSE_FAILED;
    }
    return true;
}

// A context is always returned; failures show only in its status.
std::unique_ptr<JSONDeserializationContext> JSONDeserializationContext_createWithFile(const char* path) {
    std::unique_ptr<JSONDeserializationContext> context = std::make_unique<JSONDeserializationContext>();
    JSONDeserializationContext_initWithFile(*context, path);
    return context;
}

std::unique_ptr<JSONDeserializationContext> JSONDeserializationContext_createWithString(const void* text,
                                                                                        size_t length) {
    std::unique_ptr<JSONDeserializationContext> context = std::make_unique<JSONDeserializationContext>();
    JSONDeserializationContext_initWithString(*context, text, length);
    return context;
}

std::unique_ptr<JSONDeserializationContext>
JSONDeserializationContext_createWithJSONNode(const JSONNode* node) {
    std::unique_ptr<JSONDeserializationContext> context = std::make_unique<JSONDeserializationContext>();
    JSONDeserializationContext_initWithJSONNode(*context, node);
    return context;
}

namespace {

size_t memberCount(const JSONNode& node) {
    // Taking the smaller of the stored count and the real subitems keeps every index below
    // subitems.size().
    return std::min(node.value.count, node.subitems.size());
}

// The member a read or nested begin refers to, with its index; null after recording the error.
const JSONNode* findMember(JSONDeserializationContext& context, const char* key, size_t* outIndex = nullptr) {
    const JSONNode* container = context.currentNode;
    if (context.finished || container == nullptr) {
        DeserializationContext_fail(context, SERIALIZATION_ERROR_OUTSIDE_CONTAINER);
        return nullptr;
    }
    const size_t count = memberCount(*container);
    // In an array the key is ignored: members are taken in order, and each call advances the
    // cursor. In an object the key selects the member, and the cursor stays where it is.
    if (container->type == JSON_TYPE_ARRAY) {
        if (context.nextNodeIndex >= count) {
            DeserializationContext_fail(context, SERIALIZATION_ERROR_NO_MORE_FIELDS);
            return nullptr;
        }
        if (outIndex != nullptr) {
            *outIndex = context.nextNodeIndex;
        }
        return &container->subitems[context.nextNodeIndex++];
    }
    if (key == nullptr) {
        DeserializationContext_fail(context, SERIALIZATION_ERROR_NULL_KEY);
        return nullptr;
    }
    // A key answered by readNextDictionaryKey is the member's own storage, so identity finds exactly that
    // member (even among repeated keys) without comparing strings.
    size_t found = count;
    for (size_t index = 0; index < count; index++) {
        if (container->subitems[index].key.get() == key) {
            found = index;
            break;
        }
    }
    if (found == count) {
        // The string comparison returns the first member with that key. With repeated keys, only a
        // pointer from readNextDictionaryKey reaches a later one.
        for (size_t index = 0; index < count; index++) {
            const char* memberKey = container->subitems[index].key.get();
            if (memberKey != nullptr && std::strcmp(memberKey, key) == 0) {
                found = index;
                break;
            }
        }
    }
    if (found == count) {
        DeserializationContext_fail(context, SERIALIZATION_ERROR_MISSING_KEY);
        return nullptr;
    }
    if (outIndex != nullptr) {
        *outIndex = found;
    }
    return &container->subitems[found];
}

// The member when it has the given type; null after recording the error.
const JSONNode* findMemberOfType(JSONDeserializationContext& context, const char* key, JSONType type) {
    const JSONNode* member = findMember(context, key);
    if (member == nullptr) {
        return nullptr;
    }
    if (member->type != type) {
        DeserializationContext_fail(context, SERIALIZATION_ERROR_WRONG_TYPE);
        return nullptr;
    }
    return member;
}

// Sorting views of the keys lets duplicates sit next to each other. For example a, b, a sorts to
// a, a, b, which adjacent_find reports. A missing key counts as the empty string, so two missing
// keys are repeated.
bool hasRepeatedKey(const JSONNode& object) {
    std::vector<std::string_view> keys;
    keys.reserve(memberCount(object));
    for (size_t index = 0; index < memberCount(object); index++) {
        const char* key = object.subitems[index].key.get();
        keys.emplace_back(key != nullptr ? key : "");
    }
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

size_t begin(JSONDeserializationContext& context, const char* key, SerializationContainerType containerType) {
    const JSONType wanted =
        containerType == SERIALIZATION_CONTAINER_TYPE_ARRAY ? JSON_TYPE_ARRAY : JSON_TYPE_OBJECT;
    if (context.finished) {
        DeserializationContext_fail(context, SERIALIZATION_ERROR_SECOND_ROOT);
        return 0;
    }
    const JSONNode* entered;
    size_t enteredIndex = 0;
    // No current node means nothing has been entered yet: the root is entered whatever the key,
    // and it must have the wanted type.
    if (context.currentNode == nullptr) {
        entered = context.rootNode.get();
        if (entered == nullptr || entered->type != wanted) {
            DeserializationContext_fail(context, SERIALIZATION_ERROR_WRONG_TYPE);
            return 0;
        }
    } else {
        entered = findMember(context, key, &enteredIndex);
        if (entered == nullptr) {
            return 0;
        }
        if (entered->type != wanted) {
            DeserializationContext_fail(context, SERIALIZATION_ERROR_WRONG_TYPE);
            return 0;
        }
    }
    // Only structures reject repeated keys. Dictionaries accept them and reach each one through
    // readNextDictionaryKey.
    if (containerType == SERIALIZATION_CONTAINER_TYPE_STRUCTURE && hasRepeatedKey(*entered)) {
        DeserializationContext_fail(context, JSON_SERIALIZATION_ERROR_REPEATED_STRUCTURE_KEY);
        return 0;
    }
    // For example, entering element 2 of an array saves 3, so the parent's next read takes element
    // 3. The same holds for a dictionary member found by key.
    if (context.currentNode != nullptr) {
        // The parent's cursor resumes after the entered member, also when it was entered by key.
        context.containerStack.push_back(
            {context.currentNode, enteredIndex + 1, context.currentContainerType});
    }
    context.currentNode = entered;
    context.currentContainerType = containerType;
    context.nextNodeIndex = 0;
    // The count given back lets a caller loop over an array's elements or a dictionary's keys.
    return memberCount(*entered);
}

void end(JSONDeserializationContext& context, SerializationContainerType containerType) {
    // An end before any begin, or after the root's end, is one end too many.
    if (context.currentNode == nullptr || context.finished) {
        DeserializationContext_fail(context, SERIALIZATION_ERROR_TOO_MANY_ENDS);
        return;
    }
    if (context.currentContainerType != containerType) {
        DeserializationContext_fail(context, SERIALIZATION_ERROR_MISMATCHED_END);
        return;
    }
    // Every element of an array must be read before it closes: with 3 elements and 2 read, the
    // cursor is 2 and the end fails. Structures and dictionaries may leave members unread. A
    // failed end changes nothing.
    if (containerType == SERIALIZATION_CONTAINER_TYPE_ARRAY &&
        context.nextNodeIndex < memberCount(*context.currentNode)) {
        DeserializationContext_fail(context, JSON_SERIALIZATION_ERROR_UNREAD_ELEMENTS);
        return;
    }
    // Closing the container that has no saved parent closes the root, which finishes the context.
    if (context.containerStack.empty()) {
        context.currentNode = nullptr;
        context.finished = true;
        return;
    }
    const JSONDeserializationContainerEntry entry = context.containerStack.back();
    context.containerStack.pop_back();
    context.currentNode = entry.node;
    context.nextNodeIndex = entry.nextNodeIndex;
    context.currentContainerType = entry.containerType;
}

// The number of a number member within [minimum, maximum]; nothing after recording the error. A NaN (only
// possible in a tree handed over as a node) is out of every range.
std::optional<double> readNumberInRange(JSONDeserializationContext& context, const char* key, double minimum,
                                        double maximum) {
    const JSONNode* member = findMemberOfType(context, key, JSON_TYPE_NUMBER);
    if (member == nullptr) {
        return std::nullopt;
    }
    const double number = member->value.number;
    // The comparison is written negated so that NaN, for which both comparisons are false, fails.
    // The bounds are inclusive and fractions pass. readInt8 given 3.7 answers 3 once the cast
    // truncates, while 127.5 is out of range.
    if (!(number >= minimum && number <= maximum)) {
        DeserializationContext_fail(context, SERIALIZATION_ERROR_OUT_OF_RANGE);
        return std::nullopt;
    }
    return number;
}

// The string form of a 64-bit integer: read completely by sscanf, and only for values that a number
// could not have held. Digits beyond the type's range are out of range rather than clamped, and a
// negative text is out of range for the unsigned type (sscanf would wrap it).
template <class Integer>
Integer readInt64String(JSONDeserializationContext& context, const JSONNode& member, const char* format) {
    const char* text = member.value.string.get();
    Integer value = 0;
    int consumed = 0;
    // errno is cleared first so that only an ERANGE left by this sscanf is seen.
    errno = 0;
    // %n stores how many characters were consumed; it must cover the whole string. For "12abc", 2
    // of 5 are consumed, which is a wrong type.
    if (text == nullptr || std::sscanf(text, format, &value, &consumed) != 1 ||
        static_cast<size_t>(consumed) != member.stringLength) {
        DeserializationContext_fail(context, SERIALIZATION_ERROR_WRONG_TYPE);
        return 0;
    }
    // Any minus sign in the text counts as negative.
    const bool negativeText = std::strchr(text, '-') != nullptr;
    if (errno == ERANGE || (std::is_unsigned_v<Integer> && negativeText)) {
        DeserializationContext_fail(context, SERIALIZATION_ERROR_OUT_OF_RANGE);
        return 0;
    }
    bool survives;
    if constexpr (std::is_unsigned_v<Integer>) {
        survives = JSONSerialization_uint64SurvivesDouble(value);
    } else {
        survives = JSONSerialization_int64SurvivesDouble(value);
    }
    // A string whose value passes the survives check is refused, even when it is well formed.
    if (survives) {
        DeserializationContext_fail(context, SERIALIZATION_ERROR_WRONG_TYPE);
        return 0;
    }
    return value;
}

uint64_t readBitfield(JSONDeserializationContext& context, const char* key, unsigned width,
                      SerializationBitNames bitNames) {
    const JSONNode* array = findMemberOfType(context, key, JSON_TYPE_ARRAY);
    if (array == nullptr) {
        return 0;
    }
    const size_t count = memberCount(*array);
    // More names than the width has bits cannot be valid and fail before any name is looked at.
    if (count > width) {
        DeserializationContext_fail(context, JSON_SERIALIZATION_ERROR_TOO_MANY_BITS);
        return 0;
    }
    for (size_t index = 0; index < count; index++) {
        const JSONNode& element = array->subitems[index];
        if (element.type != JSON_TYPE_STRING || !element.value.string) {
            DeserializationContext_fail(context, SERIALIZATION_ERROR_WRONG_TYPE);
            return 0;
        }
        // Each element is compared with every earlier one, so repeated names fail before any bits
        // are set.
        for (size_t earlier = 0; earlier < index; earlier++) {
            if (std::strcmp(array->subitems[earlier].value.string.get(), element.value.string.get()) == 0) {
                DeserializationContext_fail(context, SERIALIZATION_ERROR_REPEATED_BIT_NAME);
                return 0;
            }
        }
    }
    uint64_t value = 0;
    size_t matched = 0;
    // The names list ends at the width, at bitNames.count, or at its first null name. With names
    // a, b, c and the array ["c", "a"], bits 2 and 0 are set, giving 5 with 2 matched.
    for (unsigned bit = 0; bit < width && bit < bitNames.count && bitNames.items[bit] != nullptr; bit++) {
        for (size_t index = 0; index < count; index++) {
            if (std::strcmp(array->subitems[index].value.string.get(), bitNames.items[bit]) == 0) {
                value |= uint64_t{1} << bit;
                matched++;
                break;
            }
        }
    }
    // Fewer matches than elements means some element named no bit. For ["a", "z"] only 1 of 2
    // matches.
    if (matched < count) {
        DeserializationContext_fail(context, SERIALIZATION_ERROR_UNNAMED_SET_BIT);
        return 0;
    }
    return value;
}

} // namespace

void JSONDeserializationContext::beginStructure(const char* key) {
    begin(*this, key, SERIALIZATION_CONTAINER_TYPE_STRUCTURE);
}

size_t JSONDeserializationContext::beginDictionary(const char* key) {
    return begin(*this, key, SERIALIZATION_CONTAINER_TYPE_DICTIONARY);
}

size_t JSONDeserializationContext::beginArray(const char* key) {
    return begin(*this, key, SERIALIZATION_CONTAINER_TYPE_ARRAY);
}

void JSONDeserializationContext::endStructure() {
    end(*this, SERIALIZATION_CONTAINER_TYPE_STRUCTURE);
}

void JSONDeserializationContext::endDictionary() {
    end(*this, SERIALIZATION_CONTAINER_TYPE_DICTIONARY);
}

void JSONDeserializationContext::endArray() {
    end(*this, SERIALIZATION_CONTAINER_TYPE_ARRAY);
}

bool JSONDeserializationContext::readBoolean(const char* key) {
    const JSONNode* member = findMemberOfType(*this, key, JSON_TYPE_BOOLEAN);
    // false answers both a false member and any failure.
    return member != nullptr && member->value.boolean;
}

int8_t JSONDeserializationContext::readInt8(const char* key) {
    return static_cast<int8_t>(readNumberInRange(*this, key, -128.0, 127.0).value_or(0));
}

uint8_t JSONDeserializationContext::readUInt8(const char* key) {
    return static_cast<uint8_t>(readNumberInRange(*this, key, 0.0, 255.0).value_or(0));
}

int16_t JSONDeserializationContext::readInt16(const char* key) {
    return static_cast<int16_t>(readNumberInRange(*this, key, -32768.0, 32767.0).value_or(0));
}

uint16_t JSONDeserializationContext::readUInt16(const char* key) {
    return static_cast<uint16_t>(readNumberInRange(*this, key, 0.0, 65535.0).value_or(0));
}

int32_t JSONDeserializationContext::readInt32(const char* key) {
    return static_cast<int32_t>(readNumberInRange(*this, key, -2147483648.0, 2147483647.0).value_or(0));
}

uint32_t JSONDeserializationContext::readUInt32(const char* key) {
    return static_cast<uint32_t>(readNumberInRange(*this, key, 0.0, 4294967295.0).value_or(0));
}

// Numbers are taken directly, and strings go through readInt64String.
int64_t JSONDeserializationContext::readInt64(const char* key) {
    const JSONNode* member = findMember(*this, key);
    if (member == nullptr) {
        return 0;
    }
    if (member->type == JSON_TYPE_NUMBER) {
        const double number = member->value.number;
        // The upper bound is exclusive because 2^63 is a double but not an int64. The lower bound
        // -2^63 is both, so it is inclusive.
        if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) {
            DeserializationContext_fail(*this, SERIALIZATION_ERROR_OUT_OF_RANGE);
            return 0;
        }
        return static_cast<int64_t>(number);
    }
    if (member->type == JSON_TYPE_STRING) {
        return readInt64String<int64_t>(*this, *member, "%" SCNd64 "%n");
    }
    DeserializationContext_fail(*this, SERIALIZATION_ERROR_WRONG_TYPE);
    return 0;
}

uint64_t JSONDeserializationContext::readUInt64(const char* key) {
    const JSONNode* member = findMember(*this, key);
    if (member == nullptr) {
        return 0;
    }
    if (member->type == JSON_TYPE_NUMBER) {
        const double number = member->value.number;
        // Likewise 2^64 is excluded because no uint64 holds it.
        if (!(number >= 0.0 && number < 18446744073709551616.0)) {
            DeserializationContext_fail(*this, SERIALIZATION_ERROR_OUT_OF_RANGE);
            return 0;
        }
        return static_cast<uint64_t>(number);
    }
    if (member->type == JSON_TYPE_STRING) {
        return readInt64String<uint64_t>(*this, *member, "%" SCNu64 "%n");
    }
    DeserializationContext_fail(*this, SERIALIZATION_ERROR_WRONG_TYPE);
    return 0;
}

float JSONDeserializationContext::readFloat(const char* key) {
    // The bounds are the largest finite float, so a larger number fails instead of turning into an
    // infinity.
    return static_cast<float>(
        readNumberInRange(*this, key, -3.4028234663852886e38, 3.4028234663852886e38).value_or(0));
}

double JSONDeserializationContext::readDouble(const char* key) {
    // No range check: any number member, including a NaN from a handed-over tree, is returned as
    // stored.
    const JSONNode* member = findMemberOfType(*this, key, JSON_TYPE_NUMBER);
    return member != nullptr ? member->value.number : 0.0;
}

int JSONDeserializationContext::readEnumeration(const char* key, SerializationEnumNames pairs) {
    const JSONNode* member = findMemberOfType(*this, key, JSON_TYPE_STRING);
    if (member == nullptr || !member->value.string) {
        return 0;
    }
    // Only the repeated-pair results of the shared check apply here; the value is found by name.
    const int error = Serialization_checkEnumerationErrors(0, pairs);
    if (error == SERIALIZATION_ERROR_REPEATED_ENUM_VALUE || error == SERIALIZATION_ERROR_REPEATED_ENUM_NAME) {
        DeserializationContext_fail(*this, error);
        return 0;
    }
    // The first pair whose name equals the string gives the value. The list ends at pairs.count or
    // at the first null name.
    for (size_t index = 0; index < pairs.count && pairs.items[index].name != nullptr; index++) {
        if (std::strcmp(pairs.items[index].name, member->value.string.get()) == 0) {
            return pairs.items[index].value;
        }
    }
    DeserializationContext_fail(*this, SERIALIZATION_ERROR_UNNAMED_ENUM_VALUE);
    return 0;
}

uint8_t JSONDeserializationContext::readBitfield8(const char* key, SerializationBitNames bitNames) {
    // The width given equals the result type's bit count, so the cast drops no set bit.
    return static_cast<uint8_t>(readBitfield(*this, key, 8, bitNames));
}

uint16_t JSONDeserializationContext::readBitfield16(const char* key, SerializationBitNames bitNames) {
    return static_cast<uint16_t>(readBitfield(*this, key, 16, bitNames));
}

uint32_t JSONDeserializationContext::readBitfield32(const char* key, SerializationBitNames bitNames) {
    return static_cast<uint32_t>(readBitfield(*this, key, 32, bitNames));
}

uint64_t JSONDeserializationContext::readBitfield64(const char* key, SerializationBitNames bitNames) {
    return readBitfield(*this, key, 64, bitNames);
}

const char* JSONDeserializationContext::readString(const char* key) {
    const JSONNode* member = findMemberOfType(*this, key, JSON_TYPE_STRING);
    // The pointer refers into the context's tree and stays valid while the context holds that
    // tree.
    return member != nullptr ? member->value.string.get() : nullptr;
}

const void* JSONDeserializationContext::readBlob(const char* key, size_t* outLength) {
    const JSONNode* member = findMemberOfType(*this, key, JSON_TYPE_STRING);
    if (member == nullptr || !member->value.string) {
        return nullptr;
    }
    const char* text = member->value.string.get();
    // The first call, without a buffer, measures the decoded length; the second fills the buffer
    // of that size.
    const size_t length = decodeBase64(text, member->stringLength, nullptr, 0);
    // At least one byte, so an empty blob still answers a pointer rather than the null of an error.
    std::unique_ptr<uint8_t[]> bytes = std::make_unique_for_overwrite<uint8_t[]>(length > 0 ? length : 1);
    decodeBase64(text, member->stringLength, bytes.get(), length);
    // Each read gets its own buffer, kept in blobs, so earlier blob pointers stay valid until the
    // context goes.
    blobs.push_back(std::move(bytes));
    if (outLength != nullptr) {
        *outLength = length;
    }
    return blobs.back().get();
}

const char* JSONDeserializationContext::readNextDictionaryKey() {
    if (currentNode == nullptr || currentContainerType != SERIALIZATION_CONTAINER_TYPE_DICTIONARY) {
        DeserializationContext_fail(*this, SERIALIZATION_ERROR_API_MISUSE);
        return nullptr;
    }
    if (nextNodeIndex >= memberCount(*currentNode)) {
        DeserializationContext_fail(*this, SERIALIZATION_ERROR_NO_MORE_FIELDS);
        return nullptr;
    }
    // The cursor is shared with findMember's position tracking. Passing this pointer back as a key
    // selects exactly this member through findMember's identity test.
    return currentNode->subitems[nextNodeIndex++].key.get();
}

bool JSONDeserializationContext::hasDictionaryKey(const char* key) {
    if (currentNode == nullptr || currentContainerType != SERIALIZATION_CONTAINER_TYPE_DICTIONARY) {
        DeserializationContext_fail(*this, SERIALIZATION_ERROR_API_MISUSE);
        return false;
    }
    // A null key answers false without recording an error, and the cursor is not moved.
    if (key == nullptr) {
        return false;
    }
    for (size_t index = 0; index < memberCount(*currentNode); index++) {
        const char* memberKey = currentNode->subitems[index].key.get();
        if (memberKey != nullptr && std::strcmp(memberKey, key) == 0) {
            return true;
        }
    }
    return false;
}
