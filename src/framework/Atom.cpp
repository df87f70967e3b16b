/*
 * Interns strings in a process-wide hash table of 1024 buckets, so each distinct text maps to one
 * lasting address. Atom_fromString hashes the text with hashlittle, searches its bucket and, on a
 * miss, copies the text into storage the table owns. Atom_registerStaticAddress records the
 * caller's own pointer instead, and aborts if the text is already known. Both hold the installed
 * mutex, if any, around the bucket search and update.
 */
#include "framework/Atom.h"

#include "framework/InstalledMutex.h"
#include "framework/lookup3.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct AtomEntry {
    const char* string;
    uint32_t hash;
};

constexpr uint32_t ATOM_BUCKET_COUNT = 1024;

struct AtomTable {
    std::vector<AtomEntry> buckets[ATOM_BUCKET_COUNT];
    std::vector<std::unique_ptr<char[]>> ownedStrings; // atoms live until the process ends
    InstalledMutex mutex;
};

AtomTable& atomTable() {
    static AtomTable table;
    return table;
}

// The stored hash is compared first, so strcmp runs only on entries whose full 32-bit hash
// matches.
const char* findAtom(const std::vector<AtomEntry>& bucket, const char* string, uint32_t hash) {
    for (const AtomEntry& entry : bucket) {
        if (entry.hash == hash && std::strcmp(entry.string, string) == 0) {
            return entry.string;
        }
    }
    return nullptr;
}

void appendEntry(std::vector<AtomEntry>& bucket, const char* string, uint32_t hash) {
    // Capacity 0 -> 1, then doubled when full.
    if (bucket.size() == bucket.capacity()) {
        bucket.reserve(bucket.capacity() == 0 ? 1 : bucket.capacity() * 2);
    }
    bucket.push_back({string, hash});
}

} // namespace

Atom Atom_fromString(const char* string) {
    if (string == nullptr) {
        return nullptr;
    }
    AtomTable& table = atomTable();
    uint32_t hash = hashlittle(string, std::strlen(string), 0);
    // The bucket count is a power of two, so masking keeps the low 10 bits: a hash of 1030 lands
    // in bucket 6.
    std::vector<AtomEntry>& bucket = table.buckets[hash & (ATOM_BUCKET_COUNT - 1)];
    InstalledMutexLock lock(table.mutex);
    const char* found = findAtom(bucket, string, hash);
    if (found == nullptr) {
        size_t length = std::strlen(string);
        std::unique_ptr<char[]> copy = std::make_unique<char[]>(length + 1);
        std::memcpy(copy.get(), string, length + 1);
        found = copy.get();
        // The heap buffer stays in place when its unique_ptr moves into the list, so the returned
        // address remains valid.
        table.ownedStrings.push_back(std::move(copy));
        appendEntry(bucket, found, hash);
    }
    return found;
}

void Atom_registerStaticAddress(const char* string) {
    AtomTable& table = atomTable();
    uint32_t hash = hashlittle(string, std::strlen(string), 0);
    std::vector<AtomEntry>& bucket = table.buckets[hash & (ATOM_BUCKET_COUNT - 1)];
    InstalledMutexLock lock(table.mutex);
    const char* found = findAtom(bucket, string, hash);
    if (found != nullptr) {
        std::fprintf(
            stderr,
            "ERROR: Atom_registerStaticAddress called with string \"%s\" at address %p, which is already "
            "registered at address %p\n",
            string, static_cast<const void*>(string), static_cast<const void*>(found));
        std::abort();
    }
    appendEntry(bucket, string, hash);
}

void Atom_initMutex(void* (*createMutex)(), void (*lockMutex)(void*), void (*unlockMutex)(void*)) {
    InstalledMutex_install(atomTable().mutex, createMutex, lockMutex, unlockMutex);
}
