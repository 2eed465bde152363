#include "core/BackgroundTotals.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <ibase.h>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace {

// Every live object, for StopAll(); objects are made and freed on the thread of the windows.
std::set<BackgroundTotals *> &instances()
{
    static std::set<BackgroundTotals *> all;
    return all;
}

// How many Holds live now (on the thread of the windows, as the objects).
int holds = 0;

} // namespace

struct BackgroundTotals::Job
{
    quint64 generation = 0;
    db::ConnectParams where;
    QString sql;
    std::vector<std::pair<QString, db::Value>> params;
    QStringList columns;
};

struct BackgroundTotals::Worker
{
    using Job = BackgroundTotals::Job;
    using Deliver = std::function<void(quint64 generation, std::optional<Totals>, QString error)>;

    std::mutex lock;
    std::condition_variable wake;
    std::optional<Job> next;
    bool stopping = false;
    bool running = false;         // a statement runs on `conn` now
    bool cancelSent = false;      // the running job was cancelled
    db::Connection conn;          // used by the worker thread only, but for cancelOperation()
    QString connKey;
    Deliver deliver;
    std::thread thread;

    // Cancels the job running now, if any; `lock` is held.
    void cancelRunning()
    {
        if (running && !cancelSent) {
            conn.cancelOperation();
            cancelSent = true;
        }
    }

    // One run of the job's statement: the totals, or the failure's text with whether the engine
    // said it was cancelled. Nothing when a newer job or the stop came before the statement began.
    struct Outcome
    {
        std::optional<Totals> totals;
        QString error;
        bool engineCancelled = false;
        bool superseded = false;
    };
    Outcome runOnce(const Job &job)
    {
        Outcome out;
        try {
            const QString key = job.where.connectString() + QLatin1Char('|') + job.where.user;
            if (!conn.isOpen() || key != connKey) {
                conn.close();
                conn.open(job.where);
                connKey = key;
            }
            db::Query q(conn, job.sql);
            for (const auto &p : job.params)
                q.setParam(p.first, p.second);
            {
                // From here a newer search may cancel the statement.
                std::lock_guard<std::mutex> g(lock);
                if (next || stopping) {
                    out.superseded = true;
                    return out;
                }
                running = true;
                cancelSent = false;
            }
            q.open();
            Totals t;
            if (!q.isEmpty())
                for (int i = 0; i < job.columns.size() && i < q.fieldCount(); ++i)
                    t.insert(job.columns[i], q.value(0, i).asDecimal());
            q.close();
            out.totals = std::move(t);
        } catch (const db::Error &e) {
            out.error = e.operatorText();
            out.engineCancelled = e.hasCode(isc_cancelled);
        } catch (const std::exception &e) {
            out.error = QString::fromUtf8(e.what());
        }
        return out;
    }

    void run()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> g(lock);
                wake.wait(g, [this] { return stopping || next.has_value(); });
                if (stopping)
                    break;
                job = std::move(*next);
                next.reset();
            }
            Outcome out;
            for (int attempt = 0;; ++attempt) {
                out = runOnce(job);
                bool meant = false;
                bool replaced = false;
                {
                    std::lock_guard<std::mutex> g(lock);
                    meant = cancelSent;
                    replaced = next.has_value() || stopping;
                    running = false;
                    cancelSent = false;
                }
                // A cancel sent for the previous job just as its statement ended reaches the
                // server after it, and the engine then stops the next statement on this
                // connection: this job, which nobody cancelled. It runs again (the engine
                // forgets a cancel once it has stopped a statement with it).
                if (out.engineCancelled && !meant && !replaced && attempt < 2)
                    continue;
                break;
            }
            if (!out.superseded)
                deliver(job.generation, std::move(out.totals), out.error);
        }
        try {
            conn.close();
        } catch (...) {
        }
    }
};

BackgroundTotals::BackgroundTotals(QObject *parent) : QObject(parent), m_worker(std::make_shared<Worker>())
{
    instances().insert(this);
    // Results cross to this object's thread; a result for a replaced search is dropped there.
    QPointer<BackgroundTotals> self(this);
    m_worker->deliver = [self](quint64 generation, std::optional<Totals> totals, QString error) {
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, totals = std::move(totals), error = std::move(error)] {
                if (!self || generation != self->m_generation || !self->m_busy)
                    return;
                self->m_busy = false;
                if (totals)
                    Q_EMIT self->ready(*totals);
                else
                    Q_EMIT self->failed(error);
            },
            Qt::QueuedConnection);
    };
}

BackgroundTotals::~BackgroundTotals()
{
    instances().erase(this);
    stopWorker();
}

void BackgroundTotals::stopWorker()
{
    if (!m_worker->thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> g(m_worker->lock);
        m_worker->stopping = true;
        m_worker->next.reset();
        m_worker->cancelRunning();
    }
    m_worker->wake.notify_all();
    m_worker->thread.join();
    // The thread has detached its connection on the way out; a later start() begins afresh.
    std::lock_guard<std::mutex> g(m_worker->lock);
    m_worker->stopping = false;
}

void BackgroundTotals::StopAll()
{
    for (BackgroundTotals *t : instances()) {
        ++t->m_generation;
        t->m_busy = false;
        t->stopWorker();
    }
}

BackgroundTotals::Hold::Hold()
{
    if (holds++ > 0)
        return;
    for (BackgroundTotals *t : instances()) {
        // What the stopped thread still delivers belongs to no search any more; the count itself
        // stays asked for (busy) and runs again when the hold ends.
        ++t->m_generation;
        t->stopWorker();
    }
}

BackgroundTotals::Hold::~Hold()
{
    if (--holds > 0)
        return;
    for (BackgroundTotals *t : instances()) {
        if (t->m_busy && t->m_latest) {
            Job job = *t->m_latest;
            job.generation = t->m_generation;
            t->submit(std::move(job));
        }
    }
}

void BackgroundTotals::start(const db::ConnectParams &where, const QString &sql,
                             const std::vector<std::pair<QString, db::Value>> &params, const QStringList &columns)
{
    Job job;
    job.generation = ++m_generation;
    job.where = where;
    job.sql = sql;
    job.params = params;
    job.columns = columns;
    m_busy = true;
    m_latest = std::make_unique<Job>(job);
    if (holds > 0)
        return;   // runs when the hold ends
    submit(std::move(job));
}

void BackgroundTotals::submit(Job job)
{
    {
        std::lock_guard<std::mutex> g(m_worker->lock);
        // The count of the old search is of no use any more: the server stops it.
        m_worker->cancelRunning();
        m_worker->next = std::move(job);
    }
    if (!m_worker->thread.joinable()) {
        Worker *w = m_worker.get();
        m_worker->thread = std::thread([w] { w->run(); });
    }
    m_worker->wake.notify_one();
}

void BackgroundTotals::cancel()
{
    ++m_generation;
    m_busy = false;
    std::lock_guard<std::mutex> g(m_worker->lock);
    m_worker->next.reset();
    m_worker->cancelRunning();
}

bool BackgroundTotals::busy() const
{
    return m_busy;
}

bool BackgroundTotals::wait(int ms)
{
    QElapsedTimer t;
    t.start();
    while (m_busy && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !m_busy;
}
