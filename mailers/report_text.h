#pragma once

namespace mailers {

// The mailers' user-visible texts (Windows-1252), spelled here only; the
// golden test of this table spells them once more. Tests of behaviour
// compare with these names.
//
// The notice shown when no mail client can be bound or reached, and its
// caption.
extern const char kNoMailClientText[];
extern const char kNoMailClientCaption[];
// The subjects: Orvendel's message with the installation logs, Tessmar's
// with its caller's one file.
extern const char kInstallLogSubject[];
extern const char kLogFileSubject[];
// The report's lines, as printf formats: the installation folder (a
// length and the folder, kUnknownInstallDir when there is none), the count
// of logs found, the machine description's label for the Windows line and
// its browser line (version, language).
extern const char kInstallDirLine[];
extern const char kUnknownInstallDir[];
extern const char kLogCountLine[];
extern const char kSystemLabel[];
extern const char kBrowserLine[];

// The mail body: 1000 bytes with the terminator, zero-filled, built by
// formatted appends at a running end. An append that would not fit is cut
// at the room left, so the text stays terminated inside its 1000 bytes
// whatever the lookups deliver.
class ReportText {
  public:
    static constexpr int kCapacity = 1000;

    // printf-style.
    void append(const char* format, ...);
    const char* text() const { return text_; }
    int length() const { return end_; }

  private:
    char text_[kCapacity] = {};
    int end_ = 0;
};

} // namespace mailers
