#include "core/DatabaseCopy.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QFile>
#include <QFileDevice>
#include <QRegularExpression>
#include <QThread>

#include <firebird/Interface.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace dbcopy {

namespace {

using namespace Firebird;

[[noreturn]] void fail(const QString &reason, const QString &detail = {}) { throw BackupError(reason, detail); }

// The header page (ODS 12): page type 1 at offset 0, page size at 16, ODS version at 18 (with the
// Firebird flag bit), flags at 42, whose bits 0x0C00 hold the backup state.
constexpr int kHdrPageSize = 16;
constexpr int kHdrOds = 18;
constexpr int kHdrFlags = 42;
constexpr quint16 kBackupStateMask = 0x0C00;

quint16 u16At(const QByteArray &b, int at) { return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8)); }

// The names of the tables whose rows are counted: the set's own (no system tables, views,
// temporary or external tables).
const QString kTableNames = QStringLiteral(
    "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
    "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND COALESCE(RDB$RELATION_TYPE, 0) = 0 "
    "AND RDB$VIEW_BLR IS NULL AND RDB$EXTERNAL_FILE IS NULL");

// The engine's text of a failure, a line per item, without the lines that name `file`: a scratch
// name means nothing to the operator.
QString engineText(const IStatus *status, const QString &file)
{
    char text[2048] = {};
    db::Connection::util()->formatStatus(text, sizeof text - 1, const_cast<IStatus *>(status));
    const QString all = QString::fromUtf8(text).trimmed();
    QStringList why;
    for (QString line : all.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('-')))
            line = line.mid(1).trimmed();
        if (!line.isEmpty() && (file.isEmpty() || !line.contains(file)))
            why << line;
    }
    return why.isEmpty() ? all : why.join(QStringLiteral("；"));
}

// Runs `work` with the engine's provider and a status that throws; a failure of the engine is
// thrown as BackupError with `reason` and the engine's text.
void withEngine(const QString &file, const QString &reason,
                const std::function<void(IProvider *, ThrowStatusWrapper &)> &work)
{
    IMaster *master = db::Connection::master();
    ThrowStatusWrapper st(master->getStatus());
    IProvider *prov = master->getDispatcher();
    QString failure;
    try {
        work(prov, st);
    } catch (const FbException &e) {
        failure = engineText(e.getStatus(), file);
    }
    prov->release();
    st.dispose();
    if (!failure.isEmpty())
        fail(reason, failure);
}

// A block of parameters for the engine, disposed with it.
struct Params
{
    IXpbBuilder *b;
    Params(ThrowStatusWrapper &st, unsigned kind) : b(db::Connection::util()->getXpbBuilder(&st, kind, nullptr, 0)) {}
    ~Params() { b->dispose(); }
    Params(const Params &) = delete;
    Params &operator=(const Params &) = delete;
};

// Parameters of an attachment to the embedded engine alone, as SYSDBA (passwords are not checked
// there).
void engineAlone(Params &p, ThrowStatusWrapper &st, int userTag, int configTag)
{
    p.b->insertString(&st, userTag, "SYSDBA");
    p.b->insertString(&st, configTag, "Providers=Engine12");
}

// An attachment or service of the engine, released unless it was ended (and cleared).
template <class T>
struct Held
{
    T *p;
    ~Held()
    {
        if (p)
            p->release();
    }
};

// Attaches `file`, which nothing else has attached, with the embedded engine alone and what
// `configure` adds to the attachment's parameters, runs `use` on it and detaches. A failure of
// the engine is thrown as BackupError with `reason` and the engine's text.
void attachAlone(const QString &file, const std::function<void(IXpbBuilder *, ThrowStatusWrapper &)> &configure,
                 const std::function<void(IAttachment *, ThrowStatusWrapper &)> &use, const QString &reason)
{
    withEngine(file, reason, [&](IProvider *prov, ThrowStatusWrapper &st) {
        Params dpb(st, IXpbBuilder::DPB);
        engineAlone(dpb, st, isc_dpb_user_name, isc_dpb_config);
        configure(dpb.b, st);
        const QByteArray path = QFile::encodeName(file);
        Held<IAttachment> att{prov->attachDatabase(&st, path.constData(), dpb.b->getBufferLength(&st),
                                                   dpb.b->getBuffer(&st))};
        if (use)
            use(att.p, st);
        att.p->detach(&st);
        att.p = nullptr;
    });
}

// Runs one action of the embedded engine's services manager on files nothing else has attached
// and returns the lines it reported. `start` adds the action and its parameters. A failure of the
// action is thrown as BackupError with `reason` and the engine's text.
QStringList runService(const std::function<void(IXpbBuilder *, ThrowStatusWrapper &)> &start, const QString &reason,
                       const QString &file)
{
    QStringList lines;
    withEngine(file, reason, [&](IProvider *prov, ThrowStatusWrapper &st) {
        Held<IService> svc{nullptr};
        {
            Params spb(st, IXpbBuilder::SPB_ATTACH);
            engineAlone(spb, st, isc_spb_user_name, isc_spb_config);
            svc.p = prov->attachServiceManager(&st, "service_mgr", spb.b->getBufferLength(&st), spb.b->getBuffer(&st));
        }
        {
            Params action(st, IXpbBuilder::SPB_START);
            start(action.b, st);
            svc.p->start(&st, action.b->getBufferLength(&st), action.b->getBuffer(&st));
        }
        // The action reports line by line; an empty line means it has ended, and a failure of
        // the action comes as the failure of the query that follows it.
        const unsigned char items[] = {isc_info_svc_line};
        std::vector<unsigned char> buf(32000);
        for (bool more = true; more;) {
            svc.p->query(&st, 0, nullptr, sizeof items, items, unsigned(buf.size()), buf.data());
            more = false;
            for (const unsigned char *p = buf.data(); p < buf.data() + buf.size() && *p != isc_info_end;) {
                const unsigned char item = *p++;
                if (item == isc_info_truncated) {
                    more = true;
                    break;
                }
                if (item != isc_info_svc_line)
                    break;
                const int len = p[0] | (p[1] << 8);
                p += 2;
                if (len > 0) {
                    lines << QString::fromUtf8(reinterpret_cast<const char *>(p), len).trimmed();
                    more = true;
                }
                p += len;
            }
        }
        svc.p->detach(&st);
        svc.p = nullptr;
    });
    return lines;
}

// The tables in which the engine's online validation of `file` finds errors, as the operator
// reads them: "表 CR_T 有 2 处错误". Empty when it finds none or cannot run.
QStringList damagedTables(const QString &file)
{
    QStringList lines;
    try {
        lines = runService(
            [&file](IXpbBuilder *spb, ThrowStatusWrapper &st) {
                spb->insertTag(&st, isc_action_svc_validate);
                spb->insertString(&st, isc_spb_dbname, QFile::encodeName(file).constData());
            },
            {}, file);
    } catch (const BackupError &) {
        return {};
    }
    static const QRegularExpression relation(QStringLiteral("Relation \\d+ \\((.+)\\) : (\\d+) ERRORS found"));
    QStringList tables;
    for (const QString &line : lines) {
        const QRegularExpressionMatch r = relation.match(line);
        if (r.hasMatch())
            tables << QStringLiteral("表 %1 有 %2 处错误").arg(r.captured(1).trimmed(), r.captured(2));
    }
    return tables;
}

} // namespace

TableRows countFileRows(const QString &file)
{
    db::Connection con;
    db::ConnectParams p;
    p.database = file;
    try {
        con.open(p);
        db::Transaction t(con, db::Isolation::Snapshot);
        TableRows rows = countRows(con);
        t.commit();
        con.close();
        return rows;
    } catch (const db::Error &e) {
        con.close();
        fail(QStringLiteral("读取数据库文件中的数据时出错。"), e.message());
    }
}

namespace {

// Removes a scratch file of a check when it goes out of scope.
struct Scratch
{
    const ScratchPlace &place;
    QString path;
    ~Scratch()
    {
        if (!path.isEmpty() && place.discard)
            place.discard(path);
    }
};

// Rebuilds `file` through the engine's logical backup (every committed row, read through the
// tables' own page lists; no index is read) and its restore (a new file, every index built anew),
// which then takes the file's name.
void rebuild(const QString &file, const ScratchPlace &scratch)
{
    Scratch fbk{scratch, scratch.make(QStringLiteral("fbk"))};
    Scratch fresh{scratch, scratch.make(QStringLiteral("rebuild"))};
    const QByteArray from = QFile::encodeName(file);
    const QByteArray logical = QFile::encodeName(fbk.path);
    const QByteArray to = QFile::encodeName(fresh.path);
    const QString why = QStringLiteral("数据库引擎无法重建数据库文件。");
    runService(
        [&](IXpbBuilder *spb, ThrowStatusWrapper &st) {
            spb->insertTag(&st, isc_action_svc_backup);
            spb->insertString(&st, isc_spb_dbname, from.constData());
            spb->insertString(&st, isc_spb_bkp_file, logical.constData());
            // Nothing is written to the file read: it is to be replaced.
            spb->insertInt(&st, isc_spb_options, isc_spb_bkp_ignore_limbo | isc_spb_bkp_no_garbage_collect);
        },
        why, file);
    runService(
        [&](IXpbBuilder *spb, ThrowStatusWrapper &st) {
            spb->insertTag(&st, isc_action_svc_restore);
            spb->insertString(&st, isc_spb_bkp_file, logical.constData());
            spb->insertString(&st, isc_spb_dbname, to.constData());
            spb->insertInt(&st, isc_spb_options, isc_spb_res_create);
        },
        why, fresh.path);
    if (scratch.discard) {
        scratch.discard(fbk.path);
        fbk.path.clear();
    }
    QFile::setPermissions(fresh.path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (std::rename(to.constData(), from.constData()) != 0)
        fail(QStringLiteral("无法用重建的数据库文件替换原文件。"), QString::fromLocal8Bit(std::strerror(errno)));
    if (scratch.discard)
        scratch.discard(fresh.path);   // the name is gone: only its place in the caller's list
    fresh.path.clear();
}

void show(const StepShown &step, Step s)
{
    if (step)
        step(s);
}

} // namespace

// ---- The header page --------------------------------------------------------------------------

std::optional<Header> parseHeader(const QByteArray &b)
{
    if (b.size() < kHeaderBytes || b[0] != 1 || (u16At(b, kHdrOds) & 0x7FFF) != 12)
        return std::nullopt;
    Header h;
    h.pageSize = u16At(b, kHdrPageSize);
    if (h.pageSize < 1024 || (h.pageSize & (h.pageSize - 1)) != 0)
        return std::nullopt;
    h.flags = u16At(b, kHdrFlags);
    return h;
}

std::optional<Header> readHeader(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parseHeader(f.read(kHeaderBytes));
}

void clearBackupState(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        fail(QStringLiteral("无法修改数据库文件的副本。"), f.errorString());
    const std::optional<Header> head = parseHeader(f.read(kHeaderBytes));
    if (!head)
        fail(QStringLiteral("文件不是可识别的数据库文件。"));
    const quint16 fixed = head->flags & ~kBackupStateMask;
    if (fixed == head->flags)
        return;
    const char bytes[2] = {char(fixed & 0xFF), char(fixed >> 8)};
    if (!f.seek(kHdrFlags) || f.write(bytes, 2) != 2 || !f.flush())
        fail(QStringLiteral("无法修改数据库文件的副本。"), f.errorString());
}

// ---- Rows -------------------------------------------------------------------------------------

TableRows countRows(db::Connection &con)
{
    // One statement, so every count is of the same transaction; names are quoted as the engine
    // keeps them.
    db::Query q(con, QStringLiteral("EXECUTE BLOCK RETURNS (T VARCHAR(63), N BIGINT) AS BEGIN FOR ") + kTableNames +
                         QStringLiteral(" INTO :T DO BEGIN "
                                        "EXECUTE STATEMENT 'SELECT COUNT(*) FROM \"' || REPLACE(T, '\"', '\"\"') || "
                                        "'\"' INTO :N; SUSPEND; END END"));
    q.open();
    TableRows rows;
    for (int i = 0; i < q.recordCount(); ++i)
        rows[q.value(i, 0).asString()] = q.value(i, 1).asInt();
    q.close();
    return rows;
}

QStringList rowDifferences(const TableRows &a, const TableRows &b, const QString &inA, const QString &inB)
{
    auto rowsIn = [](const TableRows &t, const QString &name, const QString &in) {
        const auto it = t.find(name);
        return it == t.end() ? in + QStringLiteral("没有这个表") : in + QStringLiteral(" %1 行").arg(it->second);
    };
    TableRows all = a;
    all.insert(b.begin(), b.end());
    QStringList out;
    for (const auto &entry : all) {
        const QString &name = entry.first;
        const auto x = a.find(name);
        const auto y = b.find(name);
        if (x == a.end() || y == b.end() || x->second != y->second)
            out << QStringLiteral("表 %1：%2，%3").arg(name, rowsIn(a, name, inA), rowsIn(b, name, inB));
    }
    return out;
}

struct SetFreeze::Impl
{
    db::Connection hold;   // keeps writers waiting until the file is frozen
    db::Connection view;   // the snapshot
    std::unique_ptr<db::Transaction> holding;
    std::unique_ptr<db::Transaction> snapshot;
};

SetFreeze::SetFreeze(const db::ConnectParams &set) : d(std::make_unique<Impl>())
{
    try {
        d->hold.open(set);
        d->view.open(set);
        QStringList tables;
        {
            db::Query q(d->hold, kTableNames);
            q.open();
            static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$]{0,62}$"));
            for (int i = 0; i < q.recordCount(); ++i) {
                // Only names that need no quotes can be reserved; a table of another name that
                // changes meanwhile shows as a difference, and the copy is taken again.
                const QString name = q.value(i, 0).asString();
                if (plain.match(name).hasMatch())
                    tables << name;
            }
        }
        // A moment in which nobody writes: reserving every table fails at once while a
        // transaction has written to one, and is asked again shortly; it never queues, so a
        // writer is never kept waiting behind a reservation that is not yet held.
        db::TransactionOptions reserve;
        reserve.isolation = db::Isolation::Snapshot;
        reserve.wait = db::LockWait::NoWait;
        reserve.protectedWrite = tables;
        for (int attempt = 0; attempt < 100 && !tables.isEmpty(); ++attempt) {
            try {
                d->holding = std::make_unique<db::Transaction>(d->hold, reserve);
                break;
            } catch (const db::Error &e) {
                if (!e.isConflict())
                    throw;
                QThread::msleep(50);
            }
        }
        d->snapshot = std::make_unique<db::Transaction>(d->view, db::Isolation::Snapshot);
    } catch (const db::Error &e) {
        d->snapshot.reset();
        d->holding.reset();
        d->view.close();
        d->hold.close();
        fail(QStringLiteral("无法读取账套中的数据，账套没有备份。请稍后重试。"), e.message());
    }
}

SetFreeze::~SetFreeze()
{
    d->snapshot.reset();
    d->holding.reset();
    d->view.close();
    d->hold.close();
}

void SetFreeze::frozen()
{
    if (!d->holding)
        return;
    try {
        d->holding->commit();
    } catch (const db::Error &) {
        // It reserved and wrote nothing: ending it any way lets the writers go.
    }
    d->holding.reset();
    d->hold.close();
}

TableRows SetFreeze::rows()
{
    frozen();
    try {
        TableRows rows = countRows(d->view);
        d->snapshot->commit();
        d->snapshot.reset();
        d->view.close();
        return rows;
    } catch (const db::Error &e) {
        fail(QStringLiteral("无法读取账套中的数据，账套没有备份。请稍后重试。"), e.message());
    }
}

// ---- Making a copy sound ----------------------------------------------------------------------

int validationErrors(const QString &file)
{
    int errors = 0;
    attachAlone(
        file,
        [](IXpbBuilder *dpb, ThrowStatusWrapper &st) {
            dpb->insertInt(&st, isc_dpb_verify, isc_dpb_pages | isc_dpb_records | isc_dpb_no_update);
        },
        [&errors](IAttachment *att, ThrowStatusWrapper &st) {
            static const unsigned char items[] = {isc_info_page_errors,  isc_info_record_errors,
                                                  isc_info_bpage_errors, isc_info_dpage_errors,
                                                  isc_info_ipage_errors, isc_info_ppage_errors,
                                                  isc_info_tpage_errors, isc_info_end};
            unsigned char buf[256] = {};
            att->getInfo(&st, sizeof items, items, sizeof buf, buf);
            for (const unsigned char *p = buf; p < buf + sizeof buf && *p != isc_info_end;) {
                if (*p == isc_info_truncated || p + 3 > buf + sizeof buf)
                    break;
                const unsigned char item = *p;
                const int len = p[1] | (p[2] << 8);
                p += 3;
                if (p + len > buf + sizeof buf)
                    break;
                qint64 value = 0;
                for (int k = len - 1; k >= 0; --k)
                    value = (value << 8) | p[k];
                if (item != isc_info_error)
                    errors += int(qMin<qint64>(value, 1 << 20));
                p += len;
            }
        },
        QStringLiteral("数据库文件已损坏或不完整，有数据页无法读取。"));
    return errors;
}

QString damageNamed(const QString &file, int errors, const QString &engineText)
{
    const QStringList tables = damagedTables(file);
    if (!tables.isEmpty())
        return tables.join(QStringLiteral("，"));
    // Pages that belong to no table (the engine's own inventories) are named by number.
    static const QRegularExpression page(QStringLiteral("\\bpage (\\d+)"), QRegularExpression::CaseInsensitiveOption);
    QStringList pages;
    for (auto it = page.globalMatch(engineText); it.hasNext();) {
        const QString n = it.next().captured(1);
        if (!pages.contains(n))
            pages << n;
    }
    if (!pages.isEmpty())
        return QStringLiteral("第 %1 页无法读取").arg(pages.join(QStringLiteral("、")));
    if (errors > 0)
        return QStringLiteral("校验发现 %1 处错误").arg(errors);
    return QStringLiteral("有数据页无法读取");
}

Mended makeSound(const QString &file, const ScratchPlace &scratch, const StepShown &step, TableRows *rows)
{
    // What stops the engine names the damage if nothing cures it.
    QString engineWords;
    int errors = 0;
    auto validate = [&] {
        show(step, Step::Validate);
        try {
            errors = validationErrors(file);
        } catch (const BackupError &e) {
            engineWords = e.detail();
            errors = -1;
        }
        return errors == 0;
    };
    if (validate()) {
        if (rows) {
            show(step, Step::Compare);
            *rows = countFileRows(file);
        }
        return Mended::Sound;
    }

    // The rows as the file holds them, read as the program reads them: every one must come
    // through the rebuild.
    std::optional<TableRows> before;
    try {
        before = countFileRows(file);
    } catch (const BackupError &e) {
        engineWords = e.detail();
    }
    // Not the engine's sweep: in a file that a killed transaction left pages in that their
    // pointer page never took, a sweep after the table was read can end by counting that
    // transaction as committed, its changes and removals of committed rows with it (measured).
    // The logical backup reads the rows with the file's own view of every transaction. What is
    // wrong is named first, while the engine still reads the file as it is.
    const QString named = damageNamed(file, errors, engineWords);
    show(step, Step::Rebuild);
    try {
        rebuild(file, scratch);
    } catch (const BackupError &e) {
        fail(QStringLiteral("数据库文件已损坏或不完整：%1，数据库引擎也无法重建。").arg(named),
             e.detail().isEmpty() ? engineWords : e.detail());
    }
    if (!validate())
        fail(QStringLiteral("数据库文件已损坏或不完整：%1，重建后仍有错误。").arg(damageNamed(file, errors, engineWords)),
             engineWords);
    if (before) {
        show(step, Step::Compare);
        const TableRows after = countFileRows(file);
        const QStringList lost = rowDifferences(*before, after, QStringLiteral("重建前"), QStringLiteral("重建后"));
        if (!lost.isEmpty())
            fail(QStringLiteral("数据库文件已损坏或不完整：%1。").arg(lost.join(QStringLiteral("；"))));
        if (rows)
            *rows = after;
    } else if (rows) {
        *rows = countFileRows(file);
    }
    return Mended::Rebuilt;
}

} // namespace dbcopy
