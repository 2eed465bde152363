// A named lock that one process per machine and user can own: the program's guard against a
// second copy. It is an flock(2) on a file in the user's runtime directory, so the kernel drops
// it when its holder dies, however it dies: a crashed copy never blocks the next start.
#pragma once

#include <QString>

namespace sys {

class SingleInstance
{
public:
    enum class Outcome {
        Acquired, // this object holds the lock now (or held it already)
        Busy,     // another holder has it
        Failed    // the lock file could not be opened; see errorString()
    };

    // Takes nothing yet; tryLock() does.
    explicit SingleInstance(const QString &name = QStringLiteral("lzErpApp"));
    ~SingleInstance(); // releases the lock
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // Tries to take the lock without waiting.
    Outcome tryLock();
    void unlock();
    bool isLocked() const { return m_fd >= 0; }

    QString lockFilePath() const { return m_path; }
    QString errorString() const { return m_error; }

private:
    QString m_path;
    QString m_error;
    int m_fd = -1;
};

} // namespace sys
