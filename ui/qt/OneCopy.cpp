// One copy on Linux: the claim is a lock file held with flock for as long as
// the process lives; the kernel lets go of it when the process ends however
// it ends, so a copy that was killed leaves no claim behind, only its socket
// file, which the next holder removes. The holder listens on a local socket
// beside the lock; a later copy connects and sends one line.
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "ui/Dispatch.h"
#include "ui/OneCopy.h"

namespace tovrin::ui {
namespace {

// What a later copy sends; anything else on the socket is dropped.
constexpr char kComeForward[] = "show\n";
constexpr qint64 kComeForwardBytes = sizeof kComeForward - 1;
// How long a later copy keeps trying to reach the holder: the holder listens
// a moment after it takes the lock. A holder that cannot be reached in that
// time is left alone, and this copy ends all the same: two copies never run.
constexpr auto kReachFor = std::chrono::seconds(10);
constexpr auto kTryAgainAfter = std::chrono::milliseconds(20);
constexpr int kSocketWaitMs = 2000;
// Requests read at one time; a connection beyond them is closed unread.
constexpr int kOpenRequests = 8;

// Connects to the holder's socket and sends the request; false when nobody listens there.
bool AskToComeForward(const QString& socketPath) {
    QLocalSocket socket;
    socket.connectToServer(socketPath, QIODevice::WriteOnly);
    if (!socket.waitForConnected(kSocketWaitMs)) return false;
    socket.write(kComeForward, kComeForwardBytes);
    socket.waitForBytesWritten(kSocketWaitMs);
    socket.disconnectFromServer();
    return true;
}

}  // namespace

struct TOneCopy::Native {
    explicit Native(TOneCopy& copy) : owner(copy) {}
    ~Native() {
        // The socket first (closing the server removes its file), then the claim.
        server.reset();
        if (lockFile >= 0) ::close(lockFile);
    }
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;

    void Listen(const QString& socketPath) {
        server = std::make_unique<QLocalServer>();
        server->setSocketOptions(QLocalServer::UserAccessOption);
        // A socket file here was left by a holder that died: with the lock
        // held, it is nobody's any more.
        QLocalServer::removeServer(socketPath);
        if (!server->listen(socketPath)) {
            server.reset();
            return;
        }
        QObject::connect(server.get(), &QLocalServer::newConnection, [this] {
            while (QLocalSocket* request = server->nextPendingConnection()) Take(request);
        });
    }

    void Take(QLocalSocket* request) {
        if (openRequests >= kOpenRequests) {
            request->abort();
            request->deleteLater();
            return;
        }
        ++openRequests;
        QObject::connect(request, &QObject::destroyed, [this] { --openRequests; });
        QObject::connect(request, &QLocalSocket::disconnected, request, &QObject::deleteLater);
        QObject::connect(request, &QLocalSocket::readyRead, [this, request] {
            if (request->bytesAvailable() < kComeForwardBytes) return;
            const QByteArray line = request->read(kComeForwardBytes);
            request->abort();
            request->deleteLater();
            if (line == QByteArray(kComeForward, kComeForwardBytes) && owner.OnAsked) Dispatch(this, owner.OnAsked);
        });
    }

    TOneCopy& owner;
    int lockFile = -1;
    std::unique_ptr<QLocalServer> server;
    int openRequests = 0;
};

TOneCopy::TOneCopy(const std::string& name, const std::string& folder) : native_(std::make_unique<Native>(*this)) {
    if (name.empty() || folder.empty()) return;
    // For this user only; a folder that is there already stays as it is.
    ::mkdir(folder.c_str(), 0700);
    const std::string lockPath = folder + "/" + name + ".lock";
    const QString socketPath = QFile::decodeName(QByteArray::fromStdString(folder + "/" + name + ".socket"));
    const int lockFile = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // No lock to be had (a folder that cannot be written, say): run as the first.
    if (lockFile < 0) return;
    const auto until = std::chrono::steady_clock::now() + kReachFor;
    for (;;) {
        if (::flock(lockFile, LOCK_EX | LOCK_NB) == 0) {
            native_->lockFile = lockFile;
            native_->Listen(socketPath);
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(lockFile);
            return;
        }
        // Held: the holder listens, or is about to, or is ending (and its lock goes with it).
        if (AskToComeForward(socketPath) || std::chrono::steady_clock::now() > until) break;
        std::this_thread::sleep_for(kTryAgainAfter);
    }
    ::close(lockFile);
    anotherCopyRuns_ = true;
}

TOneCopy::~TOneCopy() = default;

}  // namespace tovrin::ui
