#pragma once
// Sequentially consistent operations on a word or pointer that threads share
// without a lock (each is a full barrier). Windows: the Interlocked
// functions, which Windows 98 and NT 4.0 have and compilers expand inline;
// elsewhere the compiler's atomic builtins.
namespace platform {

// Adds delta and returns the new value.
unsigned long atomicAdd(volatile unsigned long* word, unsigned long delta);
unsigned long atomicLoad(volatile unsigned long* word);
// Stores desired if the word holds *expected and returns true; otherwise
// puts the word's value into *expected and returns false.
bool atomicCompareExchange(volatile unsigned long* word, unsigned long* expected,
                           unsigned long desired);
void* atomicLoadPointer(void* volatile* slot);
void atomicStorePointer(void* volatile* slot, void* value);

} // namespace platform
