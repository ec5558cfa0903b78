// One window per user: a second start hands its paths to the window that
// runs and ends. The channel is a local socket in the user's runtime folder,
// which only that user can reach.
//
// Message: the magic line, then each path's bytes followed by one NUL (a
// path never holds one). The sender closes the connection to end it.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace app {

inline constexpr char kInstanceMagic[] = "rivuva-paths-1\n";
// A message larger than this is dropped: no list needs it.
inline constexpr qint64 kMaxMessageBytes = 64LL * 1024 * 1024;

// The socket of this user's window, in the user's private runtime folder;
// empty when there is none, and then every start opens a window of its own.
QString InstanceSocketPath();

QByteArray EncodePaths(const std::vector<std::string>& paths);
// False when the message is not one of ours.
bool DecodePaths(const QByteArray& message, std::vector<std::string>& paths);

// Hands paths to the window listening at socketPath. False when no window
// listens there (or it did not take the message within timeoutMs).
bool SendToRunningInstance(const QString& socketPath, const std::vector<std::string>& paths,
                           int timeoutMs = 3000);

class TInstanceServer : public QObject {
    Q_OBJECT
  public:
    explicit TInstanceServer(QObject* parent = nullptr);

    // Listens at socketPath. A socket file left by a window that is gone is
    // replaced; one a live window answers on is not. False when listening
    // failed.
    bool Listen(const QString& socketPath);

  signals:
    // On the thread of the server, once per message; paths may be empty (a
    // second start without arguments).
    void PathsArrived(const std::vector<std::string>& paths);

  private:
    void Accept();

    QLocalServer* server_;
};

}  // namespace app
