#pragma once

// Interned strings: equal texts give the same address, so atoms compare by address.
using Atom = const char*;

// nullptr gives nullptr; otherwise the interned copy of the text. Allocates only on first sight.
Atom Atom_fromString(const char* string);

// Interns the caller's own storage (kept alive forever) as the atom for its text. Registering a text
// that is already interned prints an error and aborts.
void Atom_registerStaticAddress(const char* string);

// Installs a mutex around Atom_fromString; only the first call has an effect.
void Atom_initMutex(void* (*createMutex)(), void (*lockMutex)(void*), void (*unlockMutex)(void*));
