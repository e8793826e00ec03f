/*
 * Lets a client run over in-memory connections whose far end follows a script, with no socket
 * opened and no real time spent. A transport slot gets a connection number from the peer when it
 * connects, and hands each wait, receive, send and close on under that number. The peer keeps one
 * record per connect; waits and receives both ask Current which step stands next, so they share
 * one position in the script. What the client sends is searched for request heads, which lets a
 * script pass its request steps. The clock moves only in waits, those made inside a receive
 * included, and nothing here takes a lock.
 */
#include "tests/support/ScriptedPeer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace tovrin::test {
namespace {

constexpr int kConnectionRefused = 10061;
constexpr int kConnectionReset = 10054;
// What a slot answers when the call it depends on, Create or a successful Connect, has not
// happened or was undone by a close.
constexpr int kNotASocket = 10038;
constexpr std::string_view kEndOfHead = "\r\n\r\n";

// The address's bytes lie in memory in network order, the first field first.
std::string DottedAddress(std::uint32_t networkOrder) {
    unsigned char bytes[4];
    std::memcpy(bytes, &networkOrder, sizeof bytes);
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
           std::to_string(bytes[3]);
}

// All eight groups, uncompressed: "2001:db8:0:0:0:0:0:1".
std::string FullIPv6Address(const platform::IpAddress::IPv6Bytes& bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        // Two bytes print as at most four hex digits, so six characters hold a group and its
        // terminator. Leading zeros are dropped: 0x0d, 0xb8 gives "db8".
        char group[6];
        std::snprintf(group, sizeof group, "%x", (bytes[i] << 8) | bytes[i + 1]);
        if (i > 0) text += ':';
        text += group;
    }
    return text;
}

// One socket slot of the client; each connect in it is a new connection of the peer.
class ScriptedTransport final : public platform::Transport {
public:
    explicit ScriptedTransport(ScriptedPeer& peer) : peer_(peer) {}
    ~ScriptedTransport() override { Close(); }

    int Create(platform::AddressFamily /*family*/) noexcept override {
        created_ = true;
        return 0;
    }
    int BindAnyAddress() noexcept override { return created_ ? 0 : kNotASocket; }
    // The peer answers on any address, of either family.
    // A connect is answered at once, so no limit on it is ever reached.
    int Connect(const platform::IpAddress& address, std::uint16_t port, int /*timeoutMs*/) noexcept override {
        if (!created_) return kNotASocket;
        int error = 0;
        const int index = peer_.Connect(address.ipv4, port, error);
        if (error != 0) return error;
        // Set only once the connect has succeeded, so a refused connect on a new slot leaves it at
        // -1 and later calls never reach the peer with a connection that may have no script.
        index_ = index;
        peerAddress_ = address.family == platform::AddressFamily::IPv4 ? DottedAddress(address.ipv4)
                                                                       : FullIPv6Address(address.ipv6);
        peerPort_ = port;
        return 0;
    }
    int ReadBackAddresses() noexcept override {
        if (index_ < 0) return kNotASocket;
        localAddress_ = "127.0.0.1";
        // Connection 3 gets port 40003. The remainder keeps the number between 40000 and 59999,
        // within 16 bits; connection 20000 starts again at 40000.
        localPort_ = static_cast<std::uint16_t>(40000 + index_ % 20000);
        return 0;
    }

    platform::Readiness WaitReadable(int timeoutMs, int& error) noexcept override {
        if (index_ < 0) {
            error = kNotASocket;
            return platform::Readiness::Failed;
        }
        return peer_.WaitReadable(index_, timeoutMs, error);
    }
    platform::IoResult Receive(char* buffer, std::size_t size) noexcept override {
        if (index_ < 0) return {0, kNotASocket};
        return peer_.Receive(index_, buffer, size);
    }
    platform::IoResult Send(const char* data, std::size_t size) noexcept override {
        if (index_ < 0) return {0, kNotASocket};
        peer_.TakeSent(index_, data, size);
        return {size, 0};
    }

    void Close() noexcept override { (void)CloseAfterError(0); }
    // Hands the error back unchanged, so closing does not lose the reason for it. A second close
    // finds no connection and tells the peer nothing. Create is needed again before the slot can
    // connect.
    int CloseAfterError(int lastError) noexcept override {
        if (index_ >= 0) peer_.CloseByClient(index_);
        index_ = -1;
        created_ = false;
        return lastError;
    }

    // Simulated time counted from the clock's epoch, so a deadline the client computes from it
    // passes only as scripted waits move the clock.
    std::chrono::steady_clock::time_point Now() const noexcept override {
        return std::chrono::steady_clock::time_point(peer_.Now());
    }

    const std::string& LocalAddress() const noexcept override { return localAddress_; }
    std::uint16_t LocalPort() const noexcept override { return localPort_; }
    const std::string& PeerAddress() const noexcept override { return peerAddress_; }
    std::uint16_t PeerPort() const noexcept override { return peerPort_; }

private:
    ScriptedPeer& peer_;
    bool created_ = false;
    int index_ = -1;  // the peer's connection, while connected
    std::string localAddress_;
    std::uint16_t localPort_ = 0;
    std::string peerAddress_;
    std::uint16_t peerPort_ = 0;
};

}  // namespace

PeerScript& PeerScript::Refuse(int number) {
    steps_.push_back({Kind::Refuse, {}, number});
    return *this;
}

PeerScript& PeerScript::AwaitRequest() {
    steps_.push_back({Kind::AwaitRequest, {}, 0});
    return *this;
}

PeerScript& PeerScript::Deliver(std::string_view bytes) {
    steps_.push_back({Kind::Deliver, std::string(bytes), 0});
    return *this;
}

PeerScript& PeerScript::Stall(int milliseconds) {
    // A negative length becomes 0, and a stall of 0 is passed without moving the clock.
    steps_.push_back({Kind::Stall, {}, std::max(milliseconds, 0)});
    return *this;
}

PeerScript& PeerScript::Close() {
    steps_.push_back({Kind::Close, {}, 0});
    return *this;
}

PeerScript& PeerScript::Reset() {
    steps_.push_back({Kind::Reset, {}, kConnectionReset});
    return *this;
}

PeerScript& PeerScript::FailReceive(int number) {
    steps_.push_back({Kind::FailReceive, {}, number});
    return *this;
}

PeerScript& PeerScript::Terminate() {
    steps_.push_back({Kind::Terminate, {}, 0});
    return *this;
}

PeerScript PeerScript::Replies(const std::vector<std::string>& replies) {
    PeerScript script;
    for (const auto& reply : replies) script.AwaitRequest().Deliver(reply);
    return script;
}

ScriptedPeer::ScriptedPeer(std::vector<PeerScript> scripts) : scripts_(std::move(scripts)) {}
ScriptedPeer::~ScriptedPeer() = default;

platform::TransportFactory ScriptedPeer::Factory() {
    return [this] { return std::make_unique<ScriptedTransport>(*this); };
}

std::string ScriptedPeer::Sent(int index) const {
    if (index >= 0) {
        return static_cast<std::size_t>(index) < connections_.size() ? connections_[static_cast<std::size_t>(index)].sent
                                                                      : std::string();
    }
    std::string all;
    // Joined connection by connection, not in the order of the sends: "a" on 0, "b" on 1, then "c"
    // on 0 gives "acb".
    for (const auto& link : connections_) all += link.sent;
    return all;
}

bool ScriptedPeer::ClosedByClient(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < connections_.size() &&
           connections_[static_cast<std::size_t>(index)].closedByClient;
}

// Writes the error only on a refusal, so the caller must pass it in as 0. A refused connect gets a
// record too: the number is the position in the list, and it also picks the script. The list may
// move when it grows, so a reference to a record must not be kept across a connect.
int ScriptedPeer::Connect(std::uint32_t /*address*/, std::uint16_t /*port*/, int& error) {
    const std::size_t index = connections_.size();
    Link link;
    if (index < scripts_.size()) link.script = &scripts_[index];
    connections_.push_back(std::move(link));
    Link& added = connections_.back();
    if (added.script == nullptr) {
        error = kConnectionRefused;
    } else if (!added.script->Steps().empty() && added.script->Steps().front().kind == PeerScript::Kind::Refuse) {
        error = added.script->Steps().front().number;
    }
    if (error != 0) added.closedByClient = true;  // nothing was ever connected
    return static_cast<int>(index);
}

// The offset and the stall's remainder belong to the current step and must be reset with it;
// otherwise the next delivery would begin partway through, or the next stall would count as
// already over.
void ScriptedPeer::Advance(Link& link) {
    ++link.step;
    link.offset = 0;
    link.stallLeft = -1;
}

const PeerScript::Step* ScriptedPeer::Current(Link& link) {
    const auto& steps = link.script->Steps();
    while (link.step < steps.size()) {
        const PeerScript::Step& step = steps[link.step];
        switch (step.kind) {
            // Connect looks for a refusal in the first step only; one found while the script plays
            // is passed over.
            case PeerScript::Kind::Refuse: Advance(link); continue;
            case PeerScript::Kind::AwaitRequest:
                // Counts are compared, so heads sent ahead are not lost: after two heads in one
                // send, two request steps pass one after the other.
                if (link.requestsSent <= link.requestsAwaited) return nullptr;
                ++link.requestsAwaited;
                Advance(link);
                continue;
            case PeerScript::Kind::Deliver:
                // A delivery stays current until its last byte is taken and is left at the next
                // look, which is also how an empty one is skipped.
                if (link.offset < step.bytes.size()) return &step;
                Advance(link);
                continue;
            case PeerScript::Kind::Stall:
                // A stall starts when the script first reaches it, so time that went by before
                // does not shorten it.
                if (link.stallLeft < 0) link.stallLeft = step.number;
                if (link.stallLeft > 0) return &step;
                Advance(link);
                continue;
            case PeerScript::Kind::Close:
            case PeerScript::Kind::Reset:
            case PeerScript::Kind::FailReceive:
            case PeerScript::Kind::Terminate: return &step;
        }
    }
    return nullptr;
}

platform::Readiness ScriptedPeer::WaitReadable(int index, int timeoutMs, int& error) {
    Link& link = connections_[static_cast<std::size_t>(index)];
    (void)error;
    std::int64_t left = timeoutMs;  // < 0: no limit
    for (;;) {
        if (link.peerClosed) return platform::Readiness::Readable;
        const PeerScript::Step* step = Current(link);
        if (step == nullptr) {
            // The clock goes on by what is left of the limit, not the whole of it, since a stall
            // passed in this same wait has used some. A limit of 0 leaves the clock where it is.
            if (left >= 0) {
                now_ += left;
                return platform::Readiness::TimedOut;
            }
            ++endlessWaits_;
            // Closing here makes the wait end, and every later receive on this connection gives 0
            // bytes, even if the client then sends the request the script was waiting for.
            link.peerClosed = true;
            return platform::Readiness::Readable;
        }
        switch (step->kind) {
            // The step is left before reporting, so the request is seen once and the next wait
            // goes on with the script.
            case PeerScript::Kind::Terminate: Advance(link); return platform::Readiness::TerminationRequested;
            case PeerScript::Kind::Stall:
                // With a stall of 500, a wait of 200 times out with 300 left. A wait of 1000 after
                // it moves the clock by 300 and meets the next step with 700 of its limit left. A
                // limit equal to the remainder also gets past the stall.
                if (left >= 0 && left < link.stallLeft) {
                    now_ += left;
                    link.stallLeft -= left;
                    return platform::Readiness::TimedOut;
                }
                now_ += link.stallLeft;
                if (left >= 0) left -= link.stallLeft;
                // At 0, not below, the stall counts as run out and Current steps past it; -1 would
                // start it over.
                link.stallLeft = 0;
                continue;
            default: return platform::Readiness::Readable;
        }
    }
}

platform::IoResult ScriptedPeer::Receive(int index, char* buffer, std::size_t size) {
    Link& link = connections_[static_cast<std::size_t>(index)];
    for (;;) {
        if (link.peerClosed) return {0, 0};
        const PeerScript::Step* step = Current(link);
        // Nothing has arrived: a blocking receive waits for it first.
        if (step == nullptr || step->kind == PeerScript::Kind::Stall || step->kind == PeerScript::Kind::Terminate) {
            int error = 0;
            if (WaitReadable(index, -1, error) == platform::Readiness::TerminationRequested) {
                return {0, platform::kTerminationRequested};
            }
            // The wait has either closed the connection or brought the script to a step that a
            // receive can act on, so the step is looked up afresh.
            continue;
        }
        switch (step->kind) {
            case PeerScript::Kind::Deliver: {
                // Never reaches into the next delivery: 10 bytes read with room for 4 come as 4, 4
                // and 2.
                const std::size_t count = std::min(size, step->bytes.size() - link.offset);
                std::memcpy(buffer, step->bytes.data() + link.offset, count);
                link.offset += count;
                return {count, 0};
            }
            case PeerScript::Kind::Close: link.peerClosed = true; return {0, 0};
            case PeerScript::Kind::Reset:
                // The error is given once; from then on the closed mark answers before the script
                // is looked at, so steps after a reset or a close never run.
                link.peerClosed = true;
                return {0, step->number};
            case PeerScript::Kind::FailReceive: {
                const int number = step->number;
                Advance(link);
                return {0, number};
            }
            default: return {0, 0};  // not reached: the cases above the switch
        }
    }
}

void ScriptedPeer::TakeSent(int index, const char* data, std::size_t size) {
    Link& link = connections_[static_cast<std::size_t>(index)];
    link.sent.append(data, size);
    for (;;) {
        // One send may hold several heads, or only part of one, so the search repeats until no
        // further end is found.
        const auto end = std::string_view(link.sent).find(kEndOfHead, link.scanFrom);
        if (end == std::string_view::npos) break;
        ++link.requestsSent;
        link.scanFrom = end + kEndOfHead.size();
    }
    if (link.sent.size() >= kEndOfHead.size()) {
        // Steps back three bytes so that an end split between sends is found, as when "\r\n\r" is
        // followed by "\n". The larger value wins, so bytes of a head already counted are not used
        // again. The size check above keeps the unsigned subtraction from wrapping.
        link.scanFrom = std::max(link.scanFrom, link.sent.size() - (kEndOfHead.size() - 1));
    }
}

void ScriptedPeer::CloseByClient(int index) {
    // Only marks the record: what was sent stays readable, and the numbers of other connections
    // stay valid.
    connections_[static_cast<std::size_t>(index)].closedByClient = true;
}

}  // namespace tovrin::test
