#pragma once
// The texts of the smart card error box: an English sentence for each
// PC/SC status the library knows, composed into the box's message.

namespace kvarsel {

constexpr int kErrorTextSize = 100;    // the longest sentence has 95 characters
constexpr int kErrorMessageSize = 180; // the longest message has 166

extern const char kErrorCaption[];

// The sentence for a status; "Undefined error code." for any status
// without one of its own. Only the low 32 bits of code count (see
// formatSmartCardError).
const char* smartCardErrorText(unsigned long code);

// Composes the box's message for a status:
// "<header> (0x<code>L):\n\n<sentence>". PC/SC status words are 32-bit;
// a status that went through a signed int on a 64-bit system arrives
// sign-extended, so only its low 32 bits are looked up and printed.
void formatSmartCardError(unsigned long code, char (&message)[kErrorMessageSize]);

} // namespace kvarsel
