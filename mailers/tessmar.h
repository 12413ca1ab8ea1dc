#pragma once

namespace mailers {

// The body of the export Tessmar: mails the file at path with the subject
// kLogFileSubject and the two lines that describe the machine. 0 once handed
// off, -1 when no mail client could be bound or reached, or path is null.
int mailLogFile(const char* path);

} // namespace mailers
