#pragma once

#include "data/DataValue.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// String keys to values, hashed with lookup3 hashlittle (initial value 0) modulo the bucket count. The
// table starts with 11 buckets and grows through a list of primes when a new key would make the load
// exceed about six keys per bucket; it never shrinks. Keys are owned copies.

struct HashTableEntry {
    std::string key;
    DataValue value;
};

struct HashTableBucket {
    // Room starts at one entry and doubles when full.
    std::vector<HashTableEntry> entries;
};

struct HashTable {
    size_t bucketCount = 11;
    std::vector<HashTableBucket> buckets;
    size_t keyCount = 0;

    HashTable();
    HashTable(const HashTable&) = delete; // deep copies go through hashCopy
    HashTable& operator=(const HashTable&) = delete;
    ~HashTable() = default; // the values release what they own
};

std::unique_ptr<HashTable> hashCreate();
// Filled with hashSet in argument order.
std::unique_ptr<HashTable>
hashCreateWithKeysAndValues(std::initializer_list<std::pair<const char*, DataValue>> pairs);
// Moves the value in under the key; an existing value under the key is released and replaced. A null key
// stores nothing (the value is dropped with the argument).
void hashSet(HashTable& table, const char* key, DataValue value);
// Pointer to the stored value (valid until the table changes), or null.
DataValue* hashGet(HashTable& table, const char* key);
const DataValue* hashGet(const HashTable& table, const char* key);
bool hashHas(const HashTable& table, const char* key);
// True if the key existed; its value is released.
bool hashDelete(HashTable& table, const char* key);
size_t hashGetCount(const HashTable& table);
// The table's own key pointers in bucket order (then stored order); the count also goes to outCount.
// Empty, with an "Internal error: ..." line on standard error, if the key count is inconsistent.
std::vector<const char*> hashGetKeys(const HashTable& table, size_t* outCount = nullptr);
// Keys copied and values copied with valueCopy, inserted in hashGetKeys order.
std::unique_ptr<HashTable> hashCopy(const HashTable& table);
