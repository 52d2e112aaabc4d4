#pragma once

#include <QString>

// The lock that keeps a second console from starting. It is an advisory lock on a file, held
// for the life of the process, so a crashed console never leaves it behind. The file lives in
// $MENHIRVISTA_DIR when set (tests), else in the user's runtime folder. The holder writes into
// it where it runs, so that a refused start can tell the operator.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &name);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // False only when another process holds the lock. A lock that cannot be made at all
    // (no folder, no permission) lets the process go on as the first instance.
    bool acquire();

    // Where the holder runs: its process, computer and display (what it wrote; a holder that
    // wrote nothing leaves pid 0 and empty texts).
    struct Holder {
        qint64 pid = 0;
        QString host;
        QString display;
    };
    // After acquire() returned false: the process that holds the lock.
    const Holder &holder() const { return m_holder; }

private:
    QString m_path;
    int m_fd = -1;
    Holder m_holder;
};
