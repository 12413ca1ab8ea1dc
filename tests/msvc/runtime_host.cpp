// A host in the shape a current Visual C++ builds (/GR /EHsc, its C++
// support from vcruntime140.dll, its C runtime ucrtbase.dll, not msvcrt.dll)
// driving Kvarsel.dll: type information of the library's objects, the
// class table's deleting destructor called as such a host calls it, and
// every form of new. Built again with stdcall (/Gz) and vectorcall (/Gv)
// as the default calling convention.
#include "Kvarsel/CSCAdm.h"
#include "host_start.h"

#include <windows.h>

#include <stdlib.h>
#include <string.h>

// The run time's type_info, as vcruntime140.dll implements it (the host has
// no C++ library headers).
struct __std_type_info_data {
    const char* undecoratedName;
    const char decoratedName[1];
};
extern "C" int __cdecl __std_type_info_compare(const __std_type_info_data*,
                                               const __std_type_info_data*);
extern "C" const char* __cdecl __std_type_info_name(__std_type_info_data*, SLIST_HEADER*);
class type_info {
  public:
    virtual ~type_info();
    bool operator==(const type_info& other) const {
        return __std_type_info_compare(&data, &other.data) == 0;
    }
    const char* raw_name() const { return data.decoratedName; }
    const char* name() const;

  private:
    mutable __std_type_info_data data;
};
// The table of the host's own type descriptors: vcruntime140.dll under Wine
// does not export it, and nothing calls through it.
extern const void* const hostTypeInfoTable[1] __asm__("??_7type_info@@6B@");
const void* const hostTypeInfoTable[1] = {nullptr};
namespace std {
using ::type_info;
struct nothrow_t {};
const nothrow_t nothrow = {};
} // namespace std

namespace {

SLIST_HEADER nameList; // type_info::name()'s cache of undecorated names

// The host's global new and delete, counted: every object of the library
// must come from its allocator, none from the host's.
long hostAllocations = 0;

} // namespace

const char* type_info::name() const {
    return __std_type_info_name(&data, &nameList);
}

void* __cdecl operator new(size_t size) {
    ++hostAllocations;
    return malloc(size);
}
void* __cdecl operator new[](size_t size) {
    ++hostAllocations;
    return malloc(size);
}
void __cdecl operator delete(void* block) noexcept {
    free(block);
}
void __cdecl operator delete(void* block, size_t) noexcept {
    free(block);
}
void __cdecl operator delete[](void* block) noexcept {
    free(block);
}
void __cdecl operator delete[](void* block, size_t) noexcept {
    free(block);
}

class HostAdm : public CSCAdm {
  public:
    HostAdm() : CSCAdm(0) {}
    char extra[20];
};

namespace {

// typeid and dynamic_cast on an object, by the answers that should come.
void typeAnswers(const char* what, CSCAdm* object, bool hostMade) {
    host::print("== type of %s", what);
    try {
        const type_info& type = typeid(*object);
        HOST_CHECK(strcmp(type.raw_name(), hostMade ? ".?AVHostAdm@@" : ".?AVCSCAdm@@") == 0);
        HOST_CHECK((type == typeid(CSCAdm)) != hostMade);
        HOST_CHECK((type == typeid(HostAdm)) == hostMade);
        if (!hostMade)
            HOST_CHECK(strcmp(type.name(), "class CSCAdm") == 0);
        HOST_CHECK((dynamic_cast<HostAdm*>(object) != nullptr) == hostMade);
        HOST_CHECK(dynamic_cast<void*>(object) == object);
        bool refused = false;
        try {
            (void)dynamic_cast<HostAdm&>(*object);
        } catch (...) {
            refused = true;
        }
        HOST_CHECK(refused != hostMade);
    } catch (...) {
        HOST_CHECK(false && "typeid or dynamic_cast threw");
    }
}

void typeInformation() {
    CSCAdm* heap = new CSCAdm(0);
    typeAnswers("a heap object", heap, false);
    delete heap;
    CSCAdm stack(0);
    typeAnswers("a stack object", &stack, false);
    CSCAdm* derived = new HostAdm;
    typeAnswers("an object of a host class", derived, true);
    delete derived;
}

// The PC/SC library is held by the host only while no object of the
// library holds it: given back once, it is gone.
bool pcscLibraryReleased(HMODULE hostReference) {
    FreeLibrary(hostReference);
    return GetModuleHandleA("winscard.dll") == nullptr;
}

// Slot 0 of the class table, as a Visual C++ host calls it for delete,
// delete[] and ::delete: __thiscall, the flags on the stack.
typedef void*(__thiscall* DeletingDestructor)(CSCAdm* object, unsigned int flags);
DeletingDestructor slot0(CSCAdm* object) {
    return (*reinterpret_cast<DeletingDestructor* const*>(object))[0];
}

// Each case builds `count` objects (one, not as an array, without bit 1), opens
// each (a reference to the PC/SC library), calls slot 0 with the flags and
// checks the answer, the references and, when the call did not free, frees
// the memory the host's way.
void deletingDestructor() {
    struct Case {
        unsigned int flags;
        size_t count;
    } const cases[] = {{1, 0}, {0, 0}, {3, 3}, {2, 3}, {3, 1}};
    for (const Case& c : cases) {
        bool array = c.flags & 2;
        size_t count = array ? c.count : 1;
        host::print("== slot 0 with flags %d on %d object(s)", static_cast<int>(c.flags),
                    static_cast<int>(count));
        HMODULE pcsc = LoadLibraryA("winscard.dll");
        // As new CSCAdm[count] lays it out: the count, then the elements.
        void* block = array ? CSCAdm::operator new[](sizeof(size_t) + count * sizeof(CSCAdm))
                            : CSCAdm::operator new(sizeof(CSCAdm));
        if (!HOST_CHECK(block != nullptr))
            return;
        CSCAdm* first = reinterpret_cast<CSCAdm*>(array ? static_cast<char*>(block) + 4 : block);
        if (array)
            *static_cast<size_t*>(block) = count;
        for (size_t i = 0; i < count; ++i) {
            new (first + i) CSCAdm(0);
            HOST_CHECK(first[i].open() == 0);
        }
        void* answer = slot0(first)(first, c.flags);
        HOST_CHECK(answer == block);
        if (!(c.flags & 1)) {
            if (array)
                CSCAdm::operator delete[](block);
            else
                CSCAdm::operator delete(block);
        }
        HOST_CHECK(pcscLibraryReleased(pcsc));
    }
}

// new in each form, with its delete; and the array forms a Visual C++
// host compiles to slot 0 with flags 3.
void newForms() {
    host::print("== new in every form");
    HMODULE pcsc = LoadLibraryA("winscard.dll");
    CSCAdm* plain = new CSCAdm(0);
    CSCAdm* array = new CSCAdm[3];
    CSCAdm* quiet = new (std::nothrow) CSCAdm(0);
    CSCAdm* quietArray = new (std::nothrow) CSCAdm[2];
    CSCAdm* traced = new (__FILE__, __LINE__) CSCAdm(0);
    CSCAdm* tracedArray = new (__FILE__, __LINE__) CSCAdm[2];
    alignas(8) static char buffer[2 * sizeof(CSCAdm) + 8];
    CSCAdm* placed = new (buffer) CSCAdm(0);
    CSCAdm* placedArray = new (buffer + sizeof(CSCAdm)) CSCAdm[1];
    HOST_CHECK(plain && array && quiet && quietArray && traced && tracedArray);
    HOST_CHECK(static_cast<void*>(placed) == buffer);
    HOST_CHECK(reinterpret_cast<char*>(placedArray) >= buffer + sizeof(CSCAdm));
    HOST_CHECK(array[2].open() == 0 && quietArray[1].open() == 0 && tracedArray[1].open() == 0);
    HOST_CHECK(placed->open() == 0 && quiet->open() == 0 && traced->open() == 0);
    delete plain;
    delete[] array;
    delete quiet;
    delete[] quietArray;
    delete traced;
    delete[] tracedArray;
    placed->~CSCAdm();
    placedArray[0].~CSCAdm();
    HOST_CHECK(hostAllocations == 0);
    HOST_CHECK(pcscLibraryReleased(pcsc));
}

} // namespace

int __cdecl hostMain(int, char**) {
    typeInformation();
    deletingDestructor();
    newForms();
    host::print("%d failed", host::failures());
    return host::failures() == 0 ? 0 : 1;
}
