/*
 * Lets the user name two input files and records their paths in an INI file for the import to use.
 * The constructor builds the form and proposes files found in the default folder, the browse
 * buttons replace a path, and ok() checks, saves and closes. The dialog is accepted after the save
 * has succeeded, so a caller that sees it accepted can rely on both paths being written.
 */
#include "TFImportzEOProperties.h"

#include "CErrorText.h"
#include "CHomeFolder.h"
#include "CIniFile.h"
#include "TFErrorMsg.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFImportzEOProperties::TFImportzEOProperties(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFImportzEOProperties"));
    setWindowTitle(QStringLiteral("Import z EO"));
    Edit_Obyvatelia = new QLineEdit(this);
    Edit_Zomrely = new QLineEdit(this);
    Button_OK = new QPushButton(QStringLiteral("OK"), this);
    auto *grid = new QGridLayout(this);
    auto browse = [this](QLineEdit *edit, const QString &pattern) {
        // The file dialog starts at the path already entered, or in the default folder when there
        // is none. Cancelling returns an empty name, which leaves the field as it was.
        const QString f = QFileDialog::getOpenFileName(this, windowTitle(), edit->text().isEmpty() ? defaultFolder() : edit->text(), pattern);
        if (!f.isEmpty())
            edit->setText(QDir::toNativeSeparators(f));
    };
    auto *b1 = new QPushButton(QStringLiteral("..."), this);
    auto *b2 = new QPushButton(QStringLiteral("..."), this);
    grid->addWidget(new QLabel(QStringLiteral("Obyvatelia:"), this), 0, 0);
    grid->addWidget(Edit_Obyvatelia, 0, 1);
    grid->addWidget(b1, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Zomrelí:"), this), 1, 0);
    grid->addWidget(Edit_Zomrely, 1, 1);
    grid->addWidget(b2, 1, 2);
    grid->addWidget(Button_OK, 2, 1, 1, 2, Qt::AlignRight);
    // The browse lambda is local to the constructor, so the slot keeps its own copy; a reference
    // to it would dangle by the time the button is clicked.
    connect(b1, &QPushButton::clicked, this, [=, this] { browse(Edit_Obyvatelia, QStringLiteral("PELMO.DBF (*.DBF *.dbf)")); });
    connect(b2, &QPushButton::clicked, this, [=, this] { browse(Edit_Zomrely, QStringLiteral("RZOMR.DBF (*.DBF *.dbf)")); });
    connect(Button_OK, &QPushButton::clicked, this, &TFImportzEOProperties::ok);

    // Each field is filled on its own and just when its file exists, so one may be proposed while
    // the other stays empty.
    const QDir folder(defaultFolder());
    if (QFileInfo::exists(folder.filePath(QStringLiteral("PELMO.DBF"))))
        Edit_Obyvatelia->setText(folder.filePath(QStringLiteral("PELMO.DBF")));
    if (QFileInfo::exists(folder.filePath(QStringLiteral("RZOMR.DBF"))))
        Edit_Zomrely->setText(folder.filePath(QStringLiteral("RZOMR.DBF")));
}

QString TFImportzEOProperties::iniFileName()
{
    return CHomeFolder::filePath(QStringLiteral("INI/EOImport.ini"));
}

QString TFImportzEOProperties::defaultFolder()
{
    return QDir::homePath() + QStringLiteral("/Tramix/Pelmo/Data");
}

bool TFImportzEOProperties::ok()
{
    // Paths are trimmed here and again when written, so a field holding just spaces counts as
    // empty.
    if (Edit_Obyvatelia->text().trimmed().isEmpty() || Edit_Zomrely->text().trimmed().isEmpty()) {
        TFErrorMsg::showMessage(CErrorText::instance().getErrorMsg(5), QStringLiteral("05"), this);
        return false;
    }
    // On a failure the dialog stays open with the entered paths, so the user can try again.
    try {
        CIniFile ini(iniFileName());
        ini.writeValue(QStringLiteral("Obyvatelia"), Edit_Obyvatelia->text().trimmed());
        ini.writeValue(QStringLiteral("Zomrely"), Edit_Zomrely->text().trimmed());
        ini.save();
    } catch (const std::exception &e) {
        TFErrorMsg::showException(e, QStringLiteral("TFImportzEOProperties.OK"), this);
        return false;
    }
    accept();
    return true;
}
