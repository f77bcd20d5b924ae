/*
 * Builds the window with the program's name, version and maker, and places it in the middle of the
 * primary screen. The constructor does all the filling, with the version texts taken from
 * CService; afterwards only the keyboard handler has work to do.
 */
#include "TFFAbout.h"

#include "CService.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>

namespace {
constexpr int fileVersionKey = 3;
constexpr int productNameKey = 8;
} // namespace

TFFAbout::TFFAbout(QWidget *parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("FFAbout"));
    setWindowTitle(QStringLiteral("O programe"));
    setFixedSize(396, 202);
    QPalette p = palette();
    // lighter(170) makes the inactive highlight colour 70 percent brighter, which gives a pale
    // tint of the system colour.
    p.setColor(QPalette::Window, p.color(QPalette::Inactive, QPalette::Highlight).lighter(170));
    setPalette(p);
    setAutoFillBackground(true);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Set once without a layout, which works because the window size is fixed: 396 by 202 less 4
    // on each side gives 388 by 194.
    PageControl1->setGeometry(rect().adjusted(4, 4, -4, -4));
    auto *sheet = new QWidget(PageControl1);
    sheet->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(sheet, QStringLiteral("O programe"));
    auto *grid = new QGridLayout(sheet);

    grid->addWidget(new QLabel(QStringLiteral("Program:"), sheet), 0, 0);
    Label6 = new QLabel(QStringLiteral("Tramix"), sheet);
    QFont big = Label6->font();
    // Scaled from the label's own font, so 10 points become 16 and a larger system font grows
    // along.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    Label6->setFont(big);
    // The texts are read by their names, so a change of the version block cannot shift them.
    Label7 = new QLabel(QLatin1Char(' ') + CService::versionValue(productNameKey), sheet);
    auto *program = new QHBoxLayout;
    program->addWidget(Label6);
    program->addWidget(Label7);
    program->addStretch(1);
    grid->addLayout(program, 0, 1);

    grid->addWidget(new QLabel(QStringLiteral("Verzia :"), sheet), 1, 0);
    Label5 = new QLabel(QLatin1Char(' ') + CService::versionValue(fileVersionKey), sheet);
    grid->addWidget(Label5, 1, 1);

    grid->addWidget(new QLabel(QStringLiteral("Vyrobil:"), sheet), 2, 0, Qt::AlignTop);
    Label4 = new QLabel(QStringLiteral("Tramix, vývoj programov pre samosprávy"), sheet);
    Label8 = new QLabel(QStringLiteral("Program na evidenciu cintorín"), sheet);
    Label9 = new QLabel(QStringLiteral("Tramix"), sheet);
    auto *maker = new QVBoxLayout;
    for (QLabel *l : {Label4, Label8, Label9})
        maker->addWidget(l);
    grid->addLayout(maker, 2, 1);
    // Row 3 is empty and takes the spare height, which keeps the three filled rows together at the
    // top.
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(1, 1);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // On a 1920 by 1080 screen this gives 960 - 198 = 762 and 540 - 101 = 439.
        move(area.width() / 2 - width() / 2, area.height() / 2 - height() / 2);
    }
}

// Esc is handled here in full, as QDialog would reject the window wherever the focus is. Focus on
// a child of the page control, such as its tab bar, counts as focus on the control itself.
void TFFAbout::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Esc closes while the page control has the focus; the focus then moves back in tab order.
        if (focusWidget() == PageControl1 || (focusWidget() && PageControl1->isAncestorOf(focusWidget())))
            accept();
        focusPreviousChild();
        return;
    }
    QDialog::keyPressEvent(event);
}
