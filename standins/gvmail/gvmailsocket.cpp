#include "gvmailsocket.h"

#include <cstring>

#include <vmime/platform.hpp>

namespace {

// Past this much pending output it goes out at once, so a large message is not held whole.
constexpr size_t flushSize = 256 * 1024;

class GatheringSocket : public vmime::net::socket
{
public:
    explicit GatheringSocket(vmime::shared_ptr<vmime::net::socket> inner)
        : m_inner(std::move(inner))
    {
    }

    void connect(const vmime::string& address, const vmime::port_t port) override
    {
        m_pending.clear();
        m_inner->connect(address, port);
    }
    bool isConnected() const override { return m_inner->isConnected(); }
    void disconnect() override
    {
        try {
            flush();
        } catch (const std::exception&) {
            // Leaving anyway: what was not sent no longer matters.
        }
        m_pending.clear();
        m_inner->disconnect();
    }

    bool waitForRead(const int msecs) override
    {
        flush();
        return m_inner->waitForRead(msecs);
    }
    bool waitForWrite(const int msecs) override { return m_inner->waitForWrite(msecs); }

    void receive(vmime::string& buffer) override
    {
        flush();
        m_inner->receive(buffer);
    }
    size_t receiveRaw(vmime::byte_t* buffer, const size_t count) override
    {
        flush();
        return m_inner->receiveRaw(buffer, count);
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

    size_t getBlockSize() const override { return m_inner->getBlockSize(); }
    unsigned int getStatus() const override { return m_inner->getStatus(); }
    const vmime::string getPeerName() const override { return m_inner->getPeerName(); }
    const vmime::string getPeerAddress() const override { return m_inner->getPeerAddress(); }
    vmime::shared_ptr<vmime::net::timeoutHandler> getTimeoutHandler() override
    {
        return m_inner->getTimeoutHandler();
    }
    void setTracer(vmime::shared_ptr<vmime::net::tracer> tracer) override { m_inner->setTracer(tracer); }
    vmime::shared_ptr<vmime::net::tracer> getTracer() override { return m_inner->getTracer(); }

private:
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
        m_inner->sendRaw(reinterpret_cast<const vmime::byte_t*>(out.data()), out.size());
    }

    vmime::shared_ptr<vmime::net::socket> m_inner;
    vmime::string m_pending;
};

class GatheringSocketFactory : public vmime::net::socketFactory
{
public:
    vmime::shared_ptr<vmime::net::socket> create() override
    {
        return vmime::make_shared<GatheringSocket>(m_platform->create());
    }
    vmime::shared_ptr<vmime::net::socket> create(vmime::shared_ptr<vmime::net::timeoutHandler> th) override
    {
        return vmime::make_shared<GatheringSocket>(m_platform->create(th));
    }

private:
    // The platform's own sockets carry the bytes.
    vmime::shared_ptr<vmime::net::socketFactory> m_platform = vmime::platform::getHandler()->getSocketFactory();
};

} // namespace

vmime::shared_ptr<vmime::net::socketFactory> GVMailSocket::factory()
{
    return vmime::make_shared<GatheringSocketFactory>();
}
