// Writes every contract letter of the sample village (the lease contract, the contract with its deceased
// and the amendment of each contract) as the program prints it (PDF) and saves it (RTF), for checking the
// RTF files with word processors and converters of others (bench/letter-readers.sh):
//
//   LetterFiles OUTDIR
//
// OUTDIR gets NAME.rtf and NAME-own.pdf for each letter, and pages.tsv: NAME, the program's page count.

#include "CDbFunctions.h"
#include "CDbSchema.h"
#include "CKolvaryException.h"
#include "CReportLayout.h"
#include "CReportTemplate.h"
#include "CRtfWriter.h"
#include "CSampleTown.h"
#include "CTlacoveParametre.h"
#include "CTlacoveZostavy.h"
#include "SqlStatement.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

// Makes a temporary home with templates and a village database, then prepares, lays out and writes
// the letters one by one. Returns 2 for wrong arguments and 1 after an exception; letters written
// before the exception stay in OUTDIR.
int main(int argc, char **argv)
{
    // Has to come before QApplication, which picks its platform plugin when constructed. A
    // platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: LetterFiles OUTDIR\n");
        return 2;
    }
    const QDir out(args.at(1));
    // Opening a file does not create its folder; mkpath() makes the parents too and accepts a
    // folder that exists.
    QDir().mkpath(out.path());
    try {
        QTemporaryDir home;
        // The shipped templates, as the home layout copies them.
        const QString shipped = QStringLiteral(KOLVARY_SOURCE_DIR "/data/DefReporty");
        QDir().mkpath(home.filePath(QStringLiteral("DefReporty")));
        // Without the Subdirectories flag the iterator yields just the files directly in the
        // folder.
        for (QDirIterator it(shipped, QDir::Files); it.hasNext();) {
            it.next();
            QFile::copy(it.filePath(), home.filePath(QStringLiteral("DefReporty/") + it.fileName()));
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("village"));
        db.setDatabaseName(home.filePath(QStringLiteral("village.add")));
        if (!db.open())
            throw CKolvaryException(db.lastError().text());
        CDbSchema::createOrganisationDatabase(db);
        CDbFunctions::registerOn(db);
        // The seed is fixed, so contract IDs, and with them the file names, stay the same from run
        // to run.
        CSampleTown::fill(db, CSampleTown::villageSeed, CSampleTown::village(),
                          {QStringLiteral("Lumenorovo"), QStringLiteral("99999999"), QStringLiteral("599999")});

        QFile pages(out.filePath(QStringLiteral("pages.tsv")));
        // Truncated, so the list holds this run's letters even when OUTDIR still has files of an
        // earlier one.
        if (!pages.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw CKolvaryException(pages.errorString());
        // A fixed day, so the letters do not change with the date of the run.
        const QDate today(2026, 6, 15);
        // The indicator picks the letter and begins its file name; the caption could not, as the
        // first two letters share it.
        const QList<std::pair<QString, QString>> kinds{{QStringLiteral("NajomnaZmluva"), QStringLiteral("Nájomná zmluva")},
                                                        {QStringLiteral("NajomnaZmluvaSoZosnulych"), QStringLiteral("Nájomná zmluva")},
                                                        {QStringLiteral("DodatokNajomZmluva"), QStringLiteral("Dodatok")}};
        int letters = 0, total = 0;
        QSqlQuery ids = SqlStatement(QStringLiteral("SELECT ID FROM Zmluva ORDER BY ID")).exec(db);
        while (ids.next()) {
            const qint64 id = ids.value(0).toLongLong();
            for (const auto &[indicator, caption] : kinds) {
                // A new object for each letter, so no parameters carry over from the one before.
                CTlacoveZostavy z(home.path());
                z.setParametre(indicator, caption, CTlacoveParametre::zmluvaBlok(db, id), CTlacoveParametre::lehotyZmluvy(db, id), id);
                const CTlacoveZostavy::Run run = z.prepare(db, today);
                // A run that gives no letter leaves no files and no line in pages.tsv, and is not
                // counted.
                if (run.kind != CTlacoveZostavy::Run::Kind::Letter)
                    continue;
                // The RTF, the PDF and the page count all come from this one layout, so another
                // reader's page count can be compared with the program's own.
                const CReportDocument doc = CReportLayout::layout(CReportTemplate::load(run.templateFile), run.data);
                // Contract 12 gives NajomnaZmluva12.rtf and NajomnaZmluva12-own.pdf, which leaves
                // NajomnaZmluva12.pdf free for a converter's output.
                const QString name = indicator + QString::number(id);
                CRtfWriter::writeFile(doc, out.filePath(name + QStringLiteral(".rtf")));
                doc.writePdf(out.filePath(name + QStringLiteral("-own.pdf")));
                pages.write(name.toUtf8() + '\t' + QByteArray::number(doc.pageCount()) + '\n');
                ++letters;
                total += doc.pageCount();
            }
        }
        std::printf("%d letters, %d pages\n", letters, total);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", CKolvaryException::messageOf(e).toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
