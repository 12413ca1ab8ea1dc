// CSCAdm::error: the status as an English sentence in a modal error box.
#include "Kvarsel/CSCAdm.h"
#include "smartcard/error_text.h"
#include "platform/message_box.h"

void CSCAdm::error(unsigned long code) {
    if (showErrors == 0)
        return;
    char message[kvarsel::kErrorMessageSize];
    kvarsel::formatSmartCardError(code, message);
    platform::showErrorBox(message, kvarsel::kErrorCaption);
}
