// Client side of the account-set service that runs next to the Firebird server (TCP 9290).
// One connection per exchange. The service first proves nothing and asks everything: it sends
// "LZAUTH <nonce>", the client answers "AUTH <hex HMAC-SHA256 of the nonce, keyed with the
// server password> <workstation key>", and only after "OK" the command follows. The workstation
// key shows the service that this workstation has logged in before, so guessers who keep its
// address locked out or the service busy do not keep it out: it is "<id> <hex HMAC-SHA256 of
// the nonce, keyed with the key's secret>", or "-" while the workstation has none; the service
// then gives one with its "OK <id> <secret>", which is kept in ServiceKeyFile().
//   "dir"          -> one line: the server's data directory, ending with a path separator
//   "bak" + name   -> one line for the operator (the service backs the set up on its side)
//   "DBK" + name   -> byte count N, then the client asks "0", "32768", ... and reads the parts
//                     (at most 32768 bytes each) until it holds N bytes, then sends "END".
// Every failure (unreachable host, wrong password, refusal, a silent or vanished service, a
// reply that is not a number) throws std::runtime_error with a message for the operator.
// Plain functions in namespace shell.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

namespace shell {

constexpr quint16 kServicePort = 9290;
// Largest part the service sends for one count line.
constexpr int kServicePartSize = 32768;

struct ServiceTimeouts
{
    int connectMs = 10000;   // establishing the connection
    int readMs = 30000;      // each reply that needs no work on the server
    int workMs = 1800000;    // the reply to "bak" and the byte count of "DBK": the server copies
                             // and compresses the whole set first
};

// Called after each part of a download: bytes received so far and the announced total.
using ServiceProgress = std::function<void(qint64 received, qint64 total)>;

// The file of the workstation keys: "lzerp-workstation.key" in the program directory,
// readable by its owner only.
QString ServiceKeyFile();

// The server's data directory exactly as the service sends it.
QString ServiceDir(const QString &host, quint16 port, const QString &password,
                   const ServiceTimeouts &timeouts = {});

// Asks the service to back the set up on the server; returns its one-line answer unchanged
// (a sentence for the operator saying whether it worked).
QString ServiceBackup(const QString &host, quint16 port, const QString &password,
                      const QString &setName, const ServiceTimeouts &timeouts = {});

// Downloads the compressed backup of a set into `out` (open for writing) part by part, so sets of
// any size pass without being held in memory. Everything up to the last "\" or ":" of setName is
// dropped first. Returns the number of bytes written. "END" is sent also when an error stops the
// exchange while the connection is open.
qint64 ServiceDownload(const QString &host, quint16 port, const QString &password,
                       const QString &setName, QIODevice &out,
                       const ServiceProgress &progress = {}, const ServiceTimeouts &timeouts = {});

// The same into memory, for small sets.
QByteArray ServiceDownload(const QString &host, quint16 port, const QString &password,
                           const QString &setName, const ServiceProgress &progress = {},
                           const ServiceTimeouts &timeouts = {});

} // namespace shell
