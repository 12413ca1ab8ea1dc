#include "smartcard/object_registry.h"

#include "platform/lock.h"

#include <stdlib.h>

namespace kvarsel {
namespace {

struct Row {
    const void* object;
    unsigned long opens;
    bool hasContext;
    SCARDCONTEXT context;
};

// Plain data, constant-initialised, never destroyed: a detached notification
// thread may still run while the process runs its exit code. One row per
// object with opens or a context: a plain array.
platform::Lock rowsLock = KIT_LOCK_INITIALIZER;
Row* rows; // malloc'd, rowCount used of rowCapacity; freed when empty
size_t rowCount;
size_t rowCapacity;

// With the lock held.
Row* rowOf(const void* object) {
    for (size_t i = 0; i < rowCount; ++i) {
        if (rows[i].object == object)
            return &rows[i];
    }
    return nullptr;
}

// With the lock held: object's row, made empty if it has none; null when
// there is no room.
Row* rowMadeFor(const void* object) {
    if (Row* row = rowOf(object))
        return row;
    if (rowCount == rowCapacity) {
        size_t capacity = rowCapacity ? rowCapacity * 2 : 8;
        if (capacity > static_cast<size_t>(-1) / sizeof(Row))
            return nullptr;
        void* grown = realloc(rows, capacity * sizeof(Row));
        if (!grown)
            return nullptr;
        rows = static_cast<Row*>(grown);
        rowCapacity = capacity;
    }
    rows[rowCount] = Row{object, 0, false, 0};
    return &rows[rowCount++];
}

// With the lock held: removes the row if it holds nothing any more.
void dropIfEmpty(Row* row) {
    if (row->opens != 0 || row->hasContext)
        return;
    *row = rows[--rowCount];
    if (rowCount == 0) {
        free(rows);
        rows = nullptr;
        rowCapacity = 0;
    }
}

} // namespace

bool countOpenOf(const void* object) {
    platform::acquireLock(rowsLock);
    Row* row = rowMadeFor(object);
    bool counted = row && row->opens != static_cast<unsigned long>(-1);
    if (counted)
        ++row->opens;
    else if (row)
        dropIfEmpty(row);
    platform::releaseLock(rowsLock);
    return counted;
}

void noteContextOf(const void* object, SCARDCONTEXT context) {
    platform::acquireLock(rowsLock);
    if (Row* row = rowMadeFor(object)) {
        row->hasContext = true;
        row->context = context;
    }
    platform::releaseLock(rowsLock);
}

bool takeContextOf(const void* object, SCARDCONTEXT context) {
    platform::acquireLock(rowsLock);
    bool named = false;
    if (Row* row = rowOf(object)) {
        named = row->hasContext && row->context == context;
        row->hasContext = false;
        dropIfEmpty(row);
    }
    platform::releaseLock(rowsLock);
    return named;
}

void forgetContext(SCARDCONTEXT context) {
    platform::acquireLock(rowsLock);
    for (size_t i = rowCount; i-- > 0;) {
        if (rows[i].hasContext && rows[i].context == context) {
            rows[i].hasContext = false;
            dropIfEmpty(&rows[i]);
        }
    }
    platform::releaseLock(rowsLock);
}

unsigned long forgetObject(const void* object) {
    platform::acquireLock(rowsLock);
    unsigned long opens = 0;
    if (Row* row = rowOf(object)) {
        opens = row->opens;
        row->opens = 0;
        row->hasContext = false;
        dropIfEmpty(row);
    }
    platform::releaseLock(rowsLock);
    return opens;
}

} // namespace kvarsel
