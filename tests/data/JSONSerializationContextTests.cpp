/*
 * Exercises the JSON writer and reader contexts end to end. Writer tests open one root container,
 * write fields by key, and close it. They then compare the context's status and the compact text,
 * or a JSONNode tree, against exact expectations. Reader tests parse text, a file or a node into a
 * JSONDeserializationContext and walk it with the same begin/read/end calls, checking the values
 * and the status after each step. The status field keeps the most recent error, so tests assign 0
 * to it before any check that needs a clean state.
 */
#include "data/JSONDeserializationContext.h"
#include "data/JSONSerializationContext.h"

#include "framework/FileUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <unistd.h>

namespace {

// Renders the context in compact form. On failure it records a test failure with the emitter's
// description, which may be null, and returns an empty string so the caller's comparison fails
// instead of crashing.
std::string compact(JSONSerializationContext& context) {
    JSONEmitterError error;
    std::optional<std::string> text =
        JSONSerializationContext_writeToString(context, JSON_EMIT_COMPACT, nullptr, &error);
    EXPECT_TRUE(text.has_value()) << (error.description ? error.description : "");
    return text.value_or("");
}

// Passes an explicit byte count, so the parser reads exactly the string's contents.
std::unique_ptr<JSONDeserializationContext> reader(const std::string& text) {
    return JSONDeserializationContext_createWithString(text.data(), text.size());
}

} // namespace

// Covers every writer method in one root structure and pins the exact compact text, including
// number formatting, escaping and container rules.
TEST(JSONSerializationContext, WritesEveryKindOfValue) {
    JSONSerializationContext context;
    // The root's key is dropped; the output begins with a bare brace.
    context.beginStructure("ignored");
    context.writeBoolean("b", true);
    context.writeInt8("i8", -128);
    context.writeUInt8("u8", 255);
    context.writeInt16("i16", -32768);
    context.writeUInt16("u16", 65535);
    context.writeInt32("i32", INT32_MIN);
    context.writeUInt32("u32", UINT32_MAX);
    // 2^53 = 9007199254740992 is emitted as a plain JSON number.
    context.writeInt64("small64", int64_t{1} << 53);
    // One past 2^53 is emitted as a quoted decimal string, as is UINT64_MAX below, so values
    // beyond a double's exact integer range survive as text.
    context.writeInt64("big64", (int64_t{1} << 53) + 1);
    context.writeUInt64("bigu64", UINT64_MAX);
    // The float is printed as the exact decimal of its stored binary value,
    // 0.100000001490116119384765625, not as the shortest "0.1".
    context.writeFloat("f", 0.1f);
    context.writeDouble("d", 0.1);
    // The value 3 matches the pair named "y", so the name is written instead of the number.
    context.writeEnumeration("e", 3, {{"x", 1}, {"y", 3}});
    // 0x05 sets bits 0 and 2, so the first and third names are emitted as an array.
    context.writeBitfield8("bits", 0x05, {"a", "b", "c"});
    context.writeString("s", "h\"i");
    context.writeBlob("blob", "abc", 3);
    context.beginDictionary("dict");
    context.writeInt32("k", 1);
    // Dictionaries accept a repeated key and emit both members in order.
    context.writeInt32("k", 2);
    context.endDictionary();
    context.beginArray("arr");
    // Inside an array, keys are never emitted, whether null or not.
    context.writeString(nullptr, "x");
    context.writeString("ignored", "y");
    context.endArray();
    context.endStructure();
    ASSERT_EQ(context.status, 0);
    EXPECT_EQ(compact(context),
              "{\"b\":true,\"i8\":-128,\"u8\":255,\"i16\":-32768,\"u16\":65535,\"i32\":-2147483648,"
              "\"u32\":4294967295,\"small64\":9007199254740992,\"big64\":\"9007199254740993\","
              "\"bigu64\":\"18446744073709551615\",\"f\":0.100000001490116119384765625,\"d\":"
              "0.10000000000000000555111512313,\"e\":\"y\",\"bits\":[\"a\",\"c\"],\"s\":\"h\\\"i\",\"blob\":"
              "\"YWJj\","
              "\"dict\":{\"k\":1,\"k\":2},\"arr\":[\"x\",\"y\"]}");
}

// Writes every value type to a JSONNode tree and reads each one back through a reader built on
// that tree, so no text formatting is involved.
TEST(JSONSerializationContext, RoundTripOfEveryValueType) {
    JSONSerializationContext writer;
    writer.beginStructure(nullptr);
    writer.writeBoolean("b", true);
    writer.writeInt8("i8", -5);
    writer.writeUInt8("u8", 200);
    writer.writeInt16("i16", -30000);
    writer.writeUInt16("u16", 60000);
    writer.writeInt32("i32", -2000000000);
    writer.writeUInt32("u32", 4000000000u);
    // Both INT64 extremes and the value 2^53+1 below lie outside a double's exact range, so they
    // test the quoted-string path in both directions.
    writer.writeInt64("i64", INT64_MIN);
    writer.writeInt64("i64max", INT64_MAX);
    writer.writeInt64("i64n", -(int64_t{1} << 60));
    writer.writeUInt64("u64", (uint64_t{1} << 53) + 1);
    writer.writeUInt64("u64n", 12345);
    writer.writeFloat("f", 0.1f);
    writer.writeDouble("d", -1.0 / 3.0);
    writer.writeEnumeration("e", 3, {{"x", 1}, {"y", 3}});
    // Bits 63 and 0 are set, so all 64 names are needed and only "b0" and "b63" are emitted.
    writer.writeBitfield64("bits", (uint64_t{1} << 63) | 1,
                           {"b0",  "b1",  "b2",  "b3",  "b4",  "b5",  "b6",  "b7",  "b8",  "b9",  "b10",
                            "b11", "b12", "b13", "b14", "b15", "b16", "b17", "b18", "b19", "b20", "b21",
                            "b22", "b23", "b24", "b25", "b26", "b27", "b28", "b29", "b30", "b31", "b32",
                            "b33", "b34", "b35", "b36", "b37", "b38", "b39", "b40", "b41", "b42", "b43",
                            "b44", "b45", "b46", "b47", "b48", "b49", "b50", "b51", "b52", "b53", "b54",
                            "b55", "b56", "b57", "b58", "b59", "b60", "b61", "b62", "b63"});
    writer.writeString("s", "caf\xC3\xA9\t\n");
    writer.writeBlob("blob", "\x00\xFF\x10", 3);
    // A zero-length blob; the reader must still return a non-null pointer for it.
    writer.writeBlob("empty", "", 0);
    writer.endStructure();
    ASSERT_EQ(writer.status, 0);
    std::unique_ptr<JSONNode> document = JSONSerializationContext_writeToJSONNode(writer);
    ASSERT_TRUE(document);

    std::unique_ptr<JSONDeserializationContext> context =
        JSONDeserializationContext_createWithJSONNode(document.get());
    document.reset(); // the context reads its own copy
    JSONDeserializationContext& read = *context;
    read.beginStructure(nullptr);
    EXPECT_TRUE(read.readBoolean("b"));
    EXPECT_EQ(read.readInt8("i8"), -5);
    EXPECT_EQ(read.readUInt8("u8"), 200);
    EXPECT_EQ(read.readInt16("i16"), -30000);
    EXPECT_EQ(read.readUInt16("u16"), 60000);
    EXPECT_EQ(read.readInt32("i32"), -2000000000);
    EXPECT_EQ(read.readUInt32("u32"), 4000000000u);
    EXPECT_EQ(read.readInt64("i64"), INT64_MIN);
    EXPECT_EQ(read.readInt64("i64max"), INT64_MAX);
    EXPECT_EQ(read.readInt64("i64n"), -(int64_t{1} << 60));
    EXPECT_EQ(read.readUInt64("u64"), (uint64_t{1} << 53) + 1);
    EXPECT_EQ(read.readUInt64("u64n"), 12345u);
    EXPECT_EQ(read.readFloat("f"), 0.1f);
    EXPECT_EQ(read.readDouble("d"), -1.0 / 3.0);
    EXPECT_EQ(read.readEnumeration("e", {{"x", 1}, {"y", 3}}), 3);
    // Rebuilds the 64 names "b0".."b63" for the reader.
    std::vector<const char*> names;
    std::vector<std::string> storage;
    for (int bit = 0; bit < 64; bit++) {
        storage.push_back(std::to_string(bit));
        storage.back().insert(0, 1, 'b');
    }
    // Pointers are taken only after storage is fully built, because later push_back calls could
    // reallocate storage and leave earlier c_str pointers dangling.
    for (const std::string& name : storage) {
        names.push_back(name.c_str());
    }
    EXPECT_EQ(read.readBitfield64("bits", names), (uint64_t{1} << 63) | 1);
    EXPECT_STREQ(read.readString("s"), "caf\xC3\xA9\t\n");
    size_t length = 0;
    const void* blob = read.readBlob("blob", &length);
    ASSERT_EQ(length, 3u);
    EXPECT_EQ(std::memcmp(blob, "\x00\xFF\x10", 3), 0);
    EXPECT_NE(read.readBlob("empty", &length), nullptr);
    EXPECT_EQ(length, 0u);
    read.endStructure();
    EXPECT_EQ(read.status, 0);
    // finished becomes true once the root container has been closed.
    EXPECT_TRUE(read.finished);
}

// Each misuse sets its own status code, and the rejected call adds nothing to the output.
TEST(JSONSerializationContext, ContainerAndKeyRules) {
    JSONSerializationContext context;
    // No container has been opened yet, so the write is rejected.
    context.writeInt32("early", 1);
    EXPECT_EQ(context.status, SERIALIZATION_ERROR_OUTSIDE_CONTAINER);

    JSONSerializationContext structure;
    structure.beginStructure(nullptr);
    structure.writeInt32("a", 1);
    structure.writeInt32("b", 2);
    // "a" is reused in the same structure.
    structure.writeInt32("a", 3);
    EXPECT_EQ(structure.status, JSON_SERIALIZATION_ERROR_REPEATED_STRUCTURE_KEY);
    structure.writeInt32(nullptr, 3);
    EXPECT_EQ(structure.status, SERIALIZATION_ERROR_NULL_KEY);
    // The open container is a structure, so endArray is rejected and the structure stays open.
    structure.endArray();
    EXPECT_EQ(structure.status, SERIALIZATION_ERROR_MISMATCHED_END);
    // The first endStructure closes the root, which is still open after the mismatch; the second
    // finds nothing left to close.
    structure.endStructure();
    structure.endStructure();
    EXPECT_EQ(structure.status, SERIALIZATION_ERROR_TOO_MANY_ENDS);
    structure.beginArray(nullptr);
    EXPECT_EQ(structure.status, SERIALIZATION_ERROR_SECOND_ROOT);
    structure.writeInt32("z", 1);
    EXPECT_EQ(structure.status, SERIALIZATION_ERROR_OUTSIDE_CONTAINER);
    // The document holds only what was accepted.
    std::unique_ptr<JSONNode> document = JSONSerializationContext_writeToJSONNode(structure);
    // writeToJSONNode returns null while status is nonzero.
    EXPECT_FALSE(document); // status is not 0
    // Once status is cleared, the output holds only a=1 and b=2; the repeated "a" and the null-key
    // write were never added.
    structure.status = 0;
    EXPECT_EQ(compact(structure), "{\"a\":1,\"b\":2}");
}

// Checks how each output function reports an empty or unfinished document, and shows that finished
// documents can be output many times.
TEST(JSONSerializationContext, OutputStates) {
    JSONSerializationContext empty;
    JSONEmitterError error;
    // With nothing written, writeToString also sets the context's own status, not only the error
    // record.
    EXPECT_FALSE(JSONSerializationContext_writeToString(empty, JSON_EMIT_COMPACT, nullptr, &error));
    EXPECT_EQ(empty.status, SERIALIZATION_ERROR_NOTHING_SERIALIZED);
    EXPECT_EQ(error.status, SERIALIZATION_ERROR_NOTHING_SERIALIZED);
    EXPECT_STREQ(error.description, "writeToString called without any data having been serialized");

    JSONSerializationContext open;
    open.beginArray(nullptr);
    // An unclosed array leaves the context's status at 0, but the error record reports the
    // document as unterminated.
    EXPECT_FALSE(JSONSerializationContext_writeToString(open, JSON_EMIT_COMPACT, nullptr, &error));
    EXPECT_EQ(open.status, 0);
    EXPECT_EQ(error.status, JSON_SERIALIZATION_ERROR_UNTERMINATED);
    EXPECT_STREQ(
        error.description,
        "writeToString called in an incomplete or error state (check SerializationContext's status field)");
    EXPECT_FALSE(JSONSerializationContext_writeToFile(open, JSON_EMIT_COMPACT, "/tmp/never", &error));
    EXPECT_STREQ(
        error.description,
        "writeToFile called in an incomplete or error state (check SerializationContext's status field)");
    EXPECT_FALSE(JSONSerializationContext_writeToJSONNode(open));
    open.endArray();

    // Every output call works again and again; node results belong to the caller.
    std::unique_ptr<JSONNode> first = JSONSerializationContext_writeToJSONNode(open);
    std::unique_ptr<JSONNode> second = JSONSerializationContext_writeToJSONNode(open);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    first.reset();
    EXPECT_EQ(compact(open), "[]");
    EXPECT_EQ(compact(open), "[]");
}

// Writes a NaN into an array and expects writeToFile to refuse the whole document, so the existing
// file is left as it was.
TEST(JSONSerializationContext, NonFiniteNumbersAreRefusedSoTheFileStaysReadable) {
    std::optional<std::string> path = temporaryFilePath("jsonctxXXXXXX", nullptr);
    ASSERT_TRUE(path);
    // Fills the file with known contents first, so any overwrite would show.
    ASSERT_TRUE(writeFileSimple(path->c_str(), "[1]", 3));
    JSONSerializationContext context;
    context.beginArray(nullptr);
    context.writeDouble(nullptr, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(context.status, SERIALIZATION_ERROR_OUT_OF_RANGE);
    // Written after the NaN error without a status check; only the final refusal matters here.
    context.writeFloat(nullptr, std::numeric_limits<float>::infinity());
    context.endArray();
    EXPECT_FALSE(JSONSerializationContext_writeToFile(context, JSON_EMIT_INDENTED, path->c_str(), nullptr));
    std::optional<std::vector<uint8_t>> bytes = readFileSimple(path->c_str());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "[1]");
    // Removes the temporary file.
    unlink(path->c_str());
}

// Each enumeration or bitfield rule violation sets its own code. Later calls still run and
// overwrite status.
TEST(JSONSerializationContext, EnumerationAndBitfieldErrors) {
    JSONSerializationContext context;
    context.beginStructure(nullptr);
    // Value 2 matches no pair.
    context.writeEnumeration("e", 2, {{"x", 1}, {"y", 3}});
    EXPECT_EQ(context.status, SERIALIZATION_ERROR_UNNAMED_ENUM_VALUE);
    // The name "x" is listed twice, even though the value 1 is found.
    context.writeEnumeration("e", 1, {{"x", 1}, {"x", 3}});
    EXPECT_EQ(context.status, SERIALIZATION_ERROR_REPEATED_ENUM_NAME);
    context.writeEnumeration("e", 1, {{"x", 1}, {"y", 1}});
    EXPECT_EQ(context.status, SERIALIZATION_ERROR_REPEATED_ENUM_VALUE);
    // 0x05 sets bit 2, but only two names are given.
    context.writeBitfield8("u", 0x05, {"a", "b"});
    EXPECT_EQ(context.status, SERIALIZATION_ERROR_UNNAMED_SET_BIT);
    context.writeBitfield8("r", 0x05, {"a", "b", "a"});
    EXPECT_EQ(context.status, SERIALIZATION_ERROR_REPEATED_BIT_NAME);
    context.endStructure();
    context.status = 0;
    // Failed enumerations add nothing; failed bitfields keep what they had appended.
    EXPECT_EQ(compact(context), "{\"u\":[\"a\"],\"r\":[\"a\"]}");
}

// Each failed load still returns a context object, dereferenced here without a check, whose status
// is set to the parse failure.
TEST(JSONDeserializationContext, LoadingFailures) {
    EXPECT_EQ(reader("[1")->status, JSON_SERIALIZATION_ERROR_PARSE_FAILED);
    EXPECT_EQ(JSONDeserializationContext_createWithFile("/nonexistent/x.json")->status,
              JSON_SERIALIZATION_ERROR_PARSE_FAILED);
    std::unique_ptr<JSONDeserializationContext> nullNode =
        JSONDeserializationContext_createWithJSONNode(nullptr);
    EXPECT_EQ(nullNode->status, JSON_SERIALIZATION_ERROR_PARSE_FAILED);
    // Reading from a failed context records errors but never crashes.
    nullNode->beginStructure(nullptr);
    EXPECT_EQ(nullNode->readInt32("a"), 0);
    EXPECT_EQ(nullNode->readString("a"), nullptr);

    std::unique_ptr<JSONDeserializationContext> object = reader("{}");
    // The root is a JSON object, so opening it as an array is a type error.
    object->beginArray(nullptr);
    EXPECT_EQ(object->status, SERIALIZATION_ERROR_WRONG_TYPE);
}

// Reads each key of one object through a mismatched or out-of-range accessor and checks both the
// result and the status, given as raw numbers.
TEST(JSONDeserializationContext, TypeAndRangeChecks) {
    const std::string text = "{\"n\":5,\"big\":128,\"neg\":-1,\"frac\":2.75,\"s\":\"5\",\"t\":true,"
                             "\"p63\":9223372036854775808,\"p64\":18446744073709551616,\"huge\":1e39,"
                             "\"s53\":\"9007199254740993\",\"sbad\":\"12x\",\"sneg\":\"-9007199254740993\","
                             "\"sover\":\"99999999999999999999\"}";
    struct Case {
        const char* name;
        int (*read)(JSONDeserializationContext&);
        int expectedStatus;
    };
    // Worked ranges: 128 exceeds int8's maximum of 127. 2^63 = 9223372036854775808 is one past
    // INT64_MAX. 1e39 exceeds the float maximum of about 3.4e38. The string "5" is refused as an
    // int64, while "9007199254740993" is accepted at the end of this test.
    const Case cases[] = {
        {"int8 of 128", [](JSONDeserializationContext& c) { return int(c.readInt8("big")); }, 13},
        {"uint8 of -1", [](JSONDeserializationContext& c) { return int(c.readUInt8("neg")); }, 13},
        {"int16 of string", [](JSONDeserializationContext& c) { return int(c.readInt16("s")); }, 12},
        {"uint32 of bool", [](JSONDeserializationContext& c) { return int(c.readUInt32("t")); }, 12},
        {"bool of number", [](JSONDeserializationContext& c) { return int(c.readBoolean("n")); }, 12},
        {"int64 of 2^63", [](JSONDeserializationContext& c) { return int(c.readInt64("p63")); }, 13},
        {"uint64 of 2^64", [](JSONDeserializationContext& c) { return int(c.readUInt64("p64")); }, 13},
        {"int64 of string 5", [](JSONDeserializationContext& c) { return int(c.readInt64("s")); }, 12},
        {"int64 of bad string", [](JSONDeserializationContext& c) { return int(c.readInt64("sbad")); }, 12},
        {"uint64 of negative string", [](JSONDeserializationContext& c) { return int(c.readUInt64("sneg")); },
         13},
        {"int64 of too many digits", [](JSONDeserializationContext& c) { return int(c.readInt64("sover")); },
         13},
        {"float of 1e39", [](JSONDeserializationContext& c) { return int(c.readFloat("huge")); }, 13},
        {"double of string", [](JSONDeserializationContext& c) { return int(c.readDouble("s")); }, 12},
        {"string of number", [](JSONDeserializationContext& c) { return int(c.readString("n") != nullptr); },
         12},
        {"missing key", [](JSONDeserializationContext& c) { return int(c.readInt32("nope")); }, 2},
        {"null key", [](JSONDeserializationContext& c) { return int(c.readInt32(nullptr)); }, 11},
        {"dictionary key in structure",
         [](JSONDeserializationContext& c) { return int(c.hasDictionaryKey("n")); }, 1},
    };
    // A fresh context for every case keeps one case's status from carrying into the next.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::unique_ptr<JSONDeserializationContext> context = reader(text);
        context->beginStructure(nullptr);
        ASSERT_EQ(context->status, 0);
        // Every failed read must return 0, whatever the accessor's type.
        EXPECT_EQ(testCase.read(*context), 0);
        EXPECT_EQ(context->status, testCase.expectedStatus);
    }

    std::unique_ptr<JSONDeserializationContext> context = reader(text);
    context->beginStructure(nullptr);
    EXPECT_EQ(context->readInt32("frac"), 2); // truncated toward zero
    // Quoted integers beyond 2^53 are parsed exactly from their digits, positive and negative.
    EXPECT_EQ(context->readInt64("s53"), (int64_t{1} << 53) + 1);
    EXPECT_EQ(context->readInt64("sneg"), -((int64_t{1} << 53) + 1));
    EXPECT_EQ(context->status, 0);
}

// Enumeration names and bitfield name arrays are read back, and each error is checked. Status is
// not reset between the bitfield reads, so each check sees the newest code.
TEST(JSONDeserializationContext, EnumerationsAndBitfields) {
    std::unique_ptr<JSONDeserializationContext> context =
        reader("{\"e\":\"z\",\"bits\":[\"a\",\"c\"],\"nine\":[\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\","
               "\"8\",\"9\"],"
               "\"dup\":[\"a\",\"a\"],\"mixed\":[\"a\",1]}");
    JSONDeserializationContext& read = *context;
    read.beginStructure(nullptr);
    // "z" is not among the names, so the result is 0.
    EXPECT_EQ(read.readEnumeration("e", {{"x", 1}, {"y", 3}}), 0);
    EXPECT_EQ(read.status, SERIALIZATION_ERROR_UNNAMED_ENUM_VALUE);
    read.status = 0;
    // "a" and "c" are bits 0 and 2, giving 1 | 4 = 0x05.
    EXPECT_EQ(read.readBitfield8("bits", {"a", "b", "c"}), 0x05);
    EXPECT_EQ(read.status, 0);
    // "c" has no name in this shorter list.
    read.readBitfield8("bits", {"a", "b"});
    EXPECT_EQ(read.status, SERIALIZATION_ERROR_UNNAMED_SET_BIT);
    // Nine names cannot fit the eight bits of an 8-bit field.
    read.readBitfield8("nine", {"1", "2", "3", "4", "5", "6", "7", "8"});
    EXPECT_EQ(read.status, JSON_SERIALIZATION_ERROR_TOO_MANY_BITS);
    read.readBitfield16("dup", {"a"});
    EXPECT_EQ(read.status, SERIALIZATION_ERROR_REPEATED_BIT_NAME);
    // The array holds the number 1 next to a string.
    read.readBitfield16("mixed", {"a"});
    EXPECT_EQ(read.status, SERIALIZATION_ERROR_WRONG_TYPE);
}

// Walks arrays by position and dictionaries by key cursor, then checks the errors after the root
// is closed.
TEST(JSONDeserializationContext, ArraysDictionariesAndCursors) {
    std::unique_ptr<JSONDeserializationContext> context =
        reader("{\"list\":[1,2],\"dict\":{\"a\":1,\"nested\":{\"x\":true},\"a\":2,\"z\":[]}}");
    JSONDeserializationContext& read = *context;
    read.beginStructure(nullptr);
    // beginArray returns the number of elements.
    EXPECT_EQ(read.beginArray("list"), 2u);
    EXPECT_EQ(read.readInt32(nullptr), 1);
    // Closing with an element unread reports an error but leaves the array open, so reading
    // continues at the second element.
    read.endArray();
    EXPECT_EQ(read.status, JSON_SERIALIZATION_ERROR_UNREAD_ELEMENTS);
    read.status = 0;
    // Array reads ignore the key and take the next element.
    EXPECT_EQ(read.readInt32("ignored"), 2);
    // Reading past the last element returns 0.
    EXPECT_EQ(read.readInt32(nullptr), 0);
    EXPECT_EQ(read.status, SERIALIZATION_ERROR_NO_MORE_FIELDS);
    read.status = 0;
    read.endArray();
    EXPECT_EQ(read.status, 0);

    // The count is 4 because the repeated "a" counts as its own member.
    EXPECT_EQ(read.beginDictionary("dict"), 4u);
    // hasDictionaryKey does not move the cursor; the first key returned below is still "a".
    EXPECT_TRUE(read.hasDictionaryKey("z"));
    EXPECT_FALSE(read.hasDictionaryKey("q"));
    const char* key = read.readNextDictionaryKey();
    EXPECT_STREQ(key, "a");
    EXPECT_EQ(read.readInt32(key), 1);
    key = read.readNextDictionaryKey();
    EXPECT_STREQ(key, "nested");
    read.beginStructure(key);
    EXPECT_TRUE(read.readBoolean("x"));
    read.endStructure();
    key = read.readNextDictionaryKey();
    EXPECT_STREQ(key, "a");
    EXPECT_EQ(read.readInt32(key), 2); // the key pointer finds its own member among repeated keys
    EXPECT_EQ(read.readInt32("a"), 1); // an equal text finds the first
    // A nested container entered by key moves the cursor past it.
    EXPECT_EQ(read.beginArray("z"), 0u);
    read.endArray();
    // All four keys have been visited.
    EXPECT_EQ(read.readNextDictionaryKey(), nullptr);
    EXPECT_EQ(read.status, SERIALIZATION_ERROR_NO_MORE_FIELDS);
    read.status = 0;
    read.endDictionary();
    read.endStructure();
    EXPECT_EQ(read.status, 0);
    // The root is closed, so further reads and a second root are rejected.
    read.readInt32("list");
    EXPECT_EQ(read.status, SERIALIZATION_ERROR_OUTSIDE_CONTAINER);
    read.beginStructure(nullptr);
    EXPECT_EQ(read.status, SERIALIZATION_ERROR_SECOND_ROOT);
    read.endStructure();
    EXPECT_EQ(read.status, SERIALIZATION_ERROR_TOO_MANY_ENDS);
}

// The same text with a repeated key fails as a structure when opened, but opens as a dictionary
// with all three members.
TEST(JSONDeserializationContext, RepeatedKeysFailStructuresButNotDictionaries) {
    std::unique_ptr<JSONDeserializationContext> structure = reader("{\"a\":1,\"b\":2,\"a\":3}");
    structure->beginStructure(nullptr);
    EXPECT_EQ(structure->status, JSON_SERIALIZATION_ERROR_REPEATED_STRUCTURE_KEY);
    std::unique_ptr<JSONDeserializationContext> dictionary = reader("{\"a\":1,\"b\":2,\"a\":3}");
    EXPECT_EQ(dictionary->beginDictionary(nullptr), 3u);
    EXPECT_EQ(dictionary->status, 0);
}

// The JSON escape \n becomes a newline inside the string, and the Base64 decoder skips it, leaving
// "YWJj", which is "abc".
TEST(JSONDeserializationContext, BlobDecodingSkipsForeignCharacters) {
    std::unique_ptr<JSONDeserializationContext> context = reader("[\"YW\\nJj\", 5]");
    context->beginArray(nullptr);
    size_t length = 0;
    const void* bytes = context->readBlob(nullptr, &length);
    ASSERT_EQ(length, 3u);
    EXPECT_EQ(std::memcmp(bytes, "abc", 3), 0);
    // The second element is a number, so readBlob returns null.
    EXPECT_EQ(context->readBlob(nullptr, &length), nullptr);
    EXPECT_EQ(context->status, SERIALIZATION_ERROR_WRONG_TYPE);
}
