#pragma once

#include <cstddef>
#include <cstdint>

// Bob Jenkins' lookup3 hash functions (public domain algorithm, May 2006).

uint32_t hashword(const uint32_t* key, size_t length, uint32_t initval);
void hashword2(const uint32_t* key, size_t length, uint32_t* pc, uint32_t* pb);
uint32_t hashlittle(const void* key, size_t length, uint32_t initval);
void hashlittle2(const void* key, size_t length, uint32_t* pc, uint32_t* pb);
uint32_t hashbig(const void* key, size_t length, uint32_t initval);
