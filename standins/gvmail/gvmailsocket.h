#ifndef GVMAILSOCKET_H
#define GVMAILSOCKET_H

// The sockets of the library's sessions. Internal to the library.

#include <vmime/vmime.hpp>

// Makes the TCP connections of the sessions: writes are gathered and leave in one piece when the
// session next waits for the peer, and every wait, the server's name lookup included, ends on the
// session's time-out or stop request without leaving anything behind that still writes to it.
class GVMailSocket
{
public:
    static vmime::shared_ptr<vmime::net::socketFactory> factory();
};

#endif // GVMAILSOCKET_H
