// The footer totals of a list over every row of its search, counted while the list already shows
// its first rows: one aggregate statement at a time runs on a connection of its own, in a thread of
// its own. A new search cancels the totals of the old one (the server stops that statement), and
// results of a search that was replaced are never delivered.
#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Decimal4.h"
#include "platform/db/Value.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

class BackgroundTotals : public QObject
{
    Q_OBJECT
public:
    using Totals = QHash<QString, db::Decimal4>;

    explicit BackgroundTotals(QObject *parent = nullptr);
    ~BackgroundTotals() override;

    // Starts counting: `sql` returns one row whose columns are, in order, the totals of `columns`
    // (NULL counts as 0). The statement runs on a connection opened with `where` (kept open for
    // the next searches). A count still running is cancelled first.
    void start(const db::ConnectParams &where, const QString &sql,
               const std::vector<std::pair<QString, db::Value>> &params, const QStringList &columns);
    // Cancels the count now running or waiting; nothing is delivered for it.
    void cancel();
    // True from start() until the result or the failure was delivered (or cancel()).
    bool busy() const;
    // Runs the event loop until the result or failure was delivered, at most `ms`; false on time-out.
    bool wait(int ms);

    // Stops the counting thread of every object of this class and detaches their connections
    // (a running statement is cancelled; nothing is delivered for it). Before this process ends
    // or starts another copy of itself, which can only open the set once no attachment is left.
    // A later start() opens a connection again.
    static void StopAll();

    // While a Hold lives, the counts of every object of this class wait: a running statement is
    // cancelled and every counting connection detached (a restore may only replace the set's file
    // once nothing of the program has it attached), and a count asked for meanwhile is kept. When
    // the last Hold ends, the latest count of each object that was still to be delivered runs
    // again on a new connection, so a list's footer still gets the totals of its latest search.
    // All of them count on the one set this process has open.
    class Hold
    {
        Q_DISABLE_COPY(Hold)
    public:
        Hold();
        ~Hold();
    };

Q_SIGNALS:
    // On this object's thread, for the latest start() only.
    void ready(const BackgroundTotals::Totals &totals);
    void failed(const QString &message);

private:
    struct Job;
    struct Worker;
    // Stops the thread (cancelling its statement) and detaches its connection.
    void stopWorker();
    // Hands the job to the counting thread, starting it when it is not running.
    void submit(Job job);
    std::shared_ptr<Worker> m_worker;
    std::unique_ptr<Job> m_latest;   // the latest start(), run again after a Hold
    quint64 m_generation = 0;
    bool m_busy = false;
};
