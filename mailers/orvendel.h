#pragma once

namespace mailers {

// The installation-log mailer's run: describes the machine, collects the
// host's installation logs and hands both to the mail client. 0 once the
// message has been handed off, -1 when no mail client could be bound or
// reached.
int runOrvendel();

} // namespace mailers
