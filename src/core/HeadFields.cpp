#include "HeadFields.h"

#include "Common.h"
#include "Globals.h"
#include "MsgBox.h"
#include "Types.h"

#include "platform/ui/NumberKeys.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

// The exact value behind a number box, and the text it was shown as.
const char *const kExact = "lzExact";
const char *const kExactText = "lzExactText";
// The number a typed box's figures stand on while its text is none (see FigureNumber).
const char *const kAccepted = "lzAccepted";
// The text that is no number a box has told of (once for each entry).
const char *const kTold = "lzTold";
// The text a hand put into a box that changes only by a pick, while the box shows it.
const char *const kHandText = "lzHandText";

void setAccepted(QLineEdit *box, db::Decimal4 value)
{
    box->setProperty(kAccepted, QVariant::fromValue<qint64>(value.raw()));
}

QString fieldWhere(const QLabel *label)
{
    return QStringLiteral("【%1】的内容").arg(label ? label->text().trimmed() : QString());
}

// Tells a box's refusal, marked told so that leaving the box does not tell it again.
void tellRefusal(QLineEdit *box, const QString &refusal)
{
    box->setProperty(kTold, box->text());
    WarnMsg(refusal);
}

// Tells the refusal of a typed number box when the box is left: the focus moved on within its
// window, or Enter. A window that gives way to another (a question, a message, a picker) leaves
// the focus in the box, to come back to it: told then, the refusal would stand over that other
// window's question, and a save it leads to names the box itself.
class LeftBoxRefusal : public QObject
{
public:
    LeftBoxRefusal(QLineEdit *box, QLabel *label) : QObject(box), m_box(box), m_label(label)
    {
        box->installEventFilter(this);
        connect(box, &QLineEdit::returnPressed, this, [this] { tellLater(); });
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_box && event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                tellLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool told(const QString &text) const
    {
        return HeadFields::BoxNumber(m_box) || m_box->property(kTold).toString() == text;
    }
    void tellLater()
    {
        const QString text = m_box->text();
        if (told(text))
            return;
        // Once the focus has moved on: a message box must not open inside the change of focus.
        QTimer::singleShot(0, this, [this, text] {
            if (m_box->text() == text && !told(text))
                tellRefusal(m_box, db::TypedNumberRefusal(fieldWhere(m_label), text));
        });
    }

    QLineEdit *m_box;   // the parent
    QPointer<QLabel> m_label;
};

} // namespace

HeadFields::HeadFields(QObject *parent) : QObject(parent) {}

HeadFields::~HeadFields() = default;

// ---- Bindings ------------------------------------------------------------------------------------

void HeadFields::BindHeadText(const QString &column, QLineEdit *edit)
{
    BindHeadValue(
        column, [edit] { return db::Value(edit->text().trimmed()); },
        [edit](const db::Value &v) { edit->setText(v.asString().trimmed()); });
}

void HeadFields::BindHeadText(const QString &column, QComboBox *combo)
{
    BindHeadValue(
        column, [combo] { return db::Value(combo->currentText().trimmed()); },
        [combo](const db::Value &v) { combo->setCurrentText(v.asString().trimmed()); });
}

void HeadFields::BindHeadText(const QString &column, QPlainTextEdit *edit)
{
    BindHeadValue(
        column, [edit] { return db::Value(edit->toPlainText().trimmed()); },
        [edit](const db::Value &v) { edit->setPlainText(v.asString()); });
}

void HeadFields::BindHeadNumber(const QString &column, QLineEdit *edit, const QString *mask)
{
    m_masks.emplace_back(edit, mask);
    BindHeadValue(
        column,
        [edit] {
            const auto n = BoxNumber(edit);
            if (!n)
                throw std::invalid_argument(db::TypedNumberRefusal(QString(), edit->text()).toStdString());
            return db::Value(*n);
        },
        [edit, mask](const db::Value &v) { SetBoxNumber(edit, v.asDecimal(), *mask); });
}

void HeadFields::bindPair(const QString &codeColumn, const QString &nameColumn, std::function<QString()> text,
                          std::function<void(const QString &)> setText)
{
    const QString sep = QStringLiteral(")");
    BindHeadValue(codeColumn, [text, sep] { return db::Value(GetStrBefore(text(), sep).trimmed()); }, {});
    BindHeadValue(nameColumn, [text, sep] { return db::Value(GetStrAfter(text(), sep).trimmed()); }, {});
    // Loading shows both as "code)name"; the code is written first, the name completes it.
    auto code = std::make_shared<QString>();
    m_head[m_head.size() - 2].write = [code](const db::Value &v) { *code = v.asString().trimmed(); };
    m_head.back().write = [setText, code, sep](const db::Value &v) {
        const QString name = v.asString().trimmed();
        setText(code->isEmpty() && name.isEmpty() ? QString() : *code + sep + name);
    };
}

void HeadFields::BindHeadPartner(const QString &codeColumn, const QString &nameColumn, QLineEdit *edit)
{
    bindPair(
        codeColumn, nameColumn, [edit] { return edit->text(); }, [edit](const QString &t) { edit->setText(t); });
}

void HeadFields::BindHeadPartner(const QString &codeColumn, const QString &nameColumn, QComboBox *combo)
{
    bindPair(
        codeColumn, nameColumn, [combo] { return combo->currentText(); },
        [combo](const QString &t) { combo->setCurrentText(t); });
}

void HeadFields::BindHeadValue(const QString &column, std::function<db::Value()> read,
                               std::function<void(const db::Value &)> write)
{
    HeadBinding b;
    b.column = column.toUpper();
    b.read = std::move(read);
    b.write = std::move(write);
    m_head.push_back(std::move(b));
}

void HeadFields::AfterShown(const QString &column, std::function<void()> then)
{
    const QString c = column.toUpper();
    for (auto b = m_head.rbegin(); b != m_head.rend(); ++b) {
        if (b->column != c)
            continue;
        b->write = [prev = b->write, then = std::move(then)](const db::Value &v) {
            if (prev)
                prev(v);
            then();
        };
        return;
    }
}

void HeadFields::SetHeadLabel(const QString &column, QLabel *label)
{
    if (label)
        m_headLabels.append({column.toUpper(), label});
}

// ---- Declarations --------------------------------------------------------------------------------

void HeadFields::AddRequired(QWidget *field, const QString &message, std::function<void()> open)
{
    m_required.push_back({field, message, std::move(open)});
}

void HeadFields::DeclarePicked(QLineEdit *box, QLabel *label)
{
    m_picked.push_back({box, label});
    // Qt tells of a hand's change (textEdited) beside the change itself (textChanged), in either
    // order; a change it does not tell of is the window's, and what the box shows then is a pick.
    connect(box, &QLineEdit::textEdited, box, [box](const QString &t) { box->setProperty(kHandText, t); });
    connect(box, &QLineEdit::textChanged, box, [box](const QString &t) {
        if (box->property(kHandText).isValid() && box->property(kHandText).toString() != t)
            box->setProperty(kHandText, QVariant());
    });
}

bool HeadFields::HoldsPick(const QLineEdit *box)
{
    const QVariant hand = box->property(kHandText);
    return !hand.isValid() || hand.toString() != box->text();
}

void HeadFields::CheckPicked(QLineEdit *box) const
{
    if (HoldsPick(box))
        return;
    for (const PickedBox &p : m_picked) {
        if (p.box != box)
            continue;
        const QLabel *label = p.label;
        if (!label && box->parentWidget())
            for (const QLabel *l : box->parentWidget()->findChildren<QLabel *>())
                if (l->buddy() == box)
                    label = l;
        WarnMsg(fieldWhere(label) + QStringLiteral("“%1”不是选择的，请重新选择。").arg(box->text().trimmed()));
        box->setFocus();
        Abort();
    }
}

void HeadFields::CheckPickedBoxes() const
{
    for (const PickedBox &p : m_picked)
        CheckPicked(p.box);
}

void HeadFields::AddHeadCheck(std::function<void()> check)
{
    m_checks.push_back(std::move(check));
}

// ---- Values --------------------------------------------------------------------------------------

bills::ColumnValues HeadFields::HeadValues() const
{
    bills::ColumnValues v;
    for (const auto &b : m_head) {
        if (b.read)
            bills::SetColumnValue(v, b.column, b.read());
    }
    return v;
}

void HeadFields::ShowHeadValues(const bills::ColumnValues &values, bool onlyGiven)
{
    for (const auto &b : m_head) {
        if (!b.write)
            continue;
        if (onlyGiven) {
            const bool given = std::any_of(values.begin(), values.end(), [&](const auto &v) {
                return v.first.compare(b.column, Qt::CaseInsensitive) == 0;
            });
            if (!given)
                continue;
        }
        b.write(bills::ColumnValue(values, b.column));
    }
}

const QString *HeadFields::maskOf(const QLineEdit *box) const
{
    for (const auto &m : m_masks)
        if (m.first == box)
            return m.second;
    return nullptr;
}

void HeadFields::ClearHead()
{
    for (QWidget *w : m_declared) {
        if (auto *d = qobject_cast<QDateEdit *>(w))
            d->setDate(QDate::currentDate());
        auto *e = qobject_cast<QLineEdit *>(w);
        if (!e)
            continue;
        if (const QString *mask = maskOf(e))
            SetBoxNumber(e, db::Decimal4(), *mask);
        else
            e->clear();
    }
}

void HeadFields::SetDeclaredReadOnly()
{
    for (QWidget *w : m_declared) {
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setReadOnly(true);
        else if (auto *d = qobject_cast<QDateEdit *>(w))
            d->setReadOnly(true);
        else
            w->setEnabled(false);
    }
}

// ---- Checks --------------------------------------------------------------------------------------

void HeadFields::CheckRequiredFields()
{
    // Text no pick put there is refused as such before anything is asked for; a required box is
    // then filled only by a pick.
    CheckPickedBoxes();
    for (const RequiredField &f : m_required) {
        QString text;
        if (auto *e = qobject_cast<QLineEdit *>(f.field))
            text = e->text();
        else if (auto *c = qobject_cast<QComboBox *>(f.field))
            text = c->currentText();
        if (!text.trimmed().isEmpty())
            continue;
        WarnMsg(f.message);
        if (f.open)
            f.open();
        Abort();
    }
    // A number field left empty is 0; one that is no number is not stored as anything.
    for (const NumberField &n : m_numbers) {
        if (n.box->text().trimmed().isEmpty()) {
            const QString *mask = maskOf(n.box);
            SetBoxNumber(n.box, db::Decimal4(), mask ? *mask : MoneySet);
            continue;
        }
        const auto refusal = refusalOf(n, fieldWhere(n.label));
        if (!refusal)
            continue;
        tellRefusal(n.box, *refusal);
        n.box->setFocus();
        Abort();
    }
}

std::optional<QString> HeadFields::refusalOf(const NumberField &n, const QString &where)
{
    const auto v = BoxNumber(n.box);
    if (!v)
        return db::TypedNumberRefusal(where, n.box->text());
    if (v->isNegative() && !n.negative)
        return where + QStringLiteral("“%1”不能为负数。").arg(n.box->text().trimmed());
    return std::nullopt;
}

std::optional<std::pair<QLineEdit *, QString>> HeadFields::TypedNumberRefusal() const
{
    for (const NumberField &n : m_numbers)
        if (const auto refusal = refusalOf(n, n.label->text().trimmed()))
            return std::make_pair(n.box, *refusal);
    return std::nullopt;
}

void HeadFields::TellRefusalWhenLeft(QLineEdit *box, QLabel *label)
{
    // Told once for each entry: a text entered again is told again.
    QObject::connect(box, &QLineEdit::textEdited, box, [box] { box->setProperty(kTold, QVariant()); });
    QObject::connect(box, &QLineEdit::editingFinished, box, [box] {
        if (const auto n = BoxNumber(box))
            setAccepted(box, *n);
    });
    new LeftBoxRefusal(box, label);
}

void HeadFields::StopOnRefusedText(QLineEdit *box, QLabel *label)
{
    if (BoxNumber(box))
        return;
    tellRefusal(box, db::TypedNumberRefusal(fieldWhere(label), box->text()));
    box->setFocus();
    Abort();
}

void HeadFields::RunHeadChecks()
{
    for (const auto &check : m_checks)
        check();
}

// ---- Exact numbers in boxes ----------------------------------------------------------------------

void HeadFields::SetBoxNumber(QLineEdit *box, db::Decimal4 value, const QString &mask)
{
    const QString text = value.format(mask);
    box->setProperty(kExact, QVariant::fromValue<qint64>(value.raw()));
    box->setProperty(kExactText, text);
    setAccepted(box, value);
    box->setText(text);
}

db::Decimal4 HeadFields::FigureNumber(const QLineEdit *box)
{
    if (const auto n = BoxNumber(box))
        return *n;
    return db::Decimal4::fromRaw(box->property(kAccepted).value<qint64>());
}

std::optional<db::Decimal4> HeadFields::BoxNumber(const QLineEdit *box)
{
    const QVariant shown = box->property(kExactText);
    if (shown.isValid() && shown.toString() == box->text())
        return db::Decimal4::fromRaw(box->property(kExact).value<qint64>());
    const QString t = box->text().trimmed();
    if (t.isEmpty())
        return db::Decimal4();
    return db::Decimal4::parseTyped(t);
}

goods::LinePlaces HeadFields::DerivedPlaces()
{
    return goods::PlacesOfMasks(PriceSet, MoneySet);
}

QLineEdit *HeadFields::NumberBox(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    ui::FilterNumberKeys(e);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return e;
}
