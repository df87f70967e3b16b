/*
 * Holds what every concrete serialization context shares: the message table for the common codes,
 * the routine that records a failure and optionally leaves through the escape, and checks that
 * validate bit names and enumeration pairs. The three errorString entry points all forward to the
 * same table, so codes outside 0 to 16 read as "Unknown error" unless a context overrides its
 * method. The checks only answer a code and change no context, so the caller passes any nonzero
 * result to the matching fail routine.
 */
#include "data/SerializationContext.h"

#include <cstring>

const char* Serialization_errorString(int code) {
    switch (code) {
    case SERIALIZATION_ERROR_NONE:
        return "No error";
    case SERIALIZATION_ERROR_API_MISUSE:
        return "Incorrect API usage";
    case SERIALIZATION_ERROR_MISSING_KEY:
        return "The requested key is not present in the current dictionary or structure";
    case SERIALIZATION_ERROR_MISMATCHED_END:
        return "A call to begin<Array|Structure|Dictionary> wasn't paired with the correct one of "
               "end<Array|Structure|Dictionary>";
    case SERIALIZATION_ERROR_TOO_MANY_ENDS:
        return "More calls to end<Array|Structure|Dictionary> than to begin<Array|Structure|Dictionary>";
    case SERIALIZATION_ERROR_SECOND_ROOT:
        return "After a matched number of calls to <begin|end><Array|Structure|Dictionary>, "
               "begin<Array|Structure|Dictionary> is called again";
    case SERIALIZATION_ERROR_UNNAMED_SET_BIT:
        return "In a call to <read|write>Bitfield<8|16|32|64>, one or more of set bits isn't named in "
               "function "
               "arguments";
    case SERIALIZATION_ERROR_REPEATED_BIT_NAME:
        return "In a call to <read|write>Bitfield<8|16|32|64>, multiple bits are given the same name";
    case SERIALIZATION_ERROR_UNNAMED_ENUM_VALUE:
        return "In a call to <read|write>Enumeration, the enumeration value is not named";
    case SERIALIZATION_ERROR_REPEATED_ENUM_NAME:
        return "In a call to <read|write>Enumeration, multiple enumeration values are given the same name";
    case SERIALIZATION_ERROR_REPEATED_ENUM_VALUE:
        return "In a call to <read|write>Enumeration, multiple enumeration names are given the same value";
    case SERIALIZATION_ERROR_NULL_KEY:
        return "key parameter is NULL when reading from/writing to a structure or dictionary";
    case SERIALIZATION_ERROR_WRONG_TYPE:
        return "The value being deserialized is not of the requested data type";
    case SERIALIZATION_ERROR_OUT_OF_RANGE:
        return "The number value being deserialized is too large or small to fit in the requested data type";
    case SERIALIZATION_ERROR_NO_MORE_FIELDS:
        return "More fields requested for deserialization than exist in the container being deserialized";
    case SERIALIZATION_ERROR_OUTSIDE_CONTAINER:
        return "A read or write call was issued before the first begin<Array|Structure|Dictionary> call, or "
               "after the last end<Array|Structure|Dictionary> call";
    case SERIALIZATION_ERROR_NOTHING_SERIALIZED:
        return "An attempt was made to save data without having serialized anything";
    default:
        return "Unknown error";
    }
}

const char* SerializationContext_errorString(int code) {
    return Serialization_errorString(code);
}

const char* SerializationContext::errorString(int code) {
    return Serialization_errorString(code);
}

const char* DeserializationContext::errorString(int code) {
    return Serialization_errorString(code);
}

// The code is stored before any throw, so status holds it whether or not an escape catches the
// exception. When the escape is not armed, the call simply returns and the sequence goes on.
void SerializationContext_fail(SerializationContext& context, int code) {
    context.status = code;
    if (context.errorEscape) {
        throw SerializationEscape{&context, code};
    }
}

void DeserializationContext_fail(DeserializationContext& context, int code) {
    context.status = code;
    if (context.errorEscape) {
        throw SerializationEscape{&context, code};
    }
}

namespace {

// Names are taken until a null name or the end of the list; once `width` names have been taken every bit
// is named and the rest of the list is not looked at.
int checkBitfieldErrors(uint64_t value, unsigned width, SerializationBitNames bitNames) {
    // Counts the accepted names, which is also the number of low bits, from bit 0 upward, that
    // have a name.
    unsigned nameCount = 0;
    for (size_t index = 0; index < bitNames.count && bitNames.items[index] != nullptr; index++) {
        // Each name is compared with every earlier one, so a repeat is caught only among the names
        // taken before the width cutoff.
        for (size_t earlier = 0; earlier < index; earlier++) {
            if (std::strcmp(bitNames.items[earlier], bitNames.items[index]) == 0) {
                return SERIALIZATION_ERROR_REPEATED_BIT_NAME;
            }
        }
        nameCount++;
        if (nameCount == width) {
            return SERIALIZATION_ERROR_NONE;
        }
    }
    // value >> nameCount is zero when no set bit lies at or above the first unnamed bit. With
    // names {"a", "b"}, 0b011 shifts to 0 and passes, while 0b101 shifts to 1 and gives
    // SERIALIZATION_ERROR_UNNAMED_SET_BIT. The nameCount >= 64 test keeps the shift count below
    // the width of uint64_t.
    if (nameCount >= 64 || (value >> nameCount) == 0) {
        return SERIALIZATION_ERROR_NONE;
    }
    return SERIALIZATION_ERROR_UNNAMED_SET_BIT;
}

} // namespace

int Serialization_checkBitfield8Errors(uint8_t value, SerializationBitNames bitNames) {
    return checkBitfieldErrors(value, 8, bitNames);
}

int Serialization_checkBitfield16Errors(uint16_t value, SerializationBitNames bitNames) {
    return checkBitfieldErrors(value, 16, bitNames);
}

int Serialization_checkBitfield32Errors(uint32_t value, SerializationBitNames bitNames) {
    return checkBitfieldErrors(value, 32, bitNames);
}

int Serialization_checkBitfield64Errors(uint64_t value, SerializationBitNames bitNames) {
    return checkBitfieldErrors(value, 64, bitNames);
}

int Serialization_checkEnumerationErrors(int value, SerializationEnumNames pairs) {
    bool named = false;
    // The scan runs to the end of the list even after a match, so duplicates that follow the named
    // pair are still reported.
    for (size_t index = 0; index < pairs.count && pairs.items[index].name != nullptr; index++) {
        const SerializationEnumPair& pair = pairs.items[index];
        for (size_t earlier = 0; earlier < index; earlier++) {
            // For {{"off", 0}, {"on", 0}} the second pair fails this test first and answers
            // SERIALIZATION_ERROR_REPEATED_ENUM_VALUE, whatever the value being checked. A
            // matching value succeeds only when no pair repeats.
            if (pairs.items[earlier].value == pair.value) {
                return SERIALIZATION_ERROR_REPEATED_ENUM_VALUE;
            }
            if (std::strcmp(pairs.items[earlier].name, pair.name) == 0) {
                return SERIALIZATION_ERROR_REPEATED_ENUM_NAME;
            }
        }
        if (pair.value == value) {
            named = true;
        }
    }
    return named ? SERIALIZATION_ERROR_NONE : SERIALIZATION_ERROR_UNNAMED_ENUM_VALUE;
}
