#pragma once
// Kvarsel: a thin smart-card session object over the platform's PC/SC
// resource manager, which the library loads at run time (CSCAdm::open).
//
// Every method that calls PC/SC returns the platform's status word
// unchanged (SCARD_S_SUCCESS, 0, for success). A method called while its
// PC/SC entry point is not bound (before a successful open, or when the
// loaded PC/SC library lacks that entry point) makes no call and returns
// SCARD_E_NO_SERVICE (0x8010001D).

#if defined(_WIN32)
#include <windows.h>
#include <winscard.h>
#include <sys/timeb.h>
typedef SCARD_READERSTATEA KvarselReaderState;
// The C runtime's wall-clock reading: seconds (signed 32-bit), then
// milliseconds, time-zone offset and daylight flag. Visual C++ before 2005
// names that record _timeb (its time_t is 32-bit); later ones __timeb32.
#if defined(_MSC_VER) && _MSC_VER < 1400
typedef struct _timeb KvarselTimeStamp;
#else
typedef struct __timeb32 KvarselTimeStamp;
#endif
// A host whose headers make the record other than 12 bytes would lay the
// object out differently from the library: it does not compile.
typedef char KvarselTimeStampIs12Bytes[sizeof(KvarselTimeStamp) == 12 ? 1 : -1];
#define KVARSEL_CDECL __cdecl
#if defined(KVARSEL_BUILDING)
#define KVARSEL_API __declspec(dllexport)
#else
#define KVARSEL_API __declspec(dllimport)
#endif
#else
#include <PCSC/winscard.h>
#include <stddef.h>
#include <stdint.h>
typedef SCARD_READERSTATE KvarselReaderState;
// The same four fields as the Windows runtime's reading.
struct KvarselTimeStamp {
    int32_t time;
    uint16_t millitm;
    int16_t timezone;
    int16_t dstflag;
};
#define KVARSEL_API __attribute__((visibility("default")))
#define KVARSEL_CDECL
#endif

// Compilers before C++11 (Visual C++ before 2015 among them, whatever
// __cplusplus says) spell a function that throws nothing throw().
#if __cplusplus >= 201103L || (defined(_MSC_VER) && _MSC_VER >= 1900)
#define KVARSEL_NOEXCEPT noexcept
#else
#define KVARSEL_NOEXCEPT throw()
#endif

// The tag of new (std::nothrow), declared as every C++ library declares it,
// so that the header needs no C++ library header.
namespace std {
struct nothrow_t;
}

class KVARSEL_API CSCAdm {
  public:
    CSCAdm(int showErrors = 1);
    CSCAdm(const CSCAdm& source);
    CSCAdm& operator=(const CSCAdm& source);
    virtual ~CSCAdm();

    // An object or array a host makes with new comes from the library's own
    // heap (msvcrt.dll's on Windows) and goes back to it with delete or
    // delete[], through the virtual destructor, whatever C runtime the host
    // itself uses. Without memory, new gives a null pointer and constructs
    // nothing; no form throws. Placement new constructs in the caller's
    // buffer; the nothrow and the debug (file, line) forms allocate as the
    // plain one does. Each form has its matching delete.
    static void* KVARSEL_CDECL operator new(size_t size) KVARSEL_NOEXCEPT;
    static void KVARSEL_CDECL operator delete(void* object) KVARSEL_NOEXCEPT;
    static void* KVARSEL_CDECL operator new[](size_t size) KVARSEL_NOEXCEPT;
    static void KVARSEL_CDECL operator delete[](void* objects) KVARSEL_NOEXCEPT;
    static void* KVARSEL_CDECL operator new(size_t size, void* place) KVARSEL_NOEXCEPT;
    static void KVARSEL_CDECL operator delete(void* object, void* place) KVARSEL_NOEXCEPT;
    static void* KVARSEL_CDECL operator new[](size_t size, void* place) KVARSEL_NOEXCEPT;
    static void KVARSEL_CDECL operator delete[](void* objects, void* place) KVARSEL_NOEXCEPT;
    static void* KVARSEL_CDECL operator new(size_t size, const std::nothrow_t&) KVARSEL_NOEXCEPT;
    static void KVARSEL_CDECL operator delete(void* object, const std::nothrow_t&) KVARSEL_NOEXCEPT;
    static void* KVARSEL_CDECL operator new[](size_t size, const std::nothrow_t&) KVARSEL_NOEXCEPT;
    static void KVARSEL_CDECL operator delete[](void* objects,
                                                const std::nothrow_t&) KVARSEL_NOEXCEPT;
    static void* KVARSEL_CDECL operator new(size_t size, const char* file,
                                            int line) KVARSEL_NOEXCEPT;
    static void KVARSEL_CDECL operator delete(void* object, const char* file,
                                              int line) KVARSEL_NOEXCEPT;
    static void* KVARSEL_CDECL operator new[](size_t size, const char* file,
                                              int line) KVARSEL_NOEXCEPT;
    static void KVARSEL_CDECL operator delete[](void* objects, const char* file,
                                                int line) KVARSEL_NOEXCEPT;

    // Loads the PC/SC library and binds its entry points for every object:
    // 0, or 0xFFFFFFFF when the library cannot be loaded. Each successful
    // open is given back by this object's destructor (not by its copies).
    unsigned long open();

    // Establishes a context for this object. On failure the context held
    // before stays. On success a context that this object established
    // before (and still holds) is released: copies that share it then get
    // the platform's invalid-handle status until they connect themselves.
    unsigned long resourceManagerConnect();
    unsigned long resourceManagerDisconnect();
    // Call with *readers null for the size in characters, then with a
    // buffer of that size and the same length variable. If the list has
    // grown since, nothing is written and SCARD_E_INSUFFICIENT_BUFFER comes
    // back with the new size in *length. A length of (unsigned long)-1
    // (the platform's "allocate for me") is refused with
    // SCARD_E_INVALID_PARAMETER, as it is for cardState's ATR length and
    // transmit's receive length.
    unsigned long listReaders(char** readers, unsigned long* length);
    int cardConnect(char* reader, unsigned long preferredProtocols, unsigned long shareMode);
    int cardDisconnect(unsigned long disposition);
    int cardState(unsigned long* state, unsigned long* protocol, unsigned char* atr,
                  unsigned long* atrLength);
    int getCardConnected();
    void setCardDisconnected();
    unsigned long startTransaction();
    unsigned long endTransaction(unsigned long disposition);

    // Sends one command and times the platform call in milliseconds. A
    // command shorter than 4 bytes is refused with SCARD_E_INVALID_PARAMETER.
    unsigned long transmit(unsigned long protocol, unsigned char* send, unsigned long* sendLength,
                           unsigned char* receive, unsigned long* receiveLength);
    // The last transmit's duration; 0 before the first transmit.
    long getTransmitTime();

    // Waits on the caller's thread for a card in the first listed reader.
    // Returns the status as an int: on 64-bit systems compare it as 32 bits,
    // e.g. (unsigned int)status == SCARD_E_TIMEOUT.
    int waitForCard(unsigned long timeout, KvarselReaderState* unusedState, int unused);
    // Start a detached thread that notifies window with message when a card
    // comes into (or goes out of) the first listed reader: wParam 0, lParam
    // the reader's event state (SCARD_STATE_PRESENT set after an insertion;
    // SCARD_STATE_EMPTY or SCARD_STATE_MUTE after a removal). The first wait
    // lasts up to timeout ms; a removal wait whose card merely changes state
    // waits on without limit. Nothing is sent after a timeout or failure,
    // nor to window 0. -1 when no thread started (also when the thread's own
    // context cannot be established); otherwise on Windows the
    // thread's handle value (closed by the runtime when the thread ends),
    // elsewhere a positive serial number.
    int waitForCardInsert(unsigned long timeout, unsigned long window, unsigned long message);
    int waitForCardRemove(unsigned long timeout, unsigned long window, unsigned long message);

    // Shows the status as an English sentence in an error box, when this
    // object was constructed with showErrors nonzero.
    void error(unsigned long code);

  private:
    // The Windows builds pin this layout (smartcard/win/class_layout.cpp).
    friend struct CSCAdmLayout;
    void calcTransmitTime();

    SCARDCONTEXT context;
    SCARDHANDLE cardHandle;
    int cardConnected;
    int showErrors;
    KvarselTimeStamp transmitStart;
    KvarselTimeStamp transmitEnd;
    long transmitTime;
};

#if !defined(_WIN32)
// Where there are no windows, the host names a "window" by a number of its
// choosing and registers a receiver for it; the card waits' notification
// thread then calls the receiver with (window, message, 0, event state) and
// goes on only once it has returned, as SendMessageA does on Windows.
// Deliveries to one window come one at a time, each on the notifying
// thread; a number nobody registered gets nothing.
//
//   void onCard(unsigned long, unsigned long message, unsigned long, long state, void* host) {
//       static_cast<Host*>(host)->cardEvent(message, state);
//   }
//   kvarselRegisterWindow(7, onCard, &host);
//   adm.waitForCardInsert(30000, 7, kCardInserted);
//   ...
//   kvarselUnregisterWindow(7); // after this, onCard runs no more for 7
typedef void (*KvarselReceiver)(unsigned long window, unsigned long message, unsigned long wParam,
                                long lParam, void* user);
// 0, or -1 for window 0 or a null receiver. Registering a window again
// replaces its receiver.
extern "C" KVARSEL_API int kvarselRegisterWindow(unsigned long window, KvarselReceiver receiver,
                                                 void* user);
// Returns once a delivery to window that is under way has returned (unless
// called from inside it); no delivery to window starts afterwards.
extern "C" KVARSEL_API void kvarselUnregisterWindow(unsigned long window);
#endif
