/*
 * Lets the user pick an organisation by name and makes it the current one. The constructor loads
 * OrganizaciaList once and adds the combo rows in the same order, so a row number is also a list
 * index. Both setIco and ComboBox_OrganizaciaChange copy a matching entry into the two edits, and
 * pripojitOrganizaciu then reads the number from Edit_ICO, not from the combo.
 */
#include "TFVybratOrganizaciu.h"

#include "CDbConnIni.h"
#include "CErrorText.h"
#include "CHomeFolder.h"
#include "COrganizaciaDatabase.h"
#include "TFErrorMsg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFVybratOrganizaciu::TFVybratOrganizaciu(QWidget *parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("TFVybratOrganizaciu"));
    setWindowTitle(QStringLiteral("Vybrať organizáciu"));
    resize(440, 183);
    Edit_ICO = new QLineEdit(this);
    Edit_ICO->setObjectName(QStringLiteral("Edit_ICO"));
    // Disabling stops typing but not setText, so the number shown here comes from a list entry.
    Edit_ICO->setEnabled(false);
    Edit_KodObce = new QLineEdit(this);
    Edit_KodObce->setObjectName(QStringLiteral("Edit_KodObce"));
    Edit_KodObce->setReadOnly(true);
    ComboBox_Organizacia = new QComboBox(this);
    ComboBox_Organizacia->setObjectName(QStringLiteral("ComboBox_Organizacia"));
    ComboBox_Organizacia->setEditable(true);
    // Without this, Enter on a typed name would add a row that has no entry in OrganizaciaList,
    // and the shared indexes would no longer agree.
    ComboBox_Organizacia->setInsertPolicy(QComboBox::NoInsert);
    BitBtn_Vybrat = new QPushButton(QStringLiteral("Vybrať"), this);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("IČO:"), this), 0, 0);
    grid->addWidget(Edit_ICO, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Kód obce:"), this), 1, 0);
    grid->addWidget(Edit_KodObce, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Organizacia:"), this), 2, 0);
    grid->addWidget(ComboBox_Organizacia, 2, 1);
    grid->addWidget(BitBtn_Vybrat, 3, 1, Qt::AlignRight);
    setTabOrder(Edit_ICO, Edit_KodObce);
    setTabOrder(Edit_KodObce, ComboBox_Organizacia);
    setTabOrder(ComboBox_Organizacia, BitBtn_Vybrat);

    try {
        OrganizaciaList = COrganizacie::load();
    } catch (const std::exception &e) {
        // After a failed load the list stays empty and the window still opens, without names to
        // pick.
        TFErrorMsg::showException(e, QStringLiteral("TFVybratOrganizaciu.FormCreate"), this);
    }
    const QSignalBlocker block(ComboBox_Organizacia);
    for (const auto &o : std::as_const(OrganizaciaList))
        ComboBox_Organizacia->addItem(o.nazov);
    // Adding the first row to an empty combo makes it current; -1 takes that back, so no
    // organisation appears picked while both edits are still empty.
    ComboBox_Organizacia->setCurrentIndex(-1);
    connect(ComboBox_Organizacia, &QComboBox::currentTextChanged, this, &TFVybratOrganizaciu::ComboBox_OrganizaciaChange);
    connect(BitBtn_Vybrat, &QPushButton::clicked, this, &TFVybratOrganizaciu::pripojitOrganizaciu);
}

// Preselects the first entry with this number. An unknown number is still kept in globIco, but the
// combo and the edits stay as they were.
void TFVybratOrganizaciu::setIco(const QString &parIco)
{
    globIco = parIco;
    for (int i = 0; i < OrganizaciaList.size(); ++i) {
        if (OrganizaciaList[i].ico == parIco) {
            // Blocked so that the row change does not run ComboBox_OrganizaciaChange; the edits
            // are already filled from the entry found by its number.
            const QSignalBlocker block(ComboBox_Organizacia);
            Edit_ICO->setText(OrganizaciaList[i].ico);
            Edit_KodObce->setText(OrganizaciaList[i].kodObce);
            ComboBox_Organizacia->setCurrentIndex(i);
            return;
        }
    }
}

void TFVybratOrganizaciu::ComboBox_OrganizaciaChange(const QString &text)
{
    // The entry picked in the list comes first: municipalities of one name exist in several districts.
    const int picked = ComboBox_Organizacia->currentIndex();
    // In an editable combo the index can stay on the last picked row while other text is typed, so
    // the name is compared too. With entries of one name at rows 4 and 9 and row 9 current, the
    // edits are filled from row 9, whereas the search below would stop at row 4.
    if (picked >= 0 && picked < OrganizaciaList.size() && OrganizaciaList[picked].nazov == text) {
        Edit_ICO->setText(OrganizaciaList[picked].ico);
        Edit_KodObce->setText(OrganizaciaList[picked].kodObce);
        return;
    }
    for (const auto &o : std::as_const(OrganizaciaList)) {
        if (o.nazov == text) {
            Edit_ICO->setText(o.ico);
            Edit_KodObce->setText(o.kodObce);
            return;
        }
    }
}

bool TFVybratOrganizaciu::pripojitOrganizaciu()
{
    try {
        const QString ico = Edit_ICO->text();
        if (!COrganizacie::isValidIco(ico)) {
            TFErrorMsg::showMessage(QStringLiteral("IČO: ") + CErrorText::instance().getErrorMsg(1) + QLatin1Char('!'),
                                    QStringLiteral("001"), this);
            // The focus goes to the combo because the disabled Edit_ICO cannot take it, and
            // picking a name is what fills in the number.
            ComboBox_Organizacia->setFocus();
            return false;
        }
        // Comes before accept: if it throws, the error is shown, the window stays open and the
        // result is false.
        COrganizaciaDatabase(CHomeFolder::path()).choose(ico, CDbConnIni::defaultFileName());
        accept();
        return true;
    } catch (const std::exception &e) {
        TFErrorMsg::showException(e, QStringLiteral("TFVybratOrganizaciu.pripojitOrganizaciu"), this);
        return false;
    }
}
