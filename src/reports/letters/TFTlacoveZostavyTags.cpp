/*
 * Builds the tag check boxes from CTagyZmluvy::tagy() and turns the ticked ones into the text that
 * getsaveTags() returns. A box's position in m_boxes equals its tag's position in tagy(), and
 * vybrat() relies on that when it passes indexes to vysledok().
 */
#include "TFTlacoveZostavyTags.h"

#include "CTagyZmluvy.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFTlacoveZostavyTags::TFTlacoveZostavyTags(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(u"Tlač-Tags"_s);
    auto *layout = new QVBoxLayout(this);
    auto *columns = new QHBoxLayout;
    QGroupBox *box = nullptr;
    QGridLayout *grid = nullptr;
    // A start value meant to match no group name, so that the first tag creates box and grid
    // before they are used.
    QString current = u"\x01"_s;
    int row = 0;
    for (const CTagyZmluvy::Tag &t : CTagyZmluvy::tagy()) {
        // A new column starts whenever the group name changes, so a group's tags must stand
        // together: A, A, B, A would give two columns for A.
        if (t.skupina != current) {
            current = t.skupina;
            box = new QGroupBox(t.skupina, this);
            grid = new QGridLayout(box);
            columns->addWidget(box, 0, Qt::AlignTop);
            row = 0;
        }
        auto *check = new QCheckBox(t.popis, box);
        auto *tag = new QLabel(t.tag, box);
        tag->setStyleSheet(u"color: gray"_s);
        grid->addWidget(check, row, 0);
        grid->addWidget(tag, row, 1);
        ++row;
        m_boxes << check;
    }
    layout->addLayout(columns);
    auto *buttons = new QHBoxLayout;
    auto *vybrat = new QPushButton(u"Vybrať"_s, this);
    vybrat->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(vybrat);
    layout->addLayout(buttons);
    connect(vybrat, &QPushButton::clicked, this, &TFTlacoveZostavyTags::vybrat);
}

void TFTlacoveZostavyTags::showEvent(QShowEvent *event)
{
    // Every showing starts with nothing chosen.
    m_result.clear();
    for (QCheckBox *c : m_boxes)
        c->setChecked(false);
    QDialog::showEvent(event);
}

void TFTlacoveZostavyTags::vybrat()
{
    // With the first and third boxes ticked this becomes 0, 2.
    QList<int> chosen;
    for (int i = 0; i < m_boxes.size(); ++i)
        if (m_boxes[i]->isChecked())
            chosen << i;
    m_result = CTagyZmluvy::vysledok(chosen);
    accept();
}
