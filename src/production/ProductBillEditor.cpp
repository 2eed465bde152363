#include "production/ProductBillEditor.h"

#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/UnitBaseManager.h"
#include "core/UnitDm.h"
#include "production/rules/ProductCost.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

TfrmProductBillEditor::TfrmProductBillEditor(const Layout &l, QWidget *parent) : TfrmBaseBillForm(parent), m_valued(l.valued)
{
    const bool lineStock = !l.stockTitle.isEmpty();
    colStock = lineStock ? 11 : -1;
    colNote = lineStock ? 12 : 11;
    auto w = [&l](int col) { return col - 1 < l.widths.size() ? l.widths.at(col - 1) : 80; };

    BillEditorSpec s;
    s.kind = l.kind;
    s.columns = GoodsColumns({QStringLiteral("物料编码"), QStringLiteral("物料名称"), l.widths.mid(0, 7)});
    s.columns << FieldColumn(colPrice, QStringLiteral("SPPRICE"), w(colPrice), true, true)
              << FieldColumn(colQty, QStringLiteral("SPQTY"), w(colQty), true, true, l.qtyTitle)
              << FieldColumn(colMoney, QStringLiteral("SPMONEY"), w(colMoney), true, true);
    if (lineStock)
        s.columns.append(FieldColumn(colStock, QStringLiteral("CKNAME"), w(colStock), false, true, l.stockTitle));
    s.columns.append(FieldColumn(colNote, QStringLiteral("SPNOTE"), w(colNote), true, false, QStringLiteral("备注")));
    s.incompleteText = l.incompleteText;
    // Components are picked as goods with their purchase price shown.
    s.pickerKind = QStringLiteral("RK");
    SetBillSpec(s);
    // The product's warehouse is no condition of picking its materials.
    Goods().SetPickCheck([] { return true; });
    // The product is no component of its own, however it is picked or scanned.
    Goods().SetGoodsRefusal([this](const QString &code) {
        const QString product = Head().edtSpCode ? Head().edtSpCode->text().trimmed() : QString();
        if (code.isEmpty() || code != product)
            return QString();
        return QStringLiteral("商品【%1】是本单的产品，不能作为它自己的物料。").arg(code);
    });

    // Handler, the product's warehouse (or the state of a bill of materials), memo; the product.
    if (lineStock) {
        cbbStock =
            Goods().AddWarehouseField(QStringLiteral("CKNAME"), QStringLiteral("所在仓库"), QStringLiteral("cbbStock"),
                                      QStringLiteral("Label3"), 0, 1, QStringLiteral("请选择仓库。"));
        Label3 = findChild<QLabel *>(QStringLiteral("Label3"));
    } else {
        auto *state = new TDropDownComboBox(Panel2);
        // Chosen from the list only: no stray wheel notch or key stops a bill of materials.
        state->setChosenByPickOnly(true);
        cbbState = state;
        cbbState->setObjectName(QStringLiteral("cbbState"));
        cbbState->addItems({QStringLiteral("使用"), QStringLiteral("停用")});
        QLabel *lb = Head().AddHeadField(QStringLiteral("使用状态"), cbbState, 0, 1);
        lb->setObjectName(QStringLiteral("lbState"));
        Head().DeclareField(cbbState);
        Head().BindHeadValue(
            QStringLiteral("BILLSTATE"),
            [this] { return db::Value(cbbState->currentText() == QStringLiteral("使用")); },
            [this](const db::Value &v) { cbbState->setCurrentIndex(v.isNull() || v.asBool() ? 0 : 1); });
        Head().SetHeadLabel(QStringLiteral("BILLSTATE"), lb);
    }
    Head().PlaceNote(0, 2, 1);
    Head().AddGoodsBlock(1, l.block);
    // A quantity or price typed into a loaded bill makes its figures follow again.
    for (QLineEdit *e : {Head().edtQty, Head().edtPrice})
        connect(e, &QLineEdit::textEdited, this, [this] {
            if (!m_keepAmounts)
                return;
            m_keepAmounts = false;
            RecalcTotals();
        });
    // Checked after the handler (and the warehouse): the product, then its quantity.
    Head().AddRequired(Head().edtSpCode, QStringLiteral("请选择产品编码。"), {});
    Head().AddRequired(Head().edtQty, QStringLiteral("请输入产品数量。"), [this] { Head().edtQty->setFocus(); });
    if (m_valued == Valued::ByLines)
        Head().AddHeadCheck([this] {
            if (!HeadFields::BoxNumber(Head().edtQty).value_or(db::Decimal4()).isZero())
                return;
            WarnMsg(production::ZeroProductQuantityText());
            Head().edtQty->setFocus();
            Abort();
        });
    if (m_valued == Valued::ByLines) {
        // What a save stores is computed from the lines and the quantity there and then, whatever
        // the boxes show.
        Head().BindHeadValue(QStringLiteral("SPMONEY"), [this] { return db::Value(LinesMoney()); });
        Head().BindHeadValue(QStringLiteral("SPPRICE"), [this] {
            return db::Value(production::CostFromLines(LinesMoney(),
                                                       HeadFields::BoxNumber(Head().edtQty).value_or(db::Decimal4()),
                                                       HeadFields::DerivedPlaces())
                                 .price);
        });
    } else {
        // The amount follows what is typed into the quantity or the price; a pick (the product's
        // purchase price, a bill of materials' figures) leaves it as the pick set it. A text that
        // is no number moves it not: the number the box held before stands.
        for (QLineEdit *e : {Head().edtQty, Head().edtPrice})
            connect(e, &QLineEdit::textEdited, this, [this] {
                try {
                    HeadFields::SetBoxNumber(Head().edtMoney,
                                             goods::LineAmount(HeadFields::FigureNumber(Head().edtPrice),
                                                               HeadFields::FigureNumber(Head().edtQty),
                                                               HeadFields::DerivedPlaces()),
                                             MoneySet);
                } catch (const std::exception &) {
                    // Too large for an amount: the save refuses the quantity or the price.
                }
            });
    }

    Label5 = new QLabel(l.note, Panel5);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setStyleSheet(QStringLiteral("color: blue;"));
    auto *bar = static_cast<QHBoxLayout *>(Panel5->layout());
    bar->insertWidget(bar->count() - 1, Label5);
    if (lineStock)
        Goods().AddLineWarehouse();

    edtBillQty = NewEdit(Panel3, QStringLiteral("edtBillQty"));
    edtBillQty->setReadOnly(true);
    edtBillQty->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtBillQty->setMaximumWidth(160);
    lbBillQty = new QLabel(l.totalCaption, Panel3);
    lbBillQty->setObjectName(QStringLiteral("lbBillQty"));
    auto *foot = static_cast<QHBoxLayout *>(Panel3->layout());
    foot->addStretch();
    foot->addWidget(lbBillQty);
    foot->addWidget(edtBillQty);
    Head().BindHeadValue(
        QStringLiteral("BILLQTY"), [this] { return db::Value(LinesQty()); },
        [this](const db::Value &v) { HeadFields::SetBoxNumber(edtBillQty, v.asDecimal(), CountSet); });
    // A bill of materials takes the list's caption of the total; the assembly editors keep theirs.
    if (l.kind == bills::BillKindId::BOM)
        Head().SetHeadLabel(QStringLiteral("BILLQTY"), lbBillQty);
    Head().DeclareField(edtBillQty);

    N4->setText(QStringLiteral("从BOM物料单中选择"));
    N4->setVisible(l.kind != bills::BillKindId::BOM);
    connect(N4, &QAction::triggered, this, [this] { Goods().PickBom(); });
}

bool TfrmProductBillEditor::NewBill()
{
    // The product's warehouse stays as chosen for the bill before; a new window starts with the
    // default warehouse, as the trade editors do.
    const QString warehouse = cbbStock ? cbbStock->currentText() : QString();
    bool ok = TfrmBaseBillForm::NewBill();
    if (cbbStock) {
        try {
            cbbStock->setCurrentText(warehouse.trimmed().isEmpty() && dm ? dm->GetDefaultCK().trimmed() : warehouse);
        } catch (const std::exception &) {
            ok = false;
        }
    }
    HeadFields::SetBoxNumber(Head().edtQty, db::Decimal4::fromInt(1), CountSet);
    return ok;
}

void TfrmProductBillEditor::FormShow()
{
    TfrmBaseBillForm::FormShow();
    if (!cbbStock)
        Head().edtSpCode->setFocus();
}

db::Decimal4 TfrmProductBillEditor::LinesQty() const
{
    db::Decimal4 q;
    for (int r = 1; r < strGrid->rowCount(); ++r)
        if (IsStoredRow(r) && !strGrid->isBlank(colPrice, r) && !strGrid->isBlank(colQty, r))
            q += strGrid->number(colQty, r).value_or(db::Decimal4());
    return q;
}

db::Decimal4 TfrmProductBillEditor::LinesMoney() const
{
    db::Decimal4 m;
    for (int r = 1; r < strGrid->rowCount(); ++r)
        if (IsStoredRow(r) && !strGrid->isBlank(colPrice, r) && !strGrid->isBlank(colQty, r))
            m += strGrid->number(colMoney, r).value_or(db::Decimal4());
    return m;
}

void TfrmProductBillEditor::RecalcTotals()
{
    TfrmBaseBillForm::RecalcTotals();
    showProductFigures();
}

void TfrmProductBillEditor::showProductFigures()
{
    // A bill just loaded shows what was stored until something is changed.
    if (!edtBillQty || FOpt == otView || m_keepAmounts)
        return;
    // A price, quantity or amount that is no number is not counted as 0: the figures keep what
    // they showed until the cell is put right (the save refuses it meanwhile).
    if (Lines().RefusedCell({colPrice, colQty, colMoney}))
        return;
    try {
        HeadFields::SetBoxNumber(edtBillQty, LinesQty(), CountSet);
        if (m_valued != Valued::ByLines)
            return;
        const db::Decimal4 money = LinesMoney();
        HeadFields::SetBoxNumber(Head().edtMoney, money, MoneySet);
        // A quantity that is no number divides by the one the box held before; one that is 0
        // leaves the unit cost as it was. The save says why.
        const db::Decimal4 qty = HeadFields::FigureNumber(Head().edtQty);
        if (!qty.isZero())
            HeadFields::SetBoxNumber(
                Head().edtPrice, production::CostFromLines(money, qty, HeadFields::DerivedPlaces()).price, PriceSet);
    } catch (const std::exception &) {
        // Figures too large for their columns stay as they were; the save refuses them.
    }
}
