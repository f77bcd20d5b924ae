/*
 * Makes one letter per contract in a mass run, either as an RTF file in a chosen folder or as a
 * laid-out report handed to a callback. The contracts are loaded first, then the settings are
 * checked against them, which also fixes the template text and the page or report file the letters
 * use. After that each step makes one letter and moves on, until it answers false. The check and
 * the steps must get the same output choice, since each prepares or uses only its own branch.
 */
#include "CHromadnaTlac.h"

#include "CFormulare.h"
#include "CGlobalVar.h"
#include "CIniFile.h"
#include "CKolvaryException.h"
#include "CListy.h"
#include "CReportLayout.h"
#include "CRtfWriter.h"
#include "CSqlDialect.h"
#include "CTlacoveParametre.h"
#include "CTlacoveZostavy.h"
#include "CUsersConsolWindowText.h"
#include "CZoznamHrobov.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

QString nastaveniaSubor(const QString &home)
{
    return home + u"/INI/HromadnaTlac.ini"_s;
}

QString dialogSubor(const QString &home)
{
    return home + u"/INI/DialogInitialDir.ini"_s;
}

} // namespace

CHromadnaTlac::Nastavenia CHromadnaTlac::nacitajNastavenia(const QString &homePath)
{
    const CIniFile ini(nastaveniaSubor(homePath));
    return {ini.readTrue(u"LenDoSuboru"_s, CIniFile::valueKey()), ini.readValue(u"EditLenSubor"_s),
            ini.readTrue(u"Zosnulym"_s, CIniFile::valueKey())};
}

void CHromadnaTlac::ulozNastavenia(const QString &homePath, const Nastavenia &n)
{
    // The folder is created before the file is saved, as a new home path may not have it yet.
    QDir().mkpath(homePath + u"/INI"_s);
    CIniFile ini(nastaveniaSubor(homePath));
    ini.writeBool(u"LenDoSuboru"_s, CIniFile::valueKey(), n.lenDoSuboru);
    ini.writeValue(u"EditLenSubor"_s, n.priecinok);
    ini.writeBool(u"Zosnulym"_s, CIniFile::valueKey(), n.zosnulym);
    ini.save();
}

QString CHromadnaTlac::poslednyPriecinok(const QString &homePath)
{
    const QString f = CIniFile(dialogSubor(homePath)).readValue(u"lastHromadnaTlacLensSuborFolderPath"_s);
    return f.isEmpty() ? QDir::currentPath() : f;
}

void CHromadnaTlac::zapamatajPriecinok(const QString &homePath, const QString &folder)
{
    QDir().mkpath(homePath + u"/INI"_s);
    CIniFile ini(dialogSubor(homePath));
    ini.writeValue(u"lastHromadnaTlacLensSuborFolderPath"_s, folder);
    ini.save();
}

QString CHromadnaTlac::cisloVSubore(const QString &cislo)
{
    QString out = cislo;
    // Each forbidden character becomes one hyphen, so 12/2020 gives 12-2020. Different numbers can
    // therefore map to the same text, as 1/2 and 1-2 do; krok keeps their files apart.
    for (QChar &c : out)
        if (QStringView(u"\\/:*?\"<>|").contains(c))
            c = u'-';
    return out;
}

bool CHromadnaTlac::bezpecneCislo(const QString &cislo)
{
    const QString mapped = cisloVSubore(cislo);
    // The test runs on the mapped text, so 12/2020 passes, while a blank number or one such as
    // 1..2 is refused.
    if (mapped.trimmed().isEmpty() || mapped.contains(u"..") || mapped.contains(u'/') || mapped.contains(u'\\'))
        return false;
    // Control characters such as a tab pass through cisloVSubore unchanged, so they are refused
    // here.
    for (QChar c : mapped)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString CHromadnaTlac::menoSuboru(const QDateTime &cas, const QString &cislo)
{
    return cas.toString(u"ssMMHHddMMyyyy"_s) + u"ZmluvaC"_s + cisloVSubore(cislo) + u".rtf"_s;
}

CHromadnaTlac::CHromadnaTlac(const QSqlDatabase &db, QString homePath) : m_db(db), m_home(std::move(homePath)) {}

void CHromadnaTlac::otvor()
{
    m_zmluvy.clear();
    m_next = 0;
    QSqlQuery q = SqlStatement(u"SELECT DISTINCT ID, Cislo FROM tbDataZmluva ORDER BY ID"_s).exec(m_db);
    while (q.next())
        m_zmluvy << Zmluva{q.value(0).toLongLong(), q.value(1).toString()};
}

std::optional<QString> CHromadnaTlac::skontroluj(const Nastavenia &n)
{
    const auto sablona = CFormulare::predvoleny(m_db, CFormulare::Zmluvy);
    if (!sablona)
        return CUsersConsolWindowText::getText(19);
    // The text is kept for the whole run, so a template saved meanwhile does not change the
    // remaining letters.
    m_sablona = sablona->text;
    if (n.lenDoSuboru) {
        if (n.priecinok.isEmpty() || !QFileInfo(n.priecinok).isDir())
            return u"Priečinok „%1“ neexistuje"_s.arg(n.priecinok);
        // Every number is tested before the first file is written, so a bad one stops the run with
        // nothing saved. This needs the list from otvor; with an empty list there is nothing to
        // refuse.
        for (const Zmluva &z : m_zmluvy)
            if (!bezpecneCislo(z.cislo))
                return u"Číslo zmluvy „%1“ nemôže byť súčasťou názvu súboru; nič sa neuložilo"_s.arg(z.cislo);
        m_strana = CListy::strana(u"DezurReport.ini"_s, u"HromadnaTlac"_s, u"HromadnaTlac"_s, m_home);
    } else {
        // Dropping the loaded report makes krok load the file found here instead of one from an
        // earlier run.
        m_report.reset();
        m_reportFile = CTlacoveZostavy(m_home).templateFile(u"HromadnaTlac"_s, u"HromadnaTlac"_s, u"DezurReport.ini"_s);
        if (m_reportFile.isEmpty())
            return CUsersConsolWindowText::getText(20);
    }
    return std::nullopt;
}

void CHromadnaTlac::list(qint64 id, const QString &cislo, bool zosnulym, QTextDocument &doc)
{
    QStringList p(20);
    try {
        p = CTlacoveParametre::zmluvaBlok(m_db, id);
    } catch (const std::exception &e) {
        // A lost connection reads nothing more: the run ends with it instead of making letters of no values.
        if (CSqlDialect::of(m_db).isConnectionBroken(m_db))
            throw;
        // The letter is still made, with none of another contract's values.
        m_chyby << u" TTlacThread.najomnaZmluva2 - setParameter>> "_s + CKolvaryException::classNameOf(e) + u" - "_s
                       + CKolvaryException::messageOf(e);
        p = QStringList(20);
    }
    // The number comes from the contract list, so even a letter whose other values could not be
    // read carries it.
    p[0] = cislo;
    CTagFiller::Values v = CListy::hodnotyZmluvyBezMiest(m_db, id, p);
    v.insert(u"hroboveMiesta"_s, CTagFiller::Value{CZoznamHrobov::tabulkaHromadna(CZoznamHrobov::nacitaj(m_db, id, zosnulym), zosnulym),
                                                   true, {}, {}});
    // An empty text, as when skontroluj has not run, is looked up here; without a default template
    // it stays empty.
    if (m_sablona.isEmpty())
        if (const auto f = CFormulare::predvoleny(m_db, CFormulare::Zmluvy))
            m_sablona = f->text;
    CListy::vypln(doc, m_sablona, v);
}

bool CHromadnaTlac::krok(const Nastavenia &n, const std::function<void(const CReportDocument &)> &print, const QDateTime &cas)
{
    if (m_next >= m_zmluvy.size())
        return false;
    const Zmluva z = m_zmluvy[m_next];
    QTextDocument doc;
    // m_next moves only at the end, so an exception on the way leaves this contract as the next
    // one to be made.
    list(z.id, z.cislo, n.zosnulym, doc);
    if (n.lenDoSuboru) {
        // Two letters of one second and one number never share a file, nor overwrite an older one.
        const QString base = menoSuboru(cas, z.cislo);
        QString name = base;
        // If X.rtf is taken, X_2.rtf is tried, then X_3.rtf; chopped(4) removes the extension
        // menoSuboru added. The set also remembers names whose files have since been moved away.
        for (int i = 2; m_pouzite.contains(name) || QFileInfo::exists(n.priecinok + u'/' + name); ++i)
            name = base.chopped(4) + u'_' + QString::number(i) + u".rtf"_s;
        m_pouzite.insert(name);
        CRtfWriter::writeFile(doc, n.priecinok + u'/' + name, m_strana);
        m_subory << name;
    } else if (print) {
        CReportData data;
        data.dataset(1) = CReportDataset({u"letter"_s});
        // The letter travels as a single row with its RTF in one column. The writer escapes text
        // outside ASCII, so the Latin-1 conversion keeps each byte as one character.
        data.dataset(1).appendRow({QString::fromLatin1(CRtfWriter::toRtf(doc))});
        data.variables.insert(u"pata"_s, CGlobalVar::getTextTlacPata());
        // The report template is loaded at the first printed letter and reused for the following
        // ones.
        if (!m_report)
            m_report = CReportTemplate::load(m_reportFile);
        print(CReportLayout::layout(*m_report, data));
    }
    ++m_next;
    return true;
}
