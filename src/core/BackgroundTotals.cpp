#include "core/BackgroundTotals.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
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

} // namespace

struct BackgroundTotals::Worker
{
    struct Job
    {
        quint64 generation = 0;
        db::ConnectParams where;
        QString sql;
        std::vector<std::pair<QString, db::Value>> params;
        QStringList columns;
    };
    using Deliver = std::function<void(quint64 generation, std::optional<Totals>, QString error)>;

    std::mutex lock;
    std::condition_variable wake;
    std::optional<Job> next;
    bool stopping = false;
    bool running = false;         // a statement runs on `conn` now
    quint64 runningGeneration = 0;
    db::Connection conn;          // used by the worker thread only, but for cancelOperation()
    QString connKey;
    Deliver deliver;
    std::thread thread;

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
            std::optional<Totals> result;
            QString error;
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
                    if (next || stopping)
                        continue;
                    running = true;
                    runningGeneration = job.generation;
                }
                q.open();
                Totals t;
                if (!q.isEmpty())
                    for (int i = 0; i < job.columns.size() && i < q.fieldCount(); ++i)
                        t.insert(job.columns[i], q.value(0, i).asDecimal());
                q.close();
                result = std::move(t);
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
            }
            {
                std::lock_guard<std::mutex> g(lock);
                running = false;
            }
            deliver(job.generation, std::move(result), error);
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
        if (m_worker->running)
            m_worker->conn.cancelOperation();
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

void BackgroundTotals::start(const db::ConnectParams &where, const QString &sql,
                             const std::vector<std::pair<QString, db::Value>> &params, const QStringList &columns)
{
    Worker::Job job;
    job.generation = ++m_generation;
    job.where = where;
    job.sql = sql;
    job.params = params;
    job.columns = columns;
    m_busy = true;
    {
        std::lock_guard<std::mutex> g(m_worker->lock);
        // The count of the old search is of no use any more: the server stops it.
        if (m_worker->running && m_worker->runningGeneration != job.generation)
            m_worker->conn.cancelOperation();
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
    if (m_worker->running)
        m_worker->conn.cancelOperation();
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
