/*
 * Tests DataValue, the tagged value that holds numbers, strings, blobs, pointers and three kinds
 * of container: hash tables, arrays and associative arrays. It also tests those containers
 * themselves. A value's owned flag decides whether copying duplicates its payload and whether
 * destruction, assignment or valueDispose releases it. Borrowed payloads are shared and never
 * released. In the cases tested, the getters convert between numeric types by truncating toward
 * zero, extending or wrapping, and yield 0 or null for kinds they cannot convert. The helpers in
 * the anonymous namespace build and measure chains of nested containers cycling through the three
 * kinds, for tests of very deep trees and of values moved out of their own tree.
 */
#include "data/DataValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <string>

TEST(DataValue, NumericGetterConversions) {
    const DataValue int16Value = valueCreateInt16(300);
    // 300 does not fit in 8 bits and wraps: 300 − 256 = 44.
    EXPECT_EQ(valueGetInt8(&int16Value), 44);
    EXPECT_EQ(valueGetUInt8(&int16Value), 44);
    const DataValue negativeDouble = valueCreateDouble(-1.9);
    // Doubles truncate toward zero, so −1.9 gives −1.
    EXPECT_EQ(valueGetInt8(&negativeDouble), -1);
    EXPECT_EQ(valueGetInt64(&negativeDouble), -1);
    const DataValue big = valueCreateDouble(9223372036854775808.0);
    // 2^63 is above INT64_MAX yet fits a uint64 exactly.
    EXPECT_EQ(valueGetUInt64(&big), uint64_t{1} << 63);
    const DataValue maxUnsigned = valueCreateUInt64(UINT64_MAX);
    // UINT64_MAX has no exact float or double form and rounds up to 2^64.
    EXPECT_EQ(valueGetFloat(&maxUnsigned), 18446744073709551616.0f);
    EXPECT_EQ(valueGetDouble(&maxUnsigned), 18446744073709551616.0);

    const DataValue int8Value = valueCreateInt8(-1);
    EXPECT_EQ(valueGetUInt16(&int8Value), 0xFFFF); // sign-extended
    EXPECT_EQ(valueGetUInt32(&int8Value), 0xFFFFFFFFu);
    EXPECT_EQ(valueGetInt64(&int8Value), -1);
    const DataValue uint8Value = valueCreateUInt8(0xFF);
    EXPECT_EQ(valueGetInt16(&uint8Value), 255); // zero-extended
    EXPECT_TRUE(valueGetBoolean(&uint8Value));
    const DataValue uint16Value = valueCreateUInt16(0xFFFF);
    EXPECT_EQ(valueGetInt32(&uint16Value), 65535);
    const DataValue uint32Value = valueCreateUInt32(0xFFFFFFFF);
    // The same bits keep their value when read as int64, but read as int32 they become −1.
    EXPECT_EQ(valueGetInt64(&uint32Value), 4294967295);
    EXPECT_EQ(valueGetInt32(&uint32Value), -1);
    const DataValue int32Value = valueCreateInt32(-2);
    // −2 extended to 64 bits is UINT64_MAX − 1.
    EXPECT_EQ(valueGetUInt64(&int32Value), UINT64_MAX - 1);
    const DataValue int64Value = valueCreateInt64(0x100000005);
    // Only the low 32 bits of 0x100000005 remain, which gives 5.
    EXPECT_EQ(valueGetInt32(&int64Value), 5);
    const DataValue floatValue = valueCreateFloat(2.75f);
    // 2.75 truncates to 2.
    EXPECT_EQ(valueGetUInt32(&floatValue), 2u);
    EXPECT_EQ(valueGetDouble(&floatValue), 2.75);
    const DataValue nanValue = valueCreateDouble(std::numeric_limits<double>::quiet_NaN());
    // NaN does not equal zero, so it reads as true.
    EXPECT_TRUE(valueGetBoolean(&nanValue));
    const DataValue zero = valueCreateDouble(0.0);
    EXPECT_FALSE(valueGetBoolean(&zero));
    const DataValue boolValue = valueCreateBoolean(true);
    EXPECT_EQ(valueGetInt32(&boolValue), 1);
    EXPECT_EQ(valueGetFloat(&boolValue), 1.0f);

    // The text "12" is not parsed as a number, so the string gives false and 0.
    DataValue string = valueCreateString("12", DATA_VALUE_MEASURE_LENGTH, false, false);
    EXPECT_FALSE(valueGetBoolean(&string));
    EXPECT_EQ(valueGetInt32(&string), 0);
    // A null value reads as 0.
    EXPECT_EQ(valueGetInt32(nullptr), 0);
    // The remaining bytes of a small value are zero.
    const DataValue small = valueCreateUInt8(7);
    // expectSameTree in the serialization tests compares integers through uint64 and relies on
    // these zeros.
    EXPECT_EQ(small.value.blob.length, 0u);
    EXPECT_EQ(small.value.uint64, 7u);
}

TEST(DataValue, PointerStringAndBlobGetters) {
    int target = 0;
    const DataValue pointer = valueCreatePointer(&target);
    EXPECT_EQ(valueGetPointer(&pointer), &target);
    EXPECT_EQ(valueGetString(&pointer), nullptr);
    // A length of 3 takes only "hel", and the copy is terminated so it reads as a C string.
    DataValue string = valueCreateString("hello", 3, true, true);
    EXPECT_STREQ(valueGetString(&string), "hel");
    size_t length = 0;
    // A string also answers blob reads, with the same pointer and its length.
    EXPECT_EQ(valueGetBlob(&string, &length), valueGetString(&string));
    EXPECT_EQ(length, 3u);
    // The blob keeps its zero byte because its length is given rather than measured.
    DataValue blob = valueCreateBlob("a\0b", 3, true, true);
    EXPECT_EQ(std::memcmp(valueGetBlob(&blob, &length), "a\0b", 3), 0);
    EXPECT_EQ(length, 3u);
    // valueGetPointer on a blob gives its bytes. On a number it gives null, and the container
    // getters give null for other kinds.
    EXPECT_EQ(valueGetPointer(&blob), valueGetBlob(&blob, nullptr));
    const DataValue number = valueCreateInt32(1);
    EXPECT_EQ(valueGetPointer(&number), nullptr);
    EXPECT_EQ(valueGetHashTable(&blob), nullptr);
}

TEST(DataValue, DisposeReleasesOnlyOwnedPayloads) {
    char text[] = "shared";
    // The last two arguments are ownership and copying. With neither set, the value borrows the
    // caller's text.
    DataValue borrowed = valueCreateString(text, DATA_VALUE_MEASURE_LENGTH, false, false);
    // Disposing a borrowed value releases nothing and leaves the value as it was.
    valueDispose(&borrowed);
    EXPECT_EQ(borrowed.type, DATA_TYPE_STRING);
    EXPECT_EQ(borrowed.value.string, text);

    // With both set, the text is copied into storage that the value owns.
    DataValue owned = valueCreateString(text, DATA_VALUE_MEASURE_LENGTH, true, true);
    EXPECT_NE(owned.value.string, text);
    valueDispose(&owned);
    // Disposing an owned value releases its payload and resets it to INVALID and unowned, so a
    // second dispose has nothing to do.
    EXPECT_EQ(owned.type, DATA_TYPE_INVALID);
    EXPECT_FALSE(owned.owned);
    valueDispose(&owned); // nothing left to do
    valueDispose(nullptr);

    char* handedOver = std::make_unique<char[]>(4).release();
    std::strcpy(handedOver, "abc");
    // Ownership without copying adopts the caller's pointer, so the dispose below releases
    // handedOver.
    DataValue adopted = valueCreateString(handedOver, DATA_VALUE_MEASURE_LENGTH, true, false);
    EXPECT_EQ(adopted.value.string, handedOver);
    valueDispose(&adopted);
}

TEST(DataValue, CopiesOfOwnedContainersAreIndependent) {
    std::unique_ptr<HashTable> inner = hashCreate();
    hashSet(*inner, "s", valueCreateString("x", DATA_VALUE_MEASURE_LENGTH, true, true));
    const DataValue source = valueCreateHashTable(hashCreateWithKeysAndValues(
        {{"n", valueCreateInt32(1)}, {"inner", valueCreateHashTable(std::move(inner))}}));
    {
        // valueCopy of an owned table duplicates it and each nested table, so destroying the copy
        // at the end of this block leaves source intact.
        const DataValue copy = valueCopy(&source);
        ASSERT_NE(copy.value.hashTable, source.value.hashTable);
        const DataValue* copiedInner = hashGet(*copy.value.hashTable, "inner");
        ASSERT_NE(copiedInner, nullptr);
        EXPECT_NE(copiedInner->value.hashTable, hashGet(*source.value.hashTable, "inner")->value.hashTable);
        EXPECT_STREQ(valueGetString(hashGet(*copiedInner->value.hashTable, "s")), "x");
    }
    EXPECT_EQ(valueGetInt32(hashGet(*source.value.hashTable, "n")), 1);
    EXPECT_STREQ(valueGetString(hashGet(*hashGet(*source.value.hashTable, "inner")->value.hashTable, "s")),
                 "x");

    // A copy of a value that does not own its container shares it.
    const DataValue view = valueCreateHashTable(source.value.hashTable, false, false);
    const DataValue viewCopy = valueCopy(&view);
    EXPECT_EQ(viewCopy.value.hashTable, source.value.hashTable);
    EXPECT_FALSE(viewCopy.owned);
    // The copy flag deep-copies first; the copy belongs to the value even without the ownership flag.
    for (const bool takeOwnership : {true, false}) {
        const DataValue copied = valueCreateHashTable(source.value.hashTable, takeOwnership, true);
        EXPECT_NE(copied.value.hashTable, source.value.hashTable);
        EXPECT_TRUE(copied.owned);
        EXPECT_EQ(hashGetCount(*copied.value.hashTable), 2u);
    }
}

namespace {

// Stores `child` as the only member of the container that `parent` holds, under the key "c" where there
// are keys, and answers the stored value.
DataValue* storeOnlyMember(const DataValue& parent, DataValue child) {
    switch (parent.type) {
    case DATA_TYPE_HASH_TABLE:
        hashSet(*parent.value.hashTable, "c", std::move(child));
        // Answers the stored value's address inside the container, so the caller can keep building
        // into it.
        return hashGet(*parent.value.hashTable, "c");
    case DATA_TYPE_ASSOCIATIVE_ARRAY:
        associativeArrayAppend(*parent.value.associativeArray, "c", std::move(child));
        // Index 0 is the stored entry only if the associative array was empty beforehand.
        return associativeArrayGetValueAtIndex(*parent.value.associativeArray, 0);
    default:
        // Any other kind is treated as an array: the child is appended at the end and the appended
        // value is answered.
        return arrayAppend(*parent.value.array, std::move(child));
    }
}

// Reads back the member that storeOnlyMember put in, under "c" or at index 0. Kinds that are not
// containers give null.
const DataValue* onlyMember(const DataValue& parent) {
    switch (parent.type) {
    case DATA_TYPE_HASH_TABLE:
        return hashGet(static_cast<const HashTable&>(*parent.value.hashTable), "c");
    case DATA_TYPE_ASSOCIATIVE_ARRAY:
        return associativeArrayGetValueAtIndex(
            static_cast<const AssociativeArray&>(*parent.value.associativeArray), 0);
    case DATA_TYPE_ARRAY:
        return arrayGet(static_cast<const DataArray&>(*parent.value.array), 0);
    default:
        return nullptr;
    }
}

// kind % 3 cycles through array, hash table and associative array, so level 4 is a hash table
// again.
DataValue containerOfKind(int kind) {
    switch (kind % 3) {
    case 0:
        return valueCreateArray(arrayCreate());
    case 1:
        return valueCreateHashTable(hashCreate());
    default:
        return valueCreateAssociativeArray(associativeArrayCreate());
    }
}

// A chain of `depth` nested containers, cycling through the three kinds, ending in a string.
DataValue makeChain(int depth) {
    // Level 0 is an array and each level from 1 to depth nests one more container. For example,
    // makeChain(2) is array → hash table → associative array → "leaf".
    DataValue root = containerOfKind(0);
    DataValue* current = &root;
    for (int level = 1; level <= depth; level++) {
        current = storeOnlyMember(*current, containerOfKind(level));
    }
    storeOnlyMember(*current, valueCreateString("leaf", DATA_VALUE_MEASURE_LENGTH, true, true));
    return root;
}

// Counts steps from the root until the member is the leaf string. makeChain(2) gives 2, because
// both the root's member and that member's member are containers.
int chainDepth(const DataValue& root) {
    int depth = 0;
    const DataValue* walk = &root;
    while (walk != nullptr && onlyMember(*walk) != nullptr && onlyMember(*walk)->type != DATA_TYPE_STRING) {
        walk = onlyMember(*walk);
        depth++;
    }
    // The walk ends at the container just above the leaf, whose member must be the string "leaf".
    EXPECT_STREQ(valueGetString(onlyMember(*walk)), "leaf");
    return depth;
}

} // namespace

TEST(DataValue, DeepTreesAreCopiedAndReleasedWithoutRecursion) {
    constexpr int depth = 100000;
    DataValue root = makeChain(depth);
    // Copying an owned value duplicates all 100001 containers.
    DataValue copy = root;
    root = DataValue(); // released by assignment
    EXPECT_EQ(chainDepth(copy), depth);
    // valueCopyOwned gives a second full copy of the deep chain.
    const DataValue owned = valueCopyOwned(&copy);
    EXPECT_EQ(chainDepth(owned), depth);
    // Released by destruction; the same goes for a tree whose top container is held directly.
    std::unique_ptr<DataArray> top = arrayCreate();
    // The chain's root value is moved into top, so resetting top releases every level through the
    // container.
    arrayAppend(*top, makeChain(depth));
    top.reset();
}

TEST(DataValue, CopiesAndMovesOwnEachPayloadOnce) {
    // Every owning kind; the sanitizer build reports any leak or second free.
    const std::function<DataValue()> makers[] = {
        [] { return valueCreateString("text", DATA_VALUE_MEASURE_LENGTH, true, true); },
        [] { return valueCreateBlob("\x01\x02", 2, true, true); },
        [] { return valueCreateBlob("", 0, true, true); },
        [] { return makeChain(3); },
        [] {
            return valueCreateHashTable(hashCreateWithKeysAndValues(
                {{"s", valueCreateString("in a table", DATA_VALUE_MEASURE_LENGTH, true, true)}}));
        },
        [] {
            return valueCreateAssociativeArray(
                associativeArrayCreateWithKeysAndValues({{"k", makeChain(2)}, {"k", makeChain(1)}}));
        },
    };
    for (size_t index = 0; index < std::size(makers); index++) {
        SCOPED_TRACE(index);
        DataValue original = makers[index]();
        // payload is whatever valueGetPointer reports for this kind, and it tells the original's
        // storage apart from a duplicate's.
        void* payload = valueGetPointer(&original);
        ASSERT_TRUE(original.owned);

        DataValue copied(original);
        EXPECT_TRUE(copied.owned);
        EXPECT_EQ(copied.type, original.type);
        // Copy construction of an owned value duplicates the payload, even for the empty blob.
        EXPECT_NE(valueGetPointer(&copied), payload);

        // Moving hands over the same payload and leaves the source INVALID, unowned and empty, so
        // the source releases nothing.
        DataValue moved(std::move(original));
        EXPECT_EQ(valueGetPointer(&moved), payload);
        EXPECT_EQ(original.type, DATA_TYPE_INVALID);
        EXPECT_FALSE(original.owned);
        EXPECT_EQ(valueGetPointer(&original), nullptr);

        // Assigning over an owning value releases what it held.
        DataValue target = makers[index]();
        // Copy assignment releases target's own payload and takes a fresh duplicate rather than
        // copied's storage.
        target = copied;
        EXPECT_NE(valueGetPointer(&target), valueGetPointer(&copied));
        // Move assignment takes moved's payload unchanged.
        target = std::move(moved);
        EXPECT_EQ(valueGetPointer(&target), payload);
        EXPECT_EQ(moved.type, DATA_TYPE_INVALID);

        // Self-assignment keeps the value.
        DataValue& alias = target;
        // Self-copy and self-move must neither release nor duplicate anything, so payload stays in
        // place.
        target = alias;
        target = std::move(alias);
        EXPECT_EQ(valueGetPointer(&target), payload);

        // An early release leaves nothing for the destructor.
        valueDispose(&copied);
        EXPECT_EQ(copied.type, DATA_TYPE_INVALID);
    }
}

TEST(DataValue, AValueMovedOutOfItsOwnTreeSurvivesTheTree) {
    DataValue tree = makeChain(3);
    // The member lives inside the tree that the assignment releases.
    tree = std::move(*storeOnlyMember(tree, makeChain(1)));
    // storeOnlyMember appended makeChain(1) beside the root's first member, and that appended
    // chain is what the tree now holds, so its depth is 1.
    EXPECT_EQ(chainDepth(tree), 1);
    DataValue other = makeChain(2);
    other = *onlyMember(other); // a copy taken before the old tree goes
    // The copied member is the hash table at level 1 of makeChain(2), which holds one more
    // container and then the leaf, so its depth is 1.
    EXPECT_EQ(chainDepth(other), 1);
}

TEST(DataValue, BorrowedPayloadsAreNeverFreed) {
    // Stack storage: freeing any of it would be reported by the sanitizer build.
    char text[] = "borrowed";
    uint8_t bytes[] = {1, 2, 3};
    // table lives on the stack and is only viewed below, never owned.
    HashTable table;
    hashSet(table, "n", valueCreateInt32(7));
    {
        const DataValue string = valueCreateString(text, DATA_VALUE_MEASURE_LENGTH, false, false);
        const DataValue blob = valueCreateBlob(bytes, sizeof bytes, false, false);
        const DataValue view = valueCreateHashTable(&table, false, false);
        // Copies of borrowing values keep borrowing the same text and table rather than
        // duplicating them.
        DataValue copies[] = {string, blob, view};
        EXPECT_EQ(copies[0].value.string, text);
        EXPECT_EQ(copies[2].value.hashTable, &table);
        // The array owns itself, but the members that borrow stay borrowing.
        DataValue stored = valueCreateArray(_arrayCreateWithValues({string, blob, view}));
        const DataValue storedCopy = stored;
        // Copying the owning array duplicates the array itself, yet its borrowed members still
        // point at text.
        EXPECT_EQ(valueGetString(arrayGet(*storedCopy.value.array, 0)), text);
        // Disposing a borrowed copy leaves its pointer untouched.
        valueDispose(&copies[0]);
        EXPECT_EQ(copies[0].value.string, text);
    }
    EXPECT_EQ(valueGetInt32(hashGet(table, "n")), 7);

    // valueCopyOwned duplicates borrowed payloads, nested ones included.
    std::unique_ptr<DataArray> holder = arrayCreate();
    arrayAppend(*holder, valueCreateString(text, DATA_VALUE_MEASURE_LENGTH, false, false));
    const DataValue borrowedHolder = valueCreateArray(holder.get(), false, false);
    // valueCopyOwned duplicates both the array and its borrowed string, so the copy and its member
    // each own fresh storage.
    const DataValue owned = valueCopyOwned(&borrowedHolder);
    EXPECT_TRUE(owned.owned);
    EXPECT_NE(owned.value.array, holder.get());
    const DataValue* member = arrayGet(*owned.value.array, 0);
    EXPECT_TRUE(member->owned);
    EXPECT_NE(member->value.string, text);
    EXPECT_STREQ(member->value.string, "borrowed");

    // A borrowing view of an owning value.
    const DataValue source = makeChain(2);
    {
        // valueBorrow gives an unowned view of the same array, and destroying the view leaves
        // source's chain intact.
        const DataValue view = valueBorrow(&source);
        EXPECT_FALSE(view.owned);
        EXPECT_EQ(view.value.array, source.value.array);
    }
    EXPECT_EQ(chainDepth(source), 2);
    // Null input gives an INVALID value for both borrow and copy.
    EXPECT_EQ(valueBorrow(nullptr).type, DATA_TYPE_INVALID);
    EXPECT_EQ(valueCopy(nullptr).type, DATA_TYPE_INVALID);
}

TEST(HashTable, SetGetDeleteAndReplace) {
    std::unique_ptr<HashTable> table = hashCreate();
    // A new table starts with 11 buckets.
    EXPECT_EQ(table->bucketCount, 11u);
    hashSet(*table, "k", valueCreateString("first", DATA_VALUE_MEASURE_LENGTH, true, true));
    // Setting an existing key replaces its value, so the count stays 1.
    hashSet(*table, "k", valueCreateString("second", DATA_VALUE_MEASURE_LENGTH, true, true));
    EXPECT_EQ(hashGetCount(*table), 1u);
    EXPECT_STREQ(valueGetString(hashGet(*table, "k")), "second");
    EXPECT_TRUE(hashHas(*table, "k"));
    EXPECT_FALSE(hashHas(*table, "missing"));
    EXPECT_EQ(hashGet(*table, "missing"), nullptr);
    // Deleting a missing key reports false and changes nothing.
    EXPECT_FALSE(hashDelete(*table, "missing"));
    EXPECT_EQ(hashGetCount(*table), 1u);
    EXPECT_TRUE(hashDelete(*table, "k"));
    EXPECT_EQ(hashGetCount(*table), 0u);
    EXPECT_FALSE(hashHas(*table, "k"));
    // Starting from 99 shows that hashGetKeys overwrites the count, here with 0.
    size_t count = 99;
    EXPECT_TRUE(hashGetKeys(*table, &count).empty());
    EXPECT_EQ(count, 0u);
}

TEST(HashTable, GrowsThroughThePrimeListAndKeepsEveryKey) {
    std::unique_ptr<HashTable> table = hashCreate();
    for (int index = 0; index < 66; index++) {
        hashSet(*table, ("key" + std::to_string(index)).c_str(), valueCreateInt32(index));
    }
    // Both growth thresholds are six keys per bucket. Here 66 = 6 × 11 keys stay in 11 buckets,
    // and the 67th key grows the table to 19.
    EXPECT_EQ(table->bucketCount, 11u);
    hashSet(*table, "key66", valueCreateInt32(66));
    EXPECT_EQ(table->bucketCount, 19u);
    for (int index = 67; index < 114; index++) {
        hashSet(*table, ("key" + std::to_string(index)).c_str(), valueCreateInt32(index));
    }
    EXPECT_EQ(table->bucketCount, 19u);
    // Likewise 114 = 6 × 19 keys fit in 19 buckets, and the 115th grows the table to 37.
    hashSet(*table, "key114", valueCreateInt32(114)); // the 115th key
    EXPECT_EQ(table->bucketCount, 37u);
    // Every key must still find its value after both rehashes.
    for (int index = 0; index < 115; index++) {
        EXPECT_EQ(valueGetInt32(hashGet(*table, ("key" + std::to_string(index)).c_str())), index);
    }
    size_t count = 0;
    std::vector<const char*> keys = hashGetKeys(*table, &count);
    EXPECT_EQ(count, 115u);
    // Keys come in bucket order.
    size_t previousBucket = 0;
    // Keys are matched to buckets by pointer, so hashGetKeys answers pointers into the stored keys
    // rather than copies. The bucket index must never decrease along the list.
    for (const char* key : keys) {
        size_t bucket = table->bucketCount;
        for (size_t index = 0; index < table->buckets.size(); index++) {
            for (const HashTableEntry& entry : table->buckets[index].entries) {
                if (entry.key.c_str() == key) {
                    bucket = index;
                }
            }
        }
        EXPECT_GE(bucket, previousBucket);
        previousBucket = bucket;
    }
    // hashCopy keeps every entry.
    std::unique_ptr<HashTable> copy = hashCopy(*table);
    EXPECT_EQ(hashGetCount(*copy), 115u);
    EXPECT_EQ(valueGetInt32(hashGet(*copy, "key42")), 42);
}

TEST(DataArray, InsertReplaceDeleteBounds) {
    // The default DataValue ends the list, so the 4 after it is dropped and the array holds 1, 2,
    // 3.
    std::unique_ptr<DataArray> array = _arrayCreateWithValues(
        {valueCreateInt32(1), valueCreateInt32(2), valueCreateInt32(3), DataValue(), valueCreateInt32(4)});
    ASSERT_EQ(arrayGetCount(*array), 3u);
    arrayInsert(*array, 3, valueCreateInt32(9)); // index == count appends
    EXPECT_EQ(valueGetInt32(arrayGet(*array, 3)), 9);
    // An index past the count is ignored, so the count stays 4.
    arrayInsert(*array, 9, valueCreateInt32(10));
    EXPECT_EQ(arrayGetCount(*array), 4u);
    // Inserting at 0 shifts every value up by one, and the array becomes 0, 1, 2, 3, 9.
    arrayInsert(*array, 0, valueCreateInt32(0));
    EXPECT_EQ(valueGetInt32(arrayGet(*array, 1)), 1);
    arrayDelete(*array, arrayGetCount(*array)); // index == count does nothing
    EXPECT_EQ(arrayGetCount(*array), 5u);
    // After deleting index 0 the array is 1, 2, 3, 9.
    arrayDelete(*array, 0);
    EXPECT_EQ(valueGetInt32(arrayGet(*array, 0)), 1);
    // Replacing releases the value it displaces, and after the second replace "deux" sits at index
    // 1.
    arrayReplace(*array, 1, valueCreateString("two", DATA_VALUE_MEASURE_LENGTH, true, true));
    arrayReplace(*array, 1, valueCreateString("deux", DATA_VALUE_MEASURE_LENGTH, true, true));
    EXPECT_STREQ(valueGetString(arrayGet(*array, 1)), "deux");
    // Index 4 equals the count, so there is no value there.
    EXPECT_EQ(arrayGet(*array, 4), nullptr);
    std::unique_ptr<DataArray> copy = arrayCopy(*array);
    // arrayCopy is independent: deleting from the original leaves "deux" in the copy.
    arrayDelete(*array, 1);
    EXPECT_STREQ(valueGetString(arrayGet(*copy, 1)), "deux");

    // The first value is always taken, even an end marker.
    std::unique_ptr<DataArray> single = _arrayCreateWithValues({DataValue()});
    EXPECT_EQ(arrayGetCount(*single), 1u);
}

TEST(AssociativeArray, KeepsOrderAndRepeatedKeys) {
    std::unique_ptr<AssociativeArray> array = associativeArrayCreateWithKeysAndValues(
        {{"a", valueCreateInt32(1)}, {"b", valueCreateInt32(2)}, {"a", valueCreateInt32(3)}});
    EXPECT_EQ(associativeArrayGetCount(*array), 3u);
    EXPECT_EQ(associativeArrayGetFirstIndexOfKey(*array, "a"), 0u);
    EXPECT_EQ(associativeArrayGetFirstIndexOfKey(*array, "z"), ASSOCIATIVE_ARRAY_NOT_FOUND);
    EXPECT_EQ(valueGetInt32(associativeArrayGetFirstValueForKey(*array, "a")), 1);
    EXPECT_EQ(associativeArrayGetFirstValueForKey(*array, "z"), nullptr);
    // Index 3 equals the count, so nothing is deleted.
    associativeArrayDelete(*array, 3);
    EXPECT_EQ(associativeArrayGetCount(*array), 3u);
    // Inserting at index 1 gives a, x, b, a.
    associativeArrayInsert(*array, 1, "x", valueCreateInt32(9));
    EXPECT_STREQ(associativeArrayGetKeyAtIndex(*array, 1), "x");
    EXPECT_STREQ(associativeArrayGetKeyAtIndex(*array, 2), "b");
    // Replacing index 0 with key "c" gives c, x, b, a, so the first "a" is now at index 3.
    associativeArrayReplace(*array, 0, "c", valueCreateString("v", DATA_VALUE_MEASURE_LENGTH, true, true));
    EXPECT_EQ(associativeArrayGetFirstIndexOfKey(*array, "a"), 3u);
    // Deleting index 0 leaves x, b, a, so index 3 is past the end and gives null.
    associativeArrayDelete(*array, 0);
    EXPECT_STREQ(associativeArrayGetKeyAtIndex(*array, 0), "x");
    EXPECT_EQ(associativeArrayGetKeyAtIndex(*array, 3), nullptr);
    EXPECT_EQ(associativeArrayGetValueAtIndex(*array, 3), nullptr);
    std::unique_ptr<AssociativeArray> copy = associativeArrayCopy(*array);
    EXPECT_EQ(associativeArrayGetCount(*copy), 3u);
    // The copy's keys are stored separately from the original's.
    EXPECT_NE(associativeArrayGetKeyAtIndex(*copy, 0), associativeArrayGetKeyAtIndex(*array, 0));
}
