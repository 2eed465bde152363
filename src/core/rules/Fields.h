// The field vocabulary: every column a list, report, picker or editor shows, by its field name,
// with its usual caption, the kind of figure it holds (which display mask of the account set it
// takes: count, price or money) and whether a footer sums it.
//
// A window names its fields and gives only what it does differently: a caption of its own, a field
// it shows unmasked or unsummed. Lay() turns such a declaration into the window's columns,
// footer sums and mask lists; the masks themselves (PriceSet, CountSet, MoneySet) stay the account
// set's settings, read when the window runs.
//
// This file links no Qt Widgets.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>
#include <utility>

namespace fields {

// Which mask a field's figures take; Text: none (codes, names, dates, flags). A discount Factor
// is typed as a factor in an editor and shown with the price mask.
enum class Kind { Text, Count, Price, Money, Factor };

struct Field
{
    QString name;      // "SPQTY"
    QString caption;   // "数量"
    Kind kind = Kind::Text;
    bool summed = false;  // a footer adds it up
};

// The table, in no particular order.
const QList<Field> &Table();
// The field of that name (any case), nullptr when the table has none.
const Field *Find(const QString &name);
// The field of that name; throws std::logic_error when the table has none.
const Field &Get(const QString &name);
// Its caption.
QString Caption(const QString &name);

// The goods as the statistics and summaries over the movement journal show them after their code
// and name, in this order (model, unit, colour, brand, barcode).
QStringList ReportGoodsTexts();
// The titles of those goods columns: code, name (nameTitle, or the field's caption), the texts.
QStringList ReportGoodsTitles(const QString &nameTitle = QString());

// One column of a window: a field of the table and what the window does differently.
struct Column
{
    Column(const char *field, const char *caption = nullptr);
    Column(const QString &field, const QString &caption = QString());

    // The name the window's statement gives the column when not the field's own ("SPQTY_1": a
    // material's quantity beside the product's).
    Column &as(const QString &name);
    // Shown as stored, without the field's mask.
    Column &plain();
    // Shown with the mask of another kind of figure than the field's.
    Column &maskedAs(Kind kind);
    // Summed in the footer, or not, whatever the table says.
    Column &summed(bool on = true);

    QString field;
    QString caption;              // empty: the field's
    QString name;                 // empty: the field's
    std::optional<Kind> kind;     // empty: the field's
    std::optional<bool> sum;      // empty: the field's
};

// What a window's spec takes from its columns.
struct Layout
{
    QList<std::pair<QString, QString>> columns;  // (name, caption) in order
    QStringList sumFields, countFields, priceFields, moneyFields;
};

// Whether the footer sums what the table sums, or nothing at all.
enum class Footer { Table, None };

// The layout of the columns, in their order. Throws std::logic_error for a field the table lacks.
Layout Lay(const QList<Column> &columns, Footer footer = Footer::Table);

// The (name, caption) pairs as the window's column type ({field, title}).
template <class C>
QList<C> Columns(const QList<Column> &columns)
{
    QList<C> out;
    for (const auto &[name, caption] : Lay(columns, Footer::None).columns)
        out.append(C{name, caption});
    return out;
}

// Fills columns ({field, title}), footer sums and masks from a layout.
template <class C>
void Fill(const Layout &l, QList<C> &columns, QStringList &sumFields, QStringList &countFields,
          QStringList &priceFields, QStringList &moneyFields)
{
    columns.clear();
    for (const auto &[name, caption] : l.columns)
        columns.append({name, caption});
    sumFields = l.sumFields;
    countFields = l.countFields;
    priceFields = l.priceFields;
    moneyFields = l.moneyFields;
}

// Fills a list's or report's columns, footer sums and masks (spec.columns, sumFields,
// countFields, priceFields, moneyFields) from a layout.
template <class Spec>
void Fill(Spec &spec, const Layout &l)
{
    Fill(l, spec.columns, spec.sumFields, spec.countFields, spec.priceFields, spec.moneyFields);
}

// The same from the window's columns:
//     fields::Apply(s, {{"BILLCODE", "单据编码"}, {"DDATE"}, {"BILLMONEY"}, {"BILLQTY"}});
template <class Spec>
void Apply(Spec &spec, const QList<Column> &columns, Footer footer = Footer::Table)
{
    Fill(spec, Lay(columns, footer));
}

} // namespace fields
