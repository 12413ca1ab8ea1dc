// CSCAdm's virtual function table as a Visual C++ host expects it: the
// pointer before it leads to the class's run-time type information, and
// its one slot holds a vector deleting destructor. The rest of the library
// is compiled without RTTI, and clang puts a scalar deleting destructor in
// the table it makes; the table here replaces it at link time. Clang emits
// its table as a COMDAT of any selection, this one is of the largest; the
// linker merges the two selections as largest (as it does for objects
// built with and without RTTI), so this 8-byte table wins over the 4-byte
// one wherever the constructors and the destructor store the table.
#include "Kvarsel/CSCAdm.h"

#include <windows.h>

#include <stddef.h>

namespace {

// The records of the Visual C++ run-time type information for a class
// with no base class, 32-bit layout (absolute pointers).
struct TypeDescriptor {
    const void* typeInfoVftable; // the run time's type_info table
    void* spare;                 // written by type_info::name()
    char decoratedName[13];
};

struct BaseClassDescriptor;

struct ClassHierarchyDescriptor {
    unsigned long signature;
    unsigned long attributes; // 0: single, non-virtual inheritance
    unsigned long baseCount;  // the class itself included
    const BaseClassDescriptor* const* bases;
};

struct BaseClassDescriptor {
    TypeDescriptor* type;
    unsigned long containedBases;
    long memberOffset, vbtableOffset, vbaseOffset; // 0, -1, 0: not virtual
    unsigned long attributes;                      // 0x40: hierarchy below
    const ClassHierarchyDescriptor* hierarchy;
};

struct CompleteObjectLocator {
    unsigned long signature;
    unsigned long offset; // of this table's pointer in the complete object
    unsigned long constructorDisplacementOffset;
    TypeDescriptor* type;
    const ClassHierarchyDescriptor* hierarchy;
};

// Writable: the type descriptor's first word is set when the library
// loads, and type_info::name() keeps its answer in the spare word.
TypeDescriptor classType = {nullptr, nullptr, ".?AVCSCAdm@@"};
extern const ClassHierarchyDescriptor classHierarchy;
const BaseClassDescriptor classItself = {&classType, 0, 0, -1, 0, 0x40, &classHierarchy};
const BaseClassDescriptor* const classBases[] = {&classItself, nullptr};
const ClassHierarchyDescriptor classHierarchy = {0, 0, 1, classBases};

} // namespace

extern "C" {

extern const CompleteObjectLocator kvarselClassLocator;
const CompleteObjectLocator kvarselClassLocator = {0, 0, 0, &classType, &classHierarchy};

// Slot 0, called by the host as a __thiscall member with the flags: bit 1
// an array whose element count is stored in the 4 bytes before the first
// element (destroyed last to first, then the block from the count on given
// to operator delete[]); otherwise the object alone; bit 0 frees the
// memory, without it the caller does (clang's ::delete). Returns where the
// block starts, as the compiler's own deleting destructors do.
void* __attribute__((thiscall)) kvarselDeletingDestructor(CSCAdm* self, unsigned int flags) {
    if (flags & 2u) {
        size_t* count = reinterpret_cast<size_t*>(self) - 1;
        CSCAdm* element = self + *count;
        while (element != self) {
            --element;
            element->CSCAdm::~CSCAdm();
        }
        if (flags & 1u)
            CSCAdm::operator delete[](count);
        return count;
    }
    self->CSCAdm::~CSCAdm();
    if (flags & 1u)
        CSCAdm::operator delete(self);
    return self;
}

} // extern "C"

// The table: the locator's address, then slot 0, named as the compiler
// names CSCAdm's table.
__asm__(".section .rdata,\"dr\",largest,\"??_7CSCAdm@@6B@\"\n"
        ".p2align 2\n"
        ".long _kvarselClassLocator\n"
        ".globl \"??_7CSCAdm@@6B@\"\n"
        "\"??_7CSCAdm@@6B@\":\n"
        ".long _kvarselDeletingDestructor\n"
        ".text\n");

namespace kvarsel {

// A host's run time compares type_info records by their decorated names;
// the table pointer makes the descriptor a type_info of msvcrt.dll's. It
// is looked up rather than imported, so a system whose msvcrt.dll lacked
// it would still load the library (and name comparisons still work).
void completeClassTypeInfo() {
    HMODULE runtime = GetModuleHandleA("msvcrt.dll");
    if (runtime)
        classType.typeInfoVftable =
            reinterpret_cast<const void*>(GetProcAddress(runtime, "??_7type_info@@6B@"));
}

} // namespace kvarsel
