#pragma once

class Fmain;

// Linking again after the server link failed.
namespace client {

// Runs the start sequence again from the server link on (link, registration, captcha,
// page) while the status label reads "联网失败": when the user presses the label, and
// once each time the system reports that the network came back (where it can tell).
// Never two runs at once, never while a run of the start sequence is under way or a
// request waits for the server: a press then does nothing, and the network's return is
// acted on once the client is idle, if the link still failed.
void connectRelink(Fmain& window);

// What the system's report that the network came back does (connectRelink starts the
// watch once a link has failed): links again now if the link failed and the client is
// idle, or once it is idle if it is busy.
void networkCameBack(Fmain& window);

}  // namespace client
