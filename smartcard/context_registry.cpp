#include "smartcard/context_registry.h"

#include "platform/lock.h"

#include <stdlib.h>

namespace kvarsel {
namespace {

struct Note {
    const void* object;
    SCARDCONTEXT context;
};

// Plain data, constant-initialised, never destroyed (as in pcsc_binding.cpp).
// One note per object with a context of its own: a plain array.
platform::Lock notesLock = KIT_LOCK_INITIALIZER;
Note* notes; // malloc'd; freed when empty
size_t noteCount;
size_t noteCapacity;

// With the lock held.
void removeAt(size_t i) {
    notes[i] = notes[--noteCount];
    if (noteCount == 0) {
        free(notes);
        notes = nullptr;
        noteCapacity = 0;
    }
}

Note* noteOf(const void* object) {
    for (size_t i = 0; i < noteCount; ++i) {
        if (notes[i].object == object)
            return &notes[i];
    }
    return nullptr;
}

} // namespace

void noteContextOf(const void* object, SCARDCONTEXT context) {
    platform::acquireLock(notesLock);
    if (Note* note = noteOf(object)) {
        note->context = context;
    } else {
        if (noteCount == noteCapacity) {
            size_t capacity = noteCapacity ? noteCapacity * 2 : 8;
            void* grown = capacity <= static_cast<size_t>(-1) / sizeof(Note)
                              ? realloc(notes, capacity * sizeof(Note))
                              : nullptr;
            if (grown) {
                notes = static_cast<Note*>(grown);
                noteCapacity = capacity;
            }
        }
        if (noteCount < noteCapacity)
            notes[noteCount++] = Note{object, context};
    }
    platform::releaseLock(notesLock);
}

bool takeContextOf(const void* object, SCARDCONTEXT context) {
    platform::acquireLock(notesLock);
    bool named = false;
    if (Note* note = noteOf(object)) {
        named = note->context == context;
        removeAt(static_cast<size_t>(note - notes));
    }
    platform::releaseLock(notesLock);
    return named;
}

void forgetContext(SCARDCONTEXT context) {
    platform::acquireLock(notesLock);
    for (size_t i = noteCount; i-- > 0;) {
        if (notes[i].context == context)
            removeAt(i);
    }
    platform::releaseLock(notesLock);
}

void forgetObject(const void* object) {
    platform::acquireLock(notesLock);
    if (Note* note = noteOf(object))
        removeAt(static_cast<size_t>(note - notes));
    platform::releaseLock(notesLock);
}

} // namespace kvarsel
