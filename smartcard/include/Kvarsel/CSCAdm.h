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
// milliseconds, time-zone offset and daylight flag.
typedef struct __timeb32 KvarselTimeStamp;
#if defined(KVARSEL_BUILDING)
#define KVARSEL_API __declspec(dllexport)
#else
#define KVARSEL_API __declspec(dllimport)
#endif
#else
#include <PCSC/winscard.h>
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
#endif

class KVARSEL_API CSCAdm {
  public:
    CSCAdm(int showErrors = 1);
    CSCAdm(const CSCAdm& source);
    CSCAdm& operator=(const CSCAdm& source);
    virtual ~CSCAdm();

    // Loads the PC/SC library and binds its entry points for every object:
    // 0, or 0xFFFFFFFF when the library cannot be loaded. Each successful
    // open is given back by this object's destructor (not by its copies).
    unsigned long open();

    unsigned long resourceManagerConnect();
    unsigned long resourceManagerDisconnect();
    // Call with *readers null for the size in characters, then with a
    // buffer of that size and the same length variable. If the list has
    // grown since, nothing is written and SCARD_E_INSUFFICIENT_BUFFER comes
    // back with the new size in *length.
    unsigned long listReaders(char** readers, unsigned long* length);
    int cardConnect(char* reader, unsigned long preferredProtocols, unsigned long shareMode);
    int cardDisconnect(unsigned long disposition);
    int cardState(unsigned long* state, unsigned long* protocol, unsigned char* atr,
                  unsigned long* atrLength);
    int getCardConnected();
    void setCardDisconnected();
    unsigned long startTransaction();
    unsigned long endTransaction(unsigned long disposition);

    // Sends one command and times the platform call in milliseconds.
    unsigned long transmit(unsigned long protocol, unsigned char* send, unsigned long* sendLength,
                           unsigned char* receive, unsigned long* receiveLength);
    // The last transmit's duration; 0 before the first transmit.
    long getTransmitTime();

    // Waits on the caller's thread for a card in the first listed reader.
    int waitForCard(unsigned long timeout, KvarselReaderState* unusedState, int unused);
    // Start a detached thread that notifies window with message when a card
    // comes into (or goes out of) the first listed reader. -1 when no
    // thread started; otherwise the thread's handle value.
    int waitForCardInsert(unsigned long timeout, unsigned long window, unsigned long message);
    int waitForCardRemove(unsigned long timeout, unsigned long window, unsigned long message);

    // Shows the status as an English sentence in an error box, when this
    // object was constructed with showErrors nonzero.
    void error(unsigned long code);

  private:
    void calcTransmitTime();

    SCARDCONTEXT context;
    SCARDHANDLE cardHandle;
    int cardConnected;
    int showErrors;
    KvarselTimeStamp transmitStart;
    KvarselTimeStamp transmitEnd;
    long transmitTime;
};
