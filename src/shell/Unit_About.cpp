/*
 * Builds a small frameless box from labels that stand in for buttons and links. Since labels have
 * no click signal, the constructor installs the form itself as their event filter, and that filter
 * turns mouse events into closing the box, opening the web site or recolouring the confirm label.
 * The frame is painted by hand because the window has no border of its own.
 */
#include "Unit_About.h"

#include "UnitMain.h"
#include "core/Common.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// The same blue is spelled out as rgb(3,122,231) in the style sheets below, so a change of colour
// has to be made there too.
const QColor kBlue(3, 122, 231);
const QColor kGrey(73, 73, 73);
} // namespace

TfrmAbout::TfrmAbout(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    // Without a title bar there is no system close button; the X and the confirm label take its
    // place.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(511, 306);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(20, 8, 12, 20);

    auto *top = new QHBoxLayout;
    top->addStretch(1);
    m_close = new QLabel(QStringLiteral("X"), this);
    m_close->setObjectName(QStringLiteral("lblClose"));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->installEventFilter(this);
    top->addWidget(m_close);
    lay->addLayout(top);

    auto *title = new QLabel(QStringLiteral("岚舟ERP7300"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont tf = title->font();
    tf.setPointSize(tf.pointSize() + 8);
    tf.setBold(true);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);
    lay->addWidget(title);

    auto *ver = new QLabel(QStringLiteral("v") + GetFileVersion(QCoreApplication::applicationFilePath()),
                           this);
    ver->setObjectName(QStringLiteral("lblVersion"));
    ver->setAlignment(Qt::AlignCenter);
    lay->addWidget(ver);
    lay->addStretch(1);

    auto *links = new QHBoxLayout;
    links->addStretch(1);
    m_site = new QLabel(QStringLiteral("官方网站"), this);
    m_site->setObjectName(QStringLiteral("lblSite"));
    m_buy = new QLabel(QStringLiteral("软件购买"), this);
    m_buy->setObjectName(QStringLiteral("lblBuy"));
    for (QLabel *l : {m_site, m_buy}) {
        l->setStyleSheet(QStringLiteral("color: rgb(3,122,231); text-decoration: underline;"));
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
        links->addWidget(l);
        links->addSpacing(20);
    }
    m_ok = new QLabel(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("pnlOK"));
    m_ok->setAlignment(Qt::AlignCenter);
    m_ok->setFixedSize(90, 30);
    m_ok->setCursor(Qt::PointingHandCursor);
    m_ok->installEventFilter(this);
    links->addWidget(m_ok);
    lay->addLayout(links);
    // Gives the label its first style sheet; m_ok must exist by now.
    SetOkHot(false);
}

void TfrmAbout::SetOkHot(bool hot)
{
    // QColor::name() yields the #rrggbb form a style sheet takes: kBlue (3, 122, 231) becomes
    // #037ae7.
    const QColor bg = hot ? kBlue : QColor(Qt::white);
    const QColor fg = hot ? QColor(Qt::white) : kGrey;
    m_ok->setStyleSheet(QStringLiteral("background: %1; color: %2; border: 1px solid rgb(3,122,231);")
                            .arg(bg.name(), fg.name()));
}

bool TfrmAbout::eventFilter(QObject *obj, QEvent *ev)
{
    if (obj == m_ok && ev->type() == QEvent::Enter)
        SetOkHot(true);
    else if (obj == m_ok && ev->type() == QEvent::Leave)
        SetOkHot(false);
    else if (ev->type() == QEvent::MouseButtonRelease
             && static_cast<QMouseEvent *>(ev)->button() == Qt::LeftButton) {
        // Acts on release of the left button; returning true ends the event here, so the label
        // never handles it.
        if (obj == m_ok || obj == m_close) {
            close();
            return true;
        }
        if (obj == m_site || obj == m_buy) {
            // Both links open the same address; the page name only serves the message shown when
            // no browser starts.
            const QString page = obj == m_site ? QStringLiteral("官方网站") : QStringLiteral("软件购买");
            shelllinks::OpenPage(shelllinks::MakerSiteUrl(), page);
            return true;
        }
    }
    return TfrmBase::eventFilter(obj, ev);
}

void TfrmAbout::paintEvent(QPaintEvent *e)
{
    TfrmBase::paintEvent(e);
    QPainter p(this);
    p.setPen(QPen(kBlue, 2));
    // The pen is 2 wide and centred on the line, so the rectangle is moved in by 1 to keep the
    // whole stroke inside the window.
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}
