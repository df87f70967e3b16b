#pragma once

#include "framework/VarnObject.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

// The abstract serialization interface. Objects write themselves as one top-level container (structure,
// dictionary or array) of keyed values and nested containers into a SerializationContext, and read
// themselves back from a DeserializationContext; the concrete contexts map the calls onto JSON
// (JSONSerializationContext) or onto DataValue trees (DataSerializationContext).
//
// Errors do not stop the sequence: the failing call stores its code in `status` and returns zero, false
// or null, and later calls run as usual. Callers test `status` after the sequence (or after a step whose
// failure must stop them). Codes 1 to 16 are shared by every context; a context may add codes from 101.

enum SerializationErrorCode : int {
    SERIALIZATION_ERROR_NONE = 0,
    SERIALIZATION_ERROR_API_MISUSE = 1,
    SERIALIZATION_ERROR_MISSING_KEY = 2,
    SERIALIZATION_ERROR_MISMATCHED_END = 3,
    SERIALIZATION_ERROR_TOO_MANY_ENDS = 4,
    SERIALIZATION_ERROR_SECOND_ROOT = 5,
    SERIALIZATION_ERROR_UNNAMED_SET_BIT = 6,
    SERIALIZATION_ERROR_REPEATED_BIT_NAME = 7,
    SERIALIZATION_ERROR_UNNAMED_ENUM_VALUE = 8,
    SERIALIZATION_ERROR_REPEATED_ENUM_NAME = 9,
    SERIALIZATION_ERROR_REPEATED_ENUM_VALUE = 10,
    SERIALIZATION_ERROR_NULL_KEY = 11,
    SERIALIZATION_ERROR_WRONG_TYPE = 12,
    SERIALIZATION_ERROR_OUT_OF_RANGE = 13,
    SERIALIZATION_ERROR_NO_MORE_FIELDS = 14,
    SERIALIZATION_ERROR_OUTSIDE_CONTAINER = 15,
    SERIALIZATION_ERROR_NOTHING_SERIALIZED = 16,
};

// Kind of an open container, as the caller opened it.
enum SerializationContainerType : int {
    SERIALIZATION_CONTAINER_TYPE_STRUCTURE = 0,
    SERIALIZATION_CONTAINER_TYPE_DICTIONARY = 1,
    SERIALIZATION_CONTAINER_TYPE_ARRAY = 2,
};

// One name/value pair of an enumeration.
struct SerializationEnumPair {
    const char* name;
    int value;
};

// A read-only list of enumeration pairs or bit names. It is taken in order and ends at its last item or
// at the first null name, whichever comes first, so both a braced list and a null-terminated C array
// work:
//   context.writeEnumeration("mode", mode, {{"off", 0}, {"on", 1}});
//   context.writeBitfield8("flags", flags, {"a", "b", "c"});
//   static const char* const names[] = {"a", "b", nullptr}; ... SerializationBitNames(names) ...
// A braced list lives until the end of the full expression, which covers the call.
template <class T> struct SerializationList {
    const T* items = nullptr;
    size_t count = 0;

    SerializationList() = default;
// The list is only used during the call it is passed to, within the braced list's lifetime.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winit-list-lifetime"
#endif
    SerializationList(std::initializer_list<T> list) : items(list.begin()), count(list.size()) {}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    SerializationList(const T* listItems, size_t listCount) : items(listItems), count(listCount) {}
    template <size_t N> SerializationList(const T (&array)[N]) : items(array), count(N) {}
    SerializationList(const std::vector<T>& vector) : items(vector.data()), count(vector.size()) {}
};
using SerializationEnumNames = SerializationList<SerializationEnumPair>;
using SerializationBitNames = SerializationList<const char*>;

// Thrown from a failing operation of a context whose `errorEscape` is armed; caught only by
// SerializationContext_runWithEscape / DeserializationContext_runWithEscape for that same context.
struct SerializationEscape {
    const void* context;
    int status;
};

struct SerializationContext : VarnObject {
    // Armed only by SerializationContext_runWithEscape; off by default (record and continue).
    bool errorEscape = false;
    int status = SERIALIZATION_ERROR_NONE;

    SerializationContext() = default;
    SerializationContext(const SerializationContext&) = delete;
    SerializationContext& operator=(const SerializationContext&) = delete;
    ~SerializationContext() override = default;

    // Message of a code; contexts with codes of their own extend it.
    virtual const char* errorString(int code);

    // Keys are zero-terminated; inside arrays they are ignored and may be null. The top-level key is
    // ignored. Strings and blobs are copied.
    virtual void beginStructure(const char* key) = 0;
    virtual void beginDictionary(const char* key) = 0;
    virtual void beginArray(const char* key) = 0;
    virtual void endStructure() = 0;
    virtual void endDictionary() = 0;
    virtual void endArray() = 0;
    virtual void writeBoolean(const char* key, bool value) = 0;
    virtual void writeInt8(const char* key, int8_t value) = 0;
    virtual void writeUInt8(const char* key, uint8_t value) = 0;
    virtual void writeInt16(const char* key, int16_t value) = 0;
    virtual void writeUInt16(const char* key, uint16_t value) = 0;
    virtual void writeInt32(const char* key, int32_t value) = 0;
    virtual void writeUInt32(const char* key, uint32_t value) = 0;
    virtual void writeInt64(const char* key, int64_t value) = 0;
    virtual void writeUInt64(const char* key, uint64_t value) = 0;
    virtual void writeFloat(const char* key, float value) = 0;
    virtual void writeDouble(const char* key, double value) = 0;
    virtual void writeEnumeration(const char* key, int value, SerializationEnumNames pairs) = 0;
    // Bit names from bit 0 upward.
    virtual void writeBitfield8(const char* key, uint8_t value, SerializationBitNames bitNames) = 0;
    virtual void writeBitfield16(const char* key, uint16_t value, SerializationBitNames bitNames) = 0;
    virtual void writeBitfield32(const char* key, uint32_t value, SerializationBitNames bitNames) = 0;
    virtual void writeBitfield64(const char* key, uint64_t value, SerializationBitNames bitNames) = 0;
    virtual void writeString(const char* key, const char* value) = 0;
    virtual void writeBlob(const char* key, const void* data, size_t length) = 0;
};

struct DeserializationContext : VarnObject {
    bool errorEscape = false;
    int status = SERIALIZATION_ERROR_NONE;

    DeserializationContext() = default;
    DeserializationContext(const DeserializationContext&) = delete;
    DeserializationContext& operator=(const DeserializationContext&) = delete;
    ~DeserializationContext() override = default;

    virtual const char* errorString(int code);

    virtual void beginStructure(const char* key) = 0;
    // Number of members of the dictionary or elements of the array.
    virtual size_t beginDictionary(const char* key) = 0;
    virtual size_t beginArray(const char* key) = 0;
    virtual void endStructure() = 0;
    virtual void endDictionary() = 0;
    virtual void endArray() = 0;
    virtual bool readBoolean(const char* key) = 0;
    virtual int8_t readInt8(const char* key) = 0;
    virtual uint8_t readUInt8(const char* key) = 0;
    virtual int16_t readInt16(const char* key) = 0;
    virtual uint16_t readUInt16(const char* key) = 0;
    virtual int32_t readInt32(const char* key) = 0;
    virtual uint32_t readUInt32(const char* key) = 0;
    virtual int64_t readInt64(const char* key) = 0;
    virtual uint64_t readUInt64(const char* key) = 0;
    virtual float readFloat(const char* key) = 0;
    virtual double readDouble(const char* key) = 0;
    virtual int readEnumeration(const char* key, SerializationEnumNames pairs) = 0;
    virtual uint8_t readBitfield8(const char* key, SerializationBitNames bitNames) = 0;
    virtual uint16_t readBitfield16(const char* key, SerializationBitNames bitNames) = 0;
    virtual uint32_t readBitfield32(const char* key, SerializationBitNames bitNames) = 0;
    virtual uint64_t readBitfield64(const char* key, SerializationBitNames bitNames) = 0;
    // The string belongs to the document or tree being read; valid at least until the context is
    // destroyed. Null on error.
    virtual const char* readString(const char* key) = 0;
    // Same lifetime as readString; the length goes to outLength when given. Null on error.
    virtual const void* readBlob(const char* key, size_t* outLength) = 0;
    // Next key of the current dictionary in stored order (owned by the context).
    virtual const char* readNextDictionaryKey() = 0;
    virtual bool hasDictionaryKey(const char* key) = 0;
};

// Message of codes 0 to 16; "Unknown error" for any other code.
const char* Serialization_errorString(int code);
const char* SerializationContext_errorString(int code);

// 0, SERIALIZATION_ERROR_UNNAMED_SET_BIT or SERIALIZATION_ERROR_REPEATED_BIT_NAME. Once the width's
// number of names has been taken every bit is named, and later names are not looked at.
int Serialization_checkBitfield8Errors(uint8_t value, SerializationBitNames bitNames);
int Serialization_checkBitfield16Errors(uint16_t value, SerializationBitNames bitNames);
int Serialization_checkBitfield32Errors(uint32_t value, SerializationBitNames bitNames);
int Serialization_checkBitfield64Errors(uint64_t value, SerializationBitNames bitNames);
// 0, or the codes for an unnamed value (8), a repeated name (9) or a repeated value (10); per earlier
// pair the values are compared before the names.
int Serialization_checkEnumerationErrors(int value, SerializationEnumNames pairs);

// Records an error in a context: stores the code in `status`, then leaves through the escape when the
// context's escape is armed. For the concrete contexts.
void SerializationContext_fail(SerializationContext& context, int code);
void DeserializationContext_fail(DeserializationContext& context, int code);

// Runs body() with the context's error escape armed: the first error leaves body at once and its code
// is answered; 0 when body completes. The escape is disarmed again afterwards.
template <class Context, class Body> int Serialization_runWithEscape(Context& context, Body&& body) {
    const bool wasArmed = context.errorEscape;
    context.errorEscape = true;
    try {
        body();
    } catch (const SerializationEscape& escape) {
        context.errorEscape = wasArmed;
        if (escape.context != &context) {
            throw; // another context's escape, armed further out
        }
        return escape.status;
    }
    context.errorEscape = wasArmed;
    return 0;
}

template <class Body> int SerializationContext_runWithEscape(SerializationContext& context, Body&& body) {
    return Serialization_runWithEscape(context, body);
}

template <class Body> int DeserializationContext_runWithEscape(DeserializationContext& context, Body&& body) {
    return Serialization_runWithEscape(context, body);
}
