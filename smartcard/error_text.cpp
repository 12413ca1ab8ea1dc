// The error box's sentences and the composition of its message.
#include "error_text.h"
#include "platform/text_format.h"

#include <stddef.h>

namespace kvarsel {

const char kErrorCaption[] = "Smart card error";

namespace {
const char kHeader[] = "Smart card operation failed with the following error: ";
const char kDefaultText[] = "Undefined error code.";

// Two runs of consecutive codes: 0x80100001 to 0x8010001E, and 0x80100065
// to 0x80100069.
const unsigned long kFirstRunStart = 0x80100001UL;
const char* const kFirstRun[] = {
    "An internal consistency check failed",
    "The action was cancelled by an SCardCancel request",
    "The supplied handle was invalid",
    "One or more of the supplied parameters could not be properly interpreted",
    "Registry startup information is missing or invalid",
    "Not enough memory available to complete this command",
    "An internal consistency timer has expired",
    "The data buffer to receive returned data is too small for the returned data",
    "The specified reader name is not recognized",
    "The user specified timeout value has expired",
    "The smart card cannot be accessed because of other connections outstanding",
    "The operation requires a Smart Card, but no Smart Card is currently in the device",
    "The specified smart card name is not recognized",
    "The system could not dispose of the media in the requested manner",
    ("The requested protocols are incompatible with the protocol currently in use with the "
     "smart card"),
    "The reader or smart card is not ready to accept commands",
    "One or more of the supplied parameters values could not be properly interpreted",
    "The action was cancelled by the system, presumably to log off or shut down",
    "An internal communications error has been detected",
    "An internal error has been detected, but the source is unknown",
    "An ATR obtained from the registry is not a valid ATR string",
    "An attempt was made to end a non-existent transaction",
    "The specified reader is not currently available for use",
    "PRIVATE -- Internal flag to force server termination",
    "The PCI Receive buffer was too small",
    "The reader driver does not meet minimal requirements for support",
    "The reader driver did not produce a unique reader name",
    "The smart card does not meet minimal requirements for support",
    "The Smart card resource manager is not running",
    "The Smart card resource manager has shut down",
};
const unsigned long kSecondRunStart = 0x80100065UL;
const char* const kSecondRun[] = {
    "The reader cannot communicate with the smart card, due to ATR configuration conflicts",
    "The smart card is not responding to a reset",
    "Power has been removed from the smart card, so that further communication is not possible",
    "The smart card has been reset, so any shared state information is invalid",
    "The smart card has been removed, so that further communication is not possible",
};

template <size_t N>
const char* lookUp(unsigned long code, unsigned long start, const char* const (&run)[N]) {
    return code >= start && code - start < N ? run[code - start] : nullptr;
}

unsigned long low32(unsigned long code) {
    return code & 0xFFFFFFFFUL;
}
} // namespace

const char* smartCardErrorText(unsigned long code) {
    code = low32(code);
    if (const char* text = lookUp(code, kFirstRunStart, kFirstRun))
        return text;
    if (const char* text = lookUp(code, kSecondRunStart, kSecondRun))
        return text;
    return kDefaultText;
}

void formatSmartCardError(unsigned long code, char (&message)[kErrorMessageSize]) {
    char text[kErrorTextSize];
    platform::formatText(text, sizeof text, "%s", smartCardErrorText(code));
    platform::formatText(message, sizeof message, "%s (0x%XL):\n\n%s", kHeader,
                         static_cast<unsigned int>(low32(code)), text);
}

} // namespace kvarsel
