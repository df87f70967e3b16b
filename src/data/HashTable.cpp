/*
 * Stores string-keyed DataValues in a vector of buckets, each a vector of entries, picked by
 * hashing the key modulo bucketCount. Lookup, insertion and deletion all go through bucketIndex,
 * so bucketCount must always equal buckets.size(). grow is called only from hashSet, before a new
 * key is placed, and rehashes every entry into a new bucket vector. keyCount is kept by insertions
 * and deletions; hashGetKeys checks it against the real entries, and hashCopy builds on
 * hashGetKeys.
 */
#include "data/HashTable.h"

#include "framework/lookup3.h"

#include <cstdio>
#include <cstring>

namespace {

// Bucket counts after the initial 11: primes just above powers of two. Entry i (19 is entry 1) is taken
// for a current count n - 1 when n is below 2^(i + 3).
constexpr size_t bucketCountPrimes[] = {
    19,      37,      67,       131,      283,      521,       1033,      2053,      4099,
    8219,    16427,   32771,    65581,    131101,   262147,    524309,    1048583,   2097169,
    4194319, 8388617, 16777259, 33554467, 67108879, 134217757, 268435459, 536870923, 1073741909};

size_t bucketIndex(const HashTable& table, const char* key) {
    return hashlittle(key, std::strlen(key), 0) % table.bucketCount;
}

// Returns the first matching entry in the bucket's stored order. The const_cast lets the const
// hashGet and hashHas share this lookup, while hashSet writes through the result.
HashTableEntry* findEntry(const HashTable& table, const char* key) {
    const HashTableBucket& bucket = table.buckets[bucketIndex(table, key)];
    for (const HashTableEntry& entry : bucket.entries) {
        if (std::strcmp(entry.key.c_str(), key) == 0) {
            return const_cast<HashTableEntry*>(&entry);
        }
    }
    return nullptr;
}

// With 11 buckets n is 12, index 0 passes 12 < 16 and 19 is taken. With 19 buckets n is 20, which
// fails 20 < 16 and passes 20 < 32, so 37 is taken. When no prime fits, the count becomes n
// itself.
void grow(HashTable& table) {
    const size_t n = table.bucketCount + 1;
    size_t newCount = 0;
    for (size_t index = 0; index < sizeof bucketCountPrimes / sizeof bucketCountPrimes[0]; index++) {
        if (n < (size_t{1} << (index + 1 + 3))) {
            newCount = bucketCountPrimes[index];
            break;
        }
    }
    if (newCount == 0) {
        std::fprintf(stderr, "Warning: Hash table grew too large; ran out of precomputed primes! size = %u\n",
                     static_cast<unsigned>(n));
        newCount = n;
    }
    // The old vector is moved out and bucketCount updated before any entry is placed, because
    // bucketIndex reads bucketCount. Entries are moved, so their values hand payloads over rather
    // than being duplicated.
    std::vector<HashTableBucket> oldBuckets = std::move(table.buckets);
    table.buckets = std::vector<HashTableBucket>(newCount);
    table.bucketCount = newCount;
    for (HashTableBucket& bucket : oldBuckets) {
        for (HashTableEntry& entry : bucket.entries) {
            table.buckets[bucketIndex(table, entry.key.c_str())].entries.push_back(std::move(entry));
        }
    }
}

} // namespace

// bucketCount is declared before buckets, so it already holds 11 when the bucket vector is sized
// from it.
HashTable::HashTable() : buckets(bucketCount) {}

std::unique_ptr<HashTable> hashCreate() {
    return std::make_unique<HashTable>();
}

std::unique_ptr<HashTable>
hashCreateWithKeysAndValues(std::initializer_list<std::pair<const char*, DataValue>> pairs) {
    std::unique_ptr<HashTable> table = hashCreate();
    for (const auto& [key, value] : pairs) {
        // A null key ends the list; any later pairs are ignored.
        if (key == nullptr) {
            break;
        }
        hashSet(*table, key, value); // the list's values are const: each is copied
    }
    return table;
}

void hashSet(HashTable& table, const char* key, DataValue value) {
    if (key == nullptr) {
        return;
    }
    // An existing key keeps its entry and the key count stays the same; the move assignment
    // releases the old value.
    if (HashTableEntry* entry = findEntry(table, key)) {
        entry->key = key;
        entry->value = std::move(value);
        return;
    }
    // Integer division: with 11 buckets, 65 keys give 5 and no growth, while 66 give 6, so the
    // 67th distinct key grows the table first.
    if (table.keyCount / table.bucketCount > 5) {
        grow(table);
    }
    // The index is computed after any grow so that it uses the new bucketCount.
    table.buckets[bucketIndex(table, key)].entries.push_back({key, std::move(value)});
    table.keyCount++;
}

DataValue* hashGet(HashTable& table, const char* key) {
    if (key == nullptr) {
        return nullptr;
    }
    HashTableEntry* entry = findEntry(table, key);
    return entry != nullptr ? &entry->value : nullptr;
}

const DataValue* hashGet(const HashTable& table, const char* key) {
    return hashGet(const_cast<HashTable&>(table), key);
}

bool hashHas(const HashTable& table, const char* key) {
    return key != nullptr && findEntry(table, key) != nullptr;
}

bool hashDelete(HashTable& table, const char* key) {
    if (key == nullptr) {
        return false;
    }
    HashTableBucket& bucket = table.buckets[bucketIndex(table, key)];
    for (auto entry = bucket.entries.begin(); entry != bucket.entries.end(); ++entry) {
        if (std::strcmp(entry->key.c_str(), key) == 0) {
            bucket.entries.erase(entry);
            table.keyCount--;
            return true;
        }
    }
    return false;
}

size_t hashGetCount(const HashTable& table) {
    return table.keyCount;
}

std::vector<const char*> hashGetKeys(const HashTable& table, size_t* outCount) {
    std::vector<const char*> keys;
    keys.reserve(table.keyCount);
    if (outCount != nullptr) {
        *outCount = 0;
    }
    // The returned pointers are the entries' own key strings, so later insertions or deletions can
    // move or destroy them.
    for (const HashTableBucket& bucket : table.buckets) {
        for (const HashTableEntry& entry : bucket.entries) {
            if (keys.size() >= table.keyCount) {
                std::fprintf(
                    stderr,
                    "Internal error: Hash table's key count is less than its actual number of keys!\n");
                return {};
            }
            keys.push_back(entry.key.c_str());
        }
    }
    if (keys.size() < table.keyCount) {
        std::fprintf(stderr,
                     "Internal error: Hash table's key count is greater than its actual number of keys!\n");
        return {};
    }
    if (outCount != nullptr) {
        *outCount = keys.size();
    }
    return keys;
}

std::unique_ptr<HashTable> hashCopy(const HashTable& table) {
    // valueCopy copies nested trees without recursion.
    std::unique_ptr<HashTable> copy = hashCreate();
    // Each key is looked up again by hashGet. If hashGetKeys finds an inconsistent count it
    // returns no keys, and the copy stays empty.
    for (const char* key : hashGetKeys(table, nullptr)) {
        hashSet(*copy, key, valueCopy(hashGet(table, key)));
    }
    return copy;
}
