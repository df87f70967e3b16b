/*
 * Tests the checks and error machinery shared by both contexts. This covers the bitfield and
 * enumeration validators, the table that maps error codes to messages, the JSON context's override
 * of it, and the escape helpers. These helpers run a callback and leave it at the first error
 * recorded by the context they guard.
 */
#include "data/SerializationContext.h"
#include "data/JSONDeserializationContext.h"
#include "data/JSONSerializationContext.h"

#include <gtest/gtest.h>

#include <string>

// 0x05 sets bits 0 and 2, so at least three names are needed.
TEST(SerializationChecks, Bitfield) {
    EXPECT_EQ(Serialization_checkBitfield8Errors(0x05, {"a", "b", "c"}), SERIALIZATION_ERROR_NONE);
    EXPECT_EQ(Serialization_checkBitfield8Errors(0x05, {"a", "b"}), SERIALIZATION_ERROR_UNNAMED_SET_BIT);
    EXPECT_EQ(Serialization_checkBitfield8Errors(0x05, {"a", "b", "a"}),
              SERIALIZATION_ERROR_REPEATED_BIT_NAME);
    // Eight names name every bit; a ninth is never looked at, even when it repeats one.
    EXPECT_EQ(Serialization_checkBitfield8Errors(0xFF, {"0", "1", "2", "3", "4", "5", "6", "7", "0"}),
              SERIALIZATION_ERROR_NONE);
    // An empty name list is accepted only when no bit is set.
    EXPECT_EQ(Serialization_checkBitfield8Errors(0x01, {}), SERIALIZATION_ERROR_UNNAMED_SET_BIT);
    EXPECT_EQ(Serialization_checkBitfield8Errors(0x00, {}), SERIALIZATION_ERROR_NONE);
    // A null name ends the list.
    static const char* const terminated[] = {"a", nullptr, "c"};
    EXPECT_EQ(Serialization_checkBitfield8Errors(0x04, terminated), SERIALIZATION_ERROR_UNNAMED_SET_BIT);
    EXPECT_EQ(Serialization_checkBitfield64Errors(uint64_t{1} << 63, {}),
              SERIALIZATION_ERROR_UNNAMED_SET_BIT);
    EXPECT_EQ(Serialization_checkBitfield16Errors(0x8000, {"a"}), SERIALIZATION_ERROR_UNNAMED_SET_BIT);
    EXPECT_EQ(Serialization_checkBitfield32Errors(0x3, {"a", "b"}), SERIALIZATION_ERROR_NONE);
}

// Each rule yields its own code. An empty list never names any value, not even 0.
TEST(SerializationChecks, Enumeration) {
    EXPECT_EQ(Serialization_checkEnumerationErrors(2, {{"x", 1}, {"y", 2}}), SERIALIZATION_ERROR_NONE);
    EXPECT_EQ(Serialization_checkEnumerationErrors(2, {{"x", 1}, {"y", 3}}),
              SERIALIZATION_ERROR_UNNAMED_ENUM_VALUE);
    EXPECT_EQ(Serialization_checkEnumerationErrors(2, {{"x", 1}, {"x", 2}}),
              SERIALIZATION_ERROR_REPEATED_ENUM_NAME);
    EXPECT_EQ(Serialization_checkEnumerationErrors(2, {{"x", 1}, {"y", 1}}),
              SERIALIZATION_ERROR_REPEATED_ENUM_VALUE);
    // Values are compared before names.
    EXPECT_EQ(Serialization_checkEnumerationErrors(2, {{"x", 1}, {"x", 1}}),
              SERIALIZATION_ERROR_REPEATED_ENUM_VALUE);
    EXPECT_EQ(Serialization_checkEnumerationErrors(0, {}), SERIALIZATION_ERROR_UNNAMED_ENUM_VALUE);
}

// Base codes above 16, and negative codes, fall back to "Unknown error". The JSON context supplies
// its own text for 101 and 105, defers to the base table for 7, and falls back to "Unknown error"
// for 106.
TEST(SerializationErrors, Messages) {
    EXPECT_STREQ(Serialization_errorString(0), "No error");
    EXPECT_STREQ(Serialization_errorString(12),
                 "The value being deserialized is not of the requested data type");
    EXPECT_STREQ(Serialization_errorString(16),
                 "An attempt was made to save data without having serialized anything");
    EXPECT_STREQ(Serialization_errorString(17), "Unknown error");
    EXPECT_STREQ(Serialization_errorString(101), "Unknown error");
    EXPECT_STREQ(Serialization_errorString(-1), "Unknown error");
    EXPECT_STREQ(SerializationContext_errorString(3), Serialization_errorString(3));

    JSONSerializationContext context;
    SerializationContext& base = context;
    EXPECT_STREQ(base.errorString(101),
                 "The structure key being written was already used in the same structure");
    EXPECT_STREQ(base.errorString(105), "endArray called while there's still data to read");
    EXPECT_STREQ(base.errorString(7), Serialization_errorString(7));
    EXPECT_STREQ(base.errorString(106), "Unknown error");
}

// Without an escape region, an error does not stop execution, so the later write runs and replaces
// the status.
TEST(SerializationEscape, OffByDefaultAndLeavesAtFirstErrorWhenArmed) {
    JSONSerializationContext recording;
    recording.endArray();
    recording.writeInt32("x", 1);
    EXPECT_EQ(recording.status, SERIALIZATION_ERROR_OUTSIDE_CONTAINER); // later calls still ran

    JSONSerializationContext escaping;
    int reached = 0;
    // The callback stops at the null-key write, so reached stays 1. runWithEscape returns that
    // error's code, and errorEscape is off again afterwards.
    const int code = SerializationContext_runWithEscape(escaping, [&] {
        escaping.beginStructure(nullptr);
        reached = 1;
        escaping.writeInt32(nullptr, 1); // null key in a structure
        reached = 2;
    });
    EXPECT_EQ(code, SERIALIZATION_ERROR_NULL_KEY);
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(escaping.status, SERIALIZATION_ERROR_NULL_KEY);
    EXPECT_FALSE(escaping.errorEscape);

    // A callback with no error yields 0.
    JSONSerializationContext clean;
    EXPECT_EQ(SerializationContext_runWithEscape(clean,
                                                 [&] {
                                                     clean.beginArray(nullptr);
                                                     clean.endArray();
                                                 }),
              0);
}

TEST(SerializationEscape, ReadingLeavesAtFirstErrorAndNestedEscapesReachTheirOwnContext) {
    const char text[] = "{\"a\":1}";
    std::unique_ptr<JSONDeserializationContext> reader = JSONDeserializationContext_createWithString(text, 7);
    int value = -1;
    // readString on a number is a type error. The escape leaves before value is set to 99, so it
    // keeps the 1 read just before.
    const int code = DeserializationContext_runWithEscape(*reader, [&] {
        reader->beginStructure(nullptr);
        value = reader->readInt32("a");
        reader->readString("a");
        value = 99;
    });
    EXPECT_EQ(code, SERIALIZATION_ERROR_WRONG_TYPE);
    EXPECT_EQ(value, 1);

    // An inner escape region for one context does not swallow the escape of another.
    JSONSerializationContext outer;
    JSONSerializationContext inner;
    int innerCode = -1;
    // The error belongs to outer and passes through inner's region to outer's. inner's call never
    // returns, so innerCode stays -1 and inner's status stays 0.
    const int outerCode = SerializationContext_runWithEscape(
        outer, [&] { innerCode = SerializationContext_runWithEscape(inner, [&] { outer.endArray(); }); });
    EXPECT_EQ(outerCode, SERIALIZATION_ERROR_TOO_MANY_ENDS);
    EXPECT_EQ(innerCode, -1);
    EXPECT_EQ(inner.status, 0);
}
