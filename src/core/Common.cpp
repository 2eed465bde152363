#include "Common.h"

#include "core/rules/Formats.h"
#include "platform/sys/FileVersion.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTableView>
#include <QTextEdit>

#include <cmath>
#include <functional>

db::Decimal4 BcdToMoney(const db::Value &value)
{
    if (value.isNull())
        return db::Decimal4();
    return value.tryDecimal().value_or(db::Decimal4());
}

db::Decimal4 BcdToMoney(db::Decimal4 value)
{
    return value;
}

bool IsDateStr(const QString &text)
{
    return fmt::ParseDate(text.trimmed()).isValid();
}

QDate GetMonthEnd(const QDate &date)
{
    if (!date.isValid())
        return QDate();
    return QDate(date.year(), date.month(), 1).addMonths(1).addDays(-1);
}

QString GetSQLBeforeWhere(const QString &sql)
{
    QString upper = sql;
    for (QChar &c : upper)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    const qsizetype pos = upper.indexOf(QLatin1String("WHERE"));
    return pos < 0 ? sql : upper.left(pos);
}

QString GetStrBefore(const QString &text, const QString &separator)
{
    const qsizetype pos = separator.isEmpty() ? -1 : text.indexOf(separator);
    return pos < 0 ? QString() : text.left(pos);
}

QString GetStrAfter(const QString &text, const QString &separator)
{
    const qsizetype pos = separator.isEmpty() ? -1 : text.indexOf(separator);
    return pos < 0 ? QString() : text.mid(pos + 1);
}

namespace {

// The widgets a form is built from, depth first. The children of edit controls, combo boxes,
// spin boxes and views are their own internals (inner line edits, viewports, scroll bars), not
// parts of the form, so the walk does not enter them; scroll areas and other containers it does.
void forEachFormWidget(QWidget *parent, const std::function<void(QWidget *)> &fn)
{
    const auto children = parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *w : children) {
        if (w->isWindow())
            continue;  // a dialog parented to the form is not part of it
        fn(w);
        const bool control = qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)
            || qobject_cast<QAbstractSpinBox *>(w)
            || (qobject_cast<QAbstractScrollArea *>(w) && !qobject_cast<QScrollArea *>(w));
        if (!control)
            forEachFormWidget(w, fn);
    }
}

} // namespace

void ClearForm(QWidget *form)
{
    if (!form)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    forEachFormWidget(form, [&](QWidget *w) {
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            if (edit->actions().isEmpty())
                edit->clear();
        } else if (auto *text = qobject_cast<QTextEdit *>(w)) {
            text->clear();
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
            plain->clear();
        } else if (auto *date = qobject_cast<QDateTimeEdit *>(w)) {
            date->setDateTime(now);
        }
    });
}

void SetFormReadOnly(QWidget *form)
{
    if (!form)
        return;
    forEachFormWidget(form, [](QWidget *w) {
        const QString name = w->objectName().toUpper();
        w->setEnabled(name == QLatin1String("BTNCLOSE") || name == QLatin1String("BTNPRINT"));
    });
}

void AutoColWidth(QTableView *grid)
{
    if (!grid || !grid->model())
        return;
    const int columns = grid->model()->columnCount(grid->rootIndex());
    QHeaderView *h = grid->horizontalHeader();
    int last = -1;
    for (int v = h->count() - 1; v >= 0 && last < 0; --v)
        if (!h->isSectionHidden(h->logicalIndex(v)))
            last = h->logicalIndex(v);
    for (int c = 0; c < columns; ++c) {
        if (grid->isColumnHidden(c))
            continue;
        grid->resizeColumnToContents(c);
        // A grid that fills its last column to its width has given it the room already; more
        // would push the column's right end out of sight.
        if (c == last && h->length() == grid->viewport()->width())
            continue;
        grid->setColumnWidth(c, grid->columnWidth(c) + 20);
    }
}

namespace {

// digits: the amount in fen, without sign or point ("10050" for 100.50), at least three digits.
QString capitalNumerals(const QString &digits, bool negative)
{
    static const QString numerals = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    auto unitOf = [](int p) -> QString {
        switch (p) {
        case -2: return QStringLiteral("分");
        case -1: return QStringLiteral("角");
        case 0: return QStringLiteral("元");
        }
        switch (p % 4) {
        case 1: return QStringLiteral("拾");
        case 2: return QStringLiteral("佰");
        case 3: return QStringLiteral("仟");
        }
        return (p / 4) % 2 == 1 ? QStringLiteral("万") : QStringLiteral("亿");
    };
    QString out;
    if (negative)
        out += QStringLiteral("负");
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        const int p = n - 1 - i - 2;
        out += numerals.at(digits.at(i).unicode() - '0');
        out += unitOf(p);
    }
    return out;
}

// "123", "0.5", "1.005" (no sign) rounded half away from zero to whole fen, as a digit string.
QString toFenDigits(const QString &plain)
{
    const qsizetype point = plain.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? plain : plain.left(point);
    QString frac = point < 0 ? QString() : plain.mid(point + 1);
    frac = frac.leftJustified(3, QLatin1Char('0'));
    QString digits = whole + frac.left(2);
    if (frac.at(2) >= QLatin1Char('5')) {
        // Add one fen, carrying through the digits.
        int i = int(digits.size()) - 1;
        while (i >= 0 && digits.at(i) == QLatin1Char('9'))
            digits[i--] = QLatin1Char('0');
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
        else
            digits[i] = QChar(digits.at(i).unicode() + 1);
    }
    while (digits.size() > 3 && digits.at(0) == QLatin1Char('0'))
        digits.remove(0, 1);
    return digits.rightJustified(3, QLatin1Char('0'));
}

bool allZero(const QString &digits)
{
    for (QChar c : digits)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

} // namespace

QString SmallToBig(db::Decimal4 amount)
{
    // The magnitude in 0.0001 units; unsigned so that even the most negative raw value negates.
    const int64_t raw = amount.raw();
    const uint64_t units = raw < 0 ? uint64_t(0) - uint64_t(raw) : uint64_t(raw);
    const uint64_t fen = units / 100 + (units % 100 >= 50 ? 1 : 0);
    const QString digits = QString::number(fen).rightJustified(3, QLatin1Char('0'));
    return capitalNumerals(digits, raw < 0 && fen != 0);
}

QString SmallToBig(double amount)
{
    if (!std::isfinite(amount))
        return QString();
    const QString plain = QString::number(std::fabs(amount), 'f', QLocale::FloatingPointShortest);
    const QString digits = toFenDigits(plain);
    return capitalNumerals(digits, amount < 0 && !allZero(digits));
}

QString GetFileVersion(const QString &fileName)
{
    return sys::fileVersion(fileName);
}

QString GetVersionNo(const QString &fileName)
{
    const QStringList parts = sys::fileVersion(fileName).split(QLatin1Char('.'));
    if (parts.size() < 2)
        return QString();
    bool okMajor = false, okMinor = false;
    const uint major = parts.at(0).trimmed().toUInt(&okMajor);
    const uint minor = parts.at(1).trimmed().toUInt(&okMinor);
    if (!okMajor || !okMinor)
        return QString();
    return QString::number(major) + QLatin1Char('.') + QString::number(minor);
}
