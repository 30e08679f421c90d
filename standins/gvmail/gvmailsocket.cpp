#include "gvmailsocket.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Past this much pending output it goes out at once, so a large message is not held whole.
constexpr size_t flushSize = 256 * 1024;
// How often a wait looks at the time-out and at the client's stop request.
constexpr int sliceMs = 50;
// With further addresses of the server to try, one that neither answers nor refuses is left after this.
constexpr int nextAddressMs = 5000;

using Clock = std::chrono::steady_clock;

[[noreturn]] void throwSocketError(int err)
{
    char text[256];
    throw vmime::exceptions::socket_exception(::strerror_r(err, text, sizeof text));
}

// Whether a wait has to end: the time-out passed (or the client asked to stop).
bool timedOut(const vmime::shared_ptr<vmime::net::timeoutHandler>& handler)
{
    if (!handler || !handler->isTimeOut())
        return false;
    if (handler->handleTimeOut()) {
        handler->resetTimeOut();
        return false;
    }
    return true;
}

struct Address
{
    sockaddr_storage address{};
    socklen_t length = 0;
    int family = 0;
};

// What a resolver call hands back; shared by the caller and the thread that makes the call.
struct Lookup
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    int error = 0;
    std::vector<Address> addresses;
    std::string name;
};

// Runs a blocking resolver call on a thread of its own, which holds copies of everything the call
// reads and writes its answer into a record it shares with the caller. The caller waits while its
// time-out lets it; one that stops waiting just leaves, and the thread ends on its own and frees
// the record (glibc's asynchronous lookup, cancelled late, writes into memory its caller has freed).
std::shared_ptr<Lookup> runLookup(std::function<void(Lookup&)> call,
                                  const vmime::shared_ptr<vmime::net::timeoutHandler>& handler)
{
    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, call = std::move(call)] {
            Lookup answer;
            call(answer);
            const std::lock_guard<std::mutex> lock(lookup->mutex);
            lookup->error = answer.error;
            lookup->addresses = std::move(answer.addresses);
            lookup->name = std::move(answer.name);
            lookup->done = true;
            lookup->finished.notify_all();
        }).detach();
    } catch (const std::system_error& e) {
        throw vmime::exceptions::connection_error(std::string("Cannot start the name lookup: ") + e.what());
    }
    std::unique_lock<std::mutex> lock(lookup->mutex);
    while (!lookup->finished.wait_for(lock, std::chrono::milliseconds(sliceMs), [&lookup] { return lookup->done; })) {
        lock.unlock();
        if (timedOut(handler))
            throw vmime::exceptions::operation_timed_out();
        lock.lock();
    }
    return lookup;
}

void collect(const addrinfo* list, std::vector<Address>& out)
{
    for (const addrinfo* a = list; a; a = a->ai_next) {
        if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) || a->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        Address address;
        std::memcpy(&address.address, a->ai_addr, a->ai_addrlen);
        address.length = a->ai_addrlen;
        address.family = a->ai_family;
        out.push_back(address);
    }
}

// The server's addresses. A numeric address is read at once; a name is looked up by the resolver.
std::vector<Address> resolve(const std::string& host, vmime::port_t port,
                             const vmime::shared_ptr<vmime::net::timeoutHandler>& handler)
{
    const std::string service = std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    std::vector<Address> addresses;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) == 0) {
        collect(list, addresses);
        ::freeaddrinfo(list);
        return addresses;
    }
    hints.ai_flags = AI_NUMERICSERV;
    const auto lookup = runLookup(
        [host, service, hints](Lookup& answer) {
            addrinfo* found = nullptr;
            answer.error = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
            if (answer.error == 0) {
                collect(found, answer.addresses);
                ::freeaddrinfo(found);
            }
        },
        handler);
    if (lookup->error != 0)
        throw vmime::exceptions::connection_error(std::string("Cannot resolve address: ") + ::gai_strerror(lookup->error));
    return lookup->addresses;
}

bool isNumeric(const std::string& host)
{
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0)
        return false;
    ::freeaddrinfo(list);
    return true;
}

// A TCP connection of a session. It gathers what the session writes and puts it on the wire in
// one piece when the session next waits for the peer: the SMTP data and its closing "." then
// leave together, so the peer's delayed acknowledgement no longer holds the second small write
// back (Nagle). Every wait, the name lookup's included, ends on the time-out or the stop request.
class MailSocket : public vmime::net::socket
{
public:
    explicit MailSocket(vmime::shared_ptr<vmime::net::timeoutHandler> handler)
        : m_handler(std::move(handler))
    {
    }
    ~MailSocket() override { closeDescriptor(); }

    void connect(const vmime::string& address, const vmime::port_t port) override
    {
        closeDescriptor();
        m_pending.clear();
        m_server = address;
        m_peerName.clear();
        if (m_handler)
            m_handler->resetTimeOut();
        const std::vector<Address> addresses = resolve(address, port, m_handler);
        int error = EHOSTUNREACH;
        for (size_t i = 0; i < addresses.size() && m_desc < 0; ++i) {
            const bool last = i + 1 == addresses.size();
            error = connectTo(addresses[i], last);
        }
        if (m_desc < 0) {
            try {
                throwSocketError(error);
            } catch (const vmime::exceptions::socket_exception& e) {
                throw vmime::exceptions::connection_error("Error while connecting socket.", e);
            }
        }
    }

    bool isConnected() const override
    {
        if (m_desc < 0)
            return false;
        char byte;
        return ::recv(m_desc, &byte, 1, MSG_PEEK | MSG_DONTWAIT) != 0;
    }

    void disconnect() override
    {
        try {
            flush();
        } catch (const std::exception&) {
            // Leaving anyway: what was not sent no longer matters.
        }
        m_pending.clear();
        if (m_desc >= 0)
            ::shutdown(m_desc, SHUT_RDWR);
        closeDescriptor();
    }

    bool waitForRead(const int msecs) override
    {
        flush();
        return waitFor(POLLIN, msecs);
    }
    bool waitForWrite(const int msecs) override { return waitFor(POLLOUT, msecs); }

    void receive(vmime::string& buffer) override
    {
        vmime::byte_t data[16384];
        const size_t n = receiveRaw(data, sizeof data);
        buffer.assign(reinterpret_cast<const char*>(data), n);
    }

    size_t receiveRaw(vmime::byte_t* buffer, const size_t count) override
    {
        flush();
        m_status &= ~STATUS_WOULDBLOCK;
        if (!waitFor(POLLIN, sliceMs)) {
            m_status |= STATUS_WOULDBLOCK;
            return 0;
        }
        const ssize_t n = ::recv(m_desc, buffer, count, 0);
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                throwSocketError(errno);
            m_status |= STATUS_WOULDBLOCK;
            return 0;
        }
        if (n == 0)
            throwSocketError(ENOTCONN);
        if (m_handler)
            m_handler->resetTimeOut();
        return size_t(n);
    }

    void send(const vmime::string& buffer) override { gather(buffer.data(), buffer.size()); }
    void send(const char* str) override { gather(str, ::strlen(str)); }
    void sendRaw(const vmime::byte_t* buffer, const size_t count) override
    {
        gather(reinterpret_cast<const char*>(buffer), count);
    }
    size_t sendRawNonBlocking(const vmime::byte_t* buffer, const size_t count) override
    {
        gather(reinterpret_cast<const char*>(buffer), count);
        return count;
    }

    size_t getBlockSize() const override { return 16384; }
    unsigned int getStatus() const override { return m_status; }

    // The name certificates are checked against: the server as the account names it, or for a
    // numeric address its host name, looked up like any other name.
    const vmime::string getPeerName() const override
    {
        if (!m_peerName.empty())
            return m_peerName;
        m_peerName = m_server;
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        if (m_desc >= 0 && isNumeric(m_server)
            && ::getpeername(m_desc, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
            try {
                const auto lookup = runLookup(
                    [peer, length](Lookup& answer) {
                        char host[NI_MAXHOST];
                        answer.error = ::getnameinfo(reinterpret_cast<const sockaddr*>(&peer), length, host,
                                                     sizeof host, nullptr, 0, NI_NAMEREQD);
                        if (answer.error == 0)
                            answer.name = host;
                    },
                    m_handler);
                if (lookup->error == 0 && !lookup->name.empty())
                    m_peerName = lookup->name;
            } catch (const vmime::exception&) {
                // No name in time: the address stands for it, and the session's next wait ends.
            }
        }
        return m_peerName;
    }

    const vmime::string getPeerAddress() const override
    {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        if (::getpeername(m_desc, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
            throwSocketError(errno);
        char text[INET6_ADDRSTRLEN] = {};
        const void* at = peer.ss_family == AF_INET6
                             ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_addr)
                             : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(&peer)->sin_addr);
        if (!::inet_ntop(peer.ss_family, at, text, sizeof text))
            throwSocketError(errno);
        return text;
    }

    vmime::shared_ptr<vmime::net::timeoutHandler> getTimeoutHandler() override { return m_handler; }
    void setTracer(vmime::shared_ptr<vmime::net::tracer> tracer) override { m_tracer = std::move(tracer); }
    vmime::shared_ptr<vmime::net::tracer> getTracer() override { return m_tracer; }

private:
    void closeDescriptor()
    {
        if (m_desc >= 0)
            ::close(m_desc);
        m_desc = -1;
    }

    // Connects to one address; 0 when connected, else the error. Without further addresses the
    // attempt lasts as long as the time-out lets it.
    int connectTo(const Address& address, bool last)
    {
        const int fd = ::socket(address.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return errno;
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
        int error = 0;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0) {
            error = errno;
            if (error == EINPROGRESS || error == EINTR || error == EAGAIN)
                error = awaitConnection(fd, last);
        }
        if (error != 0) {
            ::close(fd);
            return error;
        }
        m_desc = fd;
        return 0;
    }

    int awaitConnection(int fd, bool last)
    {
        const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(nextAddressMs);
        for (;;) {
            pollfd p{fd, POLLOUT, 0};
            const int ready = ::poll(&p, 1, sliceMs);
            if (ready < 0 && errno != EINTR && errno != EAGAIN)
                return errno;
            if (ready > 0) {
                int error = 0;
                socklen_t length = sizeof error;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                    return errno;
                return error;
            }
            if (timedOut(m_handler)) {
                ::close(fd);
                throw vmime::exceptions::operation_timed_out();
            }
            if (!last && Clock::now() >= giveUp)
                return ETIMEDOUT;
        }
    }

    // Whether the socket is ready within msecs; throws when the time-out passes first.
    bool waitFor(short events, int msecs)
    {
        if (m_desc < 0)
            throwSocketError(ENOTCONN);
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(msecs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            pollfd p{m_desc, events, 0};
            const int ready = ::poll(&p, 1, int(std::clamp<long long>(left, 0, sliceMs)));
            if (ready < 0 && errno != EINTR && errno != EAGAIN)
                throwSocketError(errno);
            // An error or a hang-up is seen by the read or write that follows.
            if (ready > 0)
                return true;
            if (timedOut(m_handler))
                throw vmime::exceptions::operation_timed_out();
            if (left <= 0)
                return false;
        }
    }

    void gather(const char* data, size_t size)
    {
        m_pending.append(data, size);
        if (m_pending.size() >= flushSize)
            flush();
    }

    void flush()
    {
        if (m_pending.empty())
            return;
        vmime::string out;
        out.swap(m_pending);
        const char* p = out.data();
        size_t left = out.size();
        while (left > 0) {
            if (m_desc < 0)
                throwSocketError(ENOTCONN);
            const ssize_t n = ::send(m_desc, p, left, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    throwSocketError(errno);
                waitFor(POLLOUT, sliceMs);
                continue;
            }
            p += n;
            left -= size_t(n);
        }
        if (m_handler)
            m_handler->resetTimeOut();
    }

    vmime::shared_ptr<vmime::net::timeoutHandler> m_handler;
    vmime::shared_ptr<vmime::net::tracer> m_tracer;
    int m_desc = -1;
    unsigned int m_status = 0;
    vmime::string m_server;
    mutable vmime::string m_peerName;
    vmime::string m_pending;
};

class MailSocketFactory : public vmime::net::socketFactory
{
public:
    vmime::shared_ptr<vmime::net::socket> create() override
    {
        return vmime::make_shared<MailSocket>(vmime::shared_ptr<vmime::net::timeoutHandler>());
    }
    vmime::shared_ptr<vmime::net::socket> create(vmime::shared_ptr<vmime::net::timeoutHandler> th) override
    {
        return vmime::make_shared<MailSocket>(std::move(th));
    }
};

} // namespace

vmime::shared_ptr<vmime::net::socketFactory> GVMailSocket::factory()
{
    return vmime::make_shared<MailSocketFactory>();
}
