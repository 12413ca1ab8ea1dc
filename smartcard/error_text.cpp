// The error box's sentences and the composition of its message.
#include "smartcard/error_text.h"
#include "platform/text_format.h"

namespace kvarsel {

const char kErrorCaption[] = "Smart card error";

namespace {
const char kHeader[] = "Smart card operation failed with the following error: ";
const char kDefaultText[] = "Undefined error code.";

// Each status with its sentence.
struct ErrorText {
    unsigned long code;
    const char* text;
};
const ErrorText kErrorTexts[] = {
    {0x80100001UL, "An internal consistency check failed"},
    {0x80100002UL, "The action was cancelled by an SCardCancel request"},
    {0x80100003UL, "The supplied handle was invalid"},
    {0x80100004UL, "One or more of the supplied parameters could not be properly interpreted"},
    {0x80100005UL, "Registry startup information is missing or invalid"},
    {0x80100006UL, "Not enough memory available to complete this command"},
    {0x80100007UL, "An internal consistency timer has expired"},
    {0x80100008UL, "The data buffer to receive returned data is too small for the returned data"},
    {0x80100009UL, "The specified reader name is not recognized"},
    {0x8010000AUL, "The user specified timeout value has expired"},
    {0x8010000BUL, "The smart card cannot be accessed because of other connections outstanding"},
    {0x8010000CUL,
     "The operation requires a Smart Card, but no Smart Card is currently in the device"},
    {0x8010000DUL, "The specified smart card name is not recognized"},
    {0x8010000EUL, "The system could not dispose of the media in the requested manner"},
    {0x8010000FUL,
     "The requested protocols are incompatible with the protocol currently in use with the "
     "smart card"},
    {0x80100010UL, "The reader or smart card is not ready to accept commands"},
    {0x80100011UL,
     "One or more of the supplied parameters values could not be properly interpreted"},
    {0x80100012UL, "The action was cancelled by the system, presumably to log off or shut down"},
    {0x80100013UL, "An internal communications error has been detected"},
    {0x80100014UL, "An internal error has been detected, but the source is unknown"},
    {0x80100015UL, "An ATR obtained from the registry is not a valid ATR string"},
    {0x80100016UL, "An attempt was made to end a non-existent transaction"},
    {0x80100017UL, "The specified reader is not currently available for use"},
    {0x80100018UL, "PRIVATE -- Internal flag to force server termination"},
    {0x80100019UL, "The PCI Receive buffer was too small"},
    {0x8010001AUL, "The reader driver does not meet minimal requirements for support"},
    {0x8010001BUL, "The reader driver did not produce a unique reader name"},
    {0x8010001CUL, "The smart card does not meet minimal requirements for support"},
    {0x8010001DUL, "The Smart card resource manager is not running"},
    {0x8010001EUL, "The Smart card resource manager has shut down"},
    {0x80100065UL,
     "The reader cannot communicate with the smart card, due to ATR configuration conflicts"},
    {0x80100066UL, "The smart card is not responding to a reset"},
    {0x80100067UL,
     "Power has been removed from the smart card, so that further communication is not possible"},
    {0x80100068UL, "The smart card has been reset, so any shared state information is invalid"},
    {0x80100069UL,
     "The smart card has been removed, so that further communication is not possible"},
};

unsigned long low32(unsigned long code) {
    return code & 0xFFFFFFFFUL;
}
} // namespace

const char* smartCardErrorText(unsigned long code) {
    code = low32(code);
    for (const ErrorText& row : kErrorTexts) {
        if (row.code == code)
            return row.text;
    }
    return kDefaultText;
}

void formatSmartCardError(unsigned long code, char (&message)[kErrorMessageSize]) {
    char text[kErrorTextSize];
    platform::formatText(text, sizeof text, "%s", smartCardErrorText(code));
    platform::formatText(message, sizeof message, "%s (0x%XL):\n\n%s", kHeader,
                         static_cast<unsigned int>(low32(code)), text);
}

} // namespace kvarsel
