#include "app/instance_channel.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <memory>

namespace app {

QString InstanceSocketPath() {
    // Qt makes sure the runtime folder belongs to the user and is closed to
    // everyone else, and makes a private one when the session has none; it
    // gives nothing when the folder it would use is someone else's. Never a
    // shared folder such as /tmp instead: another user could take the name
    // first, answer in the window's place and learn every path sent to it.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) return {};
    const QFileInfo info(folder);
    const QFile::Permissions shared = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    if (!info.isDir() || info.isSymLink() || (info.permissions() & shared)) return {};
    return folder + QStringLiteral("/rivuva-window");
}

QByteArray EncodePaths(const std::vector<std::string>& paths) {
    QByteArray message(kInstanceMagic);
    for (const std::string& path : paths) {
        message.append(path.data(), static_cast<qsizetype>(path.size()));
        message.append('\0');
    }
    return message;
}

bool DecodePaths(const QByteArray& message, std::vector<std::string>& paths) {
    const QByteArray magic(kInstanceMagic);
    if (!message.startsWith(magic)) return false;
    paths.clear();
    qsizetype start = magic.size();
    while (start < message.size()) {
        const qsizetype end = message.indexOf('\0', start);
        if (end < 0) return false;  // cut short
        if (end > start) paths.emplace_back(message.constData() + start, size_t(end - start));
        start = end + 1;
    }
    return true;
}

bool SendToRunningInstance(const QString& socketPath, const std::vector<std::string>& paths,
                           int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(EncodePaths(paths));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(timeoutMs)) return false;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return true;
}

TInstanceServer::TInstanceServer(QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &TInstanceServer::Accept);
}

// Listening puts a new socket file in place of any old one, so a window
// that answers there is asked first: it stays the one.
bool TInstanceServer::Listen(const QString& socketPath) {
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    if (probe.waitForConnected(1000)) return false;
    if (server_->listen(socketPath)) return true;
    if (server_->serverError() != QAbstractSocket::AddressInUseError) return false;
    QLocalServer::removeServer(socketPath);
    return server_->listen(socketPath);
}

void TInstanceServer::Accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, received] {
            received->append(socket->readAll());
            if (received->size() > kMaxMessageBytes) socket->abort();
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, received] {
            received->append(socket->readAll());
            std::vector<std::string> paths;
            if (received->size() <= kMaxMessageBytes && DecodePaths(*received, paths)) {
                emit PathsArrived(paths);
            }
            socket->deleteLater();
        });
    }
}

}  // namespace app
