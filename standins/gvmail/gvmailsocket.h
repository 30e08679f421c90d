#ifndef GVMAILSOCKET_H
#define GVMAILSOCKET_H

// The sockets of the library's sessions. Internal to the library.

#include <vmime/vmime.hpp>

// Makes sockets that gather what a session writes and put it on the wire in one piece when the
// session next waits for the peer. The SMTP data and its closing "." then leave together, so the
// peer's delayed acknowledgement no longer holds the second small write back (Nagle).
class GVMailSocket
{
public:
    static vmime::shared_ptr<vmime::net::socketFactory> factory();
};

#endif // GVMAILSOCKET_H
