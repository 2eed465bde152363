// The stock statistics over the movement journal (core/rules/MovementJournal.h): bills of one or
// more kinds summed side by side, a quantity and an amount per kind, per partner, department or
// handler and goods, or per goods alone. The other receipt and issue statistics and the material
// and production statistics are descriptions of this shape.
//
// The statement sums the narrow journal rows of the period and audit state by integer keys and
// names the grouped rows afterwards: goods by code with the goods record as it is now, a partner
// by code (by name on bills without one) with its current name, a department by id with its
// current name (its id when the record is gone), a handler by name. Rows whose goods or partner
// record is gone show the greatest text their counted lines or bills carry. A NULL quantity or
// amount counts as 0.
//
// The panel's filters say which part of the statement they narrow (ReportFilter::side): the
// journal row itself (kJournal, j.), the goods key and record (kGoods, sk. and c.), the handler
// key (kMan, m.), the warehouse key (kStore, w.), the bill's line (kLine, b.) or head (kHead, a.)
// through the journal row's bill, or the head of one kind only (the kind's code as the side, a.).
// The period is the statement's own (:dBegin, :dEnd); the audit state is "j.ISSH".
//
// This file links no Qt Widgets.
#pragma once

#include "core/rules/ReportConditions.h"

#include <QStringList>
#include <functional>
#include <vector>

namespace inventory::journalstats {

// The parts of the statement a filter narrows (besides the kinds' codes).
extern const QString kJournal, kHead, kLine, kGoods, kMan, kStore;

// What the rows are keyed by besides the goods.
enum class Key { None, Partner, Dept, Handler };

struct Shape
{
    std::vector<bills::BillKindId> kinds;  // of one head and one line table
    QStringList sumTitles;                 // quantity and amount, per kind in order
    Key key = Key::None;
    QString keyTitles[2];                  // Partner: code and name; Dept, Handler: the name
    QString goodsNameTitle;
};

// The statement's text for the panel's condition of each part. Throws std::logic_error for a
// shape that is not one (no kinds, titles missing, kinds of different tables or not journalled).
QString Compose(const Shape &shape, const std::function<QString(const QString &side)> &condition);

// A filter of the panel moved to a part of the statement and a column of it.
reports::ReportFilter On(reports::ReportFilter filter, const QString &side, const QString &column);

// The six goods filters and the category: the code on the goods key, the other texts on the
// line, the category on the goods record.
QList<reports::ReportFilter> GoodsFilters();

// The period parameters and the audit column of a statement of this shape.
void SetPeriodAndAudit(reports::ReportQuery &q);

} // namespace inventory::journalstats
