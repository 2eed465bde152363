/*
 * Runs SQL with named parameters through Firebird's client API and presents the result as a
 * DataSet. The text is parsed once; the first use prepares it and works out how a row is laid out,
 * and each run writes the values into the input message. Fetched messages are packed into compact
 * stored rows, and a Value is made only when a cell is read. The prepared statement and its layout
 * outlive a run and serve the next one with the same text. Transactions come from the connection,
 * and one that is reported as autocommit must be finished exactly once by the run that asked for
 * it.
 */
#include "Query.h"

#include "FbCommon.h"
#include "RowStore.h"
#include "Transaction.h"

#include <QRegularExpression>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

using namespace Firebird;

namespace db {

namespace {

// The engine's error for work on `conn`. A server that went away while the client waited for its
// answer can leave the client library saying "request synchronization error" rather than naming
// the network; when the server no longer answers at all, that is the lost connection it is.
Error engineError(Connection &conn, const IStatus *status)
{
    Error e = fb::toError(status);
    // Only a synchronization error on a live attachment is worth the extra round trip of a ping;
    // other errors go back as they are.
    if (e.isNetwork() || !e.hasCode(isc_req_sync) || !conn.attachment())
        return e;
    // The ping gets a status of its own whose wrapper does not throw, so a failed ping can be
    // looked at as an answer.
    CheckStatusWrapper st(fb::master()->getStatus());
    conn.attachment()->ping(&st);
    const bool answers = !(st.getState() & IStatus::STATE_ERRORS);
    st.dispose();
    // 08006 is the SQLSTATE of a connection failure; the engine's text and codes are kept with it.
    return answers ? e : Error::fromEngine(e.message(), QStringLiteral("08006"), e.gdsCodes());
}

constexpr int kCharsetNone = 0;
constexpr int kCharsetOctets = 1;
constexpr int kCharsetUnicodeFss = 3;
constexpr int kCharsetUtf8 = 4;

// ISC_DATE counts days from 1858-11-17, Julian day 2400001.
constexpr qint64 kIscDateEpochJd = 2400001;

// Message lengths are in bytes at the widest character, so a VARCHAR(10) in UTF-8 is described as
// 40 bytes and 40 / 4 gives the 10 characters back. Any other character set counts as one byte per
// character.
int bytesPerChar(int charset)
{
    switch (charset) {
    case kCharsetUnicodeFss: return 3;
    case kCharsetUtf8: return 4;
    default: return 1;
    }
}

// Slots in a stored row follow each other without padding, so a value may lie at an address its
// type could not be read from directly. Copying the bytes works at any alignment and breaks no
// aliasing rule.
template <class T>
inline T load(const unsigned char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
inline void store(unsigned char *p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// Day 0 gives 1858-11-17, and earlier dates are negative counts.
inline QDate fromIscDate(ISC_DATE d)
{
    return QDate::fromJulianDay(qint64(d) + kIscDateEpochJd);
}

// ISC_TIME counts ten-thousandths of a second, so dividing by 10 gives milliseconds and drops the
// last digit: 12345 becomes 1234 ms.
inline QTime fromIscTime(ISC_TIME t)
{
    return QTime::fromMSecsSinceStartOfDay(int(t / 10));
}

inline ISC_DATE toIscDate(const QDate &d)
{
    return ISC_DATE(d.toJulianDay() - kIscDateEpochJd);
}

inline ISC_TIME toIscTime(const QTime &t)
{
    return ISC_TIME(t.msecsSinceStartOfDay()) * 10;
}

// UTF-16 to UTF-8 straight into the message buffer. Returns the bytes written, or -1 when they
// would exceed `cap`. `chars` receives the number of code points.
int encodeUtf8(const QString &s, unsigned char *out, unsigned cap, int &chars)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(s.constData());
    const char16_t *end = p + s.size();
    unsigned n = 0;
    chars = 0;
    // Each branch checks the room left before it writes, so nothing lands past `cap`. After a
    // return of -1 the buffer holds a partial text and `chars` counts only as far as the loop
    // came.
    while (p < end) {
        uint32_t c = *p++;
        ++chars;
        if (c < 0x80) {
            if (n + 1 > cap)
                return -1;
            out[n++] = uint8_t(c);
            continue;
        }
        // A high surrogate followed by a low one is a single code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = U+1F600. The low half is consumed here, so the pair counts as one
        // character.
        if (c >= 0xD800 && c < 0xDC00 && p < end && *p >= 0xDC00 && *p < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(*p++) - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;  // lone surrogate
        if (c < 0x800) {
            if (n + 2 > cap)
                return -1;
            out[n++] = uint8_t(0xC0 | (c >> 6));
            out[n++] = uint8_t(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Most Chinese characters come through here: U+4E2D is written as E4 B8 AD.
            if (n + 3 > cap)
                return -1;
            out[n++] = uint8_t(0xE0 | (c >> 12));
            out[n++] = uint8_t(0x80 | ((c >> 6) & 0x3F));
            out[n++] = uint8_t(0x80 | (c & 0x3F));
        } else {
            if (n + 4 > cap)
                return -1;
            out[n++] = uint8_t(0xF0 | (c >> 18));
            out[n++] = uint8_t(0x80 | ((c >> 12) & 0x3F));
            out[n++] = uint8_t(0x80 | ((c >> 6) & 0x3F));
            out[n++] = uint8_t(0x80 | (c & 0x3F));
        }
    }
    return int(n);
}

// A value as the operator's message names it: a long one is cut (the detail keeps it whole).
QString shown(const QString &value)
{
    constexpr int kShown = 40;
    return value.size() <= kShown ? value : value.left(kShown) + QStringLiteral("…");
}

Error unknownParam(const QString &name, const QString &sql)
{
    return Error::fromDataLayer(QStringLiteral("语句中没有参数“%1”").arg(name),
                                QStringLiteral("Unknown parameter \":%1\" in: %2").arg(name, sql));
}

// Counts a surrogate pair once by passing over its low half. bind() uses it for the message about
// a text that is too long, because encodeUtf8() may have stopped counting early.
int codePoints(const QString &s)
{
    int n = 0;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (!s[i].isLowSurrogate())
            ++n;
    return n;
}

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The first word of the statement, skipping blanks and comments, upper case.
QString leadingWords(const QString &sql, int count)
{
    QStringList words;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n && words.size() < count) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype e = sql.indexOf(QLatin1String("*/"), i + 2);
            i = e < 0 ? n : e + 2;
        } else if (isNameChar(c)) {
            const qsizetype b = i;
            while (i < n && isNameChar(sql[i]))
                ++i;
            words << sql.mid(b, i - b).toUpper();
        } else {
            break;
        }
    }
    return words.join(QLatin1Char(' '));
}

// The statement as the engine gets it, with the way back from each '?' to its name. "A = :x OR B =
// :X OR C = :y" gives the names {x, y} and the positions {0, 0, 1}, so one value can fill several
// places.
struct ParsedSql
{
    QString sql;                   // with '?' in place of each parameter
    std::vector<QString> names;    // distinct names, as first written
    std::vector<int> positions;    // per '?': index into names, -1 for a '?' written by hand
};

// Replaces ":name" by '?' outside quoted literals, quoted identifiers and comments.
// Routine bodies (CREATE PROCEDURE ..., EXECUTE BLOCK after its AS) use ":variable" themselves
// and are left alone.
ParsedSql parseSql(const QString &sql)
{
    ParsedSql r;
    const QString head = leadingWords(sql, 2);
    const bool ddl = head.startsWith(QLatin1String("CREATE")) ||
                     head.startsWith(QLatin1String("ALTER")) ||
                     head.startsWith(QLatin1String("RECREATE"));
    const bool block = head == QLatin1String("EXECUTE BLOCK");
    // Such a statement goes to the engine untouched and has no names, so setParam() refuses any
    // name for it.
    if (ddl) {
        r.sql = sql;
        return r;
    }
    r.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside a literal needs no special care: 'it''s' is copied as 'it'
            // and then 's', which gives the same text. Without a closing quote the rest of the
            // statement is copied.
            const qsizetype e = sql.indexOf(c, i + 1);
            const qsizetype stop = e < 0 ? n : e + 1;
            r.sql += QStringView(sql).mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            qsizetype e = sql.indexOf(QLatin1Char('\n'), i);
            // The line break is left for the next turn of the loop, which copies it, so the
            // comment still ends where it did.
            const qsizetype stop = e < 0 ? n : e;
            r.sql += QStringView(sql).mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype e = sql.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = e < 0 ? n : e + 2;
            r.sql += QStringView(sql).mid(i, stop - i);
            // A colon counts only when a letter or underscore follows; any other colon is copied
            // as plain text.
            i = stop;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameStart(sql[i + 1])) {
            qsizetype e = i + 1;
            while (e < n && isNameChar(sql[e]))
                ++e;
            const QString name = sql.mid(i + 1, e - i - 1);
            int idx = -1;
            // Names are matched without regard to case, and the spelling met first is the one
            // kept.
            for (size_t k = 0; k < r.names.size(); ++k)
                if (r.names[k].compare(name, Qt::CaseInsensitive) == 0)
                    idx = int(k);
            if (idx < 0) {
                idx = int(r.names.size());
                r.names.push_back(name);
            }
            r.positions.push_back(idx);
            r.sql += QLatin1Char('?');
            i = e;
        } else if (c == QLatin1Char('?')) {
            // The -1 makes prepare() refuse the statement, since such a place has no name through
            // which a value could be set.
            r.positions.push_back(-1);
            r.sql += c;
            // Words of a block's head are taken whole, so only a separate AS ends the head and not
            // the letters inside CAST or LAST. Before it, "D1 ... = :D1" becomes "= ?"; after it,
            // ":name" belongs to the block.
            ++i;
        } else if (block && isNameStart(c)) {
            qsizetype e = i;
            while (e < n && isNameChar(sql[e]))
                ++e;
            const QStringView word = QStringView(sql).mid(i, e - i);
            if (word.compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0) {
                r.sql += QStringView(sql).mid(i);  // the block's body: its own variables
                break;
            }
            r.sql += word;
            i = e;
        } else {
            r.sql += c;
            ++i;
        }
    }
    return r;
}

// One '?' of the prepared statement: what type the engine wants and where the value and its null
// flag lie in the input message. `param` indexes Impl::values, and several entries share it when a
// name is used more than once.
struct InParam
{
    unsigned type;
    int subType, scale, charset;
    unsigned length, offset, nullOffset;
    int param;
};

// How a text or blob value goes from the message into a stored row, after its fixed part.
enum class Copy : uint8_t {
    Varying,
    Char,        // without the pad blanks
    CharOctets,  // every byte
    Blob
};

// What a stored value reads as.
enum class Read : uint8_t {
    Null,
    Text,
    Bytes,
    Int16,
    Int32,
    Int64,
    Scaled16,  // NUMERIC/DECIMAL of another scale than 4
    Scaled32,
    Scaled64,
    Decimal4,  // 64 bits at scale 4, the count of 0.0001 as it is
    Float,
    Double,
    Date,
    Time,
    Timestamp,
    Boolean
};

// One result column seen from both sides: offset, nullOffset and length describe the engine's
// message, while slot, bytes, prevEnd and the null bit describe the stored row. prepare() fills
// both, appendRow() copies from the first to the second, and decode() reads the second.
struct OutCol
{
    unsigned type;
    int subType, scale, charset;
    unsigned length, offset, nullOffset;
    unsigned slot;      // offset of the column's fixed part in a stored row
    unsigned bytes;     // size of the fixed part
    unsigned prevEnd;   // text and blobs: slot of the previous such column, or kNoSlot
    unsigned nullByte;  // the byte of the row's null flags that holds the column's, and its bit
    uint8_t nullBit;
    FieldType ftype;
    bool var;           // text or blob: its bytes follow the fixed part of the row
    Read read;
};

// Marks the first text or blob column of a row, whose bytes start right after the fixed parts.
constexpr unsigned kNoSlot = ~0u;

bool isVar(unsigned type)
{
    return type == SQL_TEXT || type == SQL_VARYING || type == SQL_BLOB;
}

// Bytes of a column's fixed part; for text and blobs, where its bytes end (`endWidth` bytes).
unsigned slotSize(unsigned type, unsigned endWidth)
{
    switch (type) {
    case SQL_SHORT: return 2;
    case SQL_LONG:
    case SQL_FLOAT:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME: return 4;
    case SQL_BOOLEAN: return 1;
    case SQL_NULL: return 0;
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_BLOB: return endWidth;
    // prepare() has already turned down types it does not know and folded SQL_D_FLOAT into
    // SQL_DOUBLE, so only these three arrive here.
    default: return 8;  // INT64, DOUBLE, TIMESTAMP
    }
}

// Called only for columns isVar() accepts, so whatever is left over is a blob. In OCTETS a
// trailing 0x20 may be data, so those bytes are not trimmed.
Copy copyOf(const OutCol &c)
{
    switch (c.type) {
    case SQL_VARYING: return Copy::Varying;
    case SQL_TEXT: return c.charset == kCharsetOctets ? Copy::CharOctets : Copy::Char;
    default: return Copy::Blob;
    }
}

// Needs c.ftype set already, because text and bytes share the same engine types. A 64-bit column
// at scale -4 holds just the count a Decimal4 keeps, 12345 for 1.2345, and so needs no rescaling.
Read readOf(const OutCol &c)
{
    switch (c.type) {
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_BLOB: return c.ftype == FieldType::Bytes ? Read::Bytes : Read::Text;
    case SQL_SHORT: return c.scale < 0 ? Read::Scaled16 : Read::Int16;
    case SQL_LONG: return c.scale < 0 ? Read::Scaled32 : Read::Int32;
    case SQL_INT64: return c.scale == -4 ? Read::Decimal4 : c.scale < 0 ? Read::Scaled64 : Read::Int64;
    case SQL_FLOAT: return Read::Float;
    case SQL_DOUBLE: return Read::Double;
    case SQL_TYPE_DATE: return Read::Date;
    case SQL_TYPE_TIME: return Read::Time;
    case SQL_TIMESTAMP: return Read::Timestamp;
    case SQL_BOOLEAN: return Read::Boolean;
    default: return Read::Null;
    }
}

} // namespace

// Everything Query keeps about its statement: the parsed text and values, the engine's handles,
// both message buffers, the row layout, the open cursor and the rows. These end at different
// times: closeCursor() leaves the statement and the rows, freeStatement() leaves the rows and
// their layout, and clearRows() leaves the handles.
struct Query::Impl
{
    Query *q = nullptr;
    IStatus *statusObj = nullptr;

    ParsedSql parsed;
    std::vector<Value> values;

    IStatement *stmt = nullptr;
    IMessageMetadata *inMeta = nullptr;
    IMessageMetadata *outMeta = nullptr;
    unsigned stmtType = 0;
    bool hasCursor = false;
    bool singleRowInsert = false;  // INSERT ... VALUES: one row or an error
    std::vector<InParam> ins;
    std::vector<unsigned char> inBuf;
    std::vector<OutCol> cols;
    std::vector<FieldDef> fieldDefs;
    std::vector<unsigned char> outBuf;
    unsigned nullBytes = 0;
    unsigned fixedSize = 0;
    unsigned endWidth = 4;             // 2 when no row can exceed 64 KB
    bool hasBlobs = false;
    // How appendRow() stores the message: the null flags of every column, the fixed parts, then
    // the text and blob columns in order.
    std::vector<unsigned> nullAt;  // per column: the offset of its null flag in the message
    struct Move
    {
        unsigned from, to;  // offsets in the message and in the row
    };
    std::vector<Move> moves;  // fixed parts: those of 8 bytes, then of 4, 2 and 1
    size_t movesOf[4] = {};   // how many of each size
    struct VarCopy
    {
        unsigned from, nullAt, to, length;  // `to`: where the row notes the value's end
        unsigned data;                      // where the text starts in the message
        unsigned col;
        Copy copy;
    };
    std::vector<VarCopy> varCopies;

    IResultSet *rs = nullptr;
    // The transaction the cursor was opened in; later batches need it again to read their blobs.
    ITransaction *rsTra = nullptr;
    // True whenever no cursor is open, so before the first open() there is nothing more to fetch
    // either.
    bool fetchedAll = true;

    // Fetched rows: each row is [null bitmap][fixed part of every column][text and blob bytes].
    // Values are made only when read.
    detail::RowStore rows;
    std::vector<int> order;             // the row shown at each place (setRowOrder); empty: as fetched
    std::vector<uint32_t> varLen;       // per text or blob column of the row being stored
    std::vector<std::string> blobData;  // per column: the blob of the row being stored

    Impl() : statusObj(fb::master()->getStatus()) {}
    ~Impl() { statusObj->dispose(); }

    ThrowStatusWrapper status() { return ThrowStatusWrapper(statusObj); }

    void freeStatement()
    {
        CheckStatusWrapper st(statusObj);
        if (inMeta)
            inMeta->release();
        if (outMeta)
            outMeta->release();
        inMeta = outMeta = nullptr;
        // A successful free() also gives up the interface, while after a failed one the reference
        // is still held and has to be released. The wrapper here does not throw, because this runs
        // in the destructor and inside error handlers.
        if (stmt) {
            stmt->free(&st);
            if (st.getState() & IStatus::STATE_ERRORS)
                stmt->release();
        }
        stmt = nullptr;
        // The column layout stays: rows fetched before the statement went are decoded with it.
    }

    void closeCursor()
    {
        if (rs) {
            CheckStatusWrapper st(statusObj);
            rs->close(&st);
            if (st.getState() & IStatus::STATE_ERRORS)
                rs->release();
            rs = nullptr;
        }
        // The transaction is only borrowed, so it is forgotten and not ended here.
        rsTra = nullptr;
        fetchedAll = true;
    }

    // The order holds row numbers and must go together with the rows, or fetchedAt() would lead to
    // rows that are no longer there.
    void clearRows()
    {
        rows.clear();
        order.clear();
    }

    void prepare(Connection &conn);
    void bind(Connection &conn, ITransaction *tra);
    void readBlob(IAttachment *att, ITransaction *tra, ISC_QUAD id, std::string &out);
    void appendRow(IAttachment *att, ITransaction *tra);
    int fetch(Connection &conn, int rows);
    // Where the row shown at `row` was fetched (setRowOrder).
    int fetchedAt(int row) const { return size_t(row) < order.size() ? order[size_t(row)] : row; }
    // The value of a stored row's column.
    [[gnu::always_inline]] inline Value decode(int row, int col) const;
    // A value that does not fit its parameter: `what` for the operator, `detail` for the developer
    // (both without the parameter's name, which the detail gets in front).
    [[noreturn]] void paramError(const InParam &in, const QString &what, const QString &detail) const;
};

// Indexing by in.param is sound because prepare() refuses a statement with a '?' that has no name.
void Query::Impl::paramError(const InParam &in, const QString &what, const QString &detail) const
{
    throw Error::fromDataLayer(what, QStringLiteral("Parameter :%1: %2").arg(parsed.names[size_t(in.param)], detail));
}

void Query::Impl::prepare(Connection &conn)
{
    // A statement kept from an earlier run is used again along with its layout. That is why a
    // failure further down has to free it: a statement described only in part would pass this test
    // next time.
    if (stmt)
        return;
    if (!conn.isOpen())
        throw Error::fromDataLayer(QStringLiteral("数据库连接没有打开"),
                                   QStringLiteral("The database connection is not open."));
    for (int p : parsed.positions)
        if (p < 0)
            throw Error::fromDataLayer(
                QStringLiteral("语句的参数写法有误"),
                QStringLiteral("Use named parameters (\":name\") instead of '?' in: %1").arg(parsed.sql));
    bool autocommit = false;
    ITransaction *tra = conn.transactionFor(false, autocommit);
    ThrowStatusWrapper st = status();
    const QByteArray sql = parsed.sql.toUtf8();
    try {
        // The length passed is that of the UTF-8 bytes, and 3 is the SQL dialect. Prefetching
        // brings the metadata along with the prepare, for the many questions asked below.
        stmt = conn.attachment()->prepare(&st, tra, unsigned(sql.size()), sql.constData(), 3,
                                          IStatement::PREPARE_PREFETCH_METADATA);
        stmtType = stmt->getType(&st);
        hasCursor = (stmt->getFlags(&st) & IStatement::FLAG_HAS_CURSOR) != 0;
        // Asking the engine for the count costs a round of its own per execution; an
        // INSERT ... VALUES either stores its one row or fails, so the count is known.
        static const QRegularExpression selectWord(QStringLiteral("\\bSELECT\\b"),
                                                   QRegularExpression::CaseInsensitiveOption);
        // The test leans towards asking the engine: the word SELECT anywhere, even inside a
        // literal, turns the shortcut off, since an INSERT ... SELECT can store any number of
        // rows. UPDATE OR INSERT does not begin with INSERT and is left out as well.
        singleRowInsert = stmtType == isc_info_sql_stmt_insert &&
                          leadingWords(parsed.sql, 1) == QLatin1String("INSERT") &&
                          !parsed.sql.contains(selectWord);
        inMeta = stmt->getInputMetadata(&st);
        outMeta = stmt->getOutputMetadata(&st);

        const unsigned nIn = inMeta->getCount(&st);
        // The loop below pairs the engine's parameters with parsed.positions by index, so the two
        // counts must agree.
        if (nIn != parsed.positions.size())
            throw Error::fromDataLayer(QStringLiteral("语句的参数个数不符"),
                                       QStringLiteral("The statement has %1 parameters, the text names %2.")
                                           .arg(nIn)
                                           .arg(parsed.positions.size()));
        ins.clear();
        for (unsigned i = 0; i < nIn; ++i) {
            InParam in;
            // The lowest bit of the engine's type code only says whether the value may be null;
            // without it the code compares equal to the SQL_ constants.
            in.type = inMeta->getType(&st, i) & ~1u;
            in.subType = inMeta->getSubType(&st, i);
            in.scale = inMeta->getScale(&st, i);
            in.charset = int(inMeta->getCharSet(&st, i));
            in.length = inMeta->getLength(&st, i);
            in.offset = inMeta->getOffset(&st, i);
            in.nullOffset = inMeta->getNullOffset(&st, i);
            in.param = parsed.positions[i];
            ins.push_back(in);
        }
        inBuf.assign(inMeta->getMessageLength(&st), 0);

        const unsigned nOut = outMeta->getCount(&st);
        cols.clear();
        fieldDefs.clear();
        // One bit per column, rounded up to whole bytes: 9 columns take (9 + 7) / 8 = 2.
        nullBytes = (nOut + 7) / 8;
        hasBlobs = false;
        for (unsigned i = 0; i < nOut; ++i) {
            OutCol c;
            c.type = outMeta->getType(&st, i) & ~1u;
            c.subType = outMeta->getSubType(&st, i);
            c.scale = outMeta->getScale(&st, i);
            c.charset = int(outMeta->getCharSet(&st, i));
            c.length = outMeta->getLength(&st, i);
            c.offset = outMeta->getOffset(&st, i);
            c.nullOffset = outMeta->getNullOffset(&st, i);
            c.var = isVar(c.type);
            FieldDef f;
            const char *alias = outMeta->getAlias(&st, i);
            // An expression or a renamed column is known by its alias; the name of the underlying
            // field is used only when the alias is empty.
            f.name = QString::fromUtf8(alias && *alias ? alias : outMeta->getField(&st, i));
            f.nullable = outMeta->isNullable(&st, i);
            switch (c.type) {
            case SQL_TEXT:
            case SQL_VARYING:
                f.type = c.charset == kCharsetOctets ? FieldType::Bytes : FieldType::Text;
                f.size = int(c.length) / bytesPerChar(c.charset);
                break;
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64:
                // The engine gives decimal places as a negative scale: -2 means two places, and
                // the stored 1234 reads as 12.34.
                f.type = c.scale < 0 ? FieldType::Decimal : FieldType::Integer;
                f.scale = c.scale < 0 ? -c.scale : 0;
                break;
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_D_FLOAT:
                // Folds the double types into one, so that slotSize() and readOf() need to know
                // only SQL_FLOAT and SQL_DOUBLE.
                c.type = c.type == SQL_FLOAT ? SQL_FLOAT : SQL_DOUBLE;
                f.type = FieldType::Double;
                break;
            case SQL_TYPE_DATE: f.type = FieldType::Date; break;
            case SQL_TYPE_TIME: f.type = FieldType::Time; break;
            case SQL_TIMESTAMP: f.type = FieldType::DateTime; break;
            case SQL_BOOLEAN: f.type = FieldType::Boolean; break;
            case SQL_BLOB:
                // Subtype 1 is the engine's text blob; every other subtype is handed out as raw
                // bytes.
                f.type = c.subType == 1 ? FieldType::Text : FieldType::Bytes;
                hasBlobs = true;
                break;
            case SQL_NULL: f.type = FieldType::Unknown; break;
            default:
                throw Error::fromDataLayer(QStringLiteral("查询结果的字段“%1”的类型本软件无法读取").arg(f.name),
                                           QStringLiteral("Column %1 has a type this program does not read (%2).")
                                               .arg(f.name)
                                               .arg(c.type));
            }
            c.ftype = f.type;
            cols.push_back(c);
            fieldDefs.push_back(f);
        }
        // Where each column sits in a stored row. Text ends are 16-bit when no row can be longer.
        size_t longest = nullBytes;
        // Adds up the longest row possible with two-byte ends. An INTEGER and a VARCHAR(100) in
        // UTF-8 give 1 + 4 + (2 + 400) = 407 bytes, so two-byte ends will do.
        for (const OutCol &c : cols)
            longest += slotSize(c.type, 2) + (c.var ? c.length : 0);
        // The declared length of a blob says nothing about its content, so a result with blobs
        // always gets four-byte ends.
        endWidth = hasBlobs || longest > 0xFFFF ? 4 : 2;
        unsigned slot = nullBytes;
        unsigned prevEnd = kNoSlot;
        nullAt.clear();
        moves.clear();
        varCopies.clear();
        for (size_t i = 0; i < cols.size(); ++i) {
            OutCol &c = cols[i];
            // Slots follow the null bytes in column order. For INTEGER, VARCHAR, VARCHAR with
            // two-byte ends they are 1, 5 and 7, and fixedSize becomes 9. The second text has
            // prevEnd 5, because its bytes begin where those of the first one end.
            c.slot = slot;
            c.bytes = slotSize(c.type, endWidth);
            slot += c.bytes;
            c.prevEnd = c.var ? prevEnd : kNoSlot;
            // Column 10 has its flag in byte 1 under the bit 1 << 2; appendRow() fills the flags
            // by the same rule.
            c.nullByte = unsigned(i >> 3);
            c.nullBit = uint8_t(1u << (i & 7));
            if (c.var)
                prevEnd = c.slot;
            c.read = readOf(c);
            nullAt.push_back(c.nullOffset);
            // In the message a VARCHAR starts with a two-byte length, so its text begins 2 bytes
            // further on; a CHAR starts with the text itself.
            if (c.var)
                varCopies.push_back({c.offset, c.nullOffset, c.slot, c.length,
                                     c.offset + (c.type == SQL_VARYING ? 2 : 0), unsigned(i), copyOf(c)});
        }
        size_t k = 0;
        // Grouping the copies by size lets appendRow() run one plain loop per size without looking
        // at column types. An SQL_NULL column takes no bytes and gets no move.
        for (const unsigned size : {8u, 4u, 2u, 1u}) {
            movesOf[k] = 0;
            for (const OutCol &c : cols)
                if (!c.var && c.bytes == size) {
                    moves.push_back({c.offset, c.slot});
                    ++movesOf[k];
                }
            ++k;
        }
        fixedSize = slot;
        varLen.assign(varCopies.size(), 0);
        blobData.assign(hasBlobs ? cols.size() : 0, std::string());
        outBuf.assign(outMeta->getMessageLength(&st), 0);
    } catch (const FbException &e) {
        // The error is put into words before the statement is freed, and freeing it makes the next
        // prepare() start afresh.
        Error err = engineError(conn, e.getStatus());
        freeStatement();
        throw err;
    } catch (...) {
        freeStatement();
        throw;
    }
}

// Writes the current values into inBuf, converted to what the engine wants, and throws through
// paramError() when one does not fit. A blob parameter is created on the server inside `tra`, so
// binding has to be done anew for every execution, with the transaction the statement will run in.
void Query::Impl::bind(Connection &conn, ITransaction *tra)
{
    unsigned char *buf = inBuf.data();
    for (const InParam &in : ins) {
        const Value &v = values[size_t(in.param)];
        unsigned char *p = buf + in.offset;
        if (v.isNull()) {
            store<int16_t>(buf + in.nullOffset, -1);
            continue;
        }
        // The buffer is reused between runs, so a flag left at -1 by an earlier null must be
        // cleared.
        store<int16_t>(buf + in.nullOffset, 0);
        switch (in.type) {
        case SQL_TEXT:
        case SQL_VARYING: {
            const bool varying = in.type == SQL_VARYING;
            unsigned char *dst = varying ? p + 2 : p;
            int len;
            // Bytes go in unconverted, whatever the column's character set, and are limited by
            // length in bytes alone.
            if (v.type() == FieldType::Bytes || in.charset == kCharsetOctets) {
                const QByteArray b = v.asBytes();
                if (unsigned(b.size()) > in.length)
                    paramError(in,
                               QStringLiteral("数据超出允许的长度（%1 个字节，最多 %2 个字节）")
                                   .arg(b.size())
                                   .arg(in.length),
                               QStringLiteral("%1 bytes are too long, at most %2 fit.").arg(b.size()).arg(in.length));
                std::memcpy(dst, b.constData(), size_t(b.size()));
                len = int(b.size());
            } else {
                const QString s = v.asString();
                int chars = 0;
                len = encodeUtf8(s, dst, in.length, chars);
                // Both limits are needed. For a VARCHAR(10) in UTF-8 the buffer takes 40 bytes, so
                // 11 plain letters fit in it, yet they are one character too many for the column.
                const int maxChars = int(in.length) / bytesPerChar(in.charset);
                if (len < 0 || chars > maxChars)
                    paramError(in,
                               QStringLiteral("文字超出允许的长度（%1 个字符，最多 %2 个字符）")
                                   .arg(codePoints(s))
                                   .arg(maxChars),
                               QStringLiteral("the text is too long (%1 characters, at most %2).")
                                   .arg(codePoints(s))
                                   .arg(maxChars));
            }
            // A VARCHAR carries its byte count in front; a CHAR has no count and is filled with
            // blanks to its full length, which also covers what an earlier value left there.
            if (varying)
                store<uint16_t>(p, uint16_t(len));
            else
                std::memset(p + len, ' ', in.length - unsigned(len));
            break;
        }
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            // 128 bits leave room to multiply by the powers of ten first and check the range
            // afterwards; in 64 bits the product could wrap around and pass the check.
            __int128 scaled;
            if (v.type() == FieldType::Integer || v.type() == FieldType::Boolean) {
                // The integer 12 for a column at scale -2 is multiplied by ten twice and sent as
                // 1200.
                scaled = v.asInt();
                for (int s = in.scale; s < 0; ++s)
                    scaled *= 10;
            } else {
                const std::optional<Decimal4> d = v.tryDecimal();
                if (!d)
                    paramError(in, QStringLiteral("“%1”不是有效的数字").arg(shown(v.asString())),
                               QStringLiteral("\"%1\" is not a number.").arg(v.asString()));
                // Decimal4 keeps four places, so a column with more gets the raw count and the
                // zeros that are missing: 1.2345 at scale -6 is 12345 * 100 = 1234500.
                if (in.scale >= -4) {
                    scaled = d->toScaled(-in.scale);
                } else {
                    scaled = d->raw();
                    for (int s = in.scale; s < -4; ++s)
                        scaled *= 10;
                }
            }
            // The bounds are those of the storage type and apply after scaling: 400 at scale -2 is
            // 40000, more than the 32767 a SMALLINT holds, and is refused.
            const __int128 lo = in.type == SQL_SHORT ? INT16_MIN : in.type == SQL_LONG ? INT32_MIN : INT64_MIN;
            const __int128 hi = in.type == SQL_SHORT ? INT16_MAX : in.type == SQL_LONG ? INT32_MAX : INT64_MAX;
            if (scaled < lo || scaled > hi)
                paramError(in, QStringLiteral("数值超出允许的范围（%1）").arg(shown(v.asString())),
                           QStringLiteral("%1 is out of range.").arg(v.asString()));
            if (in.type == SQL_SHORT)
                store<int16_t>(p, int16_t(scaled));
            else if (in.type == SQL_LONG)
                store<int32_t>(p, int32_t(scaled));
            else
                store<int64_t>(p, int64_t(scaled));
            break;
        }
        case SQL_FLOAT: store<float>(p, float(v.asDouble())); break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT: store<double>(p, v.asDouble()); break;
        case SQL_TYPE_DATE: {
            const QDate d = v.asDate();
            // An invalid QDate has no usable day number, so it is caught before the conversion;
            // times and timestamps are tested the same way.
            if (!d.isValid())
                paramError(in, QStringLiteral("“%1”不是有效的日期").arg(shown(v.asString())),
                           QStringLiteral("\"%1\" is not a date.").arg(v.asString()));
            store<ISC_DATE>(p, toIscDate(d));
            break;
        }
        case SQL_TYPE_TIME: {
            const QTime t = v.asTime();
            if (!t.isValid())
                paramError(in, QStringLiteral("“%1”不是有效的时间").arg(shown(v.asString())),
                           QStringLiteral("\"%1\" is not a time.").arg(v.asString()));
            store<ISC_TIME>(p, toIscTime(t));
            break;
        }
        case SQL_TIMESTAMP: {
            const QDateTime dt = v.asDateTime();
            if (!dt.isValid())
                paramError(in, QStringLiteral("“%1”不是有效的日期时间").arg(shown(v.asString())),
                           QStringLiteral("\"%1\" is not a date and time.").arg(v.asString()));
            // A timestamp is the date followed by the time, four bytes each; decode() reads it
            // back in the same order.
            store<ISC_DATE>(p, toIscDate(dt.date()));
            store<ISC_TIME>(p + 4, toIscTime(dt.time()));
            break;
        }
        case SQL_BOOLEAN: store<FB_BOOLEAN>(p, v.asBool() ? FB_TRUE : FB_FALSE); break;
        case SQL_BLOB: {
            // Only the blob's id goes into the message, while the content is sent on its own
            // beforehand. Empty data sends no segment and leaves an empty blob, which is not a
            // null.
            const QByteArray data = v.asBytes();
            ThrowStatusWrapper st = status();
            ISC_QUAD id;
            IBlob *blob = conn.attachment()->createBlob(&st, tra, &id, 0, nullptr);
            try {
                constexpr qsizetype chunk = 32768;
                // A segment's length has only 16 bits in the engine, so the data goes in pieces:
                // 70000 bytes are sent as 32768, 32768 and 4464.
                for (qsizetype off = 0; off < data.size(); off += chunk)
                    blob->putSegment(&st, unsigned(std::min(chunk, data.size() - off)),
                                     data.constData() + off);
                blob->close(&st);
            } catch (...) {
                // Cancelling uses a separate status that does not throw, so the first error is the
                // one passed on. If even the cancel fails, the interface is still held and must be
                // released.
                CheckStatusWrapper cst(fb::master()->getStatus());
                blob->cancel(&cst);
                if (cst.getState() & IStatus::STATE_ERRORS)
                    blob->release();
                cst.dispose();
                throw;
            }
            store<ISC_QUAD>(p, id);
            break;
        }
        case SQL_NULL: break;  // "? IS NULL": only the null flag counts
        default:
            paramError(in, QStringLiteral("语句的参数类型本软件无法写入"),
                       QStringLiteral("the statement wants a type this program does not write (%1).").arg(in.type));
        }
    }
}

void Query::Impl::readBlob(IAttachment *att, ITransaction *tra, ISC_QUAD id, std::string &out)
{
    ThrowStatusWrapper st = status();
    IBlob *blob = att->openBlob(&st, tra, &id, 0, nullptr);
    out.clear();
    try {
        char seg[32768];
        for (;;) {
            unsigned got = 0;
            const int rc = blob->getSegment(&st, sizeof seg, seg, &got);
            // RESULT_SEGMENT means that the segment is longer than the buffer and its rest comes
            // with the next call, so those bytes count as well. Any other result ends the blob.
            if (rc != IStatus::RESULT_OK && rc != IStatus::RESULT_SEGMENT)
                break;
            out.append(seg, got);
        }
        blob->close(&st);
    } catch (...) {
        // A successful close() gives up the interface by itself; only when something failed before
        // that is it released here.
        blob->release();
        throw;
    }
}

// Packs the message in outBuf into one new stored row. `tra` must still be running, because the
// message holds just the ids of blobs and their content is read here. The sizes have to be known
// first, since the row is allocated in one piece and does not grow afterwards.
void Query::Impl::appendRow(IAttachment *att, ITransaction *tra)
{
    // Locals, not members: the stores into the row may alias anything, and members would be
    // read again after each store.
    const unsigned char *const msg = outBuf.data();
    const VarCopy *const var = varCopies.data();
    const size_t nVar = varCopies.size();
    uint32_t *const lens = varLen.data();

    // The lengths of the text and blob values first, so that the row is stored in one piece.
    size_t bytes = fixedSize;
    for (size_t k = 0; k < nVar; ++k) {
        const VarCopy &v = var[k];
        size_t len = 0;
        // A null keeps length 0, and neither its text nor its blob id is looked at.
        if (!load<int16_t>(msg + v.nullAt)) {
            const unsigned char *src = msg + v.from;
            if (v.copy == Copy::Varying) {
                len = load<uint16_t>(src);
            } else if (v.copy == Copy::Blob) {
                std::string &blob = blobData[v.col];
                readBlob(att, tra, load<ISC_QUAD>(src), blob);
                len = blob.size();
            } else {
                len = v.length;
                if (v.copy == Copy::Char)  // CHAR padding is not part of the value
                    while (len > 0 && src[len - 1] == ' ')
                        --len;
            }
        }
        lens[k] = uint32_t(len);
        bytes += len;
        // Ends are stored in 32 bits at most, so a longer row could not be described. The test
        // comes before rows.append(), so no half-filled row is left behind.
        if (bytes > std::numeric_limits<uint32_t>::max())
            throw Error::fromDataLayer(QStringLiteral("查询结果的一行太大，无法读取（%1 个字节）").arg(bytes),
                                       QStringLiteral("A row of the result is too large to read (%1 bytes).").arg(bytes));
    }
    unsigned char *const row = rows.append(bytes);

    // The null flags, eight to a byte; most rows have none, and those are told apart in one pass.
    const unsigned *const nullOffsets = nullAt.data();
    const size_t nCols = nullAt.size();
    for (size_t i = 0; i < nCols; i += 8) {
        const size_t end = std::min(nCols, i + 8);
        int any = 0;
        for (size_t k = i; k < end; ++k)
            any |= load<int16_t>(msg + nullOffsets[k]);
        unsigned bits = 0;
        if (any)
            for (size_t k = i; k < end; ++k)
                bits |= unsigned(load<int16_t>(msg + nullOffsets[k]) != 0) << (k - i);
        // The byte is written even when it is zero, since decode() looks at it for every column.
        row[i >> 3] = uint8_t(bits);
    }
    // A null's fixed part is copied as well: it is never read, and testing costs more.
    const Move *m = moves.data();
    // `m` runs on from one loop to the next, so the loops must keep the order in which prepare()
    // filled `moves`: 8, 4, 2 and 1 bytes.
    for (const Move *e = m + movesOf[0]; m < e; ++m)
        store(row + m->to, load<uint64_t>(msg + m->from));
    for (const Move *e = m + movesOf[1]; m < e; ++m)
        store(row + m->to, load<uint32_t>(msg + m->from));
    for (const Move *e = m + movesOf[2]; m < e; ++m)
        store(row + m->to, load<uint16_t>(msg + m->from));
    for (const Move *e = m + movesOf[3]; m < e; ++m)
        row[m->to] = msg[m->from];

    // The text and blob values after the fixed parts; each one's end in its slot.
    unsigned char *tail = row + fixedSize;
    for (size_t k = 0; k < nVar; ++k) {
        const VarCopy &v = var[k];
        if (const uint32_t n = lens[k]) {
            const unsigned char *src = v.copy == Copy::Blob
                                           ? reinterpret_cast<const unsigned char *>(blobData[v.col].data())
                                           : msg + v.data;
            std::memcpy(tail, src, n);
            tail += n;
        }
        // The end is noted for null and empty values too, because the next column takes it as its
        // own start. Counted from the row's first byte, a fixedSize of 9 with the texts "ab" and
        // "c" gives the ends 11 and 12.
        const uint32_t end = uint32_t(tail - row);
        if (endWidth == 4)
            store<uint32_t>(row + v.to, end);
        else
            store<uint16_t>(row + v.to, uint16_t(end));
    }
    if (hasBlobs)
        for (std::string &blob : blobData)  // a long blob's buffer is not kept for the next row
            if (blob.capacity() > detail::RowStore::kLargeBlock)
                std::string().swap(blob);
}

// Reads up to `rows` rows into the store, or all that are left when `rows` is negative, and
// returns how many came. Inside this method the parameter hides the member of the same name; the
// rows themselves are stored by appendRow().
int Query::Impl::fetch(Connection &conn, int rows)
{
    if (!rs)
        return 0;
    ThrowStatusWrapper st = status();
    int got = 0;
    try {
        unsigned char *buf = outBuf.data();
        IAttachment *att = conn.attachment();
        while (rows < 0 || got < rows) {
            if (rs->fetchNext(&st, buf) != IStatus::RESULT_OK) {
                // The cursor is closed as soon as the end is seen, which also sets fetchedAll.
                // When the last row is also the last one asked for, the end shows only on the next
                // call, which then returns 0.
                closeCursor();
                break;
            }
            appendRow(att, rsTra);
            ++got;
        }
    } catch (const FbException &e) {
        Error err = engineError(conn, e.getStatus());
        // The cursor cannot go on after an engine error, but the rows already stored stay until
        // the caller clears them.
        closeCursor();
        throw err;
    }
    return got;
}

Value Query::Impl::decode(int row, int col) const
{
    const unsigned char *r = rows.row(size_t(row));
    const OutCol &c = cols[size_t(col)];
    // This test has to come first, because the fixed part of a null holds whatever the message had
    // there.
    if (r[c.nullByte] & c.nullBit)
        return {};
    const unsigned char *p = r + c.slot;
    switch (c.read) {
    case Read::Text:
    case Read::Bytes: {
        const auto end = [this](const unsigned char *at) {
            return endWidth == 2 ? uint32_t(load<uint16_t>(at)) : load<uint32_t>(at);
        };
        // A text begins where the previous text or blob column ended, so its length is the
        // difference of two ends: with 9 as the start and 11 as the end it has 2 bytes.
        const uint32_t from = c.prevEnd == kNoSlot ? fixedSize : end(r + c.prevEnd);
        const char *data = reinterpret_cast<const char *>(r + from);
        const qsizetype len = qsizetype(end(p) - from);
        if (c.read == Read::Bytes)
            return QByteArray(data, len);
        return QString::fromUtf8(data, len);
    }
    case Read::Int16: return Value(int(load<int16_t>(p)));
    case Read::Int32: return Value(int(load<int32_t>(p)));
    case Read::Int64: return Value(static_cast<long long>(load<int64_t>(p)));
    case Read::Scaled16: return Value(Decimal4::fromScaled(load<int16_t>(p), c.scale));
    case Read::Scaled32: return Value(Decimal4::fromScaled(load<int32_t>(p), c.scale));
    case Read::Scaled64: return Value(Decimal4::fromScaled(load<int64_t>(p), c.scale));
    case Read::Decimal4: return Value(Decimal4::fromRaw(load<int64_t>(p)));
    case Read::Float: return Value(double(load<float>(p)));
    case Read::Double: return Value(load<double>(p));
    case Read::Date: return Value(fromIscDate(load<ISC_DATE>(p)));
    case Read::Time: return Value(fromIscTime(load<ISC_TIME>(p)));
    case Read::Timestamp:
        return Value(QDateTime(fromIscDate(load<ISC_DATE>(p)), fromIscTime(load<ISC_TIME>(p + 4))));
    case Read::Boolean: return Value(load<FB_BOOLEAN>(p) != 0);
    case Read::Null: break;
    }
    return {};
}

// ---------------------------------------------------------------------------------------------

Query::Query(Connection &conn, const QString &sql, QObject *parent)
    : DataSet(parent), m_conn(conn), d(std::make_unique<Impl>())
{
    // Registering makes the query known to the connection until the destructor takes it off again.
    d->q = this;
    conn.registerQuery(this);
    setSql(sql);
}

Query::~Query()
{
    d->closeCursor();
    d->freeStatement();
    // Once the connection is gone, the reference to it must not be used any more.
    if (!m_connGone)
        m_conn.unregisterQuery(this);
}

void Query::setSql(const QString &sql)
{
    // Closing first ends the cursor before the statement under it can be freed.
    close();
    // The same text again (a list searched once more) keeps its prepared statement.
    if (sql == m_sql && !m_sql.isEmpty()) {
        // Parameters go back to null on this path too, so no value of the previous search carries
        // over.
        d->values.assign(d->parsed.names.size(), Value());
        return;
    }
    d->freeStatement();
    m_sql = sql;
    // Parsing needs no server; the statement is prepared by the first open(), exec() or
    // paramMaxChars().
    d->parsed = parseSql(sql);
    d->values.assign(d->parsed.names.size(), Value());
}

void Query::setParam(const char *name, const Value &v)
{
    QLatin1String n(name);
    bool ascii = true;
    for (char c : n)
        ascii = ascii && uchar(c) < 0x80;
    // The quick path compares the name as Latin-1 without building a QString. With bytes above
    // 0x7F, as in a Chinese name, that would misread the UTF-8, so the other overload takes over.
    if (!ascii)
        return setParam(QString::fromUtf8(name), v);
    // The name may be given with or without its colon.
    if (n.startsWith(QLatin1Char(':')))
        n = n.mid(1);
    const auto &names = d->parsed.names;
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i].compare(n, Qt::CaseInsensitive) == 0) {
            // The names are distinct without regard to case, so the first match is the only one,
            // and its value serves every place where the name stands.
            d->values[i] = v;
            return;
        }
    }
    throw unknownParam(QString(n), m_sql);
}

void Query::setParam(const QString &name, const Value &v)
{
    const auto &names = d->parsed.names;
    QStringView n(name);
    if (n.startsWith(QLatin1Char(':')))
        n = n.mid(1);
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i].compare(n, Qt::CaseInsensitive) == 0) {
            d->values[i] = v;
            return;
        }
    }
    throw unknownParam(n.toString(), m_sql);
}

Value Query::param(const QString &name) const
{
    QStringView n(name);
    if (n.startsWith(QLatin1Char(':')))
        n = n.mid(1);
    const auto &names = d->parsed.names;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].compare(n, Qt::CaseInsensitive) == 0)
            return d->values[i];
    throw unknownParam(n.toString(), m_sql);
}

QStringList Query::paramNames() const
{
    QStringList l;
    for (const QString &n : d->parsed.names)
        l << n;
    return l;
}

// Tells how many characters fit every text place where the parameter is used, for instance 10 when
// it goes to a VARCHAR(10) and a VARCHAR(20). It returns 0 when no such place exists. It may
// prepare the statement, and then needs an open connection.
int Query::paramMaxChars(const QString &name)
{
    QStringView n(name);
    if (n.startsWith(QLatin1Char(':')))
        n = n.mid(1);
    int param = -1;
    const auto &names = d->parsed.names;
    for (size_t i = 0; i < names.size() && param < 0; ++i)
        if (names[i].compare(n, Qt::CaseInsensitive) == 0)
            param = int(i);
    if (param < 0)
        throw unknownParam(n.toString(), m_sql);
    d->prepare(m_conn);
    int most = 0;
    for (const InParam &in : d->ins) {
        if (in.param != param || (in.type != SQL_TEXT && in.type != SQL_VARYING) || in.charset == kCharsetOctets)
            continue;
        const int chars = int(in.length) / bytesPerChar(in.charset);
        most = most == 0 ? chars : std::min(most, chars);
    }
    return most;
}

void Query::clearParams()
{
    for (Value &v : d->values)
        v = Value();
}

FetchMode Query::fetchMode() const
{
    return m_fetchModeSet ? m_fetchMode : m_conn.fetchMode();
}

void Query::open()
{
    close();
    d->prepare(m_conn);
    // A statement without a cursor can still give a row, such as an INSERT ... RETURNING, so only
    // one with neither cursor nor columns is turned away.
    if (!d->hasCursor && d->cols.empty())
        throw Error::fromDataLayer(QStringLiteral("语句不返回数据行"),
                                   QStringLiteral("The statement returns no rows; run it with exec(): %1").arg(m_sql));
    const bool select = d->stmtType == isc_info_sql_stmt_select;
    for (int attempt = 0;; ++attempt) {
        // A plain SELECT outside a transaction reads in the shared read-only transaction; one
        // that turns out to write (a selectable procedure) runs again in its own transaction.
        const bool write = !select || attempt > 0;
        bool autocommit = false;
        ITransaction *tra = m_conn.transactionFor(write, autocommit);
        // Ending a transaction closes its cursors. Rows must therefore be read in full when this
        // run commits at once, and also when the caller's own transaction could end before the
        // rest was asked for.
        const bool fetchAllNow = autocommit || m_conn.activeTransaction() != nullptr ||
                                 fetchMode() == FetchMode::All || !d->hasCursor;
        d->clearRows();
        ThrowStatusWrapper st = d->status();
        // A commit that fails has already ended the transaction: it is not ended twice.
        bool ended = false;
        try {
            try {
                // Binding is repeated on each attempt, because blobs made in the first transaction
                // are of no use in the second.
                d->bind(m_conn, tra);
                if (d->hasCursor) {
                    d->rs = d->stmt->openCursor(&st, tra, d->inMeta, d->inBuf.data(), d->outMeta, 0);
                    d->rsTra = tra;
                    d->fetchedAll = false;
                    // On demand only the first batch is read here, and fetchMore() goes on with
                    // the cursor left open.
                    d->fetch(m_conn, fetchAllNow ? -1 : m_conn.fetchBatch());
                } else {
                    d->stmt->execute(&st, tra, d->inMeta, d->inBuf.data(), d->outMeta, d->outBuf.data());
                    // The single row is already in outBuf, and no cursor is left open, so
                    // allFetched() holds from the start.
                    d->appendRow(m_conn.attachment(), tra);
                }
            } catch (const FbException &e) {
                // Turned into a db::Error at this point, so that the handler below can look at its
                // codes whichever call failed.
                throw engineError(m_conn, e.getStatus());
            }
            if (autocommit) {
                ended = true;
                m_conn.finishAutocommit(tra, true);
            }
        } catch (const Error &e) {
            // The cursor is closed while its transaction still lives, and the rows of a failed run
            // are not left to be shown.
            d->closeCursor();
            d->clearRows();
            if (autocommit && !ended)
                m_conn.finishAutocommit(tra, false);
            // Only the shared read-only attempt is repeated, and only when the engine complained
            // about writing. The second attempt has `write` set, so there is never a third.
            if (!write && e.hasCode(isc_read_only_trans) && !m_conn.activeTransaction())
                continue;
            throw;
        } catch (...) {
            d->closeCursor();
            d->clearRows();
            if (autocommit && !ended)
                m_conn.finishAutocommit(tra, false);
            throw;
        }
        break;
    }
    // Reached only after success, so a failed open() leaves the dataset closed.
    setFields(d->fieldDefs);
    setOpen(true);
}

void Query::close()
{
    DataSet::close();
    // The prepared statement and the parameter values stay, ready for the next open().
    d->closeCursor();
    d->clearRows();
}

// Runs the statement without keeping rows. The result is the number of rows read when there is a
// cursor, 1 for a plain INSERT ... VALUES, and otherwise the count the engine reports.
int64_t Query::exec()
{
    if (isOpen())
        close();
    d->prepare(m_conn);
    bool autocommit = false;
    ITransaction *tra = m_conn.transactionFor(true, autocommit);
    int64_t changed = 0;
    ThrowStatusWrapper st = d->status();
    bool ended = false;  // a failed commit has ended the transaction already
    try {
        try {
            d->bind(m_conn, tra);
            if (d->hasCursor) {
                // Runs a SELECT for its side effects (for instance WITH LOCK): read every row.
                IResultSet *rs = d->stmt->openCursor(&st, tra, d->inMeta, d->inBuf.data(), d->outMeta, 0);
                // The cursor is local and not d->rs, since it never outlives this call. A
                // successful close() gives it up; after an error it has to be released.
                try {
                    while (rs->fetchNext(&st, d->outBuf.data()) == IStatus::RESULT_OK)
                        ++changed;
                    rs->close(&st);
                } catch (...) {
                    rs->release();
                    throw;
                }
            } else {
                // Values returned by a RETURNING clause need somewhere to go, so the buffer is
                // passed when there are columns, but exec() does not hand them out.
                d->stmt->execute(&st, tra, d->inMeta, d->inBuf.data(), d->outMeta,
                                 d->cols.empty() ? nullptr : d->outBuf.data());
                changed = d->singleRowInsert ? 1 : int64_t(d->stmt->getAffectedRecords(&st));
            }
        } catch (const FbException &e) {
            throw engineError(m_conn, e.getStatus());
        }
        if (autocommit) {
            ended = true;
            m_conn.finishAutocommit(tra, true);
        }
    } catch (...) {
        if (autocommit && !ended)
            m_conn.finishAutocommit(tra, false);
        throw;
    }
    return changed;
}

// Hands a result of any length to `batch` piece by piece, each piece numbered from row 0. The rows
// of a piece are gone once the next is fetched, so the callback must take what it needs before it
// returns.
void Query::stream(const std::function<void(int count)> &batch, int batchRows)
{
    const FetchMode mode = m_fetchMode;
    const bool modeSet = m_fetchModeSet;
    // Closes the query and puts the caller's fetch mode back on every way out, including an
    // exception thrown by the callback.
    struct Restore
    {
        Query &q;
        FetchMode mode;
        bool set;
        ~Restore()
        {
            q.close();
            q.m_fetchMode = mode;
            q.m_fetchModeSet = set;
        }
    } restore{*this, mode, modeSet};
    setFetchMode(FetchMode::OnDemand);
    // The first piece has the connection's batch size, not batchRows. Inside a transaction open()
    // reads everything, and the callback then gets a single piece.
    open();
    for (;;) {
        // An empty piece is passed over: it occurs for a result without rows, and at the end when
        // the previous piece took exactly the last row.
        if (const int n = storedRowCount())
            batch(n);
        if (allFetched())
            break;
        d->clearRows();
        // At least one row is asked for, because 0 would fetch nothing and the loop would never
        // end, while a negative count would read all the rest at once.
        d->fetch(m_conn, std::max(batchRows, 1));
    }
}

bool Query::allFetched() const
{
    return d->fetchedAll;
}

int Query::fetchMore(int rows)
{
    // A count of 0 or less is stopped here, since fetch() would take a negative one as a request
    // for everything.
    if (d->fetchedAll || !isOpen() || rows <= 0)
        return 0;
    const int first = storedRowCount();
    const int got = d->fetch(m_conn, rows);
    // The signal names the first and last new row: 50 rows added to 100 are reported as 100 to
    // 149.
    if (got > 0)
        Q_EMIT rowsAppended(first, first + got - 1);
    return got;
}

int Query::preferredBatch() const
{
    return m_conn.fetchBatch();
}

int Query::storedRowCount() const
{
    return int(d->rows.size());
}

Value Query::storedValue(int row, int col) const
{
    return d->decode(d->fetchedAt(row), col);
}

Value Query::storedFieldValue(int row, int col) const
{
    if (size_t(row) >= d->rows.size())  // a negative row too
        return otherValue(row, col);
    return d->decode(d->fetchedAt(row), col);
}

// Shows the fetched rows in another order without moving them: {2, 0, 1} puts the third one
// fetched first, and an empty list goes back to the order of fetching. Rows fetched later lie
// beyond the list and follow in the order they came.
void Query::setRowOrder(std::vector<int> order)
{
    const int n = storedRowCount();
    std::vector<bool> seen(static_cast<size_t>(n));
    if (!order.empty() && int(order.size()) != n)
        throw std::logic_error("setRowOrder: not one place for each row fetched");
    for (int r : order) {
        // With the size already checked, refusing strays and repeats ensures that each row is
        // shown exactly once.
        if (r < 0 || r >= n || seen[size_t(r)])
            throw std::logic_error("setRowOrder: a row out of range or twice");
        seen[size_t(r)] = true;
    }
    d->order = std::move(order);
    Q_EMIT rowsReset();
}

// Gives back the engine's handles but keeps the stored rows and their layout, so what was fetched
// can still be read. Rows not yet fetched are given up, and the next run prepares the statement
// again.
void Query::releaseHandles()
{
    d->closeCursor();
    d->freeStatement();
}

} // namespace db
